// Each format read in-process from its bytes: its sentences verbatim, in
// order, one line per line of a PDF's page or per paragraph or block of the
// others; and the text's limit.
#include <gtest/gtest.h>

#include "extract/extraction.h"
#include "fixtures/documents.h"
#include "fixtures/pdf_writer.h"

namespace parlivo::extract {
namespace {

using document::Format;
using document::Outcome;
using namespace parlivo::fixtures;

// Builds small documents in memory with the fixture writers, reads them with ReadDocument and
// compares the whole text with a literal, so a stray space or line break fails a test as surely as
// a lost word. TextOf serves the documents expected to hold text and checks the outcome on the
// way; the last test calls ReadDocument itself, because there the outcome is the result.
// PrepareLibraries runs once, before the first test, and the tests share what it set up.
class DocumentFormatsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { PrepareLibraries(); }

  static std::string TextOf(Format format, const std::string& bytes,
                            std::size_t limit = document::kMaxTextLimit) {
    // A wrong outcome is recorded by EXPECT and the text is still returned, so a failure also
    // shows what came out.
    const Extraction extraction = ReadDocument(format, bytes, limit);
    EXPECT_EQ(extraction.outcome, Outcome::kText);
    return extraction.text;
  }
};

const std::vector<std::string> kLeftColumn = {"The owl sleeps in the old barn by",
                                              "day and hunts the fields at night.",
                                              "Its wings make no sound as it", "glides over the grass."};
const std::vector<std::string> kRightColumn = {
    "The second column tells of the", "farmer who keeps the barn and", "leaves the loft open for the owl."};

TEST_F(DocumentFormatsTest, PdfPagesInReadingOrderEachLineALineAndEachPageAfterAFormFeed) {
  // One rule per page: columns, hyphens at a line's end, a page without text, and a byte outside
  // ASCII.
  const std::string pdf = WritePdf({
      TwoColumnPage(kLeftColumn, kRightColumn),
      PageOfLines({"A word broken at the end of a line is exam-", "ined again, and so is a hyphen-",
                   "ated one; Jean-", "Paul keeps his."}),
      PdfPage{{}, true},  // a drawing and no text
      PageOfLines({"Caf\xE9 au lait (with milk)."}),
  });
  // The left column comes out whole before the right. "exam-" and "ined again" give "examined"
  // and, on a new line, "again": the rest of the word moves up and the line break follows it.
  // "Jean-" before "Paul" keeps its hyphen and its break. The third page still yields its form
  // feed and a bare line end, so three form feeds separate four pages. The byte E9 comes back as
  // the UTF-8 pair C3 A9.
  EXPECT_EQ(
      TextOf(Format::kPdf, pdf),
      "The owl sleeps in the old barn by\nday and hunts the fields at night.\n"
      "Its wings make no sound as it\nglides over the grass.\n"
      "The second column tells of the\nfarmer who keeps the barn and\nleaves the loft open for the owl.\n"
      "\f"
      "A word broken at the end of a line is examined\nagain, and so is a hyphenated\none; Jean-\n"
      "Paul keeps his.\n"
      "\f\n"
      "\fCaf\xC3\xA9 au lait (with milk).\n");
}

TEST_F(DocumentFormatsTest, DocxParagraphsWithRunsJoinedThenTheFootnotes) {
  // The second paragraph's parts add up to one line: "Runs " and "are joined" meet as they stand,
  // the tab and the break become a space each, and the deleted words, the field's PAGE instruction
  // and the footnote reference add nothing. The text box stands twice, as Choice and as Fallback
  // for programs that can't show the first, and must come out once.
  const std::string body =
      WordParagraph("The owl sleeps by day.") +
      "<w:p><w:r><w:t>Runs </w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t>are joined</w:t></w:r>"
      "<w:r><w:tab/><w:t>a tab</w:t><w:br/><w:t>a break</w:t></w:r>"
      "<w:del><w:r><w:delText>deleted words</w:delText></w:r></w:del>"
      "<w:r><w:fldChar w:fldCharType=\"begin\"/><w:instrText> PAGE </w:instrText></w:r>"
      "<w:r><w:t xml:space=\"preserve\"> &amp; ends.</w:t></w:r>"
      "<w:r><w:footnoteReference w:id=\"1\"/></w:r></w:p>"
      "<w:p/>" +  // an empty paragraph is no line
      "<w:tbl><w:tr><w:tc>" +
      WordParagraph("A cell.") + "</w:tc><w:tc>" + WordParagraph("Another cell.") +
      "</w:tc></w:tr></w:tbl>"
      "<w:p><w:r><w:t>Before the box "
      "</w:t></w:r><w:r><mc:AlternateContent><mc:Choice><w:drawing><w:txbxContent>" +
      WordParagraph("Text in a box.") +
      "</w:txbxContent></w:drawing></mc:Choice><mc:Fallback><w:pict><w:txbxContent>" +
      WordParagraph("Text in a box.") +
      "</w:txbxContent></w:pict></mc:Fallback></mc:AlternateContent></w:r><w:r><w:t>and "
      "after.</w:t></w:r></w:p>";
  // The separator footnote holds no text, so it must not leave an empty line before the real note.
  const std::string footnotes =
      "<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>"
      "<w:footnote w:id=\"1\">" +
      WordParagraph("A footnote about owls.") + "</w:footnote>";
  // The box's paragraph sits inside another one, yet comes out as a line after it, so "Before the
  // box " and "and after." stay one sentence.
  EXPECT_EQ(TextOf(Format::kDocx, WriteDocx(body, footnotes)),
            "The owl sleeps by day.\nRuns are joined a tab a break & ends.\nA cell.\nAnother cell.\n"
            "Before the box and after.\nText in a box.\nA footnote about owls.\n");
}

TEST_F(DocumentFormatsTest, OdtParagraphsAndHeadingsWithTheirSpacesTabsAndBreaks) {
  // Blanks in the XML collapse: three spaces, or a line end with its indent, become one space. The
  // text:s element with a count of 3 is real spacing and gives three.
  const std::string text =
      "<text:h text:outline-level=\"1\">About owls</text:h>\n"
      "<text:p text:style-name=\"P1\">The owl   sleeps\n   by day.</text:p>"
      "<text:p>Three<text:s text:c=\"3\"/>spaces, a<text:tab/>tab and a<text:line-break/>break.</text:p>"
      "<text:p/>"
      "<text:list><text:list-item><text:p>A listed "
      "<text:span>item</text:span>.</text:p></text:list-item></text:list>"
      "<text:p>It hunts<text:note text:note-class=\"footnote\"><text:note-citation>1</text:note-citation>"
      "<text:note-body><text:p>Mostly mice.</text:p></text:note-body></text:note> at night."
      "<office:annotation><text:p>A reviewer's remark.</text:p></office:annotation></text:p>"
      "<text:tracked-changes><text:changed-region><text:deletion><text:p>Deleted.</text:p></text:deletion>"
      "</text:changed-region></text:tracked-changes>";
  // The note's body waits until its paragraph is done, so "It hunts" joins " at night." and
  // "Mostly mice." follows. The citation mark "1", the annotation and the tracked deletion are
  // left out.
  EXPECT_EQ(TextOf(Format::kOdt, WriteOdt(text)),
            "About owls\nThe owl sleeps by day.\nThree   spaces, a tab and a break.\nA listed item.\n"
            "It hunts at night.\nMostly mice.\n");
}

TEST_F(DocumentFormatsTest, EpubDocumentsInTheSpinesOrderEachBlockALine) {
  // The list {1, 0} holds positions in the documents above: second.xhtml is given first but read
  // last, so an order taken from that list would fail.
  const std::string epub = WriteEpub(
      {
          {"Text/second.xhtml", "<h2>Chapter two</h2><p>The farmer keeps the barn.</p>"},
          {"Text/first.xhtml",
           "<h1>Chapter one</h1><p>The owl <em>sleeps</em> by day.</p><script>var hidden = 1;</script>"},
      },
      {1, 0});
  EXPECT_EQ(TextOf(Format::kEpub, epub),
            "Chapter one\nThe owl sleeps by day.\nChapter two\nThe farmer keeps the barn.\n");
}

TEST_F(DocumentFormatsTest, HtmlBodyTextEachBlockALineWithoutScriptsOrStyles) {
  // The charset named in the head decides how the byte E9 in the body is read. Blanks collapse
  // outside pre and are kept inside it. The outer div's own text becomes a line apart from its
  // inner paragraph's, and the br in it gives a space, not a new line.
  const std::string html =
      "<!DOCTYPE html><html><head><title>Not this</title><style>p{}</style>"
      "<meta charset=\"windows-1252\"></head><body>"
      "<div><div><p>The owl\n  sleeps <b>by</b> day.</p></div>A line of the div.<br>After a break.</div>"
      "<script>document.write('no');</script><noscript>Nor this.</noscript>"
      "<ul><li>One &amp; two</li><li>Caf\xE9</li></ul><table><tr><td>Cell</td><td>Next cell</td></tr></table>"
      "<pre>kept   spaces</pre></body></html>";
  EXPECT_EQ(
      TextOf(Format::kHtml, html),
      "The owl sleeps by day.\nA line of the div. After a break.\nOne & two\nCaf\xC3\xA9\nCell\nNext cell\n"
      "kept   spaces\n");
}

TEST_F(DocumentFormatsTest, ReadingStopsAtTheLimit) {
  std::string body;
  // Paragraphs of at least 30 bytes, line end included, make 150,000 bytes or more, far past the
  // limit of 1000.
  for (int i = 0; i < 5000; ++i)
    body += WordParagraph("Paragraph " + std::to_string(i) + " of a long report.");
  const std::string text = TextOf(Format::kDocx, WriteDocx(body), 1000);
  EXPECT_EQ(text.size(), 1000u);
  // "Paragraph 0 of a long report." is 29 bytes; its line end is the 30th and the next paragraph's
  // "P" the 31st.
  EXPECT_EQ(text.substr(0, 31), "Paragraph 0 of a long report.\nP");

  std::vector<PdfPage> pages;
  for (int i = 0; i < 300; ++i)
    pages.push_back(PageOfLines({"Page " + std::to_string(i) + " of a long book."}));
  const std::string pdf = TextOf(Format::kPdf, WritePdf(pages), 100);
  // Line ends and form feeds count towards the limit: 22 + 2 bytes a page make 96 after four
  // pages, and the last 4 of the 100 are "Page".
  EXPECT_EQ(pdf,
            "Page 0 of a long book.\n\fPage 1 of a long book.\n\fPage 2 of a long book.\n\fPage 3 of a long "
            "book.\n\fPage");
}

TEST_F(DocumentFormatsTest, DocumentsWithoutTextAreNoText) {
  // A textless page among others leaves a bare line, but a document of nothing else must be
  // kNoText, not a text of line ends and form feeds.
  EXPECT_EQ(ReadDocument(Format::kPdf, WritePdf({PdfPage{{}, true}, PdfPage{{}, true}}), 30000).outcome,
            Outcome::kNoText);
  // A run of blanks is no text either, though the paragraph has a run with content.
  EXPECT_EQ(
      ReadDocument(Format::kDocx, WriteDocx("<w:p/><w:p><w:r><w:t>  </w:t></w:r></w:p>"), 30000).outcome,
      Outcome::kNoText);
  EXPECT_EQ(
      ReadDocument(Format::kHtml, "<html><head><title>Only a title</title></head></html>", 30000).outcome,
      Outcome::kNoText);
}

}  // namespace
}  // namespace parlivo::extract
