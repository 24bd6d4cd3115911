#include "shell/session.h"

#include "analysis/keywords.h"
#include "analysis/transmit.h"
#include "memory/keyword_index.h"
#include "search/walker.h"
#include "shell/answer_menu.h"
#include "shell/round_pause.h"
#include "shell/text_rule.h"
#include "shell/transcript.h"

namespace parlivo {
namespace {

// A round that leaves fewer productive directories than this explores again.
constexpr int kFewestKeptDirectories = 3;
// A round that leaves this many or more explores again: the list is nearly full.
constexpr int kTooManyKeptDirectories = 99;

// Timer2 counts to here and then goes on at 7, so the count never overflows.
constexpr std::uint16_t kIdleTicksWrapAbove = 32000;
constexpr std::uint16_t kIdleTicksWrapTo = 6;

void PrepareChat(ChatState& state) {
  MainForm& form = state.Form1;
  PickTextRule(state);
  form.GroupBox3.SetColor(colors::kBlack);
  state.LastPicture = "";
  state.MemorizedLoaded = false;

  // Every memorized answer may be given once again in this chat.
  ClearUsedFlags(state);

  state.HistoryCount = 0;
  ClearTranscript(state);

  form.Label11.SetVisible(false);
  state.AreasOnly = false;
  form.Label9.SetVisible(form.CheckBox2.Checked());
  form.Label9.SetCaption("");

  if (form.CheckBox1.Checked()) {
    for (int i = 0; i < form.ListBox2.Count(); ++i) {
      if (form.ListBox2.Selected(i)) {
        state.AreasOnly = true;
        break;
      }
    }
  }

  state.MessageSent = false;
  state.StopChat = false;
  form.Label3.SetCaption("");
  form.memo1.SetText("");

  ShowChatLayout(state);
  state.NewMessage = false;
}

// The wait costs no processor: it sleeps until the window system has an event.
// No round runs, so a change of the setting for today's text is taken up at once.
void AwaitFirstMessage(ChatState& state) {
  while (!state.StopChat && !state.MessageSent) {
    state.host.pump->WaitForEvents();
    FollowTextSetting(state);
  }
}

// Whether the next round walks the whole drive again or only the listed directories.
void ChooseNextRange(ChatState& state) {
  StringListModel& productive = state.Form1.ListBox1;
  const int n = productive.Count();
  if (n < kFewestKeptDirectories || n >= kTooManyKeptDirectories || state.AreasOnly || state.MonologueMode) {
    productive.Clear();
    state.Exploring = true;
  }
}

void RunSearchRounds(ChatState& state) {
  MainForm& form = state.Form1;
  form.Label6.SetCaption("Contacting text...");
  form.Label6.SetVisible(true);
  form.ListBox1.Clear();
  state.Exploring = true;
  state.IdleTicks = 0;
  RoundPauses pauses;

  for (;;) {
    state.AnswerCount = 0;
    state.host.pump->Pump();
    // The round clears StopChat as it begins, so an End Chat pressed in the
    // pump just above would be lost: it ends the chat here instead.
    if (state.StopChat) return;
    // Between rounds: the setting for today's text, changed during the last, is taken up.
    FollowTextSetting(state);
    state.NoAnswerYet = true;
    state.FilesTried = 0;
    state.RandomStartDone = false;
    state.host.random->SeedFromClock();
    // A message with keywords sent since the last round began (MessageSent)
    // makes this the first round run wholly with it. From here MessageSent
    // tells whether one comes during this round or the pause after it, and
    // NewMessage whether any comes (the typing delay clears NewMessage for
    // itself, also when a message cuts it short).
    const bool firstRoundOfMessage = state.MessageSent;
    state.MessageSent = false;
    state.NewMessage = false;
    const bool exploring = state.Exploring;

    SearchRound(state);

    state.host.pump->Pump();
    state.Exploring = false;
    ChooseNextRange(state);
    if (state.StopChat) return;
    if (state.NoAnswerYet && !state.AreasOnly && !state.MonologueMode) {
      form.Label6.SetCaption(kTryAnotherSentenceStatus);
      form.Label3.SetCaption(kTryAnotherSentence);
      // Said once after each message, also where the area says it already.
      FollowAnswerArea(state);
    }
    const bool startLeftAllUnread = exploring && !state.RandomStartDone;
    if (const int pause = NextRoundPause(pauses, !state.NoAnswerYet, firstRoundOfMessage, startLeftAllUnread);
        pause > 0) {
      PauseBeforeNextRound(state, pause);
    }
  }
}

}  // namespace

void FormCreate(ChatState& state) {
  AssertHostComplete(state.host);
  state.Form1.Label7.MoveTo(40, 440);
  state.Form1.Label7.SetFontColor(colors::kAqua);

  state.ProgramDir = state.host.programFiles->CurrentDirectory();
  const char separator = state.host.programFiles->Separator();
  // An empty answer stays empty rather than becoming the root of the host.
  if (!state.ProgramDir.empty() && state.ProgramDir.back() != separator) state.ProgramDir += separator;

  state.HistoryCount = 0;
  state.MonologueMode = false;
  state.AreasOnly = false;
  AllocateBlocks(state);
  LoadIndex(state);
}

void FormClose(ChatState& state) { SaveIndex(state); }

std::string_view FocusCaption(int level) {
  switch (level) {
    case 2:
      return "vague";
    case 3:
      return "very vague";
    case 4:
      return "unfocused";
    default:
      return "on the subject";
  }
}

void ScrollBar1Change(ChatState& state) {
  state.Form1.Label10.SetCaption(FocusCaption(state.Form1.ScrollBar1.Position()));
}

void ShowChatLayout(ChatState& state) {
  MainForm& form = state.Form1;
  form.GroupBox1.SetVisible(false);
  form.Window.SetColor(colors::kBlack);
  form.Label5.SetVisible(true);
  if (!state.MonologueMode) form.Button7.SetVisible(true);
  form.GroupBox3.SetVisible(true);
  for (LabelModel* banner :
       {&form.Label8, &form.Label11, &form.Label14, &form.Label15, &form.Label16, &form.Label17}) {
    banner->SetVisible(false);
  }
  form.Button7.SetEnabled(false);
  form.Button3.SetVisible(false);
  form.Button1.SetVisible(false);
  form.Button2.SetVisible(true);
  form.Button4.SetVisible(true);
  form.Label3.SetColor(state.MonologueMode ? colors::kGreen : colors::kNavy);
  form.memo1.SetVisible(true);
  form.memo1.SetText("");
  form.memo1.SetFocus();
  form.Label7.SetVisible(true);
  form.Label7.SetCaption("");
  form.Label3.SetFontColor(colors::kWhite);
  form.Label3.SetVisible(false);
}

void ShowIdleLayout(ChatState& state) {
  MainForm& form = state.Form1;
  form.GroupBox3.SetVisible(false);
  form.Label17.SetVisible(true);
  form.Label6.SetVisible(false);
  form.Window.SetColor(colors::kWhite);
  form.Label5.SetVisible(false);
  form.memo1.SetVisible(false);
  form.Label3.SetVisible(false);
  form.Button8.SetVisible(true);
  form.Label1.SetVisible(true);
  form.DriveComboBox1.SetVisible(true);
  form.GroupBox1.SetVisible(true);
  form.Button3.SetVisible(true);
  form.Button1.SetVisible(true);
  form.Button2.SetVisible(false);
  form.Button4.SetVisible(false);
  form.Label7.SetCaption("");
  form.Label7.SetVisible(false);
  form.Label8.SetVisible(true);
  form.Label9.SetVisible(false);
  for (LabelModel* banner : {&form.Label11, &form.Label14, &form.Label15, &form.Label16}) {
    banner->SetVisible(true);
  }
  form.Button7.SetVisible(false);
}

void Button1Click(ChatState& state) {
  PrepareChat(state);
  AwaitFirstMessage(state);
  if (!state.StopChat) RunSearchRounds(state);
  // The reading programs of documents go with the chat.
  state.host.drives->EndDocuments();
  ShowIdleLayout(state);
  state.MonologueMode = false;
}

void Button2Click(ChatState& state) {
  state.Form1.Image1.SetVisible(false);
  state.Form1.imagetimer.SetEnabled(false);
  state.StopChat = true;
}

void Button6Click(ChatState& state) {
  state.MonologueMode = true;
  Button1Click(state);
}

void Button7Click(ChatState& state) {
  if (state.HistoryCount < 2) return;
  --state.HistoryCount;
  state.Form1.memo1.SetText(HistorySlot(state, state.HistoryCount).view());
  Button4Click(state);
  state.Form1.memo1.SetFocus();
}

void Timer1Timer(ChatState& state) { state.Form1.Timer1.SetEnabled(false); }

void Timer2Timer(ChatState& state) {
  if (state.IdleTicks > kIdleTicksWrapAbove) state.IdleTicks = kIdleTicksWrapTo;
  ++state.IdleTicks;
}

}  // namespace parlivo
