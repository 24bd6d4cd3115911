/*
 * Gives the main window's models their start-up state from the layout table and reads and writes
 * the fixed slots of the message history. The model's type selects the StartAs overload, and with
 * it the columns of the row that are used. The history functions index the block without checks,
 * so AllocateBlocks must have run before either is called.
 */
#include "shell/chat_state.h"

#include <algorithm>
#include <cstring>

#include "shell/form1_layout.h"

namespace parlivo {
namespace {

// A control's start-up state from its row of the layout.
void StartAs(ControlModel& control, const ControlLayout& layout) { control.SetVisible(layout.shown); }

// Form and frame models land here through their base class; buttons, lists and the scroll bar take
// the plainer overload, which ignores the row's background.
void StartAs(ColoredModel& control, const ControlLayout& layout) {
  control.SetColor(layout.background);
  control.SetVisible(layout.shown);
}

void StartAs(LabelModel& label, const ControlLayout& layout) {
  label.SetCaption(layout.caption);
  label.SetColor(layout.background);
  label.SetFontColor(layout.fontColor);
  label.MoveTo(layout.place.left, layout.place.top);
  label.SetVisible(layout.shown);
}

void StartAs(CheckBoxModel& box, const ControlLayout& layout) {
  box.SetChecked(layout.checked);
  box.SetVisible(layout.shown);
}

// EditModel is not a ColoredModel, so without this overload its row's background would be silently
// dropped.
void StartAs(EditModel& edit, const ControlLayout& layout) {
  edit.SetColor(layout.background);
  edit.SetVisible(layout.shown);
}

}  // namespace

// The line models and timers have no default constructor, so their widths, limits and intervals
// must be given here. Form1Control and Form1Timer run at compile time, so a misspelt name stops
// the build.
MainForm::MainForm()
    : workspace(Form1Control("workspace").place.width, Form1Control("workspace").maxChars),
      Memo2(Form1Control("Memo2").place.width, Form1Control("Memo2").maxChars),
      memo1(Form1Control("memo1").maxChars),
      Timer1(Form1Timer("Timer1").intervalMs, Form1Timer("Timer1").enabled),
      Timer2(Form1Timer("Timer2").intervalMs, Form1Timer("Timer2").enabled),
      imagetimer(Form1Timer("imagetimer").intervalMs, Form1Timer("imagetimer").enabled) {
  // The form's own row stands outside the control table. No callbacks are bound yet, so these
  // setters notify nobody.
  StartAs(Window, kForm1);
  StartAs(Label5, Form1Control("Label5"));
  StartAs(Label6, Form1Control("Label6"));
  StartAs(Label7, Form1Control("Label7"));
  StartAs(Label8, Form1Control("Label8"));
  StartAs(Label9, Form1Control("Label9"));
  StartAs(Label11, Form1Control("Label11"));
  StartAs(Label14, Form1Control("Label14"));
  StartAs(Label15, Form1Control("Label15"));
  StartAs(Label16, Form1Control("Label16"));
  StartAs(Label17, Form1Control("Label17"));
  StartAs(Image1, Form1Control("Image1"));
  StartAs(Button2, Form1Control("Button2"));
  StartAs(Button3, Form1Control("Button3"));
  StartAs(Button4, Form1Control("Button4"));
  StartAs(GroupBox1, Form1Control("GroupBox1"));
  StartAs(Label1, Form1Control("Label1"));
  StartAs(Label10, Form1Control("Label10"));
  StartAs(Label12, Form1Control("Label12"));
  StartAs(Label13, Form1Control("Label13"));
  StartAs(DriveComboBox1, Form1Control("DriveComboBox1"));
  StartAs(Button1, Form1Control("Button1"));
  StartAs(ListBox2, Form1Control("ListBox2"));
  StartAs(CheckBox1, Form1Control("CheckBox1"));
  StartAs(CheckBox2, Form1Control("CheckBox2"));
  StartAs(ScrollBar1, Form1Control("ScrollBar1"));
  StartAs(Memo2, Form1Control("Memo2"));
  StartAs(Button6, Form1Control("Button6"));
  StartAs(Button5, Form1Control("Button5"));
  StartAs(Button8, Form1Control("Button8"));
  StartAs(CheckBox3, Form1Control("CheckBox3"));
  StartAs(Button9, Form1Control("Button9"));
  StartAs(CheckBox4, Form1Control("CheckBox4"));
  StartAs(workspace, Form1Control("workspace"));
  StartAs(memo1, Form1Control("memo1"));
  StartAs(ListBox1, Form1Control("ListBox1"));
  StartAs(Button7, Form1Control("Button7"));
  StartAs(GroupBox3, Form1Control("GroupBox3"));
  StartAs(Label3, Form1Control("Label3"));
}

ChatState::ChatState() = default;

// make_unique zeroes both blocks, so a slot never stored has length 0. A second call discards the
// contents but leaves IndexCount and HistoryCount as they were.
void AllocateBlocks(ChatState& state) {
  state.History = std::make_unique<std::uint8_t[]>(kHistoryBytes);
  state.IndexTable = std::make_unique<std::uint8_t[]>(kIndexBytes);
}

// Slots count from 1: slot 3 starts at byte 202, its text at 203. The length is capped at 100 so
// that a larger length byte cannot draw in the next slot.
BoundedText<100> HistorySlot(const ChatState& state, std::size_t k) {
  const std::uint8_t* slot = state.History.get() + (k - 1) * kHistorySlotSize;
  const std::size_t length = std::min<std::size_t>(slot[0], 100);
  return BoundedText<100>(std::string_view(reinterpret_cast<const char*>(slot + 1), length));
}

void StoreHistorySlot(ChatState& state, std::size_t k, std::string_view message) {
  std::uint8_t* slot = state.History.get() + (k - 1) * kHistorySlotSize;
  const BoundedText<100> text(message);
  // Clears what a longer earlier message would leave behind the new text.
  std::memset(slot, 0, kHistorySlotSize);
  slot[0] = static_cast<std::uint8_t>(text.size());
  std::memcpy(slot + 1, text.data(), text.size());
}

}  // namespace parlivo
