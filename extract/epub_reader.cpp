// An e-book (.epub): META-INF/container.xml names the package (OPF), whose
// spine lists its documents in reading order; each is read as a web page,
// each block a line. A name that climbs out of the archive is no member.
#include <map>
#include <vector>

#include "extract/extraction.h"
#include "extract/html_text.h"
#include "extract/xml_stream.h"
#include "extract/zip_archive.h"

namespace parlivo::extract {

namespace {

constexpr std::string_view kContainer = "urn:oasis:names:tc:opendocument:xmlns:container";
constexpr std::string_view kPackage = "http://www.idpf.org/2007/opf";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// `href` (relative to the folder `base`, which ends in a slash or is empty)
// as a member's name, without its fragment; empty when it is absolute or
// climbs out of the archive.
std::string MemberOf(std::string_view base, std::string_view href) {
  href = href.substr(0, href.find('#'));
  if (href.empty() || href.find(':') != std::string_view::npos || href[0] == '/') return {};
  std::vector<std::string> segments;
  const std::string path = std::string(base) + PercentDecoded(href);
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string segment = path.substr(start, end - start);
    if (segment == "..") {
      if (segments.empty()) return {};
      segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  std::string name;
  for (const std::string& segment : segments) name += (name.empty() ? "" : "/") + segment;
  return name;
}

std::string PackageName(ZipArchive& archive) {
  XmlStream stream(archive.Open("META-INF/container.xml"));
  while (stream.Next()) {
    if (stream.IsElement(kContainer, "rootfile")) return stream.Attribute("full-path");
  }
  return {};
}

// The spine's documents, as members' names in reading order.
std::vector<std::string> SpineOf(ZipArchive& archive, const std::string& package) {
  const std::string base = package.substr(0, package.rfind('/') + 1);
  std::map<std::string, std::string> manifest;  // id -> member
  std::vector<std::string> order;               // ids
  XmlStream stream(archive.Open(package));
  while (stream.Next()) {
    if (stream.IsElement(kPackage, "item")) {
      const std::string type = stream.Attribute("media-type");
      if (type == "application/xhtml+xml" || type == "text/html") {
        manifest[stream.Attribute("id")] = MemberOf(base, stream.Attribute("href"));
      }
    } else if (stream.IsElement(kPackage, "itemref")) {
      order.push_back(stream.Attribute("idref"));
    }
  }
  std::vector<std::string> spine;
  for (const std::string& id : order) {
    auto item = manifest.find(id);
    if (item != manifest.end() && !item->second.empty()) spine.push_back(item->second);
  }
  return spine;
}

}  // namespace

Extraction ReadEpub(std::string_view bytes, std::size_t limit) {
  ZipArchive archive(bytes);
  if (archive.status() == ZipArchive::Status::kTooLarge) return Failed(document::Outcome::kTooLarge);
  if (archive.status() != ZipArchive::Status::kOpen) return Failed(document::Outcome::kDamaged);
  const std::string package = MemberOf("", PackageName(archive));
  if (package.empty() || !archive.Has(package)) return Failed(document::Outcome::kDamaged);
  const std::vector<std::string> spine = SpineOf(archive, package);
  TextBuilder builder(limit);
  for (const std::string& name : spine) {
    if (builder.Full()) break;
    std::unique_ptr<ZipArchive::Member> member = archive.Open(name);
    if (member == nullptr) continue;
    HtmlText html(builder);
    char piece[65536];
    int got = 0;
    while ((got = member->Read(piece, sizeof piece)) > 0) {
      if (!html.Feed(std::string_view(piece, static_cast<std::size_t>(got)))) break;
    }
    html.Finish();
    if (got < 0)
      return Failed(archive.OverBudget() ? document::Outcome::kTooLarge : document::Outcome::kDamaged);
  }
  return Finished(builder);
}

}  // namespace parlivo::extract
