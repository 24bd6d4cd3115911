/*
 * Turns HTML markup into lines of text without building a tree: libxml2's push parser calls back
 * on each tag and stretch of text, and the callbacks write straight to the caller's builder. Feed
 * is called piece by piece and Finish once at the end; ReadAll does both for a document in memory.
 * Two depth counters, one for skipped and one for preformatted elements, carry the state between
 * callbacks and decide whether text is dropped, kept as it stands or collapsed.
 */
#include "extract/html_text.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace parlivo::extract {

namespace {

constexpr int kHtmlOptions =
    HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER | HTML_PARSE_COMPACT;

// The match is exact: libxml2's HTML parser hands over element names in lower case, so `<DIV>` is
// found as well.
bool IsOneOf(const xmlChar* name, std::initializer_list<std::string_view> names) {
  if (name == nullptr) return false;
  const std::string_view view(reinterpret_cast<const char*>(name));
  return std::find(names.begin(), names.end(), view) != names.end();
}

// Elements whose content is no text of the page.
bool IsSkipped(const xmlChar* name) {
  return IsOneOf(name, {"head", "script", "style", "noscript", "template", "title", "svg", "math", "object",
                        "iframe", "select", "textarea", "button"});
}

// Elements that begin and end a line of their own.
bool IsBlock(const xmlChar* name) {
  return IsOneOf(name,
                 {"address", "article", "aside",  "blockquote", "body",  "caption", "center",   "dd",
                  "details", "dialog",  "dir",    "div",        "dl",    "dt",      "fieldset", "figcaption",
                  "figure",  "footer",  "form",   "h1",         "h2",    "h3",      "h4",       "h5",
                  "h6",      "header",  "hgroup", "hr",         "html",  "legend",  "li",       "main",
                  "menu",    "nav",     "ol",     "p",          "pre",   "section", "summary",  "table",
                  "tbody",   "td",      "tfoot",  "th",         "thead", "tr",      "ul"});
}

}  // namespace

HtmlText::HtmlText(TextBuilder& builder) : builder_(builder) {
  // May live on the stack, since libxml2 copies it into the parser. Callbacks left null are simply
  // not called.
  htmlSAXHandler handler;
  std::memset(&handler, 0, sizeof handler);
  handler.startElement = StartElement;
  handler.endElement = EndElement;
  handler.characters = Characters;
  handler.cdataBlock = Characters;
  // The parser keeps `this` for its callbacks, so the object must stay where it is; hence no
  // copying.
  parser_ = htmlCreatePushParserCtxt(&handler, this, nullptr, 0, nullptr, XML_CHAR_ENCODING_NONE);
  if (parser_ == nullptr) {
    failed_ = true;
    return;
  }
  htmlCtxtUseOptions(parser_, kHtmlOptions);
}

HtmlText::~HtmlText() {
  if (parser_ != nullptr) htmlFreeParserCtxt(parser_);
}

bool HtmlText::Feed(std::string_view piece) {
  if (failed_ || builder_.Full()) return false;
  // The parser recovers from any markup; what it cannot read is no text.
  htmlParseChunk(parser_, piece.data(), static_cast<int>(piece.size()), 0);
  return !builder_.Full();
}

void HtmlText::Finish() {
  // The closing call makes the parser deliver what it still holds back. Without a parser, or once
  // it was stopped, there is nothing to flush.
  if (!failed_ && !builder_.Full()) htmlParseChunk(parser_, nullptr, 0, 1);
  builder_.EndLine();
}

bool HtmlText::ReadAll(std::string_view document, TextBuilder& builder) {
  HtmlText html(builder);
  constexpr std::size_t kPiece = 64 * 1024;
  // 150,000 bytes go in as 65,536, 65,536 and 18,928.
  for (std::size_t at = 0; at < document.size(); at += kPiece) {
    if (!html.Feed(document.substr(at, kPiece))) break;
  }
  html.Finish();
  return !html.Failed();
}

void HtmlText::StartElement(void* self, const xmlChar* name, const xmlChar**) {
  auto& html = *static_cast<HtmlText*>(self);
  if (IsSkipped(name)) {
    // A depth, not a flag: in an svg inside an object it runs 1, 2, 1, 0, so text resumes only
    // after the outer end.
    ++html.skipped_;
  } else if (html.skipped_ == 0 && IsBlock(name)) {
    html.builder_.EndLine();
  } else if (html.skipped_ == 0 && IsOneOf(name, {"br", "wbr"})) {
    // Only br gives a blank; `foo<wbr>bar` stays `foobar`.
    if (name[0] == 'b') html.builder_.AppendCollapsing(" ");
  }
  if (IsOneOf(name, {"pre", "listing", "xmp", "plaintext"})) ++html.preformatted_;
  // A callback returns nothing, so stopping the parser is how it ends the work within a piece.
  if (html.builder_.Full()) xmlStopParser(html.parser_);
}

void HtmlText::EndElement(void* self, const xmlChar* name) {
  auto& html = *static_cast<HtmlText*>(self);
  if (IsSkipped(name)) {
    if (html.skipped_ > 0) --html.skipped_;
  } else if (html.skipped_ == 0 && IsBlock(name)) {
    html.builder_.EndLine();
  }
  // The guard keeps an unmatched end from taking the depth below zero.
  if (IsOneOf(name, {"pre", "listing", "xmp", "plaintext"}) && html.preformatted_ > 0) --html.preformatted_;
}

void HtmlText::Characters(void* self, const xmlChar* text, int length) {
  auto& html = *static_cast<HtmlText*>(self);
  if (html.skipped_ > 0 || length <= 0) return;
  const std::string_view piece(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
  if (html.preformatted_ > 0) {
    html.builder_.Append(piece);
  } else {
    html.builder_.AppendCollapsing(piece);
  }
  if (html.builder_.Full()) xmlStopParser(html.parser_);
}

}  // namespace parlivo::extract
