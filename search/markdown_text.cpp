#include "search/markdown_text.h"

#include <cmark.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "analysis/unicode_text.h"
#include "shell/ascii_case.h"

namespace parlivo {
namespace {

struct NodeDeleter {
  void operator()(cmark_node* node) const { cmark_node_free(node); }
};
struct IterDeleter {
  void operator()(cmark_iter* iter) const { cmark_iter_free(iter); }
};

bool EndsWithCaseBlind(std::string_view name, std::string_view ending) {
  return name.size() >= ending.size() && EqualCaseBlind(name.substr(name.size() - ending.size()), ending);
}

// Builds the plain text line by line, keeping count of the line it stands on.
class PlainText {
 public:
  // Starts a block on its source line: empty lines fill the gap.
  void StartBlockAt(int line) {
    EndLine();
    MoveTo(line);
  }
  int Line() const { return line_; }
  // Goes on on a later line of the note, never back.
  void MoveTo(int line) {
    while (line_ < line) NewLine();
  }
  void Add(std::string_view text) {
    for (const char c : text) {
      if (c == '\n') {
        NewLine();
      } else {
        text_ += c;
        open_ = true;
      }
    }
  }
  void EndLine() {
    if (open_) NewLine();
  }
  // The end of a block of text ends a sentence: a full stop is put there
  // unless one (or another mark that ends a sentence) is there already, or a
  // colon, which leads into the block after it ("You need:" and its list).
  void EndSentence() {
    if (!open_) return;
    std::size_t end = text_.size();
    while (end > 0 && text_[end - 1] == ' ') --end;
    // Past closing quotes and brackets, as in “Done.”
    Utf8Char last = CharBefore(text_, end);
    while (end > last.length && last.valid && IsClosingMark(last.code)) {
      end -= last.length;
      last = CharBefore(text_, end);
    }
    if (!(last.valid && (EndsSentence(last.code) || last.code == ':'))) text_ += '.';
  }
  std::string Take() {
    EndLine();
    return std::move(text_);
  }

 private:
  void NewLine() {
    text_ += '\n';
    ++line_;
    open_ = false;
  }
  std::string text_;
  int line_ = 1;  // the line the next character goes on
  bool open_ = false;
};

std::string_view Literal(cmark_node* node) {
  const char* literal = cmark_node_get_literal(node);
  return literal ? std::string_view(literal) : std::string_view();
}

// The lines of the note, to place what its inline nodes say of themselves.
// Like cmark, it ends a line at CR LF, LF or CR.
class SourceLines {
 public:
  explicit SourceLines(std::string_view source) : source_(source) {
    starts_.push_back(0);
    for (std::size_t i = 0; i < source.size(); ++i) {
      if (source[i] == '\r' && i + 1 < source.size() && source[i + 1] == '\n') ++i;
      if (source[i] == '\n' || source[i] == '\r') starts_.push_back(i + 1);
    }
  }
  int Count() const { return static_cast<int>(starts_.size()); }
  // Line `line` (1-based) with its line end.
  std::string_view Line(int line) const {
    const std::size_t from = starts_[static_cast<std::size_t>(line - 1)];
    const std::size_t to = line < Count() ? starts_[static_cast<std::size_t>(line)] : source_.size();
    return source_.substr(from, to - from);
  }

 private:
  std::string_view source_;
  std::vector<std::size_t> starts_;
};

// Where the inline nodes of a paragraph or heading stand in the note. cmark
// counts an inline node's line by the line ends it has passed as soft or hard
// breaks, code spans and tags; those inside a link's destination, title or
// label, and a backslash's hard break, it passes without counting, so that
// what follows them is given an earlier line and a column past that line's
// end. Its column is the byte of the block's text since the line it counts,
// shifted by the block's own column, and so tells how many lines it was behind.
class InlinePlaces {
 public:
  InlinePlaces(const SourceLines& lines, cmark_node* block)
      : lines_(lines),
        firstLine_(cmark_node_get_start_line(block)),
        firstColumn_(cmark_node_get_start_column(block)),
        lastLine_(cmark_node_get_end_line(block)),
        countedLine_(firstLine_) {
    // References defined at the start of a paragraph (it then begins with
    // "[") leave it, though not its first line: its text begins as many lines
    // further down as they took, the fewest from which its last node falls on
    // the paragraph's last line. The later the text begins, the later that
    // node falls, so the number is searched by halves.
    if (cmark_node_get_type(block) != CMARK_NODE_PARAGRAPH) return;
    const std::string_view first = lines.Line(firstLine_);
    const std::size_t opening =
        first.find_first_not_of(' ', static_cast<std::size_t>(std::max(firstColumn_ - 1, 0)));
    if (opening == std::string_view::npos || first[opening] != '[') return;
    int low = 0, high = lastLine_ - firstLine_;
    while (low < high) {
      const int middle = low + (high - low) / 2;
      if (LastLineFrom(block, firstLine_ + middle) >= lastLine_) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    if (LastLineFrom(block, firstLine_ + low) != lastLine_) return;
    firstLine_ += low;
    base_ = behind_ = low;
  }

  int LastLine() const { return lastLine_; }

  static bool HasPlace(cmark_node* node) {
    switch (cmark_node_get_type(node)) {
      case CMARK_NODE_TEXT:
      case CMARK_NODE_CODE:
      case CMARK_NODE_HTML_INLINE:
      case CMARK_NODE_LINK:
      case CMARK_NODE_IMAGE:
        return true;
      default:
        return false;
    }
  }

  // The note's line on which the node begins.
  int LineOf(cmark_node* node) {
    return Place(cmark_node_get_start_line(node), cmark_node_get_start_column(node));
  }
  // Takes note of where a node ends (the line ends a link or an image hides
  // count for what follows it, even after a break), and gives that line.
  int Passed(cmark_node* node) {
    return Place(cmark_node_get_end_line(node), cmark_node_get_end_column(node));
  }

 private:
  // The line on which the block's last node ends, were its text to begin on `line`.
  int LastLineFrom(cmark_node* block, int line) const {
    InlinePlaces trial(lines_, line, firstColumn_, lastLine_);
    trial.base_ = trial.behind_ = line - firstLine_;
    trial.countedLine_ = firstLine_;
    int last = line;
    std::unique_ptr<cmark_iter, IterDeleter> iter(cmark_iter_new(block));
    for (cmark_event_type event = cmark_iter_next(iter.get()); event != CMARK_EVENT_DONE;
         event = cmark_iter_next(iter.get())) {
      cmark_node* node = cmark_iter_get_node(iter.get());
      if (node != block && (event == CMARK_EVENT_EXIT || !cmark_node_first_child(node)) && HasPlace(node))
        last = trial.Passed(node);
    }
    return last;
  }

  InlinePlaces(const SourceLines& lines, int firstLine, int firstColumn, int lastLine)
      : lines_(lines),
        firstLine_(firstLine),
        firstColumn_(firstColumn),
        lastLine_(lastLine),
        countedLine_(firstLine) {}

  // The bytes of the block's text on the line, its line end included: from
  // the block's column on its first line, after the marks of its containers
  // and the indent on the others.
  long TextLength(int line) const {
    const std::string_view text = lines_.Line(line);
    const std::size_t from = line == firstLine_ ? static_cast<std::size_t>(std::max(firstColumn_ - 1, 0))
                                                : text.find_first_not_of(" \t>");
    return from >= text.size() ? 0 : static_cast<long>(text.size() - from);
  }

  // cmark's column counts from the line it last began counting afresh, at
  // a break, a code span or a tag: the counted line then was `base_` behind.
  // The walk goes on from where the last one stopped, as the columns only
  // grow until cmark counts afresh.
  int Place(int countedLine, int column) {
    if (countedLine != countedLine_) {
      countedLine_ = countedLine;
      base_ = behind_;
      walked_ = {};
    }
    const long offset = column - firstColumn_;
    Walk walk = offset >= walked_.offset ? walked_ : Walk{};
    int line = countedLine + base_ + walk.lines;
    if (line < firstLine_ || line > lines_.Count()) return std::max(firstLine_, std::min(line, lastLine_));
    for (long length = TextLength(line); offset - walk.offset >= length && line < lines_.Count();
         length = TextLength(line)) {
      walk.offset += length;
      ++walk.lines;
      ++line;
    }
    walked_ = walk;
    // Whatever cmark says, the block's text stands within the block's lines.
    line = std::min(line, lastLine_);
    behind_ = line - countedLine;
    return line;
  }

  // How far a walk along the lines went: lines passed, and the offset at
  // which the last of them begins.
  struct Walk {
    int lines = 0;
    long offset = 0;
  };

  const SourceLines& lines_;
  int firstLine_, firstColumn_, lastLine_;
  int countedLine_;
  int base_ = 0, behind_ = 0;
  Walk walked_;
};

// A literal's text on one line: a line end in it (a character reference
// such as &#10; or &#13;) reads as a blank, as the note shows it on one line.
std::string OnOneLine(std::string_view literal) {
  std::string text(literal);
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return text;
}

}  // namespace

bool IsMarkdownName(std::string_view name) {
  return EndsWithCaseBlind(name, ".md") || EndsWithCaseBlind(name, ".markdown");
}

std::string MarkdownPlainText(std::string_view markdown) {
  // cmark reads a NUL as U+FFFD, three bytes: so do the note's lines, for the columns to tell.
  std::string withoutNul;
  if (markdown.find('\0') != std::string_view::npos) {
    withoutNul.reserve(markdown.size() + 16);
    for (const char c : markdown) c == '\0' ? withoutNul.append("\xEF\xBF\xBD") : withoutNul.append(1, c);
    markdown = withoutNul;
  }
  std::unique_ptr<cmark_node, NodeDeleter> document(
      cmark_parse_document(markdown.data(), markdown.size(), CMARK_OPT_SOURCEPOS | CMARK_OPT_VALIDATE_UTF8));
  if (!document) return {};
  std::unique_ptr<cmark_iter, IterDeleter> iter(cmark_iter_new(document.get()));
  const SourceLines lines(markdown);
  std::optional<InlinePlaces> places;
  PlainText plain;
  for (cmark_event_type event = cmark_iter_next(iter.get()); event != CMARK_EVENT_DONE;
       event = cmark_iter_next(iter.get())) {
    cmark_node* node = cmark_iter_get_node(iter.get());
    const cmark_node_type type = cmark_node_get_type(node);
    const bool entering = event == CMARK_EVENT_ENTER;
    switch (type) {
      case CMARK_NODE_PARAGRAPH:
      case CMARK_NODE_HEADING:
        if (entering) {
          plain.StartBlockAt(cmark_node_get_start_line(node));
          places.emplace(lines, node);
        } else {
          plain.EndSentence();
          plain.EndLine();
          places.reset();
        }
        break;
      case CMARK_NODE_CODE_BLOCK: {
        // A fenced block spans more lines than its code: its code begins on
        // the line after the opening fence.
        const std::string_view code = Literal(node);
        const long codeLines = std::count(code.begin(), code.end(), '\n');
        const int start = cmark_node_get_start_line(node);
        const bool fenced = cmark_node_get_end_line(node) - start + 1 > codeLines;
        plain.StartBlockAt(start + (fenced ? 1 : 0));
        plain.Add(code);
        plain.EndLine();
        break;
      }
      case CMARK_NODE_TEXT:
      case CMARK_NODE_CODE:
        if (places) plain.MoveTo(places->LineOf(node));
        plain.Add(OnOneLine(Literal(node)));
        break;
      case CMARK_NODE_HTML_INLINE:  // markup, but it may hide line ends
        if (places) plain.MoveTo(places->LineOf(node));
        break;
      case CMARK_NODE_LINK:
      case CMARK_NODE_IMAGE:
        if (places && !entering) places->Passed(node);
        break;
      case CMARK_NODE_SOFTBREAK:
      case CMARK_NODE_LINEBREAK:
        // A break is a line end of the note; the block's text stays within its lines all the same.
        if (!places || plain.Line() < places->LastLine()) plain.Add("\n");
        break;
      default:  // containers, emphasis, links, images: their text comes from their children; HTML is markup
        break;
    }
  }
  return plain.Take();
}

}  // namespace parlivo
