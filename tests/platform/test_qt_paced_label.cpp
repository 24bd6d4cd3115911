// The progress dots' label on Qt's offscreen platform: a flood of captions
// is painted at most once a frame and ends showing the last one; everything
// else the label shows goes to the widget at once.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QWidget>
#include <string>

#include "platform/qt_control_binders.h"
#include "platform/qt_paced_label.h"
#include "platform_test_support.h"

namespace parlivo {
namespace {

constexpr int kFrameMs = 15;

class PaintCount : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

class PacedLabelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::EnsureQtApplication(); }
  PacedLabelTest() {
    window_.resize(200, 100);
    label_ = new QLabel(&window_);
    label_->installEventFilter(&count_);
    model_.MoveTo(10, 20);
    model_.SetFontColor(colors::kAqua);
    BindPacedLabel(model_, label_, codec_, kFrameMs);
    window_.show();
    PumpFor(2 * kFrameMs);  // shown, and the frame of its first paint over
  }

  static void PumpFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents();
  }
  // Sets a caption as the search does: the new caption, then a paint at once.
  void Dot(const std::string& caption) {
    model_.SetCaption(caption);
    model_.Repaint();
  }
  QString Color() const { return label_->palette().color(QPalette::WindowText).name(); }

  QWidget window_;
  QLabel* label_ = nullptr;
  PaintCount count_;
  LabelModel model_;
  TextCodec codec_;
};

TEST_F(PacedLabelTest, AFloodOfCaptionsIsPaintedOnceAFrameAndEndsOnTheLast) {
  QElapsedTimer clock;
  clock.start();
  const int paintsBefore = count_.paints;
  std::string caption;
  for (int i = 0; i < 20000; ++i) {
    caption = caption.size() == 7 ? "" : caption + ".";
    Dot(caption);
    if (i % 100 == 0) QCoreApplication::processEvents();  // as the search pumps
  }
  const qint64 floodMs = clock.elapsed();
  PumpFor(2 * kFrameMs);
  EXPECT_EQ(label_->text().toStdString(), caption);
  EXPECT_LE(count_.paints - paintsBefore, floodMs / kFrameMs + 3);
  EXPECT_GT(count_.paints, paintsBefore);
}

TEST_F(PacedLabelTest, ACaptionAfterAQuietFrameIsPaintedAtOnce) {
  const int paintsBefore = count_.paints;
  Dot(".");
  EXPECT_EQ(label_->text(), ".");
  EXPECT_EQ(count_.paints, paintsBefore + 1);

  // Within the frame the next caption waits for its end, and a caption set
  // without a paint is shown then too.
  Dot("..");
  model_.SetCaption("...");
  EXPECT_EQ(label_->text(), ".");
  PumpFor(2 * kFrameMs);
  EXPECT_EQ(label_->text(), "...");
  EXPECT_EQ(count_.paints, paintsBefore + 2);
}

TEST_F(PacedLabelTest, PlaceColoursAndVisibilityGoToTheWidgetAtOnceWithTheCaption) {
  Dot(".");
  Dot("..");  // within the frame: waits
  model_.MoveTo(30, 40);
  EXPECT_EQ(label_->pos(), QPoint(30, 40));
  EXPECT_EQ(label_->text(), "..");

  model_.SetCaption("...");
  model_.SetFontColor(colors::kYellow);
  EXPECT_EQ(Color(), "#ffff00");
  EXPECT_EQ(label_->text(), "...");

  // As a chat ends: emptied, then hidden.
  model_.SetCaption("");
  model_.SetVisible(false);
  EXPECT_TRUE(label_->isHidden());
  EXPECT_EQ(label_->text(), "");
  PumpFor(2 * kFrameMs);
  EXPECT_TRUE(label_->isHidden());
}

}  // namespace
}  // namespace parlivo
