#include "shell/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include "analysis/keywords.h"
#include "analysis/transmit.h"
#include "memory/keyword_index.h"
#include "platform/qt_accelerators.h"
#include "platform/qt_accessibility.h"
#include "platform/qt_fonts.h"
#include "platform/qt_dialogs.h"
#include "platform/qt_names.h"
#include "platform/qt_picture_loader.h"
#include "platform/qt_slider_keys.h"
#include "search/pictures.h"
#include "shell/areas.h"
#include "shell/help_window.h"
#include "shell/main_window_banner.h"
#include "shell/session.h"
#include "shell/transcript.h"

namespace parlivo {
namespace {

QString Latin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string Bytes(const QString& text) {
  const QByteArray bytes = text.toLatin1();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QColor ToQColor(Rgb rgb) { return QColor(rgb.r, rgb.g, rgb.b); }

// Background and text colour of a widget; `opaque` false lets the parent show through.
void Paint(QWidget* widget, Rgb background, Rgb text, bool opaque = true) {
  // A caption changes far more often than its colours (the progress dots
  // change with every file), and a new palette costs a restyle.
  const QPalette& current = widget->palette();
  if (current.color(QPalette::Window) == ToQColor(background) &&
      current.color(QPalette::WindowText) == ToQColor(text) && widget->autoFillBackground() == opaque &&
      widget->testAttribute(Qt::WA_SetPalette)) {
    return;
  }
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, ToQColor(background));
  palette.setColor(QPalette::WindowText, ToQColor(text));
  palette.setColor(QPalette::Base, ToQColor(background));
  palette.setColor(QPalette::Text, ToQColor(text));
  widget->setPalette(palette);
  widget->setAutoFillBackground(opaque);
}

template <typename Widget>
Widget* Make(QWidget* parent, const char* name, int left, int top, int width, int height) {
  auto* widget = new Widget(parent);
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(left, top, width, height);
  return widget;
}

QLabel* MakeLabel(QWidget* parent, const char* name, int left, int top, int width, int height,
                  const QFont& font) {
  auto* label = Make<QLabel>(parent, name, left, top, width, height);
  label->setTextFormat(Qt::PlainText);  // captions are never markup
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setFont(font);
  return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, int left, int top, int width, int height,
                        const char* caption, const char* hint = nullptr) {
  auto* button = Make<QPushButton>(parent, name, left, top, width, height);
  button->setText(QString::fromLatin1(caption));
  button->setAutoDefault(false);
  if (hint) button->setToolTip(QString::fromLatin1(hint));
  return button;
}

QCheckBox* MakeCheckBox(QWidget* parent, const char* name, int left, int top, int width, int height,
                        const char* caption, const char* hint, const QFont& font) {
  auto* box = Make<QCheckBox>(parent, name, left, top, width, height);
  box->setText(QString::fromLatin1(caption));
  box->setToolTip(QString::fromLatin1(hint));
  box->setFont(font);
  return box;
}

// A check box: its caption in colour on the background, its box white with a black mark.
void PaintCheckBox(QCheckBox* box, Rgb background, Rgb text, bool opaque = true) {
  QPalette palette = box->palette();
  palette.setColor(QPalette::Window, ToQColor(background));
  palette.setColor(QPalette::Button, ToQColor(background));
  palette.setColor(QPalette::WindowText, ToQColor(text));
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::Text, Qt::black);
  box->setPalette(palette);
  box->setBackgroundRole(QPalette::Window);
  box->setAutoFillBackground(opaque);
}

void MirrorVisibility(ControlModel& model, QWidget* widget) {
  widget->setVisible(model.Visible());
  widget->setEnabled(model.Enabled());
}

void BindControl(ControlModel& model, QWidget* widget) {
  model.onChange = [&model, widget] { MirrorVisibility(model, widget); };
  model.onRepaint = [widget] { widget->repaint(); };
  model.onFocus = [widget] {
    if (widget->isVisible() && widget->isEnabled()) widget->setFocus(Qt::OtherFocusReason);
  };
  MirrorVisibility(model, widget);
}

// A label follows its model's caption, colours and visibility. Labels with a
// transparent background show their parent through.
void BindLabel(LabelModel& model, QLabel* label, bool opaque, bool sizedToText = false) {
  auto sync = [&model, label, opaque, sizedToText] {
    const QString caption = Latin1(model.Caption());
    if (label->text() != caption) {
      label->setText(caption);
      if (sizedToText) label->adjustSize();
    }
    Paint(label, model.Color(), model.FontColor(), opaque);
    MirrorVisibility(model, label);
  };
  model.onChange = sync;
  model.onRepaint = [label] { label->repaint(); };
  sync();
}

void BindFrame(FrameModel& model, QFrame* frame) {
  auto sync = [&model, frame] {
    Paint(frame, model.Color(), colors::kWhite);
    MirrorVisibility(model, frame);
  };
  model.onChange = sync;
  sync();
}

void BindTimer(TimerModel& model, QTimer* timer) {
  auto sync = [&model, timer] {
    if (model.Enabled()) {
      if (!timer->isActive() || timer->interval() != model.Interval()) timer->start(model.Interval());
    } else {
      timer->stop();
    }
  };
  model.onChange = sync;
  sync();
}

}  // namespace

TForm1::TForm1(ChatState& state, Thelpform& help) : QWidget(nullptr), state_(state), help_(help) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Parlivo 1.05"));
  // A fixed dialog frame with minimize and maximize but no system menu.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowMaximizeButtonHint);
  setFixedSize(640, 461);
  move(-4, -4);
  setFont(ProgramFont("System", 13, false));
  CreateControls();
  // Message boxes belong to this window, and pictures are shown in Image1.
  dialogs_ = std::make_unique<QtDialogs>(this);
  pictures_ = std::make_unique<QtPictureLoader>(Image1, state_.host.drives);
  state_.host.dialogs = dialogs_.get();
  state_.host.pictures = pictures_.get();
  // The hidden text controls lay their lines out in the window font.
  state_.Form1.workspace.SetWidths(WidthsOf(font()));
  state_.Form1.Memo2.SetWidths(WidthsOf(font()));
  BindModels();
  FormCreate(state_);
  Label7->move(40, 440);
  DescribeForAssistiveTools(this);
}

TForm1::~TForm1() = default;

void TForm1::CreateControls() {
  const QFont system = ProgramFont("System", 13, false);
  const QFont systemBold = ProgramFont("System", 13, true);

  Label5 = MakeLabel(this, "Label5", 43, 187, 95, 16, systemBold);
  Label6 = MakeLabel(this, "Label6", 160, 184, 201, 16, system);
  Label7 = MakeLabel(this, "Label7", 24, 56, 4, 16, systemBold);
  Label8 = MakeLabel(this, "Label8", 20, 94, 613, 27, ProgramFont("MS Sans Serif", 16, true));
  Label9 = MakeLabel(this, "Label9", 40, 254, 201, 16, systemBold);
  auto* banner = new CoveredBanner(this);
  banner->setObjectName(QStringLiteral("Label11"));
  banner->setGeometry(20, 121, 613, 40);
  banner->setTextFormat(Qt::PlainText);
  banner->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  banner->setFont(systemBold);
  banner->setWordWrap(true);
  Label11 = banner;
  Label14 = MakeLabel(this, "Label14", 20, 59, 613, 38, ProgramFont("Times New Roman", 32, true));
  Label15 = MakeLabel(this, "Label15", 192, 136, 441, 17, systemBold);
  Label16 = MakeLabel(this, "Label16", 20, 121, 285, 17, systemBold);
  banner->SetCover(Label16->geometry().translated(-Label11->pos()));
  Label17 = MakeLabel(this, "Label17", 20, 152, 613, 16, systemBold);
  Image1 = Make<QLabel>(this, "Image1", 4, 2, 629, 455);
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);  // own size, from the top left, clipped

  Button2 = MakeButton(this, "Button2", 465, 136, 144, 33, "&End Chat");
  Button3 = MakeButton(this, "Button3", 497, 16, 89, 33, "&Exit");
  Button4 = MakeButton(this, "Button4", 257, 136, 168, 33, "&Transmit");

  GroupBox1 = Make<QFrame>(this, "GroupBox1", 16, 199, 617, 250);
  GroupBox1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Label1 = MakeLabel(GroupBox1, "Label1", 257, 25, 35, 16, systemBold);
  Label10 = MakeLabel(GroupBox1, "Label10", 472, 22, 105, 19, systemBold);
  Label12 = MakeLabel(GroupBox1, "Label12", 8, 78, 584, 16, systemBold);
  Label13 = MakeLabel(GroupBox1, "Label13", 242, 17, 1, 248, system);
  DriveComboBox1 = Make<QComboBox>(GroupBox1, "DriveComboBox1", 256, 43, 145, 22);
  DriveComboBox1->setToolTip(QStringLiteral("Set drive to Chat with"));
  Button1 = MakeButton(GroupBox1, "Button1", 25, 40, 89, 33, "&Chat", "Click here to start Chat");
  ListBox2 = Make<QListWidget>(GroupBox1, "ListBox2", 24, 145, 201, 96);
  ListBox2->setSelectionMode(QAbstractItemView::MultiSelection);
  ListBox2->setFont(system);
  // The list shows in the window colours, not in its navy frame's.
  QPalette listColours = ListBox2->palette();
  listColours.setColor(QPalette::Base, Qt::white);
  listColours.setColor(QPalette::Text, Qt::black);
  ListBox2->setPalette(listColours);
  ListBox2->setStyleSheet(QStringLiteral("QListWidget::item { height: 16px; }"));
  CheckBox1 = MakeCheckBox(GroupBox1, "CheckBox1", 24, 113, 201, 17,
                           "&Contact certain areas only:", "Check this to specify areas", systemBold);
  CheckBox2 = MakeCheckBox(GroupBox1, "CheckBox2", 280, 112, 161, 17, "&Show found keywords",
                           "Check this to show keywords during chat", systemBold);
  ScrollBar1 = Make<QScrollBar>(GroupBox1, "ScrollBar1", 464, 41, 137, 17);
  ScrollBar1->setOrientation(Qt::Horizontal);
  ScrollBar1->setRange(1, 4);
  ScrollBar1->setPageStep(1);
  ScrollBar1->setValue(1);
  ScrollBar1->setFocusPolicy(Qt::StrongFocus);
  UseToolkitSliderKeys(ScrollBar1);
  ScrollBar1->setToolTip(QStringLiteral("Set how focused the conversation is"));
  Memo2 = Make<QPlainTextEdit>(GroupBox1, "Memo2", 48, 136, 185, 89);
  Button6 = MakeButton(GroupBox1, "Button6", 132, 38, 89, 33, "&Monologue", "Click here to start monologue");
  Button5 = MakeButton(GroupBox1, "Button5", 492, 177, 109, 33, "&Print last chat",
                       "Print out the last chat on paper");
  Button8 = MakeButton(GroupBox1, "Button8", 284, 177, 141, 33, "&Jettison memorized",
                       "Start with fresh list of memorized answers");
  CheckBox3 = MakeCheckBox(GroupBox1, "CheckBox3", 280, 145, 181, 17, "&Use memorized answers",
                           "Store and retrieve answers", systemBold);
  Button9 = MakeButton(GroupBox1, "Button9", 496, 97, 89, 33, "&Help");
  CheckBox4 = MakeCheckBox(GroupBox1, "CheckBox4", 496, 145, 97, 17, "&Bitmaps", "Show pictures", systemBold);

  workspace = Make<QPlainTextEdit>(this, "workspace", 612, 26, 640, 400);
  memo1 = Make<QLineEdit>(this, "memo1", 36, 210, 565, 24);
  memo1->setMaxLength(100);
  memo1->setFont(systemBold);
  memo1->setFrame(true);
  ListBox1 = Make<QListWidget>(this, "ListBox1", 620, 246, 165, 123);
  ListBox1->setSelectionMode(QAbstractItemView::MultiSelection);
  Button7 = MakeButton(this, "Button7", 36, 134, 89, 33, "&Backtrack");
  GroupBox3 = Make<QFrame>(this, "GroupBox3", 28, 298, 581, 151);
  GroupBox3->setFrameStyle(QFrame::NoFrame);
  Label3 = MakeLabel(GroupBox3, "Label3", 7, 14, 566, 129, systemBold);
  // The answer wraps at word boundaries inside its box: one line would cut
  // off any answer longer than about seventy characters.
  Label3->setWordWrap(true);

  Label5->setBuddy(memo1);
  Label1->setBuddy(DriveComboBox1);
  // Alt+letter goes to the first control in creation order that can take it.
  new QtAccelerators(this, {Label5, Button2, Button3, Button4, Label1, Button1, CheckBox1, CheckBox2, Button6,
                            Button5, Button8, CheckBox3, Button9, CheckBox4, Button7});

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer2 = new QTimer(this);
  Timer2->setObjectName(QStringLiteral("Timer2"));
  imagetimer = new QTimer(this);
  imagetimer->setObjectName(QStringLiteral("imagetimer"));

  // Tab order among the windowed controls, GroupBox1's own in its place.
  QWidget* order[] = {Button2,   Button3,    Button4,   DriveComboBox1, Button1,  ListBox2, CheckBox1,
                      CheckBox2, ScrollBar1, Memo2,     Button6,        Button5,  Button8,  CheckBox3,
                      Button9,   CheckBox4,  workspace, memo1,          ListBox1, Button7};
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
  for (QWidget* hidden :
       {static_cast<QWidget*>(workspace), static_cast<QWidget*>(Memo2), static_cast<QWidget*>(ListBox1)}) {
    hidden->setFocusPolicy(Qt::NoFocus);  // hidden for good: never a stop of the tab chain
  }
}

void TForm1::BindModels() {
  MainForm& f = state_.Form1;
  f.Window.onChange = [this, &f] { Paint(this, f.Window.Color(), colors::kBlack); };
  f.Window.onChange();

  BindLabel(f.Label1, Label1, true);
  BindLabel(f.Label3, Label3, true);
  // Assistive tools are told of each new answer, which screen readers speak.
  f.Label3.onChange = [show = f.Label3.onChange, this] {
    show();
    AnnounceAnswer(Label3);
  };
  BindLabel(f.Label5, Label5, true);
  BindLabel(f.Label6, Label6, true);
  // Sized to its text, which is at most seven dots: it is given the room of
  // seven dots once, so that a new caption costs no new size (it has no
  // background of its own, so the larger box does not show).
  BindLabel(f.Label7, Label7, false);
  Label7->resize(Label7->fontMetrics().horizontalAdvance(QStringLiteral(".......")) + 4, Label7->height());
  // The dots change with every file the search takes up, thousands a second:
  // they are painted at once at most every 15 ms, which the eye cannot tell
  // from every time, and otherwise with the next pump.
  f.Label7.onRepaint = [this, lastPaint = std::make_shared<QElapsedTimer>()] {
    if (lastPaint->isValid() && lastPaint->elapsed() < 15) {
      Label7->update();
      return;
    }
    Label7->repaint();
    lastPaint->start();
  };
  BindLabel(f.Label8, Label8, true);
  BindLabel(f.Label9, Label9, true);
  BindLabel(f.Label10, Label10, true);
  BindLabel(f.Label11, Label11, true);
  BindLabel(f.Label12, Label12, false, true);
  BindLabel(f.Label13, Label13, true);
  BindLabel(f.Label14, Label14, true);
  BindLabel(f.Label15, Label15, true);
  BindLabel(f.Label16, Label16, true);
  BindLabel(f.Label17, Label17, true);
  BindFrame(f.GroupBox1, GroupBox1);
  BindFrame(f.GroupBox3, GroupBox3);

  const std::pair<ButtonModel*, QPushButton*> buttons[] = {
      {&f.Button1, Button1}, {&f.Button2, Button2}, {&f.Button3, Button3},
      {&f.Button4, Button4}, {&f.Button5, Button5}, {&f.Button6, Button6},
      {&f.Button7, Button7}, {&f.Button8, Button8}, {&f.Button9, Button9}};
  for (auto [model, widget] : buttons) BindControl(*model, widget);

  const std::pair<CheckBoxModel*, QCheckBox*> boxes[] = {{&f.CheckBox1, CheckBox1},
                                                         {&f.CheckBox2, CheckBox2},
                                                         {&f.CheckBox3, CheckBox3},
                                                         {&f.CheckBox4, CheckBox4}};
  for (auto [model, widget] : boxes) {
    model->onChange = [model, widget] {
      widget->setChecked(model->Checked());
      MirrorVisibility(*model, widget);
    };
    model->onChange();
  }
  PaintCheckBox(CheckBox1, colors::kNavy, colors::kAqua);
  PaintCheckBox(CheckBox2, colors::kNavy, colors::kWhite);
  PaintCheckBox(CheckBox3, colors::kNavy, colors::kWhite, false);
  PaintCheckBox(CheckBox4, colors::kNavy, colors::kYellow);

  BindControl(f.ScrollBar1, ScrollBar1);
  BindControl(f.Image1, Image1);
  BindControl(f.workspace, workspace);  // hidden for good: its text is read from the model only
  BindControl(f.ListBox1, ListBox1);
  BindControl(f.DriveComboBox1, DriveComboBox1);

  f.Memo2.onChange = [&f, this] {
    Memo2->setPlainText(Latin1(f.Memo2.Text()));
    MirrorVisibility(f.Memo2, Memo2);
  };
  f.Memo2.onChange();

  f.ListBox2.onChange = [&f, this] {
    const QSignalBlocker block(ListBox2);
    if (ListBox2->count() != f.ListBox2.Count()) {
      ListBox2->clear();
      for (int i = 0; i < f.ListBox2.Count(); ++i) ListBox2->addItem(NameText(f.ListBox2.Item(i)));
    }
    for (int i = 0; i < f.ListBox2.Count(); ++i) ListBox2->item(i)->setSelected(f.ListBox2.Selected(i));
    MirrorVisibility(f.ListBox2, ListBox2);
  };
  f.ListBox2.onChange();

  f.memo1.onChange = [&f, this] {
    const QString text = Latin1(f.memo1.Text());
    // Qt's maximum length also cuts what the program sets, and cuts the text
    // when it is lowered: it is raised to a longer text before the text is
    // set and lowered with it as the user shortens it, never below the text.
    const int room = std::max(static_cast<int>(f.memo1.MaxLength()), static_cast<int>(text.size()));
    if (memo1->maxLength() < room) memo1->setMaxLength(room);
    if (memo1->text() != text) memo1->setText(text);
    if (memo1->maxLength() != room) memo1->setMaxLength(room);
    Paint(memo1, f.memo1.Color(), colors::kWhite);
    if (f.memo1.SelectionLength() > 0) {
      memo1->setSelection(static_cast<int>(f.memo1.SelectionStart()),
                          static_cast<int>(f.memo1.SelectionLength()));
    }
    MirrorVisibility(f.memo1, memo1);
  };
  f.memo1.onRepaint = [this] { memo1->repaint(); };
  f.memo1.onFocus = [this] {
    if (memo1->isVisible()) memo1->setFocus(Qt::OtherFocusReason);
  };
  f.memo1.onChange();

  BindTimer(f.Timer1, Timer1);
  BindTimer(f.Timer2, Timer2);
  BindTimer(f.imagetimer, imagetimer);

  // What the user does reaches the models first, then the handlers.
  connect(memo1, &QLineEdit::textEdited, this,
          [&f](const QString& text) { f.memo1.SetTypedText(Bytes(text)); });
  for (auto [model, widget] : boxes) {
    connect(widget, &QCheckBox::toggled, this, [model](bool checked) { model->SetChecked(checked); });
  }
  // "Contact certain areas only:": shell/areas.cpp
  connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(state_); });
  // The focus slider: shell/session.cpp
  connect(ScrollBar1, &QScrollBar::valueChanged, this, [this, &f](int value) {
    f.ScrollBar1.SetPosition(value);
    ScrollBar1Change(state_);
  });
  connect(ListBox2, &QListWidget::itemSelectionChanged, this, [this, &f] {
    for (int i = 0; i < ListBox2->count() && i < f.ListBox2.Count(); ++i) {
      f.ListBox2.SetSelected(i, ListBox2->item(i)->isSelected());
    }
  });
  // The drive chooser ("Drive"): shell/areas.cpp
  connect(DriveComboBox1, &QComboBox::currentIndexChanged, this, [this, &f](int index) {
    if (index < 0) return;
    f.DriveComboBox1.SetDrive(static_cast<char>(DriveComboBox1->itemData(index).toInt()));
    DriveComboBox1Change(state_);
  });

  // "Chat": shell/session.cpp
  connect(Button1, &QPushButton::clicked, this, [this] { RunChat(&Button1Click); });
  // "Monologue": shell/session.cpp
  connect(Button6, &QPushButton::clicked, this, [this] { RunChat(&Button6Click); });
  // "End Chat": shell/session.cpp
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(state_); });
  // "Exit": this file
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  // "Transmit": analysis/transmit.cpp
  connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(state_); });
  // "Print last chat": shell/transcript.cpp
  connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(state_); });
  // "Backtrack": shell/session.cpp
  connect(Button7, &QPushButton::clicked, this, [this] { Button7Click(state_); });
  // "Jettison memorized": memory/keyword_index.cpp
  connect(Button8, &QPushButton::clicked, this, [this] { Button8Click(state_); });
  // "Help": this file
  connect(Button9, &QPushButton::clicked, this, [this] { Button9Click(); });
  // The typing delay: shell/session.cpp
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(state_); });
  // The idle count: shell/session.cpp
  connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(state_); });
  // The picture's three seconds: search/pictures.cpp
  connect(imagetimer, &QTimer::timeout, this, [this] { imagetimerTimer(state_); });
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shownOnce_) return;
  shownOnce_ = true;
  // The chooser reports its first drive once when the window is first shown.
  const QSignalBlocker block(DriveComboBox1);
  DriveComboBox1->clear();
  if (state_.host.drives) {
    for (const auto& drive : state_.host.drives->Drives()) {
      DriveComboBox1->addItem(QStringLiteral("%1: [%2]").arg(QChar(drive.letter)).arg(NameText(drive.label)),
                              static_cast<int>(drive.letter));
    }
  }
  if (DriveComboBox1->count() > 0) {
    DriveComboBox1->setCurrentIndex(0);
    state_.Form1.DriveComboBox1.SetDrive(static_cast<char>(DriveComboBox1->itemData(0).toInt()));
    DriveComboBox1Change(state_);
  }
  FormActivate();
}

void TForm1::FormActivate() {
  if (Button1->isVisible() && Button1->isEnabled()) Button1->setFocus(Qt::ActiveWindowFocusReason);
}

void TForm1::RunChat(void (*handler)(ChatState&)) {
  if (chatRunning_) return;
  chatRunning_ = true;
  handler(state_);
  chatRunning_ = false;
  FormActivate();
  if (closeAfterChat_) close();
}

// A close while a chat runs ends the chat first, as End Chat does; the window
// closes once the chat has returned, with the index saved.
void TForm1::closeEvent(QCloseEvent* event) {
  if (chatRunning_) {
    closeAfterChat_ = true;
    Button2Click(state_);
    event->ignore();
    return;
  }
  FormClose(state_);
  event->accept();
  QApplication::quit();
}

void TForm1::Button3Click() { close(); }

// The main window becomes the program's active form again when the help
// window closes (coming back from another program is no such moment).
void TForm1::Button9Click() {
  help_.exec();
  FormActivate();
}

// Enter presses the default button (Transmit in a chat, Chat outside one),
// or the button that has the focus; Esc presses Exit while it is shown.
void TForm1::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    if (auto* focused = qobject_cast<QPushButton*>(focusWidget()); focused && focused->isVisible()) {
      focused->click();
    } else if (Button4->isVisible()) {
      Button4->click();
    } else if (Button1->isVisible()) {
      Button1->click();
    }
    return;
  }
  if (key == Qt::Key_Escape && Button3->isVisible()) {
    Button3->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace parlivo
