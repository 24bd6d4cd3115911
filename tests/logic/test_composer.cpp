// The answer composer: the sentence cut around the matching line, its
// cleaning, the typing delay and what the window shows afterwards.
#include <gtest/gtest.h>

#include "answer/composer.h"
#include "logic/fixture_drive.h"
#include "memory/keyword_index.h"
#include "shell/session.h"
#include "support/fakes.h"

namespace parlivo {
namespace {

using testing::CrLfLines;
using testing::TestChat;

// The workspace text, the matching line and the query's one term, with
// typing delays that end at once.
void Prepare(TestChat& chat, const std::string& text, long matchLine, const std::string& term) {
  chat.EndDelaysAtOnce();
  // CheckBox3 turns on memorizing. It is cleared here, so a test that wants the answer memorized
  // has to check it after this call.
  chat.state.Form1.CheckBox3.SetChecked(false);
  chat.state.Form1.workspace.SetText(text);
  chat.state.MatchLine = static_cast<std::int32_t>(matchLine);
  // Terms are addressed by letter, starting at 'b'. Term('b') filled and LastTerm at 'b' describe
  // a query of a single word, and FoundKeyword names that same word as the one the line matched.
  chat.state.Term('b') = term;
  chat.state.LastTerm = 'b';
  chat.state.FoundKeyword = term;
}

// Each test prepares a workspace and a matching line, calls ComposeAnswer directly without a file
// loop, and reads the result from the form. Tests that run several cases build their own TestChat
// instead of using the member, so they start without the two values the constructor sets.
class ComposerTest : public ::testing::Test {
 protected:
  ComposerTest() {
    // The round is taken as not yet answered. A shown answer clears this flag, while a repeated
    // one leaves it set, so tests can tell the two apart.
    chat.state.NoAnswerYet = true;
    chat.state.SourceFile = "C:\\PETS\\DOG.TXT";
  }
  // This member hides the free function of the same name, which is why the call inside it, and the
  // calls for a fresh chat elsewhere, are qualified with the namespace.
  void Prepare(const std::vector<std::string>& lines, long matchLine, const std::string& term) {
    parlivo::Prepare(chat, CrLfLines(lines), matchLine, term);
  }
  std::string Shown() const { return chat.state.Form1.Label3.Caption(); }

  TestChat chat;
};

struct AnswerCase {
  const char* what;
  std::vector<std::string> lines;
  long matchLine;
  std::string term;
  std::string shown;  // empty: nothing is shown
};

TEST_F(ComposerTest, CutsAndCleansTheSentenceAroundTheMatchingLine) {
  // In the row with two lines after the match, the first of them, "it ran. And ran", is cut at its
  // last stop to "it ran.", the second, "far away", has no stop and is taken whole, and a full
  // stop is added at the end. The fourth line is never reached.
  const std::vector<AnswerCase> cases = {
      {"worked example: tail of the line before, the line, the next up to its last stop",
       {"He came home. It was late and", "the dog barked. Then all", "went quiet."},
       2,
       "dog",
       "It was late and the dog barked. Then all went quiet."},
      {"term after the first stop: the part after it",
       {"It was late. The dog barked"},
       1,
       "dog",
       "The dog barked."},
      {"term before the first stop: the whole line",
       {"It was late. The dog barked"},
       1,
       "late",
       "It was late. The dog barked."},
      {"no stop in the matching line: the line before is not looked at",
       {"A tail without end", "the dog barked"},
       2,
       "dog",
       "The dog barked."},
      {"the two lines after are added even when the sentence ended",
       {"The dog barked. Then", "it ran. And ran", "far away", "not this"},
       1,
       "dog",
       "The dog barked. Then it ran. far away."},
      {"only the printable characters, single blanks, a capital",
       {"  \tthe   dog\x01  barked\x7f  "},
       1,
       "dog",
       "The dog barked."},
      {"no stop after a digit", {"the dog is 3"}, 1, "dog", "The dog is 3"},
      {"no stop after a parenthesis", {"the dog (a beagle)"}, 1, "dog", "The dog (a beagle)"},
      {"matching line past the end of the text", {"the dog"}, 5, "dog", ""},
      {"stop as the last character and the term elsewhere: nothing", {"Nothing here."}, 1, "dog", ""},
  };
  for (const AnswerCase& c : cases) {
    // A new chat for each row is needed because an answer equal to the caption already in Label3
    // counts as a repeat and is not shown. Three rows expect "The dog barked.", so a shared chat
    // could pass on what an earlier row left behind.
    TestChat fresh;
    parlivo::Prepare(fresh, CrLfLines(c.lines), c.matchLine, c.term);
    ComposeAnswer(fresh.state);
    EXPECT_EQ(fresh.state.Form1.Label3.Caption(), c.shown) << c.what;
    EXPECT_EQ(fresh.state.Form1.Memo2.Text().empty(), c.shown.empty()) << c.what;
    if (c.shown.empty()) {
      EXPECT_EQ(fresh.pump.waits, 0) << c.what << ": no delay for an empty answer";
    }
  }
}

// The text ends in its only stop and lacks the term, so nothing is composed. The keyword must
// enter the index all the same, which shows that memorizing does not depend on there being
// something to display.
TEST_F(ComposerTest, EmptyAnswerIsStillMemorized) {
  Prepare({"Nothing here."}, 1, "dog");
  chat.state.Form1.CheckBox3.SetChecked(true);
  ComposeAnswer(chat.state);
  EXPECT_EQ(Shown(), "");
  EXPECT_GT(FindKeyword(chat.state, "dog"), 0);
}

// Follows one answer through everything it touches: the flashing label, the two transcript lines,
// the keyword label and the changes made only for a round's first answer.
TEST_F(ComposerTest, ShownAnswerGoesToLabelTranscriptAndKeywordLabel) {
  int repaints = 0;
  chat.state.Form1.Label3.onRepaint = [&] { ++repaints; };
  // The drive differs on purpose from the C: in SourceFile. The transcript heading "Drive D:"
  // therefore has to come from the combo box and not from the path of the file.
  chat.state.Form1.DriveComboBox1.SetDrive('d');
  chat.state.Form1.Label6.SetVisible(true);
  Prepare({"the dog barked."}, 1, "dog");
  ComposeAnswer(chat.state);

  const MainForm& form = chat.state.Form1;
  EXPECT_EQ(Shown(), "The dog barked.");
  EXPECT_EQ(repaints, 6) << "five flashes and the display";
  EXPECT_EQ(form.Label3.FontColor(), colors::kWhite);
  ASSERT_EQ(form.Memo2.LineCount(), 2);
  EXPECT_EQ(form.Memo2.Line(1), "Drive D:");
  EXPECT_EQ(form.Memo2.Line(2), "The dog barked.");
  EXPECT_EQ(form.Label9.Caption(), "dog");
  // The first answer of the round.
  EXPECT_TRUE(form.Label3.Visible());
  EXPECT_EQ(form.GroupBox3.Color(), colors::kBlue);
  EXPECT_FALSE(form.Label6.Visible());
  EXPECT_FALSE(chat.state.NoAnswerYet);
}

// The comparison is made with the finished sentence: "the dog barked" becomes "The dog barked."
// through the capital and the added stop, and only then equals the caption. Everything after that
// point is skipped, including the monologue step, so the same answer cannot feed itself back
// endlessly.
TEST_F(ComposerTest, RepeatedAnswerShowsNothingMore) {
  chat.state.Form1.Label3.SetCaption("The dog barked.");
  chat.state.Form1.Label9.SetCaption("old");
  int repaints = 0;
  chat.state.Form1.Label3.onRepaint = [&] { ++repaints; };
  chat.state.MonologueMode = true;
  Prepare({"the dog barked"}, 1, "dog");
  ComposeAnswer(chat.state);
  EXPECT_EQ(repaints, 0);
  EXPECT_EQ(chat.state.Form1.Memo2.LineCount(), 0);
  EXPECT_EQ(chat.state.Form1.Label9.Caption(), "old");
  EXPECT_TRUE(chat.state.NoAnswerYet);
  EXPECT_TRUE(chat.state.Form1.memo1.Text().empty()) << "no monologue step";
}

// CheckBox2 turns the highlight on. The lower-case term matches "Dog" in the text and that
// occurrence becomes "DOG", while the later "dog" stays as it is.
TEST_F(ComposerTest, KeywordHighlightUpperCasesTheFirstOccurrenceFoundCaseBlind) {
  chat.state.Form1.CheckBox2.SetChecked(true);
  Prepare({"The Dog barked at the dog."}, 1, "dog");
  ComposeAnswer(chat.state);
  EXPECT_EQ(Shown(), "The DOG barked at the dog.");
}

TEST_F(ComposerTest, LongAnswersEndAtAStopNearTheirEnd) {
  // Every character is one unit wide, so these long lines stay whole in the workspace. With
  // wrapping, the matching line would be only a part of the text and the lengths below would not
  // hold.
  chat.state.Form1.workspace.SetWidths(UniformWidths(1));  // 640 characters to a line
  const std::string atStop115 = "the dog " + std::string(106, 'a') + ". " + std::string(13, 'b') + ".";
  const std::string stopAt100 = "the dog " + std::string(91, 'a') + ". " + std::string(28, 'b') + "1";
  const std::string stopAt130 = "the dog " + std::string(121, 'a') + ".";
  // 119 characters and the full stop that is added.
  const std::string exactly120 = "the dog " + std::string(100, 'a') + ". " + std::string(9, 'b');
  struct Case {
    std::string line;
    std::size_t shownLength;
  };
  // The first line has 8 + 106 letters and a stop at 115, then runs to 130, and is cut to 115. The
  // second has its stop at 100, too far from the end to be used, and closes with a digit so that
  // no stop is added: all 130 characters stay. The third has no stop before its last character.
  // The fourth reaches exactly 120 with the added stop and is not yet long enough to be cut,
  // although it has a stop at 109.
  for (const Case& c :
       {Case{atStop115, 115}, Case{stopAt100, 130}, Case{stopAt130, 130}, Case{exactly120, 120}}) {
    TestChat fresh;
    fresh.state.Form1.workspace.SetWidths(UniformWidths(1));
    parlivo::Prepare(fresh, c.line, 1, "dog");
    ComposeAnswer(fresh.state);
    EXPECT_EQ(fresh.state.Form1.Label3.Caption().size(), c.shownLength) << c.line;
  }
}

TEST_F(ComposerTest, FullStopIsAddedOnlyWhileThereIsRoom) {
  // An answer holds at most 255 characters. At 254 the added stop fills the last place; at 255
  // there is no place left, so the text keeps its final 'a'.
  for (const std::size_t length : {254u, 255u}) {
    TestChat fresh;
    fresh.state.Form1.workspace.SetWidths(UniformWidths(1));
    parlivo::Prepare(fresh, "the dog " + std::string(length - 8, 'a'), 1, "dog");
    ComposeAnswer(fresh.state);
    // Step 14 cuts nothing here: there is no stop before the end.
    const std::string& shown = fresh.state.Form1.Label3.Caption();
    EXPECT_EQ(shown.size(), 255u) << length;
    EXPECT_EQ(shown.back(), length == 254 ? '.' : 'a') << length;
  }
}

// After 11 idle ticks the delay is 5000 and the counter starts again from zero. At 10 ticks a
// single draw with bound 1500 is added to 6000, so the scripted 321 gives 6321.
TEST_F(ComposerTest, TypingDelayLengthFollowsIdleTicks) {
  Prepare({"the dog barked."}, 1, "dog");
  chat.state.IdleTicks = 11;
  ComposeAnswer(chat.state);
  EXPECT_EQ(chat.state.Form1.Timer1.Interval(), 5000);
  EXPECT_EQ(chat.state.IdleTicks, 0);

  TestChat slow;
  parlivo::Prepare(slow, "the cat sat.", 1, "cat");
  slow.state.IdleTicks = 10;
  slow.random.script = {321};
  ComposeAnswer(slow.state);
  EXPECT_EQ(slow.state.Form1.Timer1.Interval(), 6321);
  EXPECT_EQ(slow.random.bounds, std::vector<int>{1500});
}

TEST_F(ComposerTest, DelayWaitsForEventsWithoutSpinningUntilTimer1Fires) {
  Prepare({"the dog barked."}, 1, "dog");
  int waitsBeforeTimer = 3;
  // Set after Prepare, because here the delay must last until this hook ends it. The count goes
  // from 3 to 0, so Timer1 fires in the third wait and the two before it must leave the composer
  // waiting.
  chat.pump.onPump = [&] {
    EXPECT_TRUE(chat.state.Form1.Timer1.Enabled());
    if (--waitsBeforeTimer == 0) Timer1Timer(chat.state);
  };
  ComposeAnswer(chat.state);
  EXPECT_EQ(chat.pump.waits, 3);
  // The whole delay goes through blocking waits. A polling pump in the loop would be counted here
  // and would keep the processor busy for seconds.
  EXPECT_EQ(chat.pump.pumps, 0);
  EXPECT_FALSE(chat.state.Form1.Timer1.Enabled());
  EXPECT_EQ(Shown(), "The dog barked.");
}

// Both interruptions come from inside the first wait, as they do when the user acts while the
// answer is being typed. The composer must leave at once, with the timer stopped, the NewMessage
// flag used up and neither label nor transcript touched.
TEST_F(ComposerTest, NewMessageOrEndChatDuringTheDelayDropsTheAnswer) {
  for (const bool endChat : {false, true}) {
    TestChat fresh;
    parlivo::Prepare(fresh, "the dog barked.", 1, "dog");
    fresh.pump.onPump = [&] {
      if (endChat) {
        Button2Click(fresh.state);
      } else {
        fresh.state.NewMessage = true;  // what Transmit does on entry
      }
    };
    ComposeAnswer(fresh.state);
    EXPECT_EQ(fresh.state.Form1.Label3.Caption(), "") << endChat;
    EXPECT_EQ(fresh.state.Form1.Memo2.LineCount(), 0) << endChat;
    EXPECT_FALSE(fresh.state.NewMessage) << endChat;
    EXPECT_FALSE(fresh.state.Form1.Timer1.Enabled()) << endChat;
    EXPECT_EQ(fresh.pump.waits, 1) << endChat;
  }
}

TEST_F(ComposerTest, MessageSentBeforeTheDelayDoesNotCutItShort) {
  Prepare({"the dog barked."}, 1, "dog");
  // Only a message that arrives during the delay counts. The flag left from the message being
  // answered must be cleared before waiting, or that message would drop its own answer.
  chat.state.NewMessage = true;
  ComposeAnswer(chat.state);
  EXPECT_EQ(Shown(), "The dog barked.");
}

TEST_F(ComposerTest, TranscriptTakesNoPairAtTwoHundredLines) {
  // The limit is tested once, before the heading and the answer are added together. From 199 lines
  // the pair still goes in and makes 201; from 200 neither line does. The label shows the answer
  // in both cases.
  for (const long lines : {199L, 200L}) {
    TestChat fresh;
    parlivo::Prepare(fresh, "the dog barked.", 1, "dog");
    for (long i = 0; i < lines; ++i) fresh.state.Form1.Memo2.AddLine("x");
    ComposeAnswer(fresh.state);
    EXPECT_EQ(fresh.state.Form1.Label3.Caption(), "The dog barked.");
    EXPECT_EQ(fresh.state.Form1.Memo2.LineCount(), lines == 199 ? 201 : 200);
  }
}

TEST_F(ComposerTest, MonologueFeedsTheDisplayedAnswerBackAsTheNextMessage) {
  chat.state.MonologueMode = true;
  chat.state.Form1.CheckBox2.SetChecked(true);
  // The input controls start visible so that the checks below prove the monologue hides them.
  chat.state.Form1.memo1.SetVisible(true);
  chat.state.Form1.Label5.SetVisible(true);
  chat.state.Form1.Button4.SetVisible(true);
  Prepare({"the dog barked."}, 1, "dog");
  ComposeAnswer(chat.state);
  const MainForm& form = chat.state.Form1;
  EXPECT_EQ(Shown(), "The DOG barked.");
  EXPECT_FALSE(form.Label5.Visible());
  EXPECT_FALSE(form.Button4.Visible());
  EXPECT_FALSE(form.memo1.Visible());
  // The displayed answer, highlight included, is the message that Transmit took.
  EXPECT_EQ(form.memo1.Text(), "The DOG barked.");
}

// An answer longer than the 100 characters that the user may type is fed back
// whole: its words after the hundredth character are keywords too.
TEST_F(ComposerTest, MonologueFeedBackKeepsTheWordsPastTheHundredthCharacter) {
  chat.state.MonologueMode = true;
  const std::string line =
      "the dog ran to the old barn and sat down by the gate in the cold wind while the farmer went home "
      "for tea, grandmother hummed incomprehensibly.";
  // These checks guard the example itself: if the sentence were shortened, both long words could
  // fall within the first hundred characters and the test would prove nothing.
  ASSERT_GT(line.size(), 125u);
  ASSERT_GT(line.find("grandmother"), 100u);
  Prepare({line}, 1, "dog");
  ComposeAnswer(chat.state);
  ASSERT_EQ(Shown(),
            "The dog ran to the old barn and sat down by the gate in the cold wind while the farmer went "
            "home for tea, grandmother hummed incomprehensibly.");
  EXPECT_EQ(chat.state.Form1.memo1.Text(), Shown());
  ASSERT_GE(chat.state.KeywordCount, 2);
  // Entries are read from 1, and their order is not that of the text: the 16-letter word stands
  // before the 11-letter "grandmother", which comes first in the sentence.
  EXPECT_EQ(chat.state.KeywordList[1].view(), "incomprehensibly");
  EXPECT_EQ(chat.state.KeywordList[2].view(), "grandmother");
  EXPECT_NE(chat.state.QueryText.view().find("incomprehensibly"), std::string_view::npos);
}

}  // namespace
}  // namespace parlivo
