/*
 * Runs an archive member through libxml2's pull reader and exposes the node it stands on. The
 * parser calls ReadMember whenever it needs input, so parsing spends the archive's budget. Next
 * and SkipSubtree move forward, and once failed_ is set neither moves again.
 */
#include "extract/xml_stream.h"

namespace parlivo::extract {

namespace {

int ReadMember(void* context, char* into, int size) {
  return static_cast<ZipArchive::Member*>(context)->Read(into, size);
}

int KeepMember(void*) { return 0; }  // the stream owns the member and closes it

std::string_view ViewOf(const xmlChar* text) {
  // A node without a namespace or value gives null, which becomes an empty view. Views point into
  // the reader's memory, so copy what must outlast the next move.
  return text == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(text));
}

}  // namespace

XmlStream::XmlStream(std::unique_ptr<ZipArchive::Member> member) : member_(std::move(member)) {
  if (member_ != nullptr) {
    reader_ = xmlReaderForIO(ReadMember, KeepMember, member_.get(), "member.xml", nullptr, kXmlOptions);
  }
  failed_ = reader_ == nullptr;
}

XmlStream::~XmlStream() {
  // This runs before member_ is destroyed, so the reader is gone before the input it reads from.
  if (reader_ != nullptr) xmlFreeTextReader(reader_);
}

bool XmlStream::Next() {
  if (failed_) return false;
  const int status = xmlTextReaderRead(reader_);
  if (status < 0) failed_ = true;
  return status == 1;
}

bool XmlStream::SkipSubtree() {
  if (failed_) return false;
  const int status = xmlTextReaderNext(reader_);
  if (status < 0) failed_ = true;
  return status == 1;
}

std::string_view XmlStream::LocalName() const { return ViewOf(xmlTextReaderConstLocalName(reader_)); }
std::string_view XmlStream::Namespace() const { return ViewOf(xmlTextReaderConstNamespaceUri(reader_)); }
std::string_view XmlStream::Value() const { return ViewOf(xmlTextReaderConstValue(reader_)); }

std::string XmlStream::Attribute(std::string_view localName, std::string_view ns) const {
  // The std::string temporaries add the terminating zero that a view lacks, and live until the
  // call returns.
  xmlChar* value = ns.empty() ? xmlTextReaderGetAttribute(
                                    reader_, reinterpret_cast<const xmlChar*>(std::string(localName).c_str()))
                              : xmlTextReaderGetAttributeNs(
                                    reader_, reinterpret_cast<const xmlChar*>(std::string(localName).c_str()),
                                    reinterpret_cast<const xmlChar*>(std::string(ns).c_str()));
  std::string text = value == nullptr ? std::string() : reinterpret_cast<const char*>(value);
  // libxml2 returned a copy owned by the caller, freed once text holds its own.
  xmlFree(value);
  return text;
}

}  // namespace parlivo::extract
