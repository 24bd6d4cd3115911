// What screen readers are told as notices in the real window on Qt's
// offscreen platform: each answer once, "Try another sentence" once after
// each message however many rounds show it again, and the focus level's
// caption as the slider moves.
#include <QScrollBar>

#include "window/answer_window.h"

namespace parlivo::testing {
namespace {

using Announcements = AnswerWindowTest;

TEST_F(Announcements, TryAnotherSentenceOnceAMessageAndAnAnswerOnlyWhenItIsNew) {
  HeardNotices heard;
  ShowChat();
  Transmit("where are the cats");
  // The rounds of one message: the answer, then a round that finds it again
  // (not shown again) and says "Try another sentence", and so on.
  for (int round = 0; round < 3; ++round) {
    ShowAnswer(false, "The cat sat on the mat.");
    state_.Form1.Label3.SetCaption("Try another sentence");
    QApplication::processEvents();
  }
  ShowAnswer(false, "The dog sat on the mat.");
  ShowAnswer(false, "The cat sat on the mat.");
  EXPECT_EQ(heard.texts, (std::vector<std::string>{"The cat sat on the mat.", "Try another sentence",
                                                   "The dog sat on the mat.", "The cat sat on the mat."}));
}

TEST_F(Announcements, FocusLevelCaptionIsAnnouncedAsTheSliderMoves) {
  HeardNotices heard;
  auto* slider = form_->findChild<QScrollBar*>("ScrollBar1");
  ASSERT_NE(slider, nullptr);
  for (int level : {2, 3, 4, 1}) {
    slider->setValue(level);
    QApplication::processEvents();
  }
  EXPECT_EQ(heard.In(slider->parentWidget()),
            (std::vector<std::string>{"vague", "very vague", "unfocused", "on the subject"}));
}

// A notice is heard once: its frame shown again, in the next layout, says
// nothing again.
TEST_F(Announcements, NoticesAreNotHeardAgainWhenTheirFrameShowsAgain) {
  HeardNotices heard;
  form_->findChild<QScrollBar*>("ScrollBar1")->setValue(2);
  ShowChat();
  Transmit("where are the cats");
  ShowAnswer(false, "The cat sat on the mat.");
  ShowIdleLayout(state_);
  QApplication::processEvents();
  ShowChat();
  EXPECT_EQ(heard.texts, (std::vector<std::string>{"vague", "The cat sat on the mat."}));
}

}  // namespace
}  // namespace parlivo::testing
