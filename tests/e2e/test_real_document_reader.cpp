// Documents read by the real reading program (libexec/parlivo/parlivo-extract
// of the build): a chat with today's text answers from a PDF that Qt wrote,
// a Word document, an OpenDocument text, an EPUB and an HTML page with their
// sentences, verbatim, and says the page and line or the paragraph; broken
// documents beside them are files that do not load, the window is pumped
// throughout, and nothing is left running or open after End Chat. Skipped
// while the reader is not built.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "analysis/transmit.h"
#include "logic/fixture_drive.h"
#include "platform/platform_test_support.h"
#include "platform/posix_host_paths.h"
#include "shell/answer_menu.h"
#include "shell/session.h"
#include "support/document_fixtures.h"
#include "support/document_support.h"

namespace parlivo::testing {
namespace {

bool RealReaderBuilt() { return access(PARLIVO_REAL_READER, X_OK) == 0; }

DocumentSetup RealReaderSetup(const std::string& cacheFolder) {
  DocumentSetup setup;
  setup.readers.program = PARLIVO_REAL_READER;
  setup.cacheFolder = cacheFolder;
  return setup;
}

class RealReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!RealReaderBuilt())
      GTEST_SKIP() << "the document reader is not built (" PARLIVO_REAL_READER
                      "): extract/ makes it; until then the stand-in reader's tests cover the chat's side";
    EnsureQtApplication();
    drive = std::make_unique<FixtureDrive>(RealReaderSetup(cache.Path()));
    drive->Folder("!first");  // the round passes over the root's first entry
    const std::string pdf =
        PdfOfPages({{"Night birds"}, {"Contents", "The owl hoots at night over the barn."}});
    ASSERT_FALSE(pdf.empty());
    drive->File("papers/owl.pdf", pdf);
    drive->File("letters/report.docx", DocxOfParagraphs({"Dear all,", "The heron nests by the lake."}));
    drive->File("letters/city.odt", OdtOfParagraphs({"Trams", "The tram runs every ten minutes."}));
    drive->File("books/tale.epub", EpubOfParagraphs({"Chapter one", "The fox ran into the forest."}));
    drive->File("web/page.html",
                "<html><head><title>Home</title><script>var x = 'lighthouse';</script></head><body>"
                "<h1>Welcome</h1><p>The lighthouse keeper waves at ships.</p></body></html>");
    // Broken documents beside them, and a text file.
    drive->File("broken/cut.pdf", pdf.substr(0, pdf.size() / 2));
    drive->File("broken/junk.docx", std::string(4096, '\x7f'));
    drive->File("broken/empty.odt", "");
    drive->File("broken/nested.html", std::string(20000, '<') + "div>");
    drive->File("notes/cat.txt", "The cat sat on the mat.\n");
    hostPaths = std::make_unique<PosixHostPaths>(drive->Posix());
    chat.state.host.drives = &drive->Files();
    chat.state.host.hostPaths = hostPaths.get();
    chat.state.host.pump = &pump;
    chat.state.TodayTextWanted = true;
  }

  // A chat in which the user sends `message` and ends the chat at the first answer.
  std::string ChatFor(const std::string& message) {
    FormCreate(chat.state);
    chat.random.script.assign(64, 0);  // every random start passes
    answer.clear();
    where.clear();
    pump.pumps = pump.waits = 0;
    bool sent = false;
    pump.onPump = [&] {
      ChatState& s = chat.state;
      if (s.Form1.Timer1.Enabled()) Timer1Timer(s);
      if (!sent && s.Form1.memo1.Visible()) {
        sent = true;
        s.Form1.memo1.SetTypedText(message);
        Button4Click(s);
      } else if (answer.empty() && !s.Form1.Label3.Caption().empty() && s.Form1.Label3.Visible() &&
                 s.Form1.Label3.Caption() != "Try another sentence") {
        answer = s.Form1.Label3.Caption();
        where = WhereIsThisFrom(s);
        where = where.substr(0, where.find('\n'));
        Button2Click(s);
      } else if (pump.waits + pump.pumps > 20000) {
        Button2Click(s);
      }
    };
    Button1Click(chat.state);
    return answer;
  }

  ScratchFolder cache;
  std::unique_ptr<FixtureDrive> drive;
  TestChat chat;
  GapPump pump;
  std::unique_ptr<PosixHostPaths> hostPaths;
  std::string answer, where;
};

TEST_F(RealReaderTest, EachFormatAnswersVerbatimAndSaysWhereAndNothingIsLeft) {
  const int descriptorsBefore = OpenDescriptorCount();
  const std::set<int> childrenBefore = ChildProcesses();
  const struct {
    const char* message;
    std::string answer, where;
  } cases[] = {
      {"owl", "The owl hoots at night over the barn.", "c:\\papers\\owl.pdf, page 2, line 2"},
      {"heron", "The heron nests by the lake.", "c:\\letters\\report.docx, paragraph 2"},
      {"tram", "The tram runs every ten minutes.", "c:\\letters\\city.odt, paragraph 2"},
      {"fox", "The fox ran into the forest.", "c:\\books\\tale.epub, paragraph 2"},
      {"lighthouse", "The lighthouse keeper waves at ships.", "c:\\web\\page.html, paragraph 2"},
      {"cat", "The cat sat on the mat.", "c:\\notes\\cat.txt, line 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    pump.Forget();
    EXPECT_EQ(ChatFor(c.message), c.answer);
    EXPECT_EQ(where, c.where);
    AllowAMomentFor([&] { return ChildProcesses() == childrenBefore; });
    EXPECT_EQ(ChildProcesses(), childrenBefore) << "a reading program outlived End Chat";
    AllowAMomentFor([&] { return OpenDescriptorCount() == descriptorsBefore; });
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore) << "a descriptor stayed open after End Chat";
  }
  // A reader still reading a document ahead when the chat ended is killed
  // too; none was killed for its bounds.
  EXPECT_EQ(drive->Posix().DocumentReaderTotals().pastDeadline, 0) << "no document here needs the deadline";
  EXPECT_EQ(drive->Posix().DocumentReaderTotals().overMemory, 0);
}

}  // namespace
}  // namespace parlivo::testing
