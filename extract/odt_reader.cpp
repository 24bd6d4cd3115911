// An OpenDocument text (.odt): each paragraph and heading of content.xml a
// line. White space in the markup is one blank, as the format says, and the
// spaces it spells out are kept: text:s (text:c of them), text:tab and
// text:line-break as blanks. A footnote's paragraphs follow the paragraph
// that holds them; its citation, annotations and tracked deletions are no text.
#include <algorithm>
#include <charconv>

#include "extract/extraction.h"
#include "extract/xml_stream.h"
#include "extract/zip_archive.h"

namespace parlivo::extract {

namespace {

constexpr std::string_view kText = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::string_view kOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";

// The spaces a text:s stands for: its text:c, 1 when missing, at most a line's worth.
int SpacesOf(const XmlStream& stream) {
  const std::string count = stream.Attribute("c", kText);
  int spaces = 1;
  if (!count.empty()) std::from_chars(count.data(), count.data() + count.size(), spaces);
  return std::clamp(spaces, 1, 1000);
}

bool IsNoText(const XmlStream& stream) {
  const std::string_view local = stream.LocalName();
  if (stream.Namespace() == kText) {
    return local == "note-citation" || local == "tracked-changes" || local == "ruby-text";
  }
  return stream.Namespace() == kOffice && (local == "annotation" || local == "annotation-end");
}

}  // namespace

Extraction ReadOdt(std::string_view bytes, std::size_t limit) {
  ZipArchive archive(bytes);
  if (archive.status() == ZipArchive::Status::kTooLarge) return Failed(document::Outcome::kTooLarge);
  if (archive.status() != ZipArchive::Status::kOpen || !archive.Has("content.xml")) {
    return Failed(document::Outcome::kDamaged);
  }
  TextBuilder builder(limit);
  XmlStream stream(archive.Open("content.xml"));
  int paragraphs = 0;
  bool more = stream.Next();
  while (more && !builder.Full()) {
    const int type = stream.Type();
    if (type == XML_READER_TYPE_ELEMENT && IsNoText(stream)) {
      more = stream.SkipSubtree();
      continue;
    }
    const bool ours = stream.Namespace() == kText;
    const std::string_view local = stream.LocalName();
    if (type == XML_READER_TYPE_ELEMENT && ours) {
      if (local == "p" || local == "h") {
        builder.BeginParagraph();
        if (stream.IsEmptyElement()) {
          builder.EndParagraph();
        } else {
          ++paragraphs;
        }
      } else if (paragraphs > 0 && local == "s") {
        for (int i = SpacesOf(stream); i > 0; --i) builder.AppendBlank();
      } else if (paragraphs > 0 && (local == "tab" || local == "line-break")) {
        builder.AppendBlank();
      }
    } else if (type == XML_READER_TYPE_END_ELEMENT && ours && (local == "p" || local == "h")) {
      builder.EndParagraph();
      if (paragraphs > 0) --paragraphs;
    } else if (paragraphs > 0 && stream.IsText()) {
      builder.AppendCollapsing(stream.Value());
    }
    more = stream.Next();
  }
  if (stream.Failed() && !builder.Full()) {
    return Failed(archive.OverBudget() ? document::Outcome::kTooLarge : document::Outcome::kDamaged);
  }
  return Finished(builder);
}

}  // namespace parlivo::extract
