// The main window made from its layout table, on Qt's offscreen platform: Tab
// goes through the windowed controls in the layout's order, GroupBox1's own in
// its place, and a label that its model moves moves with it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include "../platform/platform_test_support.h"
#include "platform/qt_event_pump.h"
#include "shell/help_window.h"
#include "shell/main_window.h"
#include "support/fakes.h"
#include "support/memory_drive.h"

namespace parlivo::testing {
namespace {

class WindowLayout : public ::testing::Test {
 protected:
  WindowLayout() {
    parts_.Wire(state_, drives_, pump_, random_);
    form_ = std::make_unique<TForm1>(state_, help_);
  }

  bool qtReady_ = (EnsureQtApplication(), true);  // before any widget
  MemoryDrive drives_;
  QtEventPump pump_;
  ScriptedRandom random_;
  WindowHostParts parts_;
  ChatState state_;
  Thelpform help_;
  std::unique_ptr<TForm1> form_;
};

TEST_F(WindowLayout, TabGoesThroughTheWindowedControlsInTheLayoutsOrder) {
  QStringList stops;
  QWidget* widget = form_.get();
  do {
    widget = widget->nextInFocusChain();
    if (widget->focusPolicy() & Qt::TabFocus) stops << widget->objectName();
  } while (widget != form_.get());
  EXPECT_EQ(stops, (QStringList{"Button2", "Button3", "Button4", "DriveComboBox1", "Button1", "ListBox2",
                                "CheckBox1", "CheckBox2", "ScrollBar1", "Button6", "Button5", "Button8",
                                "CheckBox3", "Button9", "CheckBox4", "memo1", "Button7"}));
}

TEST_F(WindowLayout, ALabelStandsWhereItsModelPutsIt) {
  auto* dots = form_->findChild<QLabel*>("Label7");
  ASSERT_NE(dots, nullptr);
  EXPECT_EQ(dots->pos(), QPoint(40, 440));  // moved by the window's creation
  state_.Form1.Label7.MoveTo(24, 56);
  EXPECT_EQ(dots->pos(), QPoint(24, 56));
  EXPECT_EQ(form_->findChild<QLabel*>("Label10")->pos(), QPoint(472, 22));  // in GroupBox1
}

}  // namespace
}  // namespace parlivo::testing
