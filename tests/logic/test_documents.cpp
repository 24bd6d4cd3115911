// Documents with today's text, read by the stand-in reader: each format
// answers with its sentence and says its page and line or its paragraph; a
// document without text is passed over; a memorized document is recalled as
// its text; the wait gives up for End Chat or a recall inside its pump; the
// read-ahead is told of no document; and with the setting off everything is
// as described (report.docx read as its bytes, a .pdf no candidate).
#include <gtest/gtest.h>

#include "analysis/query_engine.h"
#include "analysis/transmit.h"
#include "logic/fixture_drive.h"
#include "memory/keyword_index.h"
#include "platform/posix_host_paths.h"
#include "search/text_loader.h"
#include "shell/answer_menu.h"
#include "shell/session.h"
#include "shell/text_rule.h"
#include "support/document_support.h"

namespace parlivo {
namespace {

using testing::FakeAsks;
using testing::FixtureDrive;
using testing::TestChat;

// A PDF of three pages: the form feeds begin pages 2 and 3. Two empty lines
// after a sentence keep the lines after them out of its answer.
const std::string kOwlPdf =
    "Night birds\n\n\n"
    "\fThe first page holds nothing of them.\n"
    "The silo is old.\n\n\n"
    "\fContents\n"
    "The owl hoots at night over the barn.\n";

class DocumentsTest : public ::testing::Test {
 protected:
  DocumentsTest() : drive(testing::FakeReaderSetup(cache.Path())) {
    drive.Folder("!first");  // the round passes over the root's first entry
    drive.File("papers/owl.pdf", kOwlPdf);
    drive.File("letters/report.docx", "Dear all,\nThe heron nests by the lake.\n\n\nYours.\n");
    drive.File("letters/city.ODT", "The tram runs every ten minutes.\n");
    drive.File("books/tale.epub", "Chapter one\n\nThe fox ran into the forest.\n");
    drive.File("web/page.htm", "Welcome\nThe lighthouse keeper waves at ships.\n");
    drive.File("empty/scan.pdf", FakeAsks("notext"));
    drive.File("notes/cat.txt", "The cat sat on the mat.\n");
    hostPaths = std::make_unique<PosixHostPaths>(drive.Posix());
    chat.state.host.drives = &drive.Files();
    chat.state.host.hostPaths = hostPaths.get();
    chat.random.script.assign(64, 0);  // every random start passes
  }

  // A chat in which the user sends `message` and ends the chat at the first answer.
  std::string ChatFor(bool today, const std::string& message) {
    chat.state.TodayTextWanted = today;
    FormCreate(chat.state);
    chat.random.script.assign(64, 0);  // every random start passes
    answer.clear();
    where.clear();
    chat.pump.pumps = chat.pump.waits = 0;
    bool sent = false;
    chat.pump.onPump = [&] {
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
        Button2Click(s);
      } else if (chat.pump.waits + chat.pump.pumps > 3000) {
        Button2Click(s);
      }
    };
    Button1Click(chat.state);
    return answer;
  }

  testing::ScratchFolder cache;
  FixtureDrive drive;
  TestChat chat;
  std::unique_ptr<PosixHostPaths> hostPaths;
  std::string answer, where;
};

TEST_F(DocumentsTest, EachFormatAnswersWithItsSentenceAndSaysWhereItStands) {
  const struct {
    const char* message;
    std::string answer, where, hostPath;
  } cases[] = {
      {"owl", "The owl hoots at night over the barn.", "c:\\papers\\owl.pdf, page 3, line 2",
       "papers/owl.pdf"},
      {"silo", "The silo is old.", "c:\\papers\\owl.pdf, page 2, line 2", "papers/owl.pdf"},
      {"heron", "The heron nests by the lake.", "c:\\letters\\report.docx, paragraph 2",
       "letters/report.docx"},
      {"tram", "The tram runs every ten minutes.", "c:\\letters\\city.ODT, paragraph 1", "letters/city.ODT"},
      {"fox", "The fox ran into the forest.", "c:\\books\\tale.epub, paragraph 3", "books/tale.epub"},
      {"lighthouse", "The lighthouse keeper waves at ships.", "c:\\web\\page.htm, paragraph 2",
       "web/page.htm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(ChatFor(true, c.message), c.answer);
    EXPECT_EQ(where, c.where + "\n" + drive.Root() + "/" + c.hostPath);
  }
  // Read once each at most, then kept: the chats after took the texts from
  // the cache. (A reading ahead that a chat's end gave up on did not finish,
  // and a later chat reads the document.)
  EXPECT_LE(drive.Posix().DocumentReaderTotals().finished, 6);
}

TEST_F(DocumentsTest, AnAnswerAcrossAPageSaysBothPagesAndNoFormFeedShows) {
  drive.File("papers/owl.pdf",
             "The kestrel hovers and\n"
             "\fdives at last. It eats.\n");
  EXPECT_EQ(ChatFor(true, "kestrel"), "The kestrel hovers and dives at last. It eats.");
  EXPECT_EQ(where.substr(0, where.find('\n')),
            "c:\\papers\\owl.pdf, page 1, line 1 \xE2\x80\x93 page 2, line 1");
}

TEST_F(DocumentsTest, WithTheSettingOffEverythingIsAsDescribed) {
  // report.docx is read as its bytes through the .doc rule; a .pdf is no candidate.
  EXPECT_EQ(ChatFor(false, "heron"), "The heron nests by the lake.");
  EXPECT_EQ(where.substr(0, where.find('\n')), "c:\\letters\\report.docx, line 2");
  EXPECT_EQ(ChatFor(false, "owl"), "");
  EXPECT_EQ(drive.Posix().DocumentReaderTotals().started, 0) << "no reading program with the setting off";
}

TEST_F(DocumentsTest, ADocumentWithoutTextIsPassedOverAndKeptAsSuch) {
  EXPECT_EQ(ChatFor(true, "cat"), "The cat sat on the mat.");
  // A message nothing answers: its rounds go through the whole drive.
  EXPECT_EQ(ChatFor(true, "zebra"), "");
  const long finished = drive.Posix().DocumentReaderTotals().finished;
  EXPECT_EQ(ChatFor(true, "zebra"), "");
  EXPECT_EQ(drive.Posix().DocumentReaderTotals().finished, finished) << "not read again until it changes";
}

TEST_F(DocumentsTest, AMemorizedDocumentIsRecalledAsItsText) {
  chat.state.TodayTextWanted = true;
  FormCreate(chat.state);
  PickTextRule(chat.state);
  MemorizeAnswer(chat.state, "heron", "c:\\letters\\report.docx");
  ClearUsedFlags(chat.state);  // as a new chat does
  SetUpQuery(chat.state, "heron");
  RecallAnswer(chat.state);
  EXPECT_TRUE(chat.state.MemorizedLoaded);
  EXPECT_EQ(chat.state.Form1.workspace.Text(),
            "Dear all,\r\nThe heron nests by the lake.\r\n\r\n\r\nYours.\r\n");
  EXPECT_EQ(chat.state.WorkspaceOrigin.naming, LineNaming::kParagraphs);
  EXPECT_EQ(drive.Posix().DocumentReaderTotals().asked, 1);
}

TEST_F(DocumentsTest, EndChatDuringTheWaitOfARecallForgetsNothing) {
  drive.File("letters/report.docx", FakeAsks("slow 3000", "The heron nests by the lake.\n"));
  chat.state.TodayTextWanted = true;
  FormCreate(chat.state);
  PickTextRule(chat.state);
  MemorizeAnswer(chat.state, "heron", "c:\\letters\\report.docx");
  ClearUsedFlags(chat.state);  // as a new chat does
  chat.state.CurrentFile = "C:\\notes\\cat.txt";
  chat.pump.onPump = [&] {
    if (chat.pump.pumps == 3) Button2Click(chat.state);  // End Chat
  };
  SetUpQuery(chat.state, "heron");
  RecallAnswer(chat.state);
  EXPECT_EQ(chat.state.IoStatus, kIoGivenUp);
  EXPECT_EQ(chat.pump.pumps, 3) << "given up at the pump that ended the chat";
  EXPECT_FALSE(chat.state.MemorizedLoaded);
  EXPECT_EQ(chat.state.IndexCount, 1) << "the memorized document is kept";
  EXPECT_EQ(chat.state.CurrentFile, "C:\\notes\\cat.txt");
  EXPECT_EQ(drive.Posix().DocumentReaderTotals().killed, 1);
}

// A message sent while the recall of the message before waits for its
// document comes after it: in the transcript, in the history, and in what is recalled.
TEST_F(DocumentsTest, AMessageSentWhileARecallWaitsComesAfterIt) {
  drive.File("letters/report.docx", FakeAsks("slow 3000", "The heron nests by the lake.\n"));
  chat.state.TodayTextWanted = true;
  FormCreate(chat.state);
  PickTextRule(chat.state);
  chat.state.Form1.memo1.SetVisible(true);
  MemorizeAnswer(chat.state, "heron", "c:\\letters\\report.docx");
  MemorizeAnswer(chat.state, "cat", "c:\\notes\\cat.txt");
  ClearUsedFlags(chat.state);
  chat.pump.onPump = [&] {
    if (chat.pump.pumps != 3) return;
    chat.state.Form1.memo1.SetTypedText("cat");
    Button4Click(chat.state);  // the user sends the next message meanwhile
  };
  chat.state.Form1.memo1.SetTypedText("heron");
  Button4Click(chat.state);
  std::vector<std::string> transcript;
  for (long n = 1; n <= chat.state.Form1.Memo2.LineCount(); ++n)
    transcript.emplace_back(chat.state.Form1.Memo2.Line(n));
  EXPECT_EQ(transcript, (std::vector<std::string>{"Person:", "heron", "Person:", "cat"}));
  EXPECT_EQ(HistorySlot(chat.state, 1), "heron");
  EXPECT_EQ(HistorySlot(chat.state, 2), "cat");
  EXPECT_EQ(chat.state.Form1.workspace.Text(), "The cat sat on the mat.\r\n") << "the later recall stands";
  EXPECT_TRUE(chat.state.MessageSent);
}

// A recall inside the pump of a document's wait loads its own text: the
// wait gives up and leaves that text where the recall put it.
TEST_F(DocumentsTest, ARecallInsideTheWaitStandsAndTheDocumentIsLeft) {
  drive.File("papers/slow.pdf", FakeAsks("slow 3000", "The owl is late.\n"));
  chat.state.TodayTextWanted = true;
  FormCreate(chat.state);
  PickTextRule(chat.state);
  chat.pump.onPump = [&] {
    if (chat.pump.pumps != 2) return;
    chat.state.CurrentFile = "C:\\notes\\cat.txt";
    ASSERT_TRUE(LoadSection(chat.state, 1));
    MoveTextToWorkspace(chat.state);
  };
  chat.state.CurrentFile = "c:\\papers\\slow.pdf";
  EXPECT_FALSE(ReadSection(chat.state, 1));
  EXPECT_EQ(chat.state.IoStatus, kIoGivenUp);
  EXPECT_EQ(chat.state.Form1.workspace.Text(), "The cat sat on the mat.\r\n");
  EXPECT_EQ(chat.state.CurrentFile, "C:\\notes\\cat.txt");
}

// Passes everything on, and records what the file loop announced for the read-ahead.
class AnnouncementSpy : public DriveFiles {
 public:
  explicit AnnouncementSpy(DriveFiles& drive) : drive_(drive) {}
  std::vector<std::string> announced;
  std::shared_ptr<const AheadTest> test;
  std::vector<Drive> Drives() override { return drive_.Drives(); }
  int FindFirst(std::string_view pattern, std::uint8_t mask, SearchRec& rec, EventPump* pump) override {
    return drive_.FindFirst(pattern, mask, rec, pump);
  }
  int FindNext(SearchRec& rec) override { return drive_.FindNext(rec); }
  int OpenForReading(std::string_view path, std::unique_ptr<ReadFile>& file) override {
    return drive_.OpenForReading(path, file);
  }
  int OpenDocument(std::string_view path, std::unique_ptr<ReadFile>& file, const ReadWait& wait) override {
    return drive_.OpenDocument(path, file, wait);
  }
  void ReadAhead(std::string_view folder, const std::vector<std::string_view>& names, std::size_t firstBytes,
                 std::shared_ptr<const AheadTest> aheadTest) override {
    for (const std::string_view name : names)
      announced.push_back(std::string(folder) + "\\" + std::string(name));
    if (!test) test = aheadTest;  // the first round's: it explores
    drive_.ReadAhead(folder, names, firstBytes, std::move(aheadTest));
  }

 private:
  DriveFiles& drive_;
};

// With today's text the read-ahead is told of the documents too, and its
// test says which files are read as documents (their texts, not their
// bytes); with the setting off a long name such as report.docx is read as
// its bytes, and a .pdf is no candidate.
TEST_F(DocumentsTest, TheReadAheadIsToldWhichFilesAreDocuments) {
  for (const bool today : {false, true}) {
    SCOPED_TRACE(today ? "today's text" : "as described");
    AnnouncementSpy spy(drive.Files());
    chat.state.host.drives = &spy;
    ChatFor(today, "zebra");
    const auto announced = [&](const std::string& path) {
      return std::find(spy.announced.begin(), spy.announced.end(), path) != spy.announced.end();
    };
    EXPECT_TRUE(announced("c:\\notes\\cat.txt"));
    EXPECT_TRUE(announced("c:\\letters\\report.docx"));
    EXPECT_EQ(announced("c:\\papers\\owl.pdf"), today);
    ASSERT_TRUE(spy.test);
    EXPECT_EQ(spy.test->MayReach("owl.pdf", 2, false), today);
    EXPECT_TRUE(spy.test->MayReach("report.docx", 2, false));
    EXPECT_TRUE(spy.test->MayReach("cat.txt", 2, false));
    EXPECT_EQ(spy.test->ReadsAsDocument("owl.pdf"), today);
    EXPECT_EQ(spy.test->ReadsAsDocument("report.docx"), today) << "read as its bytes with the setting off";
    EXPECT_FALSE(spy.test->ReadsAsDocument("cat.txt"));
    EXPECT_EQ(spy.test->ReadsDocuments(), today)
        << "a round that reads no document gets readers of its own tables";
  }
}

}  // namespace
}  // namespace parlivo
