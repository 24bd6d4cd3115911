// The reply's text as a document's reader builds it, line by line: UTF-8
// (a malformed byte becomes U+FFFD), each line ended by LF and holding no
// control character but TAB (any other becomes a blank), no line empty but
// the one a PDF's page without text stands for, and never more bytes than
// the request's limit, cut only between whole characters. A reader stops
// once `Full()` says the limit is reached.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace parlivo::extract {

class TextBuilder {
 public:
  explicit TextBuilder(std::size_t limit) : limit_(limit) {}

  // Text of the current line, as it stands (a document's own spaces kept).
  void Append(std::string_view utf8);
  // Text whose runs of white space are one blank, none at the line's start:
  // markup's character data, where a line break in the source is a space.
  void AppendCollapsing(std::string_view utf8);
  // One blank, as a tab or a break inside a paragraph stands for.
  void AppendBlank() { Append(" "); }

  // Ends the current line; a line of nothing but blanks is no line.
  void EndLine();

  // A paragraph, which may hold others (a footnote's or a text box's inside
  // a paragraph of the body): each is a line of its own, and those held by
  // another follow it, so that no paragraph is cut in two.
  void BeginParagraph();
  void EndParagraph();

  // A PDF's pages: each after the first begins with a form feed, and a page
  // that gave no line is one empty line.
  void BeginPage();
  void EndPage();

  bool Full() const { return cut_ || text_.size() + line_.size() + heldBytes_ >= limit_; }
  // True when the text holds any character but white space and form feeds.
  bool HasText() const { return hasText_; }

  // The text, the current line ended first.
  std::string Take();

 private:
  void AppendCharacter(char32_t code);
  void AppendBytes(std::string_view bytes);
  void CommitLine(std::string& line);

  std::size_t limit_;
  std::string text_;
  std::string line_;
  bool hasText_ = false;
  bool cut_ = false;                // the limit reached: nothing more is taken
  bool lastWasBlank_ = true;        // for collapsing: no blank at a line's start
  std::vector<std::string> outer_;  // the lines of the paragraphs that hold the current one
  std::vector<std::string> held_;   // lines of paragraphs held by another, to follow it
  std::size_t heldBytes_ = 0;
  std::size_t depth_ = 0;  // paragraphs open
  bool inPage_ = false;
  int pages_ = 0;
  bool pageHasLine_ = false;
};

}  // namespace parlivo::extract
