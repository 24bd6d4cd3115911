// libxml2's streaming reader over one member of an archive, pulled piece by
// piece through the archive's bounded reads: no entity is substituted, no
// DTD loaded, nothing fetched from the network (an entity that names a file
// or expands a billion times stays an unresolved reference), and the
// library's own limits on a node's size and depth stay on.
#pragma once

#include <libxml/xmlreader.h>

#include <memory>
#include <string_view>

#include "extract/zip_archive.h"

namespace parlivo::extract {

class XmlStream {
 public:
  // Reads `member` (kept by the stream until it ends).
  explicit XmlStream(std::unique_ptr<ZipArchive::Member> member);
  ~XmlStream();
  XmlStream(const XmlStream&) = delete;
  XmlStream& operator=(const XmlStream&) = delete;

  // The next node: true while there is one; false at the end or on an
  // error (then `Failed()`).
  bool Next();
  // Past the current element's subtree (its end included), to its next sibling.
  bool SkipSubtree();
  bool Failed() const { return failed_; }

  int Type() const { return xmlTextReaderNodeType(reader_); }
  bool IsEmptyElement() const { return xmlTextReaderIsEmptyElement(reader_) == 1; }
  // The current element's local name and namespace; a text node's value.
  std::string_view LocalName() const;
  std::string_view Namespace() const;
  std::string_view Value() const;
  // An attribute of the current element by its local name and namespace
  // (an empty namespace: one without a prefix); empty when missing.
  std::string Attribute(std::string_view localName, std::string_view ns = {}) const;

  bool IsElement(std::string_view ns, std::string_view localName) const {
    return Type() == XML_READER_TYPE_ELEMENT && LocalName() == localName && Namespace() == ns;
  }
  bool IsEnd(std::string_view ns, std::string_view localName) const {
    return Type() == XML_READER_TYPE_END_ELEMENT && LocalName() == localName && Namespace() == ns;
  }
  bool IsText() const {
    const int type = Type();
    return type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA ||
           type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE || type == XML_READER_TYPE_WHITESPACE;
  }

 private:
  std::unique_ptr<ZipArchive::Member> member_;
  xmlTextReaderPtr reader_ = nullptr;
  bool failed_ = false;
};

// The options every XML document is parsed with.
inline constexpr int kXmlOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

}  // namespace parlivo::extract
