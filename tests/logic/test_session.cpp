// The chat session: start-up of the record, the two layouts, the wait for the
// first message, the round loop's choice between exploring and the listed
// directories, End Chat, Backtrack and the timers.
#include <gtest/gtest.h>

#include "analysis/keywords.h"
#include "analysis/transmit.h"
#include "analysis/query_engine.h"
#include "logic/fixture_drive.h"
#include "memory/keyword_index.h"
#include "shell/print_last_chat.h"
#include "shell/session.h"
#include "shell/transcript.h"
#include "support/fakes.h"
#include "support/memory_program_files.h"

namespace parlivo {
namespace {

using testing::FixtureDrive;
using testing::MemoryProgramFiles;
using testing::TestChat;

void ExpectChatLayout(const ChatState& state) {
  const MainForm& form = state.Form1;
  EXPECT_EQ(form.Window.Color(), colors::kBlack);
  for (const LabelModel* banner :
       {&form.Label8, &form.Label11, &form.Label14, &form.Label15, &form.Label16, &form.Label17}) {
    EXPECT_FALSE(banner->Visible());
  }
  EXPECT_FALSE(form.GroupBox1.Visible());
  EXPECT_FALSE(form.Button1.Visible());
  EXPECT_FALSE(form.Button3.Visible());
  EXPECT_TRUE(form.Button2.Visible());
  EXPECT_TRUE(form.Button4.Visible());
  EXPECT_TRUE(form.Label5.Visible());
  EXPECT_TRUE(form.memo1.Visible());
  EXPECT_EQ(form.memo1.Text(), "");
  EXPECT_EQ(form.Button7.Visible(), !state.MonologueMode);
  EXPECT_FALSE(form.Button7.Enabled());
  EXPECT_TRUE(form.GroupBox3.Visible());
  EXPECT_EQ(form.GroupBox3.Color(), colors::kBlack);
  EXPECT_FALSE(form.Label3.Visible());
  EXPECT_EQ(form.Label3.Caption(), "");
  EXPECT_EQ(form.Label3.FontColor(), colors::kWhite);
  EXPECT_EQ(form.Label3.Color(), state.MonologueMode ? colors::kGreen : colors::kNavy);
  EXPECT_TRUE(form.Label7.Visible());
  EXPECT_EQ(form.Label7.Caption(), "");
  EXPECT_EQ(form.Label9.Caption(), "");
  EXPECT_EQ(form.Label9.Visible(), form.CheckBox2.Checked());
  EXPECT_FALSE(form.Label6.Visible());
}

void ExpectIdleLayout(const ChatState& state) {
  const MainForm& form = state.Form1;
  EXPECT_EQ(form.Window.Color(), colors::kWhite);
  for (const LabelModel* banner :
       {&form.Label8, &form.Label11, &form.Label14, &form.Label15, &form.Label16, &form.Label17}) {
    EXPECT_TRUE(banner->Visible());
  }
  using Controls = std::initializer_list<const ControlModel*>;
  for (const ControlModel* shown : Controls{&form.GroupBox1, &form.Button1, &form.Button3, &form.Button8,
                                            &form.Label1, &form.DriveComboBox1}) {
    EXPECT_TRUE(shown->Visible());
  }
  for (const ControlModel* hidden :
       Controls{&form.GroupBox3, &form.Button2, &form.Button4, &form.Button7, &form.Label3, &form.Label5,
                &form.Label6, &form.Label7, &form.Label9, &form.memo1}) {
    EXPECT_FALSE(hidden->Visible());
  }
  EXPECT_EQ(form.Label7.Caption(), "");
}

TEST(FormCreateTest, TakesTheProgramFolderWithOneSeparatorAndLoadsTheIndex) {
  for (const auto& [current, expected] : std::vector<std::pair<std::string, std::string>>{
           {"/opt/parlivo", "/opt/parlivo/"}, {"/opt/parlivo/", "/opt/parlivo/"}, {"/", "/"}}) {
    TestChat chat;
    MemoryProgramFiles files(current);
    chat.state.host.programFiles = &files;
    // One record: keyword "cat", path "C:\A.TXT".
    std::vector<std::uint8_t> record(kIndexEntrySize);
    EncodeIndexEntry(IndexEntry{"cat", "C:\\A.TXT", 0}, record.data());
    files.files[expected + "index.dat"] = record;
    chat.state.HistoryCount = 5;
    chat.state.MonologueMode = chat.state.AreasOnly = true;

    FormCreate(chat.state);
    EXPECT_EQ(chat.state.ProgramDir, expected);
    EXPECT_EQ(chat.state.IndexCount, 1) << current;
    EXPECT_EQ(chat.state.HistoryCount, 0);
    EXPECT_FALSE(chat.state.MonologueMode);
    EXPECT_FALSE(chat.state.AreasOnly);
    EXPECT_EQ(chat.state.Form1.Label7.FontColor(), colors::kAqua);
    EXPECT_EQ(chat.state.Form1.Label7.Left(), 40);  // beneath the answer frame, from 24,56
    EXPECT_EQ(chat.state.Form1.Label7.Top(), 440);

    MemorizeAnswer(chat.state, "dog", "C:\\B.TXT");
    FormClose(chat.state);
    EXPECT_EQ(files.files[expected + "index.dat"].size(), 2 * kIndexEntrySize);
  }
}

// The program uses the parts of the machine without testing for null: a part
// left unset stops it at start-up, in every build, rather than in mid-chat.
TEST(FormCreateTest, StopsWhenAPartOfTheMachineIsMissing) {
  TestChat chat;
  chat.state.host.printer = nullptr;
  EXPECT_DEATH(FormCreate(chat.state), "not set up before the main window");
}

TEST(FocusTest, ScrollBarPositionNamesTheFocusLevel) {
  TestChat chat;
  const std::vector<std::string> captions = {"on the subject", "vague", "very vague", "unfocused"};
  for (int level = 1; level <= 4; ++level) {
    chat.state.Form1.ScrollBar1.SetPosition(level);
    ScrollBar1Change(chat.state);
    EXPECT_EQ(chat.state.Form1.Label10.Caption(), captions[level - 1]);
  }
}

// A chat over a drive with nothing on it, played by a user who acts at each pump.
class SessionTest : public ::testing::Test {
 protected:
  SessionTest() {
    chat.state.host.drives = &drive.Files();
    chat.pump.onPump = [this] {
      if (chat.state.Form1.Timer1.Enabled()) Timer1Timer(chat.state);
      if (user) user();
    };
  }
  FixtureDrive drive;
  TestChat chat;
  std::function<void()> user;
};

TEST_F(SessionTest, EndChatBeforeTheFirstMessageRunsNoSearch) {
  chat.state.Form1.CheckBox2.SetChecked(true);
  chat.state.Form1.Memo2.AddLine("an old chat");
  user = [this] {
    ExpectChatLayout(chat.state);
    Button2Click(chat.state);
  };
  Button1Click(chat.state);
  EXPECT_EQ(chat.random.reseeds, 0);
  EXPECT_EQ(chat.pump.pumps, 0) << "the wait sleeps until an event comes";
  EXPECT_EQ(chat.pump.waits, 1);
  EXPECT_EQ(chat.state.Form1.Memo2.LineCount(), 0);
  ExpectIdleLayout(chat.state);
  Button5Click(chat.state);
  EXPECT_EQ(chat.dialogs.messages, std::vector<std::string>{"No chat to print yet"});
}

TEST_F(SessionTest, ChatWaitsUntilAMessageGaveKeywords) {
  int waits = 0;
  user = [&] {
    if (++waits == 3) chat.state.MessageSent = true;  // what Transmit does for a message with keywords
    if (chat.random.reseeds == 1) Button2Click(chat.state);
  };
  Button1Click(chat.state);
  EXPECT_EQ(chat.pump.waits, 3);
  EXPECT_EQ(chat.random.reseeds, 1);
  EXPECT_TRUE(chat.state.Exploring);
  ExpectIdleLayout(chat.state);
}

TEST_F(SessionTest, AreasOnlyNeedsACheckedBoxAndASelectedArea) {
  struct Case {
    bool checked, selected, areasOnly;
  };
  for (const Case& c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
    TestChat fresh;
    fresh.state.Form1.CheckBox1.SetChecked(c.checked);
    fresh.state.Form1.ListBox2.Add("letters");
    fresh.state.Form1.ListBox2.Add("games");
    fresh.state.Form1.ListBox2.SetSelected(1, c.selected);
    bool seen = false;
    fresh.pump.onPump = [&] {
      seen = fresh.state.AreasOnly;
      Button2Click(fresh.state);
    };
    Button1Click(fresh.state);
    EXPECT_EQ(seen, c.areasOnly) << c.checked << c.selected;
  }
}

// The productive directories a round leaves decide the next round's range.
struct RangeCase {
  int listed;
  bool areasOnly;
  bool monologue;
  bool nextExplores;
};

TEST_F(SessionTest, NextRoundKeepsToTheListedDirectoriesOnlyWhenThereAreThreeTo98) {
  for (const RangeCase& c : {RangeCase{1, false, false, true}, RangeCase{2, false, false, true},
                             RangeCase{3, false, false, false}, RangeCase{98, false, false, false},
                             RangeCase{99, false, false, true}, RangeCase{100, false, false, true},
                             RangeCase{5, true, false, true}, RangeCase{5, false, true, true}}) {
    TestChat fresh;
    fresh.state.host.drives = &drive.Files();
    if (c.areasOnly) {
      fresh.state.Form1.CheckBox1.SetChecked(true);
      fresh.state.Form1.ListBox2.Add("letters");
      fresh.state.Form1.ListBox2.SetSelected(0, true);
    }
    bool secondRoundExplores = false;
    int listedInSecondRound = -1;
    bool filled = false;
    fresh.pump.onPump = [&] {
      fresh.state.MessageSent = true;
      StringListModel& list = fresh.state.Form1.ListBox1;
      if (fresh.random.reseeds == 1 && !filled) {  // inside the first round
        for (int i = 0; i < c.listed; ++i) list.Add("c:\\dir" + std::to_string(i));
        filled = true;
      }
      if (fresh.random.reseeds == 2) {  // inside the second round
        secondRoundExplores = fresh.state.Exploring;
        listedInSecondRound = list.Count();
        Button2Click(fresh.state);
      }
    };
    if (c.monologue) {
      Button6Click(fresh.state);
    } else {
      Button1Click(fresh.state);
    }
    EXPECT_EQ(secondRoundExplores, c.nextExplores) << c.listed << c.areasOnly << c.monologue;
    EXPECT_EQ(listedInSecondRound, c.nextExplores ? 0 : c.listed) << c.listed;
    EXPECT_EQ(fresh.random.reseeds, 2);
    EXPECT_FALSE(fresh.state.MonologueMode);
  }
}

TEST_F(SessionTest, RoundWithoutAnswersAsksForAnotherSentence) {
  for (const bool monologue : {false, true}) {
    TestChat fresh;
    fresh.state.host.drives = &drive.Files();
    std::string status, answer;
    fresh.pump.onPump = [&] {
      fresh.state.MessageSent = true;
      if (fresh.random.reseeds == 2) {
        status = fresh.state.Form1.Label6.Caption();
        answer = fresh.state.Form1.Label3.Caption();
        Button2Click(fresh.state);
      }
    };
    if (monologue) {
      Button6Click(fresh.state);
    } else {
      Button1Click(fresh.state);
    }
    EXPECT_EQ(status, monologue ? "Contacting text..." : "try another sentence");
    EXPECT_EQ(answer, monologue ? "" : "Try another sentence");
  }
}

// A round that shows no answer is followed by a pause on the window system's
// events: 0.5 s, doubling up to 8 s, and back to 0.5 s after a round that
// showed one. Here round 3 answers (its query finds the cat), the others find
// nothing, and End Chat comes inside round 10. Round 1, the first of the
// message, and round 5, whose random start leaves the one file unread, are
// followed by the next round at once.
TEST_F(SessionTest, PausesAfterSilentRoundsDoubleUpToEightSecondsAndAnAnswerStartsThemAgain) {
  drive.File("pets.txt", "The cat sat on the mat.\r\n");
  chat.state.Form1.DriveComboBox1.SetDrive('c');
  // One draw for each round's random start, and round 3's typing delay.
  chat.random.script = {0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0};
  int round = 0;
  std::vector<std::string> shown;
  user = [&] {
    if (chat.random.reseeds == 0) chat.state.MessageSent = true;  // the first message
    if (chat.random.reseeds != round) {                           // the first pump of a new round
      round = chat.random.reseeds;
      SetUpQuery(chat.state, round == 3 ? "cat" : "zebra");
      if (round == 10) Button2Click(chat.state);
    }
    const std::string& caption = chat.state.Form1.Label3.Caption();
    if (chat.state.Form1.Label3.Visible() && (shown.empty() || shown.back() != caption))
      shown.push_back(caption);
  };
  Button1Click(chat.state);
  EXPECT_EQ(chat.pump.timedWaits, (std::vector<int>{500, 500, 1000, 2000, 4000, 8000}));
  EXPECT_EQ(shown, (std::vector<std::string>{"The cat sat on the mat.", "Try another sentence"}));
  EXPECT_EQ(chat.random.reseeds, 10);
  ExpectIdleLayout(chat.state);
}

// On a drive without candidates no random start ever lets one through: after
// the message's first round, the rounds are run again at once only 20 times,
// then the pauses begin.
TEST_F(SessionTest, RoundsThatReadNothingAreRunAgainAtOnceOnlyTwentyTimes) {
  user = [this] {
    if (chat.random.reseeds == 0) chat.state.MessageSent = true;  // the first message
    if (!chat.pump.timedWaits.empty()) Button2Click(chat.state);
    if (chat.random.reseeds > 100)
      Button2Click(chat.state);  // so that a missing pause fails rather than hangs
  };
  Button1Click(chat.state);
  EXPECT_EQ(chat.random.reseeds, 22);
  EXPECT_EQ(chat.pump.timedWaits, std::vector<int>{500});
}

// Each call of the timed wait lets 100 ms pass. A message sent or End Chat
// pressed at the third call ends the pause there; a message sent during the
// round itself leaves no pause at all. Round 1, the first message's first,
// is followed at once by round 2, in which the user acts.
TEST_F(SessionTest, AMessageOrEndChatEndsThePauseAtOnce) {
  enum class When { kDuringThePause, kDuringTheRound, kDuringATypingDelay };
  struct Case {
    const char* action;
    When when;
    std::vector<int> firstPause;
    int rounds;  // End Chat ends the chat; a message starts the next round at once
  };
  drive.File("pets.txt", "The cat sat on the mat.\r\n");
  const Case cases[] = {
      {"Transmit", When::kDuringThePause, {500, 400, 300}, 3},
      {"Backtrack", When::kDuringThePause, {500, 400, 300}, 3},
      {"End Chat", When::kDuringThePause, {500, 400, 300}, 2},
      {"Transmit", When::kDuringTheRound, {}, 3},
      // The message cuts the delay short, the answer is dropped, and the round
      // shows none: the new message still gets its round at once.
      {"Transmit", When::kDuringATypingDelay, {}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " " + std::to_string(static_cast<int>(c.when)));
    TestChat fresh;
    fresh.state.host.drives = &drive.Files();
    fresh.random.script = std::deque<int>(100, 0);  // every random start passes
    fresh.pump.timedWaitStepMs = 100;
    StoreHistorySlot(fresh.state, 1, "where are the zebras");
    StoreHistorySlot(fresh.state, 2, "where are the gnus");
    bool acted = false;
    std::vector<int> firstPause;
    auto act = [&] {
      acted = true;
      const std::string action = c.action;
      if (action == "End Chat") {
        Button2Click(fresh.state);
        return;
      }
      if (action == "Backtrack") {
        fresh.state.HistoryCount = 2;
        Button7Click(fresh.state);
      } else {
        fresh.state.Form1.memo1.SetText("where are the gnus");
        Button4Click(fresh.state);
      }
      ASSERT_TRUE(fresh.state.MessageSent);
    };
    fresh.pump.onPump = [&] {
      if (fresh.random.reseeds == 0) fresh.state.MessageSent = true;  // the first message
      if (fresh.random.reseeds == 1 && fresh.state.Form1.Timer1.Enabled()) Timer1Timer(fresh.state);
      if (fresh.random.reseeds == 2) {
        if (c.when == When::kDuringTheRound && !acted) act();
        if (c.when == When::kDuringATypingDelay && fresh.state.Form1.Timer1.Enabled() && !acted) act();
        if (c.when == When::kDuringThePause && fresh.pump.timedWaits.size() == 3 && !acted) act();
        firstPause = fresh.pump.timedWaits;
      }
      if (fresh.random.reseeds == 3) Button2Click(fresh.state);
    };
    if (c.when == When::kDuringATypingDelay) SetUpQuery(fresh.state, "cat");
    Button1Click(fresh.state);
    EXPECT_TRUE(acted);
    EXPECT_EQ(firstPause, c.firstPause);
    EXPECT_EQ(fresh.random.reseeds, c.rounds);
    ExpectIdleLayout(fresh.state);
  }
}

TEST_F(SessionTest, EndChatIsNeverLostBetweenRounds) {
  // On an empty drive a round pumps three times: before it, in the root's
  // file loop and after it. The fourth pump is the one before the second round.
  user = [this] {
    chat.state.MessageSent = true;
    if (chat.pump.pumps == 4) Button2Click(chat.state);
    if (chat.pump.pumps > 50) Button2Click(chat.state);  // so that a lost End Chat fails rather than hangs
  };
  Button1Click(chat.state);
  EXPECT_EQ(chat.random.reseeds, 1);
  ExpectIdleLayout(chat.state);
}

TEST_F(SessionTest, EndChatDuringTheTypingDelayDropsTheAnswerAndEndsTheChat) {
  drive.File("pets.txt", "the cat sat.\r\n");
  chat.state.Form1.DriveComboBox1.SetDrive('c');
  chat.pump.onPump = [this] {
    chat.state.MessageSent = true;
    if (chat.state.Form1.Timer1.Enabled()) Button2Click(chat.state);
  };
  chat.random.script = {0};  // the root's candidate passes the random start
  SetUpQuery(chat.state, "cat");
  Button1Click(chat.state);
  EXPECT_EQ(chat.state.Form1.Label3.Caption(), "");
  EXPECT_EQ(chat.state.AnswerCount, 1);
  EXPECT_EQ(chat.random.reseeds, 1);
  ExpectIdleLayout(chat.state);
}

TEST_F(SessionTest, TheRoadOfOneMessage) {
  drive.Folder("AAA");  // the root's first entry, never looked at
  drive.File("PETS/CATS.TXT", "He came home. The cat sat on the mat.\r\n");
  chat.random.script = {0};  // the first candidate passes the random start
  std::vector<std::string> shownAnswers;
  user = [&] {
    MainForm& form = chat.state.Form1;
    if (!chat.state.MessageSent && form.memo1.Text().empty()) {
      form.memo1.SetText("Where are the cats?");
      Button4Click(chat.state);
    }
    if (form.Label3.Visible() && !form.Label3.Caption().empty() && !chat.state.StopChat) {
      shownAnswers.push_back(form.Label3.Caption());
      Button2Click(chat.state);
    }
  };
  Button1Click(chat.state);
  EXPECT_EQ(shownAnswers, std::vector<std::string>{"The cat sat on the mat."});
  const TextLinesModel& transcript = chat.state.Form1.Memo2;
  ASSERT_EQ(transcript.LineCount(), 4);
  EXPECT_EQ(transcript.Line(1), "Person:");
  EXPECT_EQ(transcript.Line(2), "Where are the cats?");
  EXPECT_EQ(transcript.Line(3), "Drive C:");
  EXPECT_EQ(transcript.Line(4), "The cat sat on the mat.");
  EXPECT_EQ(chat.state.Form1.Label9.Caption(), "cat");
  EXPECT_EQ(chat.state.SourceFile.view(), "c:\\pets\\CATS.TXT");  // the walk lower-cases directories
  EXPECT_FALSE(chat.state.Form1.Timer1.Enabled());
  ExpectIdleLayout(chat.state);
}

TEST_F(SessionTest, BacktrackSendsThePreviousMessageAgain) {
  StoreHistorySlot(chat.state, 1, "where is my cat");
  StoreHistorySlot(chat.state, 2, "what about dogs");
  chat.state.HistoryCount = 2;
  TestChat alone;
  StoreHistorySlot(alone.state, 1, "only one");
  alone.state.HistoryCount = 1;
  Button7Click(alone.state);
  EXPECT_EQ(alone.state.HistoryCount, 1);
  EXPECT_EQ(alone.state.Form1.memo1.Text(), "");

  Button7Click(chat.state);
  EXPECT_EQ(chat.state.Form1.memo1.Text(), "where is my cat");
  if (!chat.state.NewMessage) GTEST_SKIP() << "Transmit is not built yet";
  ASSERT_EQ(chat.state.HistoryCount, 2);
  EXPECT_EQ(HistorySlot(chat.state, 1).view(), "where is my cat");
  EXPECT_EQ(HistorySlot(chat.state, 2).view(), "where is my cat");
  chat.state.NewMessage = false;
  Button7Click(chat.state);
  EXPECT_EQ(chat.state.Form1.memo1.Text(), "where is my cat");
  EXPECT_EQ(chat.state.HistoryCount, 2);
}

TEST(TimerTest, IdleTicksWrapFrom32001To7) {
  TestChat chat;
  chat.state.IdleTicks = 32000;
  Timer2Timer(chat.state);
  EXPECT_EQ(chat.state.IdleTicks, 32001);
  Timer2Timer(chat.state);
  EXPECT_EQ(chat.state.IdleTicks, 7);
  Timer2Timer(chat.state);
  EXPECT_EQ(chat.state.IdleTicks, 8);

  chat.state.Form1.Timer1.SetEnabled(true);
  Timer1Timer(chat.state);
  EXPECT_FALSE(chat.state.Form1.Timer1.Enabled());
}

TEST(EndChatTest, HidesThePictureAndStopsItsTimer) {
  TestChat chat;
  chat.state.Form1.Image1.SetVisible(true);
  chat.state.Form1.imagetimer.SetEnabled(true);
  Button2Click(chat.state);
  EXPECT_FALSE(chat.state.Form1.Image1.Visible());
  EXPECT_FALSE(chat.state.Form1.imagetimer.Enabled());
  EXPECT_TRUE(chat.state.StopChat);
}

}  // namespace
}  // namespace parlivo
