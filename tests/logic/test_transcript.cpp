// The transcript in Memo2: the 200-line limit on pairs, and printing it line by line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/print_last_chat.h"
#include "shell/transcript.h"
#include "support/fakes.h"

namespace parlivo {
namespace {

using testing::MemoryPrinter;
using testing::TestChat;

// Ten pixels a character: 18 characters fit in Memo2's 185 pixels.
class TranscriptTest : public ::testing::Test {
 protected:
  TranscriptTest() { memo().SetWidths(UniformWidths(10)); }
  TextLinesModel& memo() { return chat.state.Form1.Memo2; }
  // Each filler used here is at most eight characters, 80 pixels, so it stays one laid-out line
  // and count equals the lines added.
  void FillLines(long count) {
    for (long i = 1; i <= count; ++i) memo().AddLine("line " + std::to_string(i));
  }
  std::vector<std::string> MemoLines() {
    std::vector<std::string> lines;
    for (long n = 1; n <= memo().LineCount(); ++n) lines.emplace_back(memo().Line(n));
    return lines;
  }
  TestChat chat;
};

// Wraps into three lines of Memo2.
const std::string kThreeLineAnswer = "the cat sat on the mat and looked out at the rain";

// The limit is tested once for the pair, against the count before it, so a pair is never split:
// 198 lines grow to 200, 199 to 201, and 200 stay 200. The message is 18 characters, 180 pixels,
// so it takes just one line.
TEST_F(TranscriptTest, PairIsAddedWholeWhileFewerThan200Lines) {
  struct Case {
    long before;
    long after;
  } cases[] = {{0, 2}, {198, 200}, {199, 201}, {200, 200}, {230, 230}};
  for (const Case& c : cases) {
    // The cases share one memo; without clearing, the second would start from the two lines of the
    // first.
    memo().Clear();
    FillLines(c.before);
    AddTranscriptPair(chat.state, "Person:", "where are the cats");
    EXPECT_EQ(memo().LineCount(), c.after) << "with " << c.before << " lines before";
  }
}

TEST_F(TranscriptTest, WrappedLineCountsWithAllItsLaidOutLines) {
  // 196 lines, the one-line speaker and three answer lines make exactly 200, so the next pair is
  // refused. If the answer counted as one line, the total would be 198 and that pair would still
  // go in.
  FillLines(196);
  AddTranscriptPair(chat.state, "Drive C:", kThreeLineAnswer);
  EXPECT_EQ(memo().LineCount(), 200);
  AddTranscriptPair(chat.state, "Person:", "more");
  EXPECT_EQ(memo().LineCount(), 200);

  memo().Clear();
  FillLines(199);
  AddTranscriptPair(chat.state, "Drive C:", kThreeLineAnswer);
  EXPECT_EQ(memo().LineCount(), 203) << "the last pair may pass the limit by all its lines";
}

TEST_F(TranscriptTest, EmptyTranscriptSaysSoAndPrintsNothing) {
  Button5Click(chat.state);
  EXPECT_EQ(chat.dialogs.messages, std::vector<std::string>{"No chat to print yet"});
  EXPECT_EQ(chat.printer.jobs, 0);
  EXPECT_TRUE(chat.dialogs.ioErrors.empty());
}

TEST_F(TranscriptTest, PrintsEveryLaidOutLineInOrderInTheWindowFont) {
  AddTranscriptPair(chat.state, "Person:", "where are the cats");
  AddTranscriptPair(chat.state, "Drive C:", kThreeLineAnswer);
  const std::vector<std::string> expected = MemoLines();
  // One line for each of the two speakers, one for the message and three for the answer.
  ASSERT_EQ(expected.size(), 6u);

  Button5Click(chat.state);
  EXPECT_EQ(chat.printer.lines, expected);
  EXPECT_EQ(chat.printer.font.family, "System");
  EXPECT_EQ(chat.printer.font.pixelSize, 13);
  EXPECT_FALSE(chat.printer.font.bold);
  EXPECT_FALSE(chat.printer.open) << "the job is closed";
  EXPECT_TRUE(chat.dialogs.messages.empty());

  Button5Click(chat.state);  // printing twice prints the same twice
  EXPECT_EQ(chat.printer.jobs, 2);
  EXPECT_EQ(chat.printer.lines.size(), 12u);
  EXPECT_EQ(MemoLines(), expected);
}

// Fails the second line written.
class PrinterFailingAtLineTwo : public MemoryPrinter {
 public:
  int writes = 0;
  int WriteLine(std::string_view line) override {
    if (++writes == 2) return 101;
    return MemoryPrinter::WriteLine(line);
  }
};

TEST_F(TranscriptTest, PrinterErrorsAreReportedAndLeaveTheTranscript) {
  AddTranscriptPair(chat.state, "Person:", "hello there");
  const std::vector<std::string> before = MemoLines();

  struct Case {
    const char* step;
    // A pointer to member lets one loop arm a different failure in each case. Closing fails only
    // after both lines are out, hence 2 lines printed there and 0 in the other cases.
    int MemoryPrinter::*fail;
    int code;
    std::size_t linesPrinted;
  } cases[] = {{"open", &MemoryPrinter::failOpen, 152, 0},
               {"write", &MemoryPrinter::failWrite, 101, 0},
               {"close", &MemoryPrinter::failClose, 159, 2}};
  for (const Case& c : cases) {
    MemoryPrinter printer;
    printer.*c.fail = c.code;
    // The host keeps a bare pointer to a printer that lives for one pass, so each pass installs
    // its own before the click.
    chat.state.host.printer = &printer;
    chat.dialogs.ioErrors.clear();
    Button5Click(chat.state);
    // The list must hold this one code and nothing else, so a failed step may not bring a second
    // report.
    EXPECT_EQ(chat.dialogs.ioErrors, std::vector<int>{c.code}) << c.step;
    EXPECT_EQ(printer.lines.size(), c.linesPrinted) << c.step;
    EXPECT_FALSE(printer.open) << c.step << ": no job is left open";
    EXPECT_EQ(MemoLines(), before) << c.step;
  }

  PrinterFailingAtLineTwo failing;
  chat.state.host.printer = &failing;
  chat.dialogs.ioErrors.clear();
  Button5Click(chat.state);
  EXPECT_EQ(chat.dialogs.ioErrors, std::vector<int>{101});
  EXPECT_EQ(failing.writes, 2) << "nothing is written after the failed line";
  EXPECT_FALSE(failing.open);
}

}  // namespace
}  // namespace parlivo
