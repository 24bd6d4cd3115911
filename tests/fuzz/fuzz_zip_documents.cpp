// The ZIP formats' readers (.docx, .odt, .epub) over archives made from the
// input, or over the input itself as an archive.
// Input: a flags byte (bits 0-1: docx, odt, epub, docx; bit 2: the rest is
// the archive as it stands), a limit byte, then members: a name byte (below
// 16: the format's own names, by index; otherwise a short name follows),
// and the member's content up to a byte 0xFF.
#include "extract/extraction.h"
#include "fixtures/zip_writer.h"
#include "fuzz_document_checks.h"

namespace parlivo::fuzz {
namespace {

constexpr const char* kNames[] = {
    "word/document.xml",      "word/footnotes.xml", "[Content_Types].xml", "content.xml",        "mimetype",
    "META-INF/container.xml", "OEBPS/content.opf",  "OEBPS/a.xhtml",       "OEBPS/Text/b.xhtml", "a.xhtml"};

bool prepared = [] {
  extract::PrepareLibraries();
  return true;
}();

}  // namespace
}  // namespace parlivo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace parlivo;
  fuzz::InputReader input(data, size);
  const std::uint8_t flags = input.Byte();
  const std::size_t limit = 1 + static_cast<std::size_t>(input.Byte()) * 120;
  const document::Format formats[] = {document::Format::kDocx, document::Format::kOdt,
                                      document::Format::kEpub, document::Format::kDocx};
  const document::Format format = formats[flags & 3];
  std::string archive;
  if ((flags & 4) != 0) {
    archive = std::string(input.Rest());
  } else {
    std::vector<fixtures::ZipMember> members;
    while (!input.AtEnd() && members.size() < 16) {
      const std::uint8_t name = input.Byte();
      fixtures::ZipMember member;
      member.name = name < std::size(fuzz::kNames) ? fuzz::kNames[name] : std::string(input.ShortText());
      member.content = std::string(input.TextUntil('\xFF'));
      member.deflated = (name & 1) != 0;
      members.push_back(std::move(member));
    }
    archive = fixtures::WriteZip(members);
  }
  fuzz::CheckExtraction(extract::ReadDocument(format, archive, limit), limit, false);
  return 0;
}
