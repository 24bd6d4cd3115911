// The chat state as the program starts it, and the byte layout of its blocks.
#include <gtest/gtest.h>

#include "analysis/query_engine.h"
#include "shell/chat_state.h"

namespace parlivo {
namespace {

// Reads the state straight from its constructor, before AllocateBlocks or StartQueryEngine has run
// on it.
TEST(ChatStateAtStart, EveryFlagIsFalseAndEveryCountZeroUntilTheEngineStarts) {
  ChatState state;
  for (bool flag : {state.StopChat, state.NewMessage, state.MessageSent, state.MonologueMode, state.AreasOnly,
                    state.Exploring, state.NoAnswerYet, state.RandomStartDone, state.MemorizedLoaded}) {
    EXPECT_FALSE(flag);
  }
  EXPECT_EQ(state.KeywordCount, 0);
  EXPECT_EQ(state.HistoryCount, 0);
  EXPECT_EQ(state.IndexCount, 0);
  EXPECT_EQ(state.MatchLine, 0);
  EXPECT_EQ(state.IdleTicks, 0);
  EXPECT_EQ(state.LastTerm, '\0');
  EXPECT_TRUE(state.QueryText.empty() && state.CurrentFile.empty() && state.CompiledQuery.empty());
  EXPECT_EQ(state.History, nullptr);  // the blocks come with the main window
  EXPECT_EQ(state.IndexTable, nullptr);

  // The checks above must come before this call, which has to leave QueryStatus at 100 and
  // NodeLimit at 7.
  StartQueryEngine(state);
  EXPECT_EQ(state.QueryStatus, 100);
  EXPECT_EQ(state.NodeLimit, 7);
}

TEST(ChatStateAtStart, ControlsHaveTheirStartUpStates) {
  // A freshly built form, const so that the test can only read the states its constructor gave.
  const MainForm form;
  // Shown at start-up: the banners, the settings frame, Exit.
  const std::vector<const ControlModel*> shownAtStart = {&form.Label8,  &form.Label11,  &form.Label14,
                                                         &form.Label15, &form.Label16,  &form.Label17,
                                                         &form.Button3, &form.GroupBox1};
  for (const ControlModel* shown : shownAtStart) {
    EXPECT_TRUE(shown->Visible());
  }
  // Hidden until a chat begins.
  const std::vector<const ControlModel*> hiddenAtStart = {
      &form.Label3,  &form.Label5,  &form.Label6,    &form.Label7, &form.Label9, &form.Button2,
      &form.Button4, &form.Button7, &form.GroupBox3, &form.memo1,  &form.Image1, &form.ListBox2};
  for (const ControlModel* hidden : hiddenAtStart) {
    EXPECT_FALSE(hidden->Visible());
  }
  EXPECT_FALSE(form.CheckBox1.Checked());
  EXPECT_FALSE(form.CheckBox2.Checked());
  EXPECT_TRUE(form.CheckBox3.Checked());
  EXPECT_TRUE(form.CheckBox4.Checked());
  EXPECT_EQ(form.ScrollBar1.Position(), 1);
  EXPECT_EQ(form.Label10.Caption(), "on the subject");
  EXPECT_EQ(form.Label14.Caption(), "Parlivo 1.05  chat with your computer.");
  // Only the length is checked past the first sentence: its 51 characters and 41 more make 92.
  EXPECT_EQ(form.Label8.Caption().size(),
            std::string("Close all other applications before using the chat!").size() + 41);
  EXPECT_EQ(form.Label12.Caption(), std::string(146, '-'));
  EXPECT_EQ(form.memo1.MaxLength(), 100u);
  EXPECT_EQ(form.Timer1.Interval(), 7000);
  EXPECT_FALSE(form.Timer1.Enabled());
  EXPECT_EQ(form.Timer2.Interval(), 1000);
  // Of the three timers checked here, this one alone runs from the start.
  EXPECT_TRUE(form.Timer2.Enabled());
  EXPECT_EQ(form.imagetimer.Interval(), 3000);
  EXPECT_FALSE(form.imagetimer.Enabled());
}

// memo1's maximum length limits typing only: the program's own text (an
// answer fed back in a monologue) keeps all that Transmit reads.
TEST(MessageLine, MaximumLengthLimitsTypingNotTheProgramsText) {
  EditModel memo1(100);
  memo1.SetTypedText(std::string(150, 't'));
  EXPECT_EQ(memo1.Text().size(), 100u);
  // The program's text goes in whole, although 130 is past the typing limit of 100.
  memo1.SetText(std::string(130, 'p'));
  EXPECT_EQ(memo1.Text().size(), 130u);
  // Text already over the limit may not grow by typing: 131 is more than the present 130, so the
  // old text stays whole and is not cut to 100.
  memo1.SetTypedText(std::string(131, 'p'));  // a key typed into the longer text is refused
  EXPECT_EQ(memo1.Text().size(), 130u);
  // 129 is still over 100 but shorter than the present 130, so it is taken as typed.
  memo1.SetTypedText(std::string(129, 'p'));  // the user shortens it
  EXPECT_EQ(memo1.Text().size(), 129u);
  // The program's own text has a limit too: 300 characters are cut to 255.
  memo1.SetText(std::string(300, 'p'));
  EXPECT_EQ(memo1.Text().size(), 255u);
}

// A slot is a length byte followed by room for 100 characters, 101 bytes in all. Slot 1 starts at
// byte 0 and slot 100 at 99 * 101 = 9999, so the last character of slot 100 is byte 10099, the
// last of the 10100-byte block.
TEST(ChatStateBlocks, HistorySlotKLiesAtByteKMinusOneTimes101) {
  ChatState state;
  // Must come before the slots are stored, since History is null in a new state.
  AllocateBlocks(state);
  StoreHistorySlot(state, 1, "first");
  StoreHistorySlot(state, 100, std::string(120, 'z'));  // cut to 100 characters
  const std::uint8_t* block = state.History.get();
  EXPECT_EQ(block[0], 5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block + 1), 5), "first");
  EXPECT_EQ(block[99 * 101], 100);
  EXPECT_EQ(block[99 * 101 + 100], 'z');
  EXPECT_EQ(HistorySlot(state, 1), "first");
  EXPECT_EQ(HistorySlot(state, 100).size(), 100u);
}

TEST(ChatStateBlocks, IndexTableHasRoomForAThousandRecordsOf63Bytes) {
  ChatState state;
  AllocateBlocks(state);
  // Entry 1000 covers bytes 62937 to 62999, so kIndexBytes - 1 is its last byte.
  state.IndexTable[kIndexBytes - 1] = 0xAB;  // the last byte of entry 1000 is there
  EXPECT_EQ(kIndexBytes, 63000u);
  EXPECT_EQ(kHistoryBytes, 10100u);
}

TEST(ListBoxes, LookUpIgnoresTheCaseOfLettersAndFindsTheFirst) {
  StringListModel list;
  list.Add("c:\\letters");
  list.Add("c:\\LETTERS\\old");
  list.Add("c:\\letters\\old");
  // Entries 1 and 2 differ only in case, so both match and the lower index is given; positions
  // count from 0.
  EXPECT_EQ(list.IndexOf("C:\\Letters\\OLD"), 1);
  // The whole entry has to match: this text is only the beginning of entry 0, and -1 means not
  // found.
  EXPECT_EQ(list.IndexOf("c:\\letter"), -1);

  // Unlike the list above, this one sorts what is added: pets goes in first and ends up last.
  AreaListModel areas;
  for (const char* name : {"pets", "letters", "games"}) areas.Add(name);
  EXPECT_EQ(areas.Item(0), "games");
  EXPECT_EQ(areas.Item(2), "pets");
}

}  // namespace
}  // namespace parlivo
