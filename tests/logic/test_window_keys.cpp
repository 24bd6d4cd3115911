// What the window's keys choose, without a window: the control that takes an
// Alt+letter, the slider position after a key, and which drive names are
// shown decoded as UTF-8.
#include <gtest/gtest.h>

#include <vector>

#include "shell/accelerators.h"
#include "shell/slider_keys.h"
#include "shell/utf8_names.h"

namespace parlivo {
namespace {

TEST(AcceleratorLetter, IsTheLetterAfterASingleAmpersand) {
  EXPECT_EQ(AcceleratorLetter("&Chat"), 'c');
  EXPECT_EQ(AcceleratorLetter("E&xit"), 'x');
  EXPECT_EQ(AcceleratorLetter("Fish && &Chips"), 'c');
  EXPECT_EQ(AcceleratorLetter("Fish && Chips"), '\0');
  EXPECT_EQ(AcceleratorLetter("on the subject"), '\0');
  EXPECT_EQ(AcceleratorLetter("trailing &"), '\0');
}

// The idle layout's controls with an accelerator, in creation order, shown and
// enabled as in the idle layout (the chat layout's own ones hidden).
std::vector<AcceleratorCandidate> IdleLayout() {
  return {{"&Your Message", false, true},
          {"&End Chat", false, true},
          {"&Exit", true, true},
          {"&Transmit", false, true},
          {"&Drive", true, true},
          {"&Chat", true, true},
          {"&Contact certain areas only:", true, true},
          {"&Show found keywords", true, true},
          {"&Monologue", true, true},
          {"&Print last chat", true, true},
          {"&Jettison memorized", true, true},
          {"&Use memorized answers", true, true},
          {"&Help", true, true},
          {"&Bitmaps", true, true},
          {"&Backtrack", false, false}};
}

TEST(ChooseAccelerator, TheFirstAbleControlInCreationOrderTakesTheLetter) {
  std::vector<AcceleratorCandidate> idle = IdleLayout();
  struct Case {
    char letter;
    int chosen;
  };
  for (const Case c : {Case{'c', 5}, Case{'C', 5}, Case{'e', 2}, Case{'s', 7}, Case{'b', 13}, Case{'d', 4},
                       Case{'y', -1}, Case{'t', -1}, Case{'q', -1}, Case{'\0', -1}}) {
    EXPECT_EQ(ChooseAccelerator(idle, c.letter), c.chosen) << c.letter;
  }
  // A disabled or hidden first control gives the letter to the next one.
  idle[5].enabled = false;
  EXPECT_EQ(ChooseAccelerator(idle, 'c'), 6);
  idle[5].enabled = true;
  idle[5].shown = false;
  EXPECT_EQ(ChooseAccelerator(idle, 'c'), 6);
}

TEST(ChooseAccelerator, ChatLayoutLettersReachTheChatControls) {
  std::vector<AcceleratorCandidate> chat = IdleLayout();
  for (auto& control : chat) control.shown = !control.shown;
  chat[14].enabled = true;                      // Backtrack, once two messages are stored
  EXPECT_EQ(ChooseAccelerator(chat, 'e'), 1);   // End Chat, not the hidden Exit
  EXPECT_EQ(ChooseAccelerator(chat, 'b'), 14);  // Backtrack, not the hidden Bitmaps
  EXPECT_EQ(ChooseAccelerator(chat, 'y'), 0);
  EXPECT_EQ(ChooseAccelerator(chat, 'c'), -1);
}

TEST(SliderPositionAfter, StepsByOneTowardsTheKeysEndAndStopsThere) {
  struct Case {
    SliderKey key;
    int from, to;
  };
  const Case cases[] = {{SliderKey::Right, 1, 2},  {SliderKey::Down, 2, 3}, {SliderKey::PageDown, 3, 4},
                        {SliderKey::Right, 4, 4},  {SliderKey::Left, 3, 2}, {SliderKey::Up, 2, 1},
                        {SliderKey::PageUp, 4, 3}, {SliderKey::Left, 1, 1}, {SliderKey::Home, 3, 1},
                        {SliderKey::End, 2, 4},    {SliderKey::End, 4, 4},  {SliderKey::Home, 1, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(SliderPositionAfter(c.key, c.from, 1, 4), c.to)
        << static_cast<int>(c.key) << " from " << c.from;
  }
}

TEST(IsWellFormedUtf8, AcceptsWhatDecodesAndRefusesEveryOtherByteRun) {
  struct Case {
    const char* what;
    std::string bytes;
    bool wellFormed;
  };
  const Case cases[] = {
      {"plain ASCII", "pets", true},
      {"empty", "", true},
      {"two-byte e acute", "caf\xC3\xA9", true},
      {"three-byte euro sign",
       "\xE2\x82\xAC"
       "5",
       true},
      {"four-byte emoji", "\xF0\x9F\x98\x80", true},
      {"Latin-1 e acute", "caf\xE9", false},
      {"stray continuation", "\xA9", false},
      {"cut sequence at the end", "caf\xC3", false},
      {"overlong slash", "\xC0\xAF", false},
      {"overlong three bytes", "\xE0\x80\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
      {"lead without continuation",
       "\xC3"
       "a",
       false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsWellFormedUtf8(c.bytes), c.wellFormed) << c.what;
}

}  // namespace
}  // namespace parlivo
