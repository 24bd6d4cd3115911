// The text of an HTML (or XHTML) document through libxml2's HTML parser,
// fed piece by piece: the body's text, each block a line, without scripts,
// styles or the head. Network and entities from outside stay off; the
// parser stops once the text is full.
#pragma once

#include <libxml/HTMLparser.h>

#include <string_view>

#include "extract/text_builder.h"

namespace parlivo::extract {

class HtmlText {
 public:
  explicit HtmlText(TextBuilder& builder);
  ~HtmlText();
  HtmlText(const HtmlText&) = delete;
  HtmlText& operator=(const HtmlText&) = delete;

  // One more piece of the document; false once no more is wanted (the text
  // is full) or the parser failed.
  bool Feed(std::string_view piece);
  // The document's end.
  void Finish();
  bool Failed() const { return failed_; }

  // A whole document in memory, fed in pieces.
  static bool ReadAll(std::string_view document, TextBuilder& builder);

 private:
  static void StartElement(void* self, const xmlChar* name, const xmlChar** attributes);
  static void EndElement(void* self, const xmlChar* name);
  static void Characters(void* self, const xmlChar* text, int length);

  TextBuilder& builder_;
  htmlParserCtxtPtr parser_ = nullptr;
  int skipped_ = 0;  // inside head, script, style and the like
  int preformatted_ = 0;
  bool failed_ = false;
};

}  // namespace parlivo::extract
