// What the toolkit draws of its own in the real window under X, as a person
// sees it: the focus slider's arrows dark on their light buttons, and a
// focus mark that stands out from the ground of the control that has the
// focus: on the navy settings frame, on the white window, on the black chat.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/x_session.h"

namespace parlivo::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Rect {
  int x, y, width, height;
};

// ScrollBar1 in window coordinates: its frame's corner (16,199) and its own place.
constexpr Rect kSlider{16 + 464, 199 + 41, 137, 17};

int Luma(int r, int g, int b) { return (299 * r + 587 * g + 114 * b) / 1000; }

enum class Layout { kIdle, kChat };

// A control, the ground it stands on, and how Tab reaches it and leaves it
// from where its layout puts the focus (Chat in the idle layout, the message
// line in the chat layout): a negative count is Shift+Tab.
struct FocusCase {
  const char* control;
  Layout layout;
  Rect place;
  int tabsAway;  // to a state in which the control has no focus
  int tabsTo;    // to the control
  const char* ground;
};

constexpr FocusCase kFocusCases[] = {
    {"ScrollBar1", Layout::kIdle, kSlider, 0, 3, "navy"},
    {"CheckBox1", Layout::kIdle, {16 + 24, 199 + 113, 201, 17}, 0, 1, "navy"},
    {"Button3", Layout::kIdle, {497, 16, 89, 33}, 0, -2, "white"},
    {"memo1", Layout::kChat, {36, 210, 565, 24}, 1, 0, "black"},
    {"Button4", Layout::kChat, {257, 136, 168, 33}, 0, 2, "black"},
};

// The mark is yellow on a dark ground and black on a light one.
bool IsMarkOn(const std::string& ground, int r, int g, int b) {
  if (ground == "white") return r == 0 && g == 0 && b == 0;
  return r == 255 && g == 255 && b == 0;
}

class MarksUnderX : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display_.Ok()) GTEST_SKIP() << "no X server could be started";
    root_ = fs::temp_directory_path() / ("parlivo-marks-" + std::to_string(getpid()));
    fs::create_directories(root_ / "home" / "Attic");  // the root's first entry is passed over
    fs::create_directories(root_ / "work");
    program_ =
        std::make_unique<RunningProgram>(display_, (root_ / "home").string(), (root_ / "work").string());
    window_ = program_->FindWindow("Parlivo 1.05");
    ASSERT_FALSE(window_.empty());
    program_->Xdo("windowfocus --sync " + window_);
    std::this_thread::sleep_for(500ms);
  }
  void TearDown() override {
    if (program_) {
      program_->Xdo("windowfocus --sync " + window_);
      program_->Xdo("key Escape");
      if (program_->WaitForExit(10) == -1) program_->Xdo("key alt+e Escape");
      program_.reset();
    }
    if (!root_.empty()) fs::remove_all(root_);
  }

  void Tabs(int count) {
    for (int i = 0; i < std::abs(count); ++i) program_->Xdo(count > 0 ? "key Tab" : "key shift+Tab");
    std::this_thread::sleep_for(300ms);
  }
  // The control's place and a few pixels round it, where a focus mark may stand.
  Pixels Around(const Rect& place) {
    return program_->RegionPixels(window_, place.x - 4, place.y - 4, place.width + 8, place.height + 8);
  }
  std::string DigestAround(const Rect& place) {
    return program_->RegionDigest(window_, place.x - 4, place.y - 4, place.width + 8, place.height + 8);
  }

  XDisplay display_;
  fs::path root_;
  std::unique_ptr<RunningProgram> program_;
  std::string window_;
};

TEST_F(MarksUnderX, TheSlidersArrowsAreDarkOnTheirLightButtons) {
  program_->Screenshot("slider-arrows");
  // Each arrow stands in the middle of its end button, which is about as wide
  // as the bar is high: look inside it, clear of the bar's outline and of the
  // line between the button and the groove.
  const int inner = kSlider.height * 2 / 3 - 2, rows = kSlider.height - 6;
  for (const int left : {kSlider.x + 2, kSlider.x + kSlider.width - 2 - inner}) {
    SCOPED_TRACE(left == kSlider.x + 2 ? "left arrow" : "right arrow");
    const Pixels button = program_->RegionPixels(window_, left, kSlider.y + 3, inner, rows);
    ASSERT_FALSE(button.rgb.empty()) << "no pixels of the slider";
    const int light = button.Count([](int r, int g, int b) { return Luma(r, g, b) > 200; });
    const int dark = button.Count([](int r, int g, int b) { return Luma(r, g, b) < 128; });
    EXPECT_GT(light, inner * rows / 2) << "the button's face is not light";
    EXPECT_GE(dark, 6) << "the arrow does not stand out dark on the face";
  }
}

TEST_F(MarksUnderX, TheFocusedControlShowsAMarkThatStandsOutFromItsGround) {
  Layout layout = Layout::kIdle;
  for (const FocusCase& c : kFocusCases) {
    SCOPED_TRACE(c.control);
    if (c.layout == Layout::kChat && layout != Layout::kChat) {
      program_->Xdo("key alt+c");
      ASSERT_TRUE(program_->WaitForPixel(window_, 5, 5, "0,0,0", 5)) << "no chat layout";
      std::this_thread::sleep_for(500ms);
      layout = Layout::kChat;
    }
    auto isMark = [&c](int r, int g, int b) { return IsMarkOn(c.ground, r, g, b); };

    Tabs(c.tabsAway);
    const std::string unfocused = DigestAround(c.place);
    const int markWithout = Around(c.place).Count(isMark);
    Tabs(-c.tabsAway);

    Tabs(c.tabsTo);
    program_->WaitForRegionChange(window_, c.place.x - 4, c.place.y - 4, c.place.width + 8,
                                  c.place.height + 8, unfocused, 3);
    const Pixels focused = Around(c.place);
    program_->Screenshot(std::string("focus-") + c.control);
    Tabs(-c.tabsTo);

    ASSERT_FALSE(focused.rgb.empty()) << "no pixels of the control";
    // At least a line of the mark's colour all round the control.
    EXPECT_GE(focused.Count(isMark) - markWithout, 2 * (c.place.width + c.place.height))
        << "no focus mark of the colour that stands out on " << c.ground;
  }
}

}  // namespace
}  // namespace parlivo::testing
