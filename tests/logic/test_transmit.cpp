// Transmit (Button4): the hand-over flags, the echo in memo1, the person's
// lines in the transcript, the history and Backtrack, the recall of a
// memorized answer and the one-in-five three-keyword query.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/keywords.h"
#include "analysis/transmit.h"
#include "analysis/query_engine.h"
#include "memory/keyword_index.h"
#include "support/fakes.h"
#include "support/memory_drive.h"

namespace parlivo {
namespace {

using testing::MemoryDrive;
using testing::TestChat;

class TransmitTest : public ::testing::Test {
 protected:
  TransmitTest() {
    // Five pixels a character: every line of these tests is one laid-out line.
    form().Memo2.SetWidths(UniformWidths(5));
    // Some behaviour depends on memo1 being shown: it takes the focus only then, and in monologue
    // mode the person's lines are recorded only then. Tests that need the other case hide it
    // themselves.
    form().memo1.SetVisible(true);
  }
  MainForm& form() { return chat.state.Form1; }
  ChatState& state() { return chat.state; }
  // Button4Click takes the message from memo1, so the text must be in place before the click.
  void Send(std::string_view message) {
    form().memo1.SetText(message);
    Button4Click(state());
  }
  std::vector<std::string> TranscriptLines() {
    std::vector<std::string> lines;
    for (long n = 1; n <= form().Memo2.LineCount(); ++n) lines.emplace_back(form().Memo2.Line(n));
    return lines;
  }
  TestChat chat;
};

TEST_F(TransmitTest, SentMessageIsHandedOverEchoedAndRecorded) {
  int focusCalls = 0;
  std::vector<std::string> repaintedTexts;
  form().memo1.onFocus = [&] { ++focusCalls; };
  // The text is read at the moment of each repaint, so the blank phase of the echo is seen too;
  // after the click only the final message would remain.
  form().memo1.onRepaint = [&] { repaintedTexts.push_back(form().memo1.Text()); };
  // The colour and FilesTried start at values other than the expected blue and 0, so the click
  // itself must change them.
  form().memo1.SetColor(colors::kYellow);
  state().FilesTried = 9;

  Send("Where are the Cats?");

  EXPECT_TRUE(state().NewMessage);
  EXPECT_TRUE(state().MessageSent);
  EXPECT_EQ(state().FilesTried, 0);
  EXPECT_EQ(focusCalls, 1);
  // The compiled query holds letters that stand for terms. Of the four words only the last remains
  // as a term, reduced from "Cats?" to "cat", and it is filed under b.
  EXPECT_EQ(state().CompiledQuery, " b ");
  EXPECT_EQ(state().Term('b'), "cat");
  // Ten repaints of an empty line, then one of the message, which stays selected.
  std::vector<std::string> expected(10, "");
  expected.push_back("Where are the Cats?");
  EXPECT_EQ(repaintedTexts, expected);
  EXPECT_EQ(form().memo1.Text(), "Where are the Cats?");
  EXPECT_EQ(form().memo1.Color(), colors::kBlue);
  EXPECT_EQ(form().memo1.SelectionStart(), 0u);
  EXPECT_EQ(form().memo1.SelectionLength(), 19u);
  EXPECT_EQ(TranscriptLines(), (std::vector<std::string>{"Person:", "Where are the Cats?"}));
  EXPECT_EQ(state().HistoryCount, 1);
  EXPECT_EQ(HistorySlot(state(), 1), "Where are the Cats?");
}

TEST_F(TransmitTest, HiddenLineGetsNoFocusAndEmptyLineOnlyTheFlags) {
  int focusCalls = 0;
  form().memo1.onFocus = [&] { ++focusCalls; };
  form().memo1.SetVisible(false);
  // Starts true, so the later false shows that the blank message took the flag back, while
  // NewMessage is still raised.
  state().MessageSent = true;
  Send("   ");
  EXPECT_EQ(focusCalls, 0);
  EXPECT_TRUE(state().NewMessage);
  EXPECT_FALSE(state().MessageSent);
  EXPECT_EQ(state().QueryStatus, kQueryNeverSetUp) << "no query was set up";
  EXPECT_EQ(form().Memo2.LineCount(), 0);
  EXPECT_EQ(state().HistoryCount, 0);
}

// Only monologue mode together with a hidden memo1 leaves the lines out; either condition alone
// keeps them. The history depends on neither.
TEST_F(TransmitTest, PersonLinesAreLeftOutOnlyForTheMonologuesOwnAnswers) {
  struct Case {
    bool monologue;
    bool visible;
    bool personLines;
  } cases[] = {{false, true, true}, {false, false, true}, {true, true, true}, {true, false, false}};
  for (const Case& c : cases) {
    form().Memo2.Clear();
    state().HistoryCount = 0;
    state().MonologueMode = c.monologue;
    form().memo1.SetVisible(c.visible);
    Send("the computer's own answer");
    EXPECT_EQ(form().Memo2.LineCount(), c.personLines ? 2 : 0)
        << "monologue " << c.monologue << ", memo1 visible " << c.visible;
    EXPECT_EQ(state().HistoryCount, 1) << "every message with keywords is stored";
  }
}

TEST_F(TransmitTest, TranscriptTakesPersonLinesUpTo200) {
  // 199 is still below the limit, so both person lines go in and make 201; the next message finds
  // 201 and adds none.
  for (int i = 1; i <= 199; ++i) form().Memo2.AddLine("line");
  Send("cats");
  EXPECT_EQ(form().Memo2.LineCount(), 201);
  Send("dogs");
  EXPECT_EQ(form().Memo2.LineCount(), 201);
}

TEST_F(TransmitTest, HistoryKeepsTheFirstHundredMessagesAndBacktrackComesWithTheSecond) {
  form().Button7.SetEnabled(false);
  Send("first cats");
  EXPECT_FALSE(form().Button7.Enabled());
  Send("the and but");  // no keywords: not stored
  EXPECT_FALSE(form().Button7.Enabled());
  Send("second dogs");
  EXPECT_TRUE(form().Button7.Enabled());
  EXPECT_EQ(state().HistoryCount, 2);

  for (int i = 3; i <= 100; ++i) Send("message number " + std::to_string(i));
  const std::string longest(100, 'x');
  // Winding the count back to 99 sends the next message to slot 100, so the last slot is tested
  // with a full 100-character line.
  state().HistoryCount = 99;
  Send(longest);
  EXPECT_EQ(state().HistoryCount, 100);
  EXPECT_EQ(HistorySlot(state(), 100), longest) << "a full line is stored whole";
  Send("one too many");
  EXPECT_EQ(state().HistoryCount, 100);
  EXPECT_EQ(HistorySlot(state(), 100), longest) << "nothing is pushed out";
  EXPECT_EQ(HistorySlot(state(), 1), "first cats");
}

TEST_F(TransmitTest, MemorizedAnswerIsRecalledForTheNewTermsWhenAsked) {
  MemoryDrive drive;
  state().host.drives = &drive;
  drive.AddFile("C:\\PETS\\CAT.TXT", "the cat sat\r\n");
  drive.AddFile("C:\\PETS\\DOG.TXT", "the dog ran\r\n");
  MemorizeAnswer(state(), "cat", "C:\\PETS\\CAT.TXT");
  MemorizeAnswer(state(), "dog", "C:\\PETS\\DOG.TXT");
  ClearUsedFlags(state());

  form().CheckBox3.SetChecked(false);
  // Besides showing that the unchecked box opens no file, this leaves "dog" as the previous term,
  // so a recall made too early in the next call would pick DOG.TXT.
  Send("dogs");
  EXPECT_FALSE(state().MemorizedLoaded);
  EXPECT_TRUE(drive.opened.empty());

  // Recalled after the set-up: the file of the new term, not of the old one.
  form().CheckBox3.SetChecked(true);
  Send("cats");
  EXPECT_TRUE(state().MemorizedLoaded);
  EXPECT_EQ(state().SourceFile, "C:\\PETS\\CAT.TXT");
  EXPECT_EQ(form().workspace.Text(), "the cat sat\r\n");
}

// One or two keywords ask for no draw. From three on there is one draw with bound 5: 0 brings in
// the third keyword, while 1 and 4 leave the first two. With four keywords and a draw of 0, the
// fourth is still left out.
TEST_F(TransmitTest, ThreeKeywordsDrawOneInFive) {
  struct Case {
    std::string message;
    std::vector<int> draws;   // scripted
    std::vector<int> bounds;  // the draws asked for
    std::string query;
  } cases[] = {
      {"cats", {}, {}, "cat"},
      {"cats dogs", {}, {}, "cat or dog"},
      {"cats dogs mice", {0}, {5}, "cat or dog or mice"},
      {"cats dogs mice", {1}, {5}, "cat or dog"},
      {"cats dogs mice", {4}, {5}, "cat or dog"},
      {"cats dogs mice owls", {0}, {5}, "cat or dog or mice"},
  };
  for (const Case& c : cases) {
    // The record of bounds is emptied so that each case is compared with its own draws alone.
    chat.random.bounds.clear();
    chat.random.script.assign(c.draws.begin(), c.draws.end());
    Send(c.message);
    EXPECT_EQ(chat.random.bounds, c.bounds) << c.message;
    EXPECT_EQ(state().QueryText, c.query) << c.message;
  }
}

}  // namespace
}  // namespace parlivo
