// The main window, Form1, as its layout gives it: one row per control, with
// everything the control is at start-up in that row. The models of the chat
// state take their start-up captions, colours and visibility from it
// (MainForm), and the window makes its widgets from it (TForm1); what only the
// toolkit needs (a frame's style, a list's palette, a scroll bar's range)
// stays with the window. Positions are relative to the parent, in pixels.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "shell/controls.h"

namespace parlivo {

// A font as the layout names it. A control without one keeps the window's.
struct FontLayout {
  std::string_view face{};  // empty: the window's font
  int pixels = 0;
  bool bold = false;
};

inline constexpr FontLayout kWindowFont{};
inline constexpr FontLayout kSystem{"System", 13, false};  // the window's font, given to the control itself
inline constexpr FontLayout kSystemBold{"System", 13, true};

struct Place {
  int left = 0, top = 0, width = 0, height = 0;
};

inline constexpr int kNoTab = -1;

struct ControlLayout {
  std::string_view name{};
  std::string_view parent{};  // empty: the window
  Place place{};
  std::string_view caption{};  // or start-up text; an ampersand marks the accelerator letter
  Rgb background = colors::kWhite;
  bool transparent = false;  // the parent shows through the background
  FontLayout font{};
  Rgb fontColor = colors::kBlack;
  std::string_view hint{};
  int tab = kNoTab;  // place in the tab order among the windowed controls of the same parent
  bool shown = true;
  bool checked = false;
  std::size_t maxChars = 0;  // 0: no limit
};

struct TimerLayout {
  std::string_view name{};
  int intervalMs = 0;
  bool enabled = false;
};

// `text` followed by `count` copies of `fill`, made at compile time.
template <std::size_t Count, std::size_t N>
constexpr std::array<char, N - 1 + Count> Padded(const char (&text)[N], char fill) {
  std::array<char, N - 1 + Count> caption{};
  for (std::size_t i = 0; i + 1 < N; ++i) caption[i] = text[i];
  for (std::size_t i = N - 1; i < caption.size(); ++i) caption[i] = fill;
  return caption;
}

inline constexpr auto kLabel8Caption = Padded<41>("Close all other applications before using the chat!", ' ');
inline constexpr auto kLabel12Caption = Padded<146>("", '-');

inline constexpr ControlLayout kForm1{.name = "Form1",
                                      .place = {-4, -4, 640, 461},  // on the screen; the client area's size
                                      .caption = "Parlivo 1.05",
                                      .background = colors::kWhite,
                                      .font = kSystem};

// The controls in creation order, which is also their stacking order among
// siblings (later above earlier) and the order in which Alt+letter looks for
// the control that takes it.
inline constexpr ControlLayout kForm1Controls[] = {
    {.name = "Label5",
     .place = {43, 187, 95, 16},
     .caption = "&Your Message",
     .background = colors::kBlack,
     .font = kSystemBold,
     .fontColor = colors::kWhite,
     .shown = false},
    {.name = "Label6",
     .place = {160, 184, 201, 16},
     .caption = "Please Wait... contacting text..",
     .background = colors::kFuchsia,
     .font = kSystem,
     .shown = false},
    // Moved and recoloured when the window is created (FormCreate).
    {.name = "Label7",
     .place = {24, 56, 4, 16},
     .caption = " ",
     .transparent = true,
     .font = kSystemBold,
     .fontColor = colors::kYellow,
     .shown = false},
    {.name = "Label8",
     .place = {20, 94, 613, 27},
     .caption = {kLabel8Caption.data(), kLabel8Caption.size()},
     .background = colors::kNavy,
     .font = {"MS Sans Serif", 16, true},
     .fontColor = colors::kWhite},
    {.name = "Label9",
     .place = {40, 254, 201, 16},
     .background = colors::kGreen,
     .font = kSystemBold,
     .fontColor = colors::kWhite,
     .shown = false},
    {.name = "Label11",
     .place = {20, 121, 613, 40},
     .caption =
         "Chat with your hard drives. Choose a drive. You may also specify which areas to talk with by "
         "checking on \"areas only\". ",
     .background = colors::kPurple,
     .font = kSystemBold,
     .fontColor = colors::kWhite},
    {.name = "Label14",
     .place = {20, 59, 613, 38},
     .caption = "Parlivo 1.05  chat with your computer.",
     .background = colors::kNavy,
     .font = {"Times New Roman", 32, true},
     .fontColor = colors::kWhite},
    {.name = "Label15",
     .place = {192, 136, 441, 17},
     .caption = "Set how \"on the subject\" it is and to show found keywords.",
     .background = colors::kPurple,
     .font = kSystemBold,
     .fontColor = colors::kWhite},
    {.name = "Label16",
     .place = {20, 121, 285, 17},
     .caption = "Chat with your hard drive. Choose a drive.",
     .background = colors::kPurple,
     .font = kSystemBold,
     .fontColor = colors::kWhite},
    {.name = "Label17",
     .place = {20, 152, 613, 16},
     .caption = "In Chat, click on Backtrack to go to your previous messages",
     .background = colors::kPurple,
     .font = kSystemBold,
     .fontColor = colors::kWhite},
    {.name = "Image1", .place = {4, 2, 629, 455}, .shown = false},
    {.name = "Button2", .place = {465, 136, 144, 33}, .caption = "&End Chat", .tab = 0, .shown = false},
    {.name = "Button3", .place = {497, 16, 89, 33}, .caption = "&Exit", .tab = 1},  // Esc presses it
    {.name = "Button4", .place = {257, 136, 168, 33}, .caption = "&Transmit", .tab = 2, .shown = false},
    {.name = "GroupBox1", .place = {16, 199, 617, 250}, .background = colors::kNavy, .tab = 3},

    {.name = "Label1",
     .parent = "GroupBox1",
     .place = {257, 25, 35, 16},
     .caption = "&Drive",
     .background = colors::kNavy,
     .font = kSystemBold,
     .fontColor = colors::kWhite},
    {.name = "Label10",
     .parent = "GroupBox1",
     .place = {472, 22, 105, 19},
     .caption = "on the subject",
     .background = colors::kNavy,
     .font = kSystemBold,
     .fontColor = colors::kWhite},
    {.name = "Label12",
     .parent = "GroupBox1",
     .place = {8, 78, 584, 16},
     .caption = {kLabel12Caption.data(), kLabel12Caption.size()},
     .background = colors::kNavy,
     .transparent = true,
     .font = kSystemBold,
     .fontColor = colors::kSilver},
    {.name = "Label13",  // a vertical rule
     .parent = "GroupBox1",
     .place = {242, 17, 1, 248},
     .background = colors::kSilver,
     .font = kSystem},
    {.name = "DriveComboBox1",
     .parent = "GroupBox1",
     .place = {256, 43, 145, 22},
     .hint = "Set drive to Chat with",
     .tab = 0},
    {.name = "Button1",
     .parent = "GroupBox1",
     .place = {25, 40, 89, 33},
     .caption = "&Chat",
     .hint = "Click here to start Chat",
     .tab = 1},
    {.name = "ListBox2",
     .parent = "GroupBox1",
     .place = {24, 145, 201, 96},
     .font = kSystem,
     .tab = 2,
     .shown = false},
    {.name = "CheckBox1",
     .parent = "GroupBox1",
     .place = {24, 113, 201, 17},
     .caption = "&Contact certain areas only:",
     .background = colors::kNavy,
     .font = kSystemBold,
     .fontColor = colors::kAqua,
     .hint = "Check this to specify areas",
     .tab = 3},
    {.name = "CheckBox2",
     .parent = "GroupBox1",
     .place = {280, 112, 161, 17},
     .caption = "&Show found keywords",
     .background = colors::kNavy,
     .font = kSystemBold,
     .fontColor = colors::kWhite,
     .hint = "Check this to show keywords during chat",
     .tab = 4},
    {.name = "ScrollBar1",
     .parent = "GroupBox1",
     .place = {464, 41, 137, 17},
     .hint = "Set how focused the conversation is",
     .tab = 5},
    {.name = "Memo2",
     .parent = "GroupBox1",
     .place = {48, 136, 185, 89},
     .tab = 6,
     .shown = false,
     .maxChars = 32767},
    {.name = "Button6",
     .parent = "GroupBox1",
     .place = {132, 38, 89, 33},
     .caption = "&Monologue",
     .hint = "Click here to start monologue",
     .tab = 7},
    {.name = "Button5",
     .parent = "GroupBox1",
     .place = {492, 177, 109, 33},
     .caption = "&Print last chat",
     .hint = "Print out the last chat on paper",
     .tab = 8},
    {.name = "Button8",
     .parent = "GroupBox1",
     .place = {284, 177, 141, 33},
     .caption = "&Jettison memorized",
     .hint = "Start with fresh list of memorized answers",
     .tab = 9},
    {.name = "CheckBox3",
     .parent = "GroupBox1",
     .place = {280, 145, 181, 17},
     .caption = "&Use memorized answers",
     .background = colors::kNavy,
     .transparent = true,
     .font = kSystemBold,
     .fontColor = colors::kWhite,
     .hint = "Store and retrieve answers",
     .tab = 10,
     .checked = true},
    {.name = "Button9", .parent = "GroupBox1", .place = {496, 97, 89, 33}, .caption = "&Help", .tab = 11},
    {.name = "CheckBox4",
     .parent = "GroupBox1",
     .place = {496, 145, 97, 17},
     .caption = "&Bitmaps",
     .background = colors::kNavy,
     .font = kSystemBold,
     .fontColor = colors::kYellow,
     .hint = "Show pictures",
     .tab = 12,
     .checked = true},

    {.name = "workspace", .place = {612, 26, 640, 400}, .tab = 4, .shown = false, .maxChars = 32767},
    {.name = "memo1",
     .place = {36, 210, 565, 24},
     .background = colors::kBlue,
     .font = kSystemBold,
     .fontColor = colors::kWhite,
     .tab = 5,
     .shown = false,
     .maxChars = 100},
    {.name = "ListBox1", .place = {620, 246, 165, 123}, .tab = 6, .shown = false},
    {.name = "Button7", .place = {36, 134, 89, 33}, .caption = "&Backtrack", .tab = 7, .shown = false},
    {.name = "GroupBox3",
     .place = {28, 298, 581, 151},
     .background = colors::kBlack,
     .tab = 8,
     .shown = false},
    {.name = "Label3",
     .parent = "GroupBox3",
     .place = {7, 14, 566, 129},
     .background = colors::kNavy,
     .font = kSystemBold,
     .fontColor = colors::kWhite,
     .shown = false},
};

inline constexpr TimerLayout kForm1Timers[] = {
    {"Timer1", 7000, false},  // set anew before each typing delay
    {"Timer2", 1000, true},
    {"imagetimer", 3000, false},
};

// The row of the control called `name`, or null.
inline const ControlLayout* FindForm1Control(std::string_view name) {
  for (const ControlLayout& control : kForm1Controls) {
    if (control.name == name) return &control;
  }
  return nullptr;
}

// The row of a control or timer named in the code: a name that the layout
// lacks does not compile. (Rows are found by index, not by address: GCC's
// sanitizers do not let an address be tested at compile time.)
consteval const ControlLayout& Form1Control(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kForm1Controls); ++i) {
    if (kForm1Controls[i].name == name) return kForm1Controls[i];
  }
  throw "Form1 has no control of this name";
}
consteval const TimerLayout& Form1Timer(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kForm1Timers); ++i) {
    if (kForm1Timers[i].name == name) return kForm1Timers[i];
  }
  throw "Form1 has no timer of this name";
}

}  // namespace parlivo
