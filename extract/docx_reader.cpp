// A Word document (.docx): each paragraph of word/document.xml a line, its
// runs joined, tabs and breaks as blanks; then those of word/footnotes.xml.
// Deleted text, field codes, properties (a paragraph's tab stops) and the
// fallback copies of drawings are no text.
#include <memory>

#include "extract/extraction.h"
#include "extract/xml_stream.h"
#include "extract/zip_archive.h"

namespace parlivo::extract {

namespace {

// WordprocessingML's namespace, as transitional and as strict documents name it.
bool IsWordNamespace(std::string_view ns) {
  return ns == "http://schemas.openxmlformats.org/wordprocessingml/2006/main" ||
         ns == "http://purl.oclc.org/ooxml/wordprocessingml/main";
}

constexpr std::string_view kMarkupCompatibility =
    "http://schemas.openxmlformats.org/markup-compatibility/2006";

enum class PartResult { kRead, kFailed };

PartResult ReadPart(ZipArchive& archive, std::string_view name, TextBuilder& builder) {
  XmlStream stream(archive.Open(name));
  int runs = 0;         // inside a run: its tabs and breaks are blanks (a paragraph's tab stops are not)
  bool inText = false;  // inside w:t
  bool more = stream.Next();
  while (more && !builder.Full()) {
    const int type = stream.Type();
    const std::string_view local = stream.LocalName();
    if (type == XML_READER_TYPE_ELEMENT && stream.Namespace() == kMarkupCompatibility &&
        local == "Fallback") {
      more = stream.SkipSubtree();
      continue;
    }
    if (type == XML_READER_TYPE_ELEMENT && IsWordNamespace(stream.Namespace())) {
      const bool empty = stream.IsEmptyElement();
      if (local == "p") {
        builder.BeginParagraph();
        if (empty) builder.EndParagraph();
      } else if (local == "moveFrom" || local == "del" || local == "pPr" || local == "rPr") {
        more = stream.SkipSubtree();
        continue;
      } else if (local == "r") {
        if (!empty) ++runs;
      } else if (local == "t") {
        inText = !empty;
      } else if (runs > 0 && (local == "tab" || local == "br" || local == "cr")) {
        builder.AppendBlank();
      } else if (runs > 0 && local == "noBreakHyphen") {
        builder.Append("-");
      }
    } else if (type == XML_READER_TYPE_END_ELEMENT && IsWordNamespace(stream.Namespace())) {
      if (local == "p") {
        builder.EndParagraph();
      } else if (local == "r") {
        if (runs > 0) --runs;
      } else if (local == "t") {
        inText = false;
      }
    } else if (inText && stream.IsText()) {
      builder.Append(stream.Value());
    }
    more = stream.Next();
  }
  builder.EndLine();
  return stream.Failed() ? PartResult::kFailed : PartResult::kRead;
}

}  // namespace

Extraction ReadDocx(std::string_view bytes, std::size_t limit) {
  ZipArchive archive(bytes);
  if (archive.status() == ZipArchive::Status::kTooLarge) return Failed(document::Outcome::kTooLarge);
  if (archive.status() != ZipArchive::Status::kOpen || !archive.Has("word/document.xml")) {
    return Failed(document::Outcome::kDamaged);
  }
  TextBuilder builder(limit);
  for (std::string_view part : {"word/document.xml", "word/footnotes.xml"}) {
    if (builder.Full()) break;
    if (part != "word/document.xml" && !archive.Has(part)) continue;
    if (ReadPart(archive, part, builder) == PartResult::kFailed) {
      return Failed(archive.OverBudget() ? document::Outcome::kTooLarge : document::Outcome::kDamaged);
    }
  }
  return Finished(builder);
}

}  // namespace parlivo::extract
