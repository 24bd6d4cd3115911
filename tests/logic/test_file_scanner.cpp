// The file loop of a directory and its whole-word line matcher.
#include <gtest/gtest.h>

#include "analysis/query_engine.h"
#include "logic/fixture_drive.h"
#include "search/file_scanner.h"
#include "shell/session.h"
#include "support/fakes.h"

namespace parlivo {
namespace {

using testing::CrLfLines;
using testing::DriveSpy;
using testing::FixtureDrive;
using testing::TestChat;

// Runs the file loop of one directory over a fixture drive and checks which files it opens, which
// lines answer and what state it leaves behind. A test writes its files, sets a query where it
// needs one, and scans; a spy between chat and drive records the paths opened. Each pump the loop
// makes reaches the fixture's hook, which notes the line of an answer and ends its typing delay,
// then runs the test's own hook. That second hook is how a test changes the query or ends the chat
// in the middle of a file. The matcher, the name rule and the progress dots are also called
// directly.
std::vector<std::string> NumberedLines(int count, const std::string& text) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back(text + " " + std::to_string(i));
  return lines;
}

class ScannerTest : public ::testing::Test {
 protected:
  ScannerTest() : spy(drive.Files()) {
    chat.state.host.drives = &spy;
    chat.state.Form1.CheckBox3.SetChecked(false);
    round.FileMask = "*.*";
    // CurrentFile gets this path back when a listing ends. No test creates such a file, so finding
    // the name in CurrentFile can only mean that it was written back.
    round.SavedFile = "C:\\SAVED.TXT";
    chat.state.Form1.Label7.SetCaption("");  // as a chat starts
    // Every typing delay ends at its first wait; the line of each answer is kept.
    chat.pump.onPump = [this] {
      // The loop pumps between lines as well, not only during an answer. A running Timer1 tells
      // the two apart, and MatchLine is noted before the timer is fired, while it still names the
      // answering line.
      if (chat.state.Form1.Timer1.Enabled()) {
        answerLines.push_back(chat.state.MatchLine);
        Timer1Timer(chat.state);
      }
      // Runs last, so a test's hook already finds the current answer in answerLines.
      if (onPump) onPump();
    };
  }
  void Query(const char* text) { SetUpQuery(chat.state, text); }
  void Scan(const char* directory = "C:\\") { ScanDirectoryFiles(chat.state, round, directory); }

  // The order of these members matters: the spy is built from the drive's files, so the drive must
  // come first, and the chat, which holds a pointer to the spy, is destroyed before it.
  FixtureDrive drive;
  DriveSpy spy;
  TestChat chat;
  RoundRecord round;
  std::vector<std::int32_t> answerLines;
  std::function<void()> onPump;
};

// Only an unaccented letter next to the term makes it part of a longer word; a digit, hyphen,
// apostrophe or high byte ends the word. "bobcat and then cat" needs the search to go on after an
// occurrence that fails.
TEST_F(ScannerTest, LineHasTermFindsTheTermOnlyAsAWholeWord) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"The cat sat.", true},
      {"Cats sleep.", false},
      {"A bobcat.", false},
      {"cat-like", true},
      {"cat's", true},
      {"cat2", true},
      {"it ends in cat", true},
      {"CAT", true},
      {"bobcat and then cat", true},
      {"concatenated", false},
      {"scat", false},
      {"cat\xe9t\xe9", true},
      {"", false},
      {"(cat)", true},
  };
  for (const auto& [line, found] : cases) {
    chat.state.Form1.workspace.SetText("first line\r\n" + line);
    chat.state.MatchLine = 2;
    // A miss must leave the keyword of an earlier match alone, and the result starts as the
    // opposite of what is expected, so the matcher has to write it in both cases.
    chat.state.FoundKeyword = "before";
    bool result = !found;
    LineHasTerm(chat.state, "cat", result);
    EXPECT_EQ(result, found) << line;
    EXPECT_EQ(chat.state.FoundKeyword.view(), found ? "cat" : "before") << line;
  }
  chat.state.MatchLine = 3;  // past the end
  bool result = true;
  LineHasTerm(chat.state, "first", result);
  EXPECT_FALSE(result);
}

TEST_F(ScannerTest, CandidatesByNamePicturesOfferedHiddenFilesUnlisted) {
  for (const char* name : {"README.TXT", "LETTER.DOC", "notes.txt", "PHOTO.BMP", "DATA.DAT", ".hidden.txt"}) {
    drive.File(name, "nothing here\r\n");
  }
  chat.state.Form1.Label3.SetVisible(true);  // pictures are shown only beside an answer
  chat.random.script = {1};                  // the picture's own draw lets it through
  Query("cat");
  Scan();
  // The listing puts capitals before small letters, so notes.txt comes last. DATA.DAT and the
  // hidden file are never opened, and the picture goes to the picture loader instead. The three
  // dots in Label7 stand for the three text candidates.
  EXPECT_EQ(spy.opened, (std::vector<std::string>{"C:\\LETTER.DOC", "C:\\README.TXT", "C:\\notes.txt"}));
  EXPECT_EQ(chat.pictures.loaded, std::vector<std::string>{"C:\\PHOTO.BMP"});
  EXPECT_EQ(chat.state.Form1.Label7.Caption(), "...");
  EXPECT_EQ(chat.state.CurrentFile.view(), "C:\\SAVED.TXT") << "written back when the listing ends";
}

// A candidate holds ".doc" or ".txt" anywhere in its name, in any case.
TEST(CandidateName, HoldsDocOrTxtAnywhereInAnyCase) {
  // The near misses check that a failed match does not end the search: "..txt" matches from its
  // second dot, and "a.tex.doc" only at its last part. The byte 0xD4 is 'T' (0x54) with the top
  // bit set, and must not pass for that letter.
  const std::pair<const char*, bool> names[] = {
      {"A.TXT", true},      {"notes.TxT", true}, {"x.doc", true},    {"OLD.DOC.BAK", true}, {"a.b.txt", true},
      {"..txt", true},      {".doc", true},      {"a.tx", false},    {"a.t", false},        {"txt", false},
      {"a_txt", false},     {"a.bmp", false},    {"a.docx", true},   {"a.", false},         {"", false},
      {"a.dxc.txx", false}, {"a.tex.doc", true}, {"a.\xd4XT", false}};
  for (const auto& [name, candidate] : names) {
    EXPECT_EQ(IsCandidateName(TextRule::kDescribed, name), candidate) << name;
  }
}

TEST_F(ScannerTest, OnlyTheFirst500LinesAreTested) {
  std::vector<std::string> lines = NumberedLines(600, "nothing");
  lines[499] = "the cat at line 500.";
  lines[500] = "the cat at line 501.";
  drive.File("long.txt", CrLfLines(lines));
  Query("cat");
  Scan();
  EXPECT_EQ(answerLines, std::vector<std::int32_t>{500});
  EXPECT_EQ(chat.state.AnswerCount, 1);
  EXPECT_EQ(chat.state.MatchLine, 501);
}

// The loop may pass quickly over text that cannot match, but MatchLine must end as if each line
// had been stepped through: one past the smaller of the line count and 500. So 600 lines give 501
// and 300 give 301, whether the term is absent or only inside a longer word.
TEST_F(ScannerTest, LinesThatCannotAnswerLeaveMatchLineAsTheLoopWould) {
  struct Case {
    int lines;
    std::string text;  // "nothing" has no term; "concatenated" has the term inside a word
    std::int32_t matchLineAfter;
  };
  for (const Case& c : {Case{600, "nothing", 501}, Case{300, "nothing", 301}, Case{600, "concatenated", 501},
                        Case{300, "concatenated", 301}}) {
    drive.File("only.txt", CrLfLines(NumberedLines(c.lines, c.text)));
    chat.state.AnswerCount = 0;
    Query("cat");
    Scan();
    EXPECT_EQ(chat.state.AnswerCount, 0) << c.text << c.lines;
    EXPECT_EQ(chat.state.MatchLine, c.matchLineAfter) << c.text << c.lines;
  }
}

TEST_F(ScannerTest, EveryAnsweringLineIsOneAnswer) {
  drive.File("three.txt",
             CrLfLines({"nothing.", "the cat one.", "nothing.", "a cat two.", "no.", "cat three."}));
  Query("cat");
  Scan();
  EXPECT_EQ(answerLines, (std::vector<std::int32_t>{2, 4, 6}));
  EXPECT_EQ(chat.state.AnswerCount, 3);
  // SourceFile goes on naming the file that answered, even though CurrentFile is set back at the
  // end of the listing.
  EXPECT_EQ(chat.state.SourceFile.view(), "C:\\three.txt");
}

TEST_F(ScannerTest, TermInCapitalsIsFoundWhereverItStandsInTheText) {
  Query("cat");
  // Offsets past two blocks of sixteen bytes, a near miss before the term, and
  // a last line without a line end.
  for (std::size_t offset = 0; offset < 40; ++offset) {
    // Each ending starts with a blank, which keeps the run of x's from joining the term into one
    // longer word. "cot" and "cUt" share the first and last letter with the term, so a search that
    // compares only those would stop too early.
    for (const char* term : {" A CAT.\r\n", " cot, a cUt or a CaT", " cat"}) {
      drive.File("one.txt", "nothing here at all.\r\n" + std::string(offset, 'x') + term);
      answerLines.clear();
      Scan();
      EXPECT_EQ(answerLines, std::vector<std::int32_t>{2}) << offset << term;
    }
  }
}

// The term is looked for in the text as the file has it, before the cleaning:
// bytes the cleaning makes blanks, and line ends it makes, must not hide it.
TEST_F(ScannerTest, TermAmongBytesTheCleaningChangesStillAnswers) {
  Query("cat");
  // The first text is built with its length of 16 because it begins with a zero byte, where an
  // ordinary C string would end at once.
  const std::string raw[] = {
      std::string("\0\x01 the cat\x7f\xe9sat\0", 16),   // control and high bytes around it
      "one line\nthe cat sat\nthird\n",                   // lone LF ends
      "one line\rthe cat sat\rthird",                      // lone CR ends
      std::string(130, 'x') + " cat",                     // past the wrap columns
  };
  for (const std::string& text : raw) {
    drive.File("odd.doc", text);
    chat.state.AnswerCount = 0;
    Scan();
    EXPECT_EQ(chat.state.AnswerCount, 1) << text;
  }
}

// Lines without the term are the ones that answer here, so the loop must not skip them. "cats
// here." answers too, since "cat" is not a whole word in it.
TEST_F(ScannerTest, QueryThatHoldsWithoutItsTermsAnswersTheLinesWithoutThem) {
  drive.File("mixed.txt", CrLfLines({"a cat here.", "a dog here.", "cats here.", "cat again."}));
  Query("not cat");
  Scan();
  EXPECT_EQ(answerLines, (std::vector<std::int32_t>{2, 3}));
}

TEST_F(ScannerTest, UnusableQueryFindsNothingButEveryCandidateIsLoaded) {
  drive.File("a.txt", "the cat sat.\r\n");
  drive.File("b.txt", "the cat sat.\r\n");
  // The operator lacks its second operand, so the query is refused. The files are still opened one
  // after the other, but no line can answer.
  Query("cat or");
  ASSERT_EQ(chat.state.QueryStatus, kQueryRefused);
  Scan();
  EXPECT_EQ(spy.opened.size(), 2u);
  EXPECT_EQ(chat.state.AnswerCount, 0);
}

TEST_F(ScannerTest, NewQueryFromATransmitMidFileIsUsedFromTheNextLine) {
  drive.File("pets.txt", CrLfLines({"the cat one.", "nothing.", "the dog two.", "the cat three."}));
  Query("cat");
  onPump = [this] {
    if (chat.state.MatchLine == 2 && chat.state.LastTerm == 'b' && chat.state.Term('b') == "cat")
      Query("dog");
  };
  Scan();
  EXPECT_EQ(answerLines, (std::vector<std::int32_t>{1, 3}));
}

TEST_F(ScannerTest, QueryChangedBetweenFilesIsReadAfreshAtTheNextFile) {
  // Under "cat" a line without the word cannot answer; under "not cat" it does.
  drive.File("a.txt", CrLfLines({"the cat one."}));
  drive.File("b.txt", CrLfLines({"the cat two.", "the dog two."}));
  Query("cat");
  bool changed = false;
  onPump = [&] {
    // Waits for the answer from a.txt, so the query changes before b.txt is read. What was decided
    // for "cat" must not carry over: it would skip the dog line, while the cat line fails "not
    // cat", and the count would stay at 1.
    if (!changed && !answerLines.empty()) {
      changed = true;
      Query("not cat");
    }
  };
  Scan();
  EXPECT_EQ(chat.state.AnswerCount, 2)
      << "the first file's line, then the second file's line without the word";
}

TEST_F(ScannerTest, EndChatStopsTheFileLoopWithinOneLine) {
  // Every line holds a term, so every line is tested, and none answers.
  drive.File("a.txt", CrLfLines(NumberedLines(50, "only the cat")));
  drive.File("b.txt", "the cat and the dog.\r\n");
  Query("cat and dog");
  onPump = [this] {
    if (chat.state.MatchLine == 4) Button2Click(chat.state);
  };
  Scan();
  EXPECT_EQ(chat.state.MatchLine, 4);
  EXPECT_EQ(spy.opened, std::vector<std::string>{"C:\\a.txt"});
  EXPECT_EQ(chat.state.CurrentFile.view(), "C:\\a.txt") << "not written back on End Chat";
}

TEST_F(ScannerTest, RandomStartOfAnExploringRound) {
  drive.File("a.dat", "");
  drive.File("b.txt", "nothing\r\n");
  drive.File("c.txt", "nothing\r\n");
  chat.state.Exploring = true;

  // Of the draws with bound 7 used here, 4 lets the round start and 5 does not. The entry a.dat is
  // no candidate, but it makes b.txt a later entry of the listing, and such an entry gets its dot
  // only after a draw that passes.
  chat.random.script = {5};  // b.txt, a later entry: the draw leaves before its dot
  Scan();
  EXPECT_TRUE(spy.opened.empty());
  EXPECT_FALSE(chat.state.RandomStartDone);
  EXPECT_EQ(chat.state.Form1.Label7.Caption(), "");

  chat.random.script = {4};  // passes: no further candidate of the round is drawn for
  chat.random.bounds.clear();
  Scan();
  EXPECT_TRUE(chat.state.RandomStartDone);
  // One draw for two opened files: once RandomStartDone is set, c.txt is taken without another.
  EXPECT_EQ(chat.random.bounds, std::vector<int>{7});
  EXPECT_EQ(spy.opened.size(), 2u);
  EXPECT_EQ(chat.state.Form1.Label7.Caption(), "..");
}

TEST_F(ScannerTest, FirstCandidateDrawnForShowsItsDotBeforeTheDraw) {
  drive.File("b.txt", "nothing\r\n");
  chat.state.Exploring = true;
  // Here b.txt is the first entry of the listing, so its dot appears although the draw of 6 turns
  // it away and nothing is opened.
  chat.random.script = {6};
  int dots = 0;
  chat.state.Form1.Label7.onRepaint = [&] { ++dots; };
  Scan();
  EXPECT_EQ(dots, 1);
  EXPECT_EQ(chat.random.bounds, std::vector<int>{7});
  EXPECT_EQ(chat.state.Form1.Label7.Caption(), ".");
  EXPECT_TRUE(spy.opened.empty());
}

TEST_F(ScannerTest, MemorizedFileStandsInForTheNextCandidate) {
  drive.File("a.txt", "nothing\r\n");
  drive.File("b.txt", "nothing\r\n");
  drive.File("OTHER/MEMO.TXT", "the cat sat.\r\n");
  Query("cat");
  // The memorized path takes the place of a.txt, which is therefore not opened. The flag is used
  // up by that one file, and b.txt is read as usual.
  chat.state.CurrentFile = "C:\\OTHER\\MEMO.TXT";
  chat.state.MemorizedLoaded = true;
  Scan();
  EXPECT_EQ(spy.opened, (std::vector<std::string>{"C:\\OTHER\\MEMO.TXT", "C:\\b.txt"}));
  EXPECT_FALSE(chat.state.MemorizedLoaded);
  EXPECT_EQ(answerLines, std::vector<std::int32_t>{1});
}

TEST_F(ScannerTest, HintAfterTheFruitlessFilesCounter) {
  drive.File("a.txt", "nothing\r\n");
  // The counter has to be above 20 for the hint: 21 resets it and shows the text, while 20 is left
  // as it is. With AreasOnly set, the reset still happens but the hint stays away.
  chat.state.FilesTried = 21;
  Scan();
  EXPECT_EQ(chat.state.FilesTried, 0);
  EXPECT_EQ(chat.state.Form1.Label3.Caption(), "Try another sentence");

  chat.state.Form1.Label3.SetCaption("");
  chat.state.FilesTried = 21;
  chat.state.AreasOnly = true;
  Scan();
  EXPECT_EQ(chat.state.FilesTried, 0);
  EXPECT_EQ(chat.state.Form1.Label3.Caption(), "");

  chat.state.FilesTried = 20;
  Scan();
  EXPECT_EQ(chat.state.FilesTried, 20) << "the loop itself never raises it";
}

// A directory that cannot be listed ends the loop at once, and the saved name still has to return,
// as after a full listing.
TEST_F(ScannerTest, MissingDirectoryWritesTheSavedFileBack) {
  chat.state.CurrentFile = "C:\\ELSEWHERE.TXT";
  Scan("c:\\nowhere");
  EXPECT_EQ(chat.state.CurrentFile.view(), "C:\\SAVED.TXT");
}

TEST(ProgressDotTest, OneToSevenDotsThenEmpty) {
  TestChat chat;
  chat.state.Form1.Label7.SetCaption("");
  int repaints = 0;
  chat.state.Form1.Label7.onRepaint = [&] { ++repaints; };
  std::vector<std::string> shown;
  // Nine calls cover the whole cycle: the eighth finds seven dots and empties the label, and the
  // ninth begins again with one. The emptying call repaints too, hence nine repaints.
  for (int i = 0; i < 9; ++i) {
    ShowProgressDot(chat.state);
    shown.push_back(chat.state.Form1.Label7.Caption());
  }
  EXPECT_EQ(shown,
            (std::vector<std::string>{".", "..", "...", "....", ".....", "......", ".......", "", "."}));
  EXPECT_EQ(repaints, 9);
}

}  // namespace
}  // namespace parlivo
