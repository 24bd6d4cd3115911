// The one record of the program's session globals, and the controls of the
// main window whose contents the logic reads and writes. Every subsystem works
// on this record directly; handlers that run inside the message pumps talk to
// the running loops only through its flags.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host.h"
#include "shell/answer_notes.h"
#include "shell/bounded_text.h"
#include "shell/controls.h"
#include "shell/text_origin.h"

namespace parlivo {

inline constexpr std::size_t kHistorySlots = 100;
inline constexpr std::size_t kHistorySlotSize = 101;  // length byte + 100 characters
inline constexpr std::size_t kHistoryBytes = kHistorySlots * kHistorySlotSize;
static_assert(kHistoryBytes == 10100);

inline constexpr std::size_t kIndexEntries = 1000;
inline constexpr std::size_t kIndexEntrySize = 63;
inline constexpr std::size_t kIndexBytes = kIndexEntries * kIndexEntrySize;
static_assert(kIndexBytes == 63000);

// The controls of Form1 that hold state of the chat, starting as the layout
// (shell/form1_layout.h) gives them.
struct MainForm {
  MainForm();

  FormModel Window;
  LabelModel Label1, Label3, Label5, Label6, Label7, Label8, Label9, Label10, Label11, Label12, Label13,
      Label14, Label15, Label16, Label17;
  ButtonModel Button1, Button2, Button3, Button4, Button5, Button6, Button7, Button8, Button9;
  CheckBoxModel CheckBox1, CheckBox2, CheckBox3, CheckBox4;
  FrameModel GroupBox1, GroupBox3;
  ScrollBarModel ScrollBar1;
  DriveChooserModel DriveComboBox1;
  StringListModel ListBox1;
  AreaListModel ListBox2;
  TextLinesModel workspace;  // 640 pixels wide, at most 32767 characters
  TextLinesModel Memo2;      // 185 pixels wide: the transcript
  EditModel memo1;           // the user types at most 100 characters
  ImageModel Image1;
  TimerModel Timer1, Timer2, imagetimer;
  TextCodec Codec;  // what the texts above are encoded in, Memo2's apart
  // Memo2's own: UTF-8 from the moment a chat reads today's text to the end
  // of that chat, so that its lines stay one text whatever the setting does.
  TextCodec TranscriptCodec;
};

struct ChatState {
  ChatState();

  // Forms. The main form's controls are held here; the help window has no state.
  MainForm Form1;
  Host host;

  // Session flags
  bool StopChat = false;
  bool NewMessage = false;
  bool MessageSent = false;
  bool MonologueMode = false;
  bool AreasOnly = false;
  bool Exploring = false;
  bool NoAnswerYet = false;
  bool RandomStartDone = false;
  bool MemorizedLoaded = false;

  // Message and query
  std::array<Text255, 21> KeywordList{};  // 1..20; entry 0 unused
  std::uint8_t KeywordCount = 0;
  Text255 QueryText;

  // Search progress
  std::uint16_t AnswerCount = 0;
  std::uint8_t FilesTried = 0;
  Text255 FoundKeyword;

  // Current file and text
  Text255 CurrentFile;
  Text255 SourceFile;
  std::uint8_t SectionNo = 0;
  std::unique_ptr<std::uint8_t[]> TextBuffer;  // TextLength + 1 bytes, the last a zero
  std::uint16_t TextLength = 0;
  std::int16_t IoStatus = 0;
  std::int32_t MatchLine = 0;
  Text255 LastPicture;
  // Sections begun to load in this run: a wait for a document, which pumps,
  // gives up when another load began inside its pump.
  std::uint32_t SectionsBegun = 0;

  // Answer
  WriterBoundedText AnswerText;  // 255 characters: bytes as described, UTF-8 with today's text
  std::uint16_t IdleTicks = 0;

  // Keyword index and history
  std::unique_ptr<std::uint8_t[]> IndexTable;  // kIndexBytes, entry k at (k - 1) * 63
  std::uint16_t IndexCount = 0;
  std::unique_ptr<std::uint8_t[]> History;  // kHistoryBytes, slot k at (k - 1) * 101
  std::uint16_t HistoryCount = 0;
  // The program's folder with its separator at the end. Kept whole rather than
  // cut at 255 characters, so that index.dat never lands in another folder.
  std::string ProgramDir;

  // Query engine
  std::uint8_t QueryStatus = 0;
  std::uint8_t NodeCount = 0;
  std::uint8_t NodeLimit = 0;
  std::array<Text255, 26> TermTable{};  // indexed by letter - 'a'
  char LastTerm = '\0';
  Text255 CompiledQuery;
  Text255 WorkTerm;
  std::array<BoundedText<3>, 3> OperatorWords{};
  std::array<std::uint8_t, 3> OperatorCodes{};
  std::array<std::uint8_t, 3> OperatorLengths{};

  // Today's text: the user's setting, the rule of the running chat, and where
  // the loaded text, the text in workspace and the answer on display came from.
  bool TodayTextWanted = false;
  TextRule Text = TextRule::kDescribed;
  TextOrigin LoadedOrigin, WorkspaceOrigin;
  AnswerOrigin ShownOrigin;

  // Beside the described record: the messages transmitted with keywords so
  // far, what the answer area told screen readers, and where each answer of
  // the transcript came from (Memo2 keeps only the described lines).
  MessageNumber MessagesTransmitted = 0;
  AnswerAreaNotes AnswerNotes;
  std::vector<TranscriptSource> TranscriptSources;

  Text255& Term(char letter) { return TermTable[static_cast<std::size_t>(letter - 'a')]; }
  const Text255& Term(char letter) const { return TermTable[static_cast<std::size_t>(letter - 'a')]; }
};

// History slot k (1..100) of the block: a length byte and 100 characters.
BoundedText<100> HistorySlot(const ChatState& state, std::size_t k);
void StoreHistorySlot(ChatState& state, std::size_t k, std::string_view message);

// Allocates the two blocks of the record, as the main window's creation does.
void AllocateBlocks(ChatState& state);

}  // namespace parlivo
