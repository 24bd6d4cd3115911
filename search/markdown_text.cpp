#include "search/markdown_text.h"

#include <cmark.h>

#include <algorithm>
#include <memory>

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

}  // namespace

bool IsMarkdownName(std::string_view name) {
  return EndsWithCaseBlind(name, ".md") || EndsWithCaseBlind(name, ".markdown");
}

std::string MarkdownPlainText(std::string_view markdown) {
  std::unique_ptr<cmark_node, NodeDeleter> document(
      cmark_parse_document(markdown.data(), markdown.size(), CMARK_OPT_SOURCEPOS | CMARK_OPT_VALIDATE_UTF8));
  if (!document) return {};
  std::unique_ptr<cmark_iter, IterDeleter> iter(cmark_iter_new(document.get()));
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
        } else {
          plain.EndLine();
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
        plain.Add(Literal(node));
        break;
      case CMARK_NODE_SOFTBREAK:
      case CMARK_NODE_LINEBREAK:
        plain.Add("\n");
        break;
      default:  // containers, emphasis, links, images: their text comes from their children; HTML is markup
        break;
    }
  }
  return plain.Take();
}

}  // namespace parlivo
