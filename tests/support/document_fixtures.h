// Real documents made by the tests themselves, for the tests with the real
// reader: a PDF written by Qt (one line of text per line of the page, each
// page from a list of lines), and the ZIP documents (.docx, .odt, .epub) as
// stored ZIPs of the few XML files their readers look at. Qt needs its
// application made before a PDF is written.
#pragma once

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace parlivo::testing {

// A PDF of these pages, each a list of lines; empty when Qt could not write it.
inline std::string PdfOfPages(const std::vector<std::vector<std::string>>& pages) {
  QByteArray bytes;
  {
    // This inner scope matters: at its end the painter, then the writer, then the buffer are
    // destroyed, and ending the painter is what completes the PDF. Reading `bytes` while they
    // still lived would give an unfinished file.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // At 72 dots an inch one painter unit is one point, so the positions and the font size below
    // are in points.
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    painter.setFont(font);
    for (std::size_t p = 0; p < pages.size(); ++p) {
      // The writer already stands on its first page, so only later pages ask for a new one; asking
      // at p = 0 would put a blank page in front.
      if (p > 0) writer.newPage();
      // y is the baseline of the text: lines fall at 60, 80, 100 and so on, starting again on each
      // page. Nothing wraps or flows over to another page, so callers choose lines and pages that
      // fit.
      int y = 60;
      for (const std::string& line : pages[p]) {
        painter.drawText(60, y, QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
        y += 20;
      }
    }
  }
  // A PDF may hold zero bytes, so the copy goes by size and not up to a terminator.
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The CRC-32 that ZIP headers carry, worked out a byte at a time through a table. Empty input
// gives 0, since the starting value and the final inversion cancel out.
inline std::uint32_t Crc32(const std::string& bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      // Eight steps of the bit-reversed polynomial, lowest bit first. For n = 128 seven shifts
      // bring c to 1 and the eighth makes it 0xEDB88320, which becomes t[128].
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  // The register's low byte, mixed with the data byte, picks the table entry, while its other
  // three bytes move down by one.
  for (const unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// A ZIP of these members, in order, stored without compression.
inline std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& members) {
  // ZIP numbers are little-endian, so the low byte goes first whatever the host's own order. Only
  // 16 bits are kept: names and the member count must stay below 65536.
  const auto put16 = [](std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
  };
  // Low half first: 0x04034B50 comes out as the bytes 50 4B 03 04, the "PK" that opens a ZIP.
  const auto put32 = [&](std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
  };
  // Both grow in one pass: `zip` takes each header with its data, `directory` the matching central
  // entries, which may only follow the last member.
  std::string zip, directory;
  for (const auto& [name, data] : members) {
    // Taken before anything of this member is appended, as the directory must point at the start
    // of its header. After a first member "a" holding "hi" the next offset is 33: 30 header bytes,
    // 1 of name, 2 of data.
    const std::uint32_t offset = static_cast<std::uint32_t>(zip.size());
    const std::uint32_t crc = Crc32(data), size = static_cast<std::uint32_t>(data.size());
    put32(zip, 0x04034B50);
    put16(zip, 20);    // version needed
    put16(zip, 0);     // flags
    put16(zip, 0);     // stored
    put16(zip, 0);     // time
    // The day is in the low five bits, the month in the next four and the years since 1980 above:
    // 1 + (1 << 5) = 0x21. A fixed date also keeps equal input giving equal bytes.
    put16(zip, 0x21);  // date: 1980-01-01
    put32(zip, crc);
    // Compressed size, then uncompressed size; they are equal because the data is stored.
    put32(zip, size);
    put32(zip, size);
    put16(zip, static_cast<std::uint32_t>(name.size()));
    // No extra field, so the data follows the name directly.
    put16(zip, 0);
    zip += name;
    zip += data;
    // The central entry repeats the header's values and must agree with them; it takes 46 bytes
    // plus the name.
    put32(directory, 0x02014B50);
    put16(directory, 20);
    put16(directory, 20);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0x21);
    put32(directory, crc);
    put32(directory, size);
    put32(directory, size);
    put16(directory, static_cast<std::uint32_t>(name.size()));
    put16(directory, 0);  // extra
    put16(directory, 0);  // comment
    put16(directory, 0);  // disk
    put16(directory, 0);  // internal attributes
    put32(directory, 0);  // external attributes
    put32(directory, offset);
    directory += name;
  }
  // Noted before the directory is appended, because the end record has to give where it starts.
  const std::uint32_t directoryAt = static_cast<std::uint32_t>(zip.size());
  zip += directory;
  // The end record, through which readers find the directory. With its empty comment it is exactly
  // the last 22 bytes, and with no members it is the whole file.
  put32(zip, 0x06054B50);
  put16(zip, 0);
  put16(zip, 0);
  // The entries on this disk and the entries in total, the same for an archive in one piece.
  put16(zip, static_cast<std::uint32_t>(members.size()));
  put16(zip, static_cast<std::uint32_t>(members.size()));
  put32(zip, static_cast<std::uint32_t>(directory.size()));
  put32(zip, directoryAt);
  put16(zip, 0);
  return zip;
}

// A Word document of these paragraphs.
inline std::string DocxOfParagraphs(const std::vector<std::string>& paragraphs) {
  std::string body;
  // The text goes in unescaped, so it must already be valid XML content, with any ampersand or
  // angle bracket escaped by the caller. The same holds for the two builders below.
  for (const std::string& p : paragraphs) body += "<w:p><w:r><w:t>" + p + "</w:t></w:r></w:p>";
  // The relationships part leads a reader to word/document.xml, so that name must stay the same in
  // the content types, the relationship and the member.
  return StoredZip({
      {"[Content_Types].xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
       "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"xml\" "
       "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></"
       "Types>"},
      {"_rels/.rels",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
       "Target=\"word/document.xml\"/></Relationships>"},
      {"word/document.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
       "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
           body + "</w:body></w:document>"},
  });
}

// An OpenDocument text of these paragraphs.
inline std::string OdtOfParagraphs(const std::vector<std::string>& paragraphs) {
  std::string body;
  for (const std::string& p : paragraphs) body += "<text:p>" + p + "</text:p>";
  // The mimetype member comes first, stored and without an extra field, so its text begins at byte
  // 38 (30 of header, 8 of name), where the type can be recognised without unpacking.
  return StoredZip({
      {"mimetype", "application/vnd.oasis.opendocument.text"},
      {"META-INF/manifest.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest "
       "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\"><manifest:file-entry "
       "manifest:full-path=\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
       "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
       "</manifest:manifest>"},
      {"content.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
       "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
       "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:text>" +
           body + "</office:text></office:body></office:document-content>"},
  });
}

// An EPUB of one chapter of these paragraphs.
inline std::string EpubOfParagraphs(const std::vector<std::string>& paragraphs) {
  std::string body;
  for (const std::string& p : paragraphs) body += "<p>" + p + "</p>";
  // A reader goes from container.xml to content.opf, whose spine names item c1, whose href is the
  // chapter. That href is relative to the OEBPS folder, so the member's name carries the folder
  // and the href does not.
  return StoredZip({
      {"mimetype", "application/epub+zip"},
      {"META-INF/container.xml",
       "<?xml version=\"1.0\"?><container version=\"1.0\" "
       "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile "
       "full-path=\"OEBPS/content.opf\" "
       "media-type=\"application/oebps-package+xml\"/></rootfiles></container>"},
      {"OEBPS/content.opf",
       "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
       "unique-identifier=\"id\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:identifier "
       "id=\"id\">tale</dc:identifier><dc:title>Tale</dc:title></metadata><manifest><item id=\"c1\" "
       "href=\"chapter.xhtml\" media-type=\"application/xhtml+xml\"/></manifest><spine><itemref "
       "idref=\"c1\"/></spine></package>"},
      {"OEBPS/chapter.xhtml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><html "
       "xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Tale"
       "</title></head><body>" +
           body + "</body></html>"},
  });
}

}  // namespace parlivo::testing
