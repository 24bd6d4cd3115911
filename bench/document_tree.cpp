#include "bench/document_tree.h"

#include <zip.h>

#include <QFont>
#include <QFontMetrics>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

namespace parlivo::bench {
namespace {

// A4 at 72 dots an inch, in points: its margins, the font and the lines.
constexpr int kPageWidth = 595, kPageHeight = 842, kMargin = 60, kColumnGap = 24;
constexpr int kFontPixels = 10, kLineStep = 14;
// Whole lines only: (842 - 120) / 14 gives 51.
constexpr int kLinesPerPage = (kPageHeight - 2 * kMargin) / kLineStep;

// Paragraphs of prose: a few sentences each, now and then a heading of two words.
std::vector<std::string> Paragraphs(Draws& draws, std::size_t bytes) {
  std::vector<std::string> paragraphs;
  std::size_t made = 0;
  // Stops at the first paragraph that reaches the wanted size, so the result may exceed it by part
  // of a paragraph; a size of 0 gives none. The 1 added for each paragraph is the newline that
  // JoinedLines puts after it.
  while (made < bytes) {
    std::string paragraph;
    if (draws.Percent(12)) {
      paragraph = std::string(Word(draws)) + " " + std::string(Word(draws));
      // Plain ASCII arithmetic, which needs the word to begin with a letter from a to z.
      paragraph[0] = static_cast<char>(paragraph[0] - 'a' + 'A');
    } else {
      // One to six sentences, as Below(n) gives 0 to n - 1.
      for (int n = 1 + static_cast<int>(draws.Below(6)); n > 0; --n) {
        if (!paragraph.empty()) paragraph += ' ';
        paragraph += Sentence(draws);
      }
    }
    made += paragraph.size() + 1;
    paragraphs.push_back(std::move(paragraph));
  }
  return paragraphs;
}

std::string JoinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw std::runtime_error("cannot create " + path);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose comes first in the condition, so the file is closed even after a short write. Its own
  // result counts too, since buffered bytes may fail to reach the disk only then.
  if (std::fclose(file) != 0 || !written) throw std::runtime_error("cannot write " + path);
}

// The paragraphs' words set in lines no wider than `width` in the font, each
// word measured once.
std::vector<std::string> SetInLines(const std::vector<std::string>& paragraphs, const QFontMetrics& metrics,
                                    int width) {
  // Kept between calls and keyed by the word alone, so the widths hold only while every call
  // passes metrics of the same font. A second font or size would need its own table.
  static std::unordered_map<std::string, int> widths;
  const auto widthOf = [&](const std::string& word) {
    const auto [at, added] = widths.try_emplace(word, 0);
    if (added) at->second = metrics.horizontalAdvance(QString::fromStdString(word));
    return at->second;
  };
  const int blank = metrics.horizontalAdvance(QLatin1Char(' '));
  std::vector<std::string> lines;
  for (const std::string& paragraph : paragraphs) {
    std::string line;
    int lineWidth = 0;
    std::size_t at = 0;
    while (at < paragraph.size()) {
      std::size_t end = paragraph.find(' ', at);
      if (end == std::string::npos) end = paragraph.size();
      const std::string word = paragraph.substr(at, end - at);
      const int wordWidth = widthOf(word);
      // The blank before the word counts towards the width: at 460 of 475 used, a blank of 3 and a
      // word of 20 make 483, so the word opens a new line. A word wider than the whole line still
      // gets one to itself, because an empty line is never broken.
      if (!line.empty() && lineWidth + blank + wordWidth > width) {
        lines.push_back(line);
        line.clear();
        lineWidth = 0;
      }
      if (!line.empty()) {
        line += ' ';
        lineWidth += blank;
      }
      line += word;
      lineWidth += wordWidth;
      at = end + 1;
    }
    // A paragraph's last line is closed here, so no line holds words of two paragraphs.
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// A PDF of `pages` pages, in one column or two; writes the file and gives its
// text as its lines in reading order.
std::string WritePdf(Draws& draws, const std::string& path, int pages, bool twoColumns, bool standIn) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(kFontPixels);
  const QFontMetrics metrics(font);
  const int columns = twoColumns ? 2 : 1;
  // One column is 595 - 120 = 475 points wide; two are (475 - 24) / 2 = 225 each, rounded down.
  const int columnWidth = (kPageWidth - 2 * kMargin - (columns - 1) * kColumnGap) / columns;
  // Enough prose for every line of every page, with a little to spare.
  const std::size_t bytesPerLine = twoColumns ? 40 : 85;
  // Three pages in one column ask for 85 * 51 * 3 = 13005 bytes of prose, in two columns for 40 *
  // 51 * 2 * 3 = 12240.
  const std::vector<std::string> lines =
      SetInLines(Paragraphs(draws, bytesPerLine * kLinesPerPage * columns * pages), metrics, columnWidth);
  const std::size_t perPage = static_cast<std::size_t>(kLinesPerPage * columns);
  // The spare lines are cut off, so that the text returned is the text drawn. The minimum keeps
  // the range valid should the prose fall short; the last pages are then not filled.
  const std::vector<std::string> shown(lines.begin(),
                                       lines.begin() + std::min(lines.size(), perPage * pages));
  if (standIn) return JoinedLines(shown);

  QPdfWriter writer(QString::fromStdString(path));
  writer.setPageSize(QPageSize(QPageSize::A4));
  // At 72 dots an inch one unit of the painter is one point, which lets the page constants serve
  // as coordinates unchanged.
  writer.setResolution(72);
  writer.setCreator(QStringLiteral("Parlivo's benchmark"));
  QPainter painter(&writer);
  painter.setFont(font);
  for (std::size_t first = 0; first < shown.size(); first += perPage) {
    // The writer opens with a page of its own, so only the later ones are asked for.
    if (first > 0) writer.newPage();
    const std::size_t end = std::min(shown.size(), first + perPage);
    // Row by row, the left column's line and then the right one's, as a
    // program that lays out columns draws them.
    for (int row = 0; row < kLinesPerPage; ++row) {
      for (int column = 0; column < columns; ++column) {
        const std::size_t i = first + static_cast<std::size_t>(column * kLinesPerPage + row);
        // Skips instead of ending the loop, as the left column may go on below a short right one.
        // With 60 lines on the page, the right column ends after row 8 and the left one runs to
        // row 50.
        if (i >= end) continue;
        painter.drawText(kMargin + column * (columnWidth + kColumnGap), kMargin + row * kLineStep,
                         QString::fromStdString(shown[i]));
      }
    }
  }
  if (!painter.end()) throw std::runtime_error("cannot write " + path);
  return JoinedLines(shown);
}

// A ZIP of these members, deflated but for those named to be stored (an
// OpenDocument's or an e-book's mimetype, which comes first).
void WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members,
              const std::string& stored = "") {
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip) throw std::runtime_error("cannot create " + path);
  for (const auto& [name, data] : members) {
    // The last argument 0 leaves the bytes with the caller: libzip neither copies nor frees them,
    // so the members must stay unchanged until zip_close.
    zip_source_t* source = zip_source_buffer(zip, data.data(), data.size(), 0);
    const zip_int64_t index = source ? zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
      // An archive takes over a source only when the adding succeeds; until then it has to be
      // freed here. zip_discard then drops the archive without writing it.
      if (source) zip_source_free(source);
      zip_discard(zip);
      throw std::runtime_error("cannot add " + name + " to " + path);
    }
    if (name == stored) zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  // The members' bytes are read here, while `members` still holds them.
  if (zip_close(zip) != 0) {
    // A failed zip_close leaves the archive open, so it still has to be released.
    zip_discard(zip);
    throw std::runtime_error("cannot write " + path);
  }
}

// A paragraph's text split into runs, as a word processor saves a paragraph
// whose words were typed or formatted at different times.
std::vector<std::string> Runs(Draws& draws, const std::string& paragraph) {
  std::vector<std::string> runs;
  std::size_t at = 0;
  while (at < paragraph.size()) {
    std::size_t end = paragraph.size();
    if (draws.Percent(40)) {
      // The blank stays at the end of the left run, so the runs joined give the paragraph back
      // exactly. For "one two three" and a draw of 2, the search starts at 3 and the runs begin
      // with "one ". Without a further blank, the run takes all the rest.
      const std::size_t cut = paragraph.find(' ', at + 1 + draws.Below(40));
      if (cut != std::string::npos) end = cut + 1;
    }
    runs.push_back(paragraph.substr(at, end - at));
    at = end;
  }
  return runs;
}

std::string WriteDocx(Draws& draws, const std::string& path, const std::vector<std::string>& paragraphs,
                      bool standIn) {
  // The prose goes into the markup as it stands, so its words must hold no & or <. The same goes
  // for the other markup writers.
  std::string body;
  for (const std::string& paragraph : paragraphs) {
    body += "<w:p><w:pPr><w:spacing w:after=\"120\"/></w:pPr>";
    // Runs may end in a blank, hence xml:space="preserve": without it a reader may drop that blank
    // and join two words.
    for (const std::string& run : Runs(draws, paragraph))
      body +=
          "<w:r><w:rPr><w:lang w:val=\"en-GB\"/></w:rPr><w:t xml:space=\"preserve\">" + run + "</w:t></w:r>";
    body += "</w:p>";
  }
  if (!standIn)
    WriteZip(
        path,
        {{"[Content_Types].xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Types "
          "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
          "Extension=\"rels\" "
          "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default "
          "Extension=\"xml\" ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
          "ContentType=\"application/"
          "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
         {"_rels/.rels",
          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Relationships "
          "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
          "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
          "Target=\"word/document.xml\"/></Relationships>"},
         {"word/document.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document "
          "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
              body + "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:body></w:document>"}});
  return JoinedLines(paragraphs);
}

std::string WriteOdt(Draws& draws, const std::string& path, const std::vector<std::string>& paragraphs,
                     bool standIn) {
  std::string body;
  for (const std::string& paragraph : paragraphs) {
    // A heading of two words, or a paragraph, now and then with two blanks kept as text:s.
    const bool heading = paragraph.find(' ') == paragraph.rfind(' ') && paragraph.size() < 40;
    // Only this copy is changed; the returned text comes from the untouched paragraphs.
    std::string text = paragraph;
    if (!heading && draws.Percent(20)) {
      const std::size_t blank = text.find(". ");
      // Replaces the blank after the first full stop by a blank and an element that stands for one
      // more: "end. Next" becomes "end. <text:s/>Next". A paragraph of a single sentence has no
      // such place and stays as it is, though its draw is spent.
      if (blank != std::string::npos) text.replace(blank + 1, 1, " <text:s/>");
    }
    body += heading ? "<text:h text:outline-level=\"2\">" + text + "</text:h>"
                    : "<text:p text:style-name=\"Standard\">" + text + "</text:p>";
  }
  if (!standIn)
    WriteZip(
        path,
        {{"mimetype", "application/vnd.oasis.opendocument.text"},
         {"META-INF/manifest.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest "
          "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">"
          "<manifest:file-entry manifest:full-path=\"/\" "
          "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/><manifest:file-entry "
          "manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/></manifest:manifest>"},
         {"content.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
          "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
          "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\">"
          "<office:body><office:text>" +
              body + "</office:text></office:body></office:document-content>"}},
        "mimetype");
  // A kept blank stands for itself in the text.
  return JoinedLines(paragraphs);
}

std::string XhtmlOf(const std::string& title, const std::vector<std::string>& paragraphs) {
  std::string body;
  for (const std::string& paragraph : paragraphs) body += "<p>" + paragraph + "</p>\n";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html "
         "xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>" +
         title + "</title></head><body><h2>" + title + "</h2>\n" + body + "</body></html>\n";
}

std::string WriteEpub(Draws& draws, const std::string& path, const std::vector<std::string>& paragraphs,
                      bool standIn) {
  // Two to five chapters, but no more than there are paragraphs, so that none is left empty.
  const std::size_t chapters = std::min<std::size_t>(paragraphs.size(), 2 + draws.Below(4));
  std::vector<std::pair<std::string, std::string>> members = {
      {"mimetype", "application/epub+zip"},
      {"META-INF/container.xml",
       "<?xml version=\"1.0\"?><container version=\"1.0\" "
       "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile "
       "full-path=\"OEBPS/content.opf\" "
       "media-type=\"application/oebps-package+xml\"/></rootfiles></container>"}};
  std::string manifest, spine, text;
  for (std::size_t c = 0; c < chapters; ++c) {
    // Multiplying before dividing makes each part start where the one before ended: 10 paragraphs
    // in 3 chapters split into 0 to 3, 3 to 6 and 6 to 10, the end left out.
    const std::size_t first = paragraphs.size() * c / chapters, end = paragraphs.size() * (c + 1) / chapters;
    const std::vector<std::string> part(paragraphs.begin() + static_cast<long>(first),
                                        paragraphs.begin() + static_cast<long>(end));
    const std::string number = std::to_string(c + 1);
    // The id ties three places together: the member's file name, its manifest item and its spine
    // entry. The spine's order is the reading order, and the text is gathered in the same order.
    const std::string id = std::string("c").append(number), title = std::string("Chapter ").append(number);
    members.emplace_back("OEBPS/" + id + ".xhtml", XhtmlOf(title, part));
    manifest += "<item id=\"" + id + "\" href=\"" + id + ".xhtml\" media-type=\"application/xhtml+xml\"/>";
    spine += "<itemref idref=\"" + id + "\"/>";
    // The title stands twice in the chapter's page, in its head and as its heading, but is counted
    // once, as the heading.
    text += title;
    text += '\n';
    text += JoinedLines(part);
  }
  // Added last because the manifest and the spine are complete only after the loop.
  members.emplace_back(
      "OEBPS/content.opf",
      "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
      "unique-identifier=\"id\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
      "<dc:identifier id=\"id\">book</dc:identifier><dc:title>Book</dc:title></metadata>"
      "<manifest>" +
          manifest + "</manifest><spine>" + spine + "</spine></package>");
  if (!standIn) WriteZip(path, members, "mimetype");
  return text;
}

std::string WriteHtml(Draws& draws, const std::string& path, const std::vector<std::string>& paragraphs,
                      bool standIn) {
  std::string body;
  for (const std::string& paragraph : paragraphs)
    body += (draws.Percent(15) ? "<div class=\"note\">" + paragraph + "</div>" : "<p>" + paragraph + "</p>") +
            "\n";
  const std::string title(Word(draws)), script(Word(draws));
  if (!standIn)
    WriteBytes(path, "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title +
                         "</title><style>body { font-family: serif; } .note { color: gray; }</style>"
                         "<script>var shown = '" +
                         script + "';</script></head><body>\n" + body + "</body></html>\n");
  return JoinedLines(paragraphs);
}

// The tree's folders, the root first and then in byte order of their paths.
std::vector<std::string> FoldersOf(const std::string& root) {
  std::vector<std::string> folders;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (entry.is_directory()) folders.push_back(entry.path().string());
  // Directory iteration has no fixed order, and folders are picked by their index in this list.
  // Without the sorting, one seed could spread the documents differently from run to run.
  std::sort(folders.begin(), folders.end());
  folders.insert(folders.begin(), root);
  return folders;
}

enum class Kind { kPdf, kDocx, kOdt, kEpub, kHtml };

}  // namespace

DocumentTreeStats GenerateDocumentTree(const std::string& root, const DocumentTreeSize& size) {
  DocumentTreeStats stats;
  // Must come first, as the documents go into the folders that this makes.
  stats.drive = GenerateDriveTree(root, {size.textFiles, size.seed});
  const std::vector<std::string> folders = FoldersOf(root);
  // The documents' draws of their own, so that the text tree is the one of the same seed.
  Draws draws(size.seed ^ 0x5DEECE66Dull);
  // One entry for each document wanted, so the counts are exact and chance settles only their
  // order.
  std::vector<Kind> kinds;
  const auto add = [&](Kind kind, long count) {
    kinds.insert(kinds.end(), static_cast<std::size_t>(count), kind);
  };
  add(Kind::kPdf, size.pdfs);
  add(Kind::kDocx, size.docx);
  add(Kind::kOdt, size.odt);
  add(Kind::kEpub, size.epub);
  add(Kind::kHtml, size.html);
  // Shuffled, so that each folder holds documents of every kind.
  for (std::size_t i = kinds.size(); i > 1; --i) std::swap(kinds[i - 1], kinds[draws.Below(i)]);

  long number = 0;
  for (const Kind kind : kinds) {
    const std::string& folder = folders[draws.Below(folders.size())];
    // Lower-case names with a dash, which no text file of the tree has: none
    // is taken twice, and none sorts before the root's first entry.
    const std::string stem = folder + "/" + std::string(Word(draws)) + "-" + std::to_string(++number);
    const char* extension = kind == Kind::kPdf    ? "pdf"
                            : kind == Kind::kDocx ? "docx"
                            : kind == Kind::kOdt  ? "odt"
                            : kind == Kind::kEpub ? "epub"
                                                  : (draws.Percent(10) ? "htm" : "html");
    const std::string path = stem + (size.standIns ? ".txt" : std::string(".") + extension);
    std::string text;
    switch (kind) {
      case Kind::kPdf: {
        // Two to eight pages.
        const int pages = 2 + static_cast<int>(draws.Below(7));
        const bool twoColumns = draws.Percent(25);
        text = WritePdf(draws, path, pages, twoColumns, size.standIns);
        ++stats.pdfs;
        stats.pdfPages += pages;
        stats.twoColumnPdfs += twoColumns;
        break;
      }
      case Kind::kDocx:
      case Kind::kOdt:
      case Kind::kEpub: {
        // Drawn before the format is looked at, so these three kinds share one spread of sizes.
        const std::vector<std::string> paragraphs = Paragraphs(draws, draws.Skewed(2000, 40000));
        text = kind == Kind::kDocx  ? WriteDocx(draws, path, paragraphs, size.standIns)
               : kind == Kind::kOdt ? WriteOdt(draws, path, paragraphs, size.standIns)
                                    : WriteEpub(draws, path, paragraphs, size.standIns);
        ++(kind == Kind::kDocx ? stats.docx : kind == Kind::kOdt ? stats.odt : stats.epub);
        break;
      }
      case Kind::kHtml:
        text = WriteHtml(draws, path, Paragraphs(draws, draws.Skewed(1000, 30000)), size.standIns);
        ++stats.html;
        break;
    }
    // The writers have left the path untouched in this case, so the file is created here. The
    // counter of its kind has still gone up, and standIns counts it once more.
    if (size.standIns) {
      WriteBytes(path, text);
      ++stats.standIns;
    }
    stats.textBytes += text.size();
    stats.documentBytes += std::filesystem::file_size(path);
  }
  return stats;
}

}  // namespace parlivo::bench
