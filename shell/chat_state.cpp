#include "shell/chat_state.h"

#include <algorithm>
#include <cstring>

namespace parlivo {
namespace {

void SetLabel(LabelModel& label, std::string_view caption, Rgb background, Rgb font, bool visible) {
  label.SetCaption(caption);
  label.SetColor(background);
  label.SetFontColor(font);
  label.SetVisible(visible);
}

}  // namespace

MainForm::MainForm()
    : workspace(640, 32767), Memo2(185, 32767), memo1(100), Timer1(7000, false), Timer2(1000, true),
      imagetimer(3000, false) {
  using namespace colors;
  Window.SetColor(kWhite);
  SetLabel(Label5, "&Your Message", kBlack, kWhite, false);
  SetLabel(Label6, "Please Wait... contacting text..", kFuchsia, kBlack, false);
  SetLabel(Label7, " ", kWhite, kYellow, false);
  SetLabel(Label8, "Close all other applications before using the chat!" + std::string(41, ' '), kNavy, kWhite,
           true);
  SetLabel(Label9, "", kGreen, kWhite, false);
  SetLabel(Label11,
           "Chat with your hard drives. Choose a drive. You may also specify which areas to talk with by "
           "checking on \"areas only\". ",
           kPurple, kWhite, true);
  SetLabel(Label14, "Parlivo 1.05  chat with your computer.", kNavy, kWhite, true);
  SetLabel(Label15, "Set how \"on the subject\" it is and to show found keywords.", kPurple, kWhite, true);
  SetLabel(Label16, "Chat with your hard drive. Choose a drive.", kPurple, kWhite, true);
  SetLabel(Label17, "In Chat, click on Backtrack to go to your previous messages", kPurple, kWhite, true);
  SetLabel(Label1, "&Drive", kNavy, kWhite, true);
  SetLabel(Label10, "on the subject", kNavy, kWhite, true);
  SetLabel(Label12, std::string(146, '-'), kNavy, kSilver, true);
  SetLabel(Label13, "", kSilver, kBlack, true);
  SetLabel(Label3, "", kNavy, kWhite, false);
  GroupBox1.SetColor(kNavy);
  GroupBox3.SetColor(kBlack);
  GroupBox3.SetVisible(false);
  Button2.SetVisible(false);
  Button4.SetVisible(false);
  Button7.SetVisible(false);
  ListBox1.SetVisible(false);
  ListBox2.SetVisible(false);
  workspace.SetVisible(false);
  Memo2.SetVisible(false);
  memo1.SetVisible(false);
  Image1.SetVisible(false);
  CheckBox3.SetChecked(true);
  CheckBox4.SetChecked(true);
}

ChatState::ChatState() = default;

void AllocateBlocks(ChatState& state) {
  state.History = std::make_unique<std::uint8_t[]>(kHistoryBytes);
  state.IndexTable = std::make_unique<std::uint8_t[]>(kIndexBytes);
}

BoundedText<100> HistorySlot(const ChatState& state, std::size_t k) {
  const std::uint8_t* slot = state.History.get() + (k - 1) * kHistorySlotSize;
  const std::size_t length = std::min<std::size_t>(slot[0], 100);
  return BoundedText<100>(std::string_view(reinterpret_cast<const char*>(slot + 1), length));
}

void StoreHistorySlot(ChatState& state, std::size_t k, std::string_view message) {
  std::uint8_t* slot = state.History.get() + (k - 1) * kHistorySlotSize;
  const BoundedText<100> text(message);
  std::memset(slot, 0, kHistorySlotSize);
  slot[0] = static_cast<std::uint8_t>(text.size());
  std::memcpy(slot + 1, text.data(), text.size());
}

}  // namespace parlivo
