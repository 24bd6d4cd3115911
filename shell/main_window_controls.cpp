// The main window's widgets, made from the rows of its layout
// (shell/form1_layout.h) in their creation order: name, place, font and hint
// from the row, and beside each what only Qt needs to show it as the layout
// means. The tab order and the accelerators follow from the same rows.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/qt_accelerators.h"
#include "platform/qt_control_binders.h"
#include "platform/qt_fonts.h"
#include "platform/qt_slider_keys.h"
#include "shell/accelerators.h"
#include "shell/form1_layout.h"
#include "shell/main_window.h"
#include "shell/main_window_banner.h"

namespace parlivo {
namespace {

// A frame's controls take its place in the tab order; the frame itself takes no focus.
bool IsParent(const ControlLayout& control) {
  return std::any_of(std::begin(kForm1Controls), std::end(kForm1Controls),
                     [&](const ControlLayout& other) { return other.parent == control.name; });
}

// Where a control stands in the tab order of the whole window: its frame's
// place, then its own place in the frame.
std::pair<int, int> TabPlace(const ControlLayout& control) {
  if (control.parent.empty()) return {control.tab, kNoTab};
  return {FindForm1Control(control.parent)->tab, control.tab};
}

// The row's font, where it names one; otherwise the widget keeps the window's.
void GiveFont(QWidget* widget, const ControlLayout& layout) {
  if (layout.font.face.empty()) return;
  widget->setFont(ProgramFont(layout.font.face, layout.font.pixels, layout.font.bold));
}

void GiveHint(QWidget* widget, const ControlLayout& layout) {
  if (!layout.hint.empty()) widget->setToolTip(Latin1(layout.hint));
}

[[noreturn]] void OutOfStep(const char* what, const ControlLayout& layout) {
  qFatal("Form1: %.*s %s", static_cast<int>(layout.name.size()), layout.name.data(), what);
}

// Makes the widgets row by row and keeps them in their creation order, which
// must be the layout's.
class ControlMaker {
 public:
  explicit ControlMaker(QWidget* window) : window_(window) {}

  template <typename Widget>
  Widget* Make(const ControlLayout& layout) {
    if (made_.size() >= std::size(kForm1Controls) || &layout != &kForm1Controls[made_.size()]) {
      OutOfStep("is made out of the layout's order", layout);
    }
    auto* widget = new Widget(ParentOf(layout));
    widget->setObjectName(Latin1(layout.name));
    widget->setGeometry(layout.place.left, layout.place.top, layout.place.width, layout.place.height);
    made_.emplace_back(&layout, widget);
    return widget;
  }

  template <typename Label = QLabel>
  Label* MakeLabel(const ControlLayout& layout) {
    auto* label = Make<Label>(layout);
    label->setTextFormat(Qt::PlainText);  // captions are never markup
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    GiveFont(label, layout);
    label->setAutoFillBackground(!layout.transparent);  // kept by BindLabel
    return label;
  }

  QPushButton* MakeButton(const ControlLayout& layout) {
    auto* button = Make<QPushButton>(layout);
    button->setText(Latin1(layout.caption));
    button->setAutoDefault(false);
    GiveHint(button, layout);
    return button;
  }

  QCheckBox* MakeCheckBox(const ControlLayout& layout) {
    auto* box = Make<QCheckBox>(layout);
    box->setText(Latin1(layout.caption));
    GiveHint(box, layout);
    GiveFont(box, layout);
    PaintCheckBox(box, layout.background, layout.fontColor, !layout.transparent);
    return box;
  }

  // The controls whose captions mark an accelerator letter, in creation order.
  std::vector<QWidget*> AcceleratorControls() const {
    if (made_.size() != std::size(kForm1Controls)) qFatal("Form1: a control of the layout was not made");
    std::vector<QWidget*> controls;
    for (auto [layout, widget] : made_) {
      if (AcceleratorLetter(layout->caption) != '\0') controls.push_back(widget);
    }
    return controls;
  }

  // The windowed controls in the tab order of the whole window.
  std::vector<QWidget*> TabChain() const {
    std::vector<std::pair<const ControlLayout*, QWidget*>> stops;
    for (auto stop : made_) {
      if (stop.first->tab != kNoTab && !IsParent(*stop.first)) stops.push_back(stop);
    }
    std::sort(stops.begin(), stops.end(),
              [](const auto& a, const auto& b) { return TabPlace(*a.first) < TabPlace(*b.first); });
    std::vector<QWidget*> chain;
    for (auto [layout, widget] : stops) chain.push_back(widget);
    return chain;
  }

 private:
  QWidget* ParentOf(const ControlLayout& layout) const {
    if (layout.parent.empty()) return window_;
    for (auto [made, widget] : made_) {
      if (made->name == layout.parent) return widget;
    }
    OutOfStep("is made before its parent", layout);
  }

  QWidget* window_;
  std::vector<std::pair<const ControlLayout*, QWidget*>> made_;
};

}  // namespace

void TForm1::CreateControls() {
  ControlMaker maker(this);

  Label5 = maker.MakeLabel(Form1Control("Label5"));
  Label6 = maker.MakeLabel(Form1Control("Label6"));
  Label7 = maker.MakeLabel(Form1Control("Label7"));
  // Sized to its text, which is at most seven dots: it is given the room of
  // seven dots once, so that a new caption costs no new size (it has no
  // background of its own, so the larger box does not show).
  Label7->resize(Label7->fontMetrics().horizontalAdvance(QStringLiteral(".......")) + 4, Label7->height());
  Label8 = maker.MakeLabel(Form1Control("Label8"));
  Label9 = maker.MakeLabel(Form1Control("Label9"));
  auto* banner = maker.MakeLabel<CoveredBanner>(Form1Control("Label11"));
  banner->setWordWrap(true);
  Label11 = banner;
  Label14 = maker.MakeLabel(Form1Control("Label14"));
  Label15 = maker.MakeLabel(Form1Control("Label15"));
  Label16 = maker.MakeLabel(Form1Control("Label16"));
  banner->SetCover(Label16->geometry().translated(-Label11->pos()));
  Label17 = maker.MakeLabel(Form1Control("Label17"));
  Image1 = maker.Make<QLabel>(Form1Control("Image1"));
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);  // own size, from the top left, clipped

  Button2 = maker.MakeButton(Form1Control("Button2"));
  Button3 = maker.MakeButton(Form1Control("Button3"));
  Button4 = maker.MakeButton(Form1Control("Button4"));

  GroupBox1 = maker.Make<QFrame>(Form1Control("GroupBox1"));
  GroupBox1->setFrameStyle(QFrame::Panel | QFrame::Sunken);  // the 3-D look
  Label1 = maker.MakeLabel(Form1Control("Label1"));
  Label10 = maker.MakeLabel(Form1Control("Label10"));
  Label12 = maker.MakeLabel(Form1Control("Label12"));
  Label13 = maker.MakeLabel(Form1Control("Label13"));
  DriveComboBox1 = maker.Make<QComboBox>(Form1Control("DriveComboBox1"));
  GiveHint(DriveComboBox1, Form1Control("DriveComboBox1"));
  Button1 = maker.MakeButton(Form1Control("Button1"));
  ListBox2 = maker.Make<QListWidget>(Form1Control("ListBox2"));
  ListBox2->setSelectionMode(QAbstractItemView::MultiSelection);
  GiveFont(ListBox2, Form1Control("ListBox2"));
  // The list shows in the window colours, not in its navy frame's.
  QPalette listColours = ListBox2->palette();
  listColours.setColor(QPalette::Base, Qt::white);
  listColours.setColor(QPalette::Text, Qt::black);
  ListBox2->setPalette(listColours);
  ListBox2->setStyleSheet(QStringLiteral("QListWidget::item { height: 16px; }"));
  CheckBox1 = maker.MakeCheckBox(Form1Control("CheckBox1"));
  CheckBox2 = maker.MakeCheckBox(Form1Control("CheckBox2"));
  ScrollBar1 = maker.Make<QScrollBar>(Form1Control("ScrollBar1"));
  ScrollBar1->setOrientation(Qt::Horizontal);
  ScrollBar1->setRange(1, 4);
  ScrollBar1->setPageStep(1);
  ScrollBar1->setValue(1);
  ScrollBar1->setFocusPolicy(Qt::StrongFocus);
  UseToolkitSliderKeys(ScrollBar1);
  GiveHint(ScrollBar1, Form1Control("ScrollBar1"));
  Memo2 = maker.Make<QPlainTextEdit>(Form1Control("Memo2"));
  Button6 = maker.MakeButton(Form1Control("Button6"));
  Button5 = maker.MakeButton(Form1Control("Button5"));
  Button8 = maker.MakeButton(Form1Control("Button8"));
  CheckBox3 = maker.MakeCheckBox(Form1Control("CheckBox3"));
  Button9 = maker.MakeButton(Form1Control("Button9"));
  CheckBox4 = maker.MakeCheckBox(Form1Control("CheckBox4"));

  workspace = maker.Make<QPlainTextEdit>(Form1Control("workspace"));
  memo1 = maker.Make<QLineEdit>(Form1Control("memo1"));
  memo1->setMaxLength(static_cast<int>(Form1Control("memo1").maxChars));
  GiveFont(memo1, Form1Control("memo1"));
  memo1->setFrame(true);
  ListBox1 = maker.Make<QListWidget>(Form1Control("ListBox1"));
  ListBox1->setSelectionMode(QAbstractItemView::MultiSelection);
  Button7 = maker.MakeButton(Form1Control("Button7"));
  GroupBox3 = maker.Make<QFrame>(Form1Control("GroupBox3"));
  GroupBox3->setFrameStyle(QFrame::NoFrame);  // the flat look
  Label3 = maker.MakeLabel(Form1Control("Label3"));
  // The answer wraps at word boundaries inside its box: one line would cut
  // off any answer longer than about seventy characters.
  Label3->setWordWrap(true);

  Label5->setBuddy(memo1);
  Label1->setBuddy(DriveComboBox1);
  // Alt+letter goes to the first control in creation order that can take it.
  new QtAccelerators(this, maker.AcceleratorControls());

  CreateTimers();

  // Tab order among the windowed controls, GroupBox1's own in its place.
  const std::vector<QWidget*> chain = maker.TabChain();
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) setTabOrder(chain[i], chain[i + 1]);
  for (QWidget* hidden :
       {static_cast<QWidget*>(workspace), static_cast<QWidget*>(Memo2), static_cast<QWidget*>(ListBox1)}) {
    hidden->setFocusPolicy(Qt::NoFocus);  // hidden for good: never a stop of the tab chain
  }
}

void TForm1::CreateTimers() {
  auto make = [this](const TimerLayout& layout) {
    auto* timer = new QTimer(this);
    timer->setObjectName(Latin1(layout.name));
    return timer;  // its interval and its start come with its model (BindModels)
  };
  Timer1 = make(Form1Timer("Timer1"));
  Timer2 = make(Form1Timer("Timer2"));
  imagetimer = make(Form1Timer("imagetimer"));
}

}  // namespace parlivo
