// The main window's widgets tied to the chat state, in three steps: each
// widget follows its model; what the user does to a widget reaches its model;
// and each control's event reaches its handler. Input is connected before the
// handlers, so that a handler connected to the same signal reads the model
// already changed.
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
#include <utility>

#include "analysis/transmit.h"
#include "memory/jettison.h"
#include "memory/keyword_index.h"
#include "platform/qt_accessibility.h"
#include "platform/qt_answer_menu.h"
#include "platform/qt_control_binders.h"
#include "platform/qt_paced_label.h"
#include "search/picture_timer.h"
#include "search/pictures.h"
#include "shell/answer_menu.h"
#include "shell/areas.h"
#include "shell/chat_so_far_window.h"
#include "shell/form1_layout.h"
#include "shell/main_window.h"
#include "shell/print_last_chat.h"
#include "shell/session.h"
#include "shell/transcript.h"

namespace parlivo {
namespace {

constexpr int kProgressFrameMs = 15;

}  // namespace

void TForm1::BindModels() {
  MainForm& f = state_.Form1;
  BindForm(f.Window, this);

  const std::pair<LabelModel*, QLabel*> labels[] = {
      {&f.Label1, Label1},   {&f.Label3, Label3},   {&f.Label5, Label5},   {&f.Label6, Label6},
      {&f.Label8, Label8},   {&f.Label9, Label9},   {&f.Label10, Label10}, {&f.Label11, Label11},
      {&f.Label13, Label13}, {&f.Label14, Label14}, {&f.Label15, Label15}, {&f.Label16, Label16},
      {&f.Label17, Label17}};
  for (auto [model, widget] : labels) BindLabel(*model, widget, f.Codec);
  BindLabel(f.Label12, Label12, f.Codec, /*sizedToText=*/true);
  // The dots change with every file the search takes up, up to hundreds of
  // thousands a second: the widget takes a new caption, and paints it, at
  // most once a frame of 15 ms, which the eye cannot tell from every time.
  BindPacedLabel(f.Label7, Label7, f.Codec, kProgressFrameMs);
  // Assistive tools are told of each new text of the answer area, screen
  // readers hear what it says as a notice (each answer and "Try another
  // sentence" once a message), and the answer's menu follows the area.
  f.Label3.onChange = [show = f.Label3.onChange, this] {
    show();
    TellNewText(Label3);
    FollowAnswerArea(state_);
    answerMenu_->AnswerChanged();
  };
  state_.AnswerNotes.onAnnounce = [this, &f](std::string_view text) {
    ShowNotice(GroupBox3, ShownText(text, f.Codec));
  };
  BindFrame(f.GroupBox1, GroupBox1);
  BindFrame(f.GroupBox3, GroupBox3);

  const std::pair<ButtonModel*, QPushButton*> buttons[] = {
      {&f.Button1, Button1}, {&f.Button2, Button2}, {&f.Button3, Button3},
      {&f.Button4, Button4}, {&f.Button5, Button5}, {&f.Button6, Button6},
      {&f.Button7, Button7}, {&f.Button8, Button8}, {&f.Button9, Button9}};
  for (auto [model, widget] : buttons) BindControl(*model, widget);
  BindCheckBox(f.CheckBox1, CheckBox1);
  BindCheckBox(f.CheckBox2, CheckBox2);
  BindCheckBox(f.CheckBox3, CheckBox3);
  BindCheckBox(f.CheckBox4, CheckBox4);

  BindControl(f.ScrollBar1, ScrollBar1);
  BindControl(f.Image1, Image1);
  BindControl(f.workspace, workspace);  // hidden for good: its text is read from the model only
  BindControl(f.ListBox1, ListBox1);
  BindControl(f.DriveComboBox1, DriveComboBox1);
  BindTextLines(f.Memo2, Memo2, f.TranscriptCodec);
  // The chat so far follows the transcript, and both its codec.
  f.Memo2.onChange = [show = f.Memo2.onChange, this] {
    show();
    chatSoFar_->TranscriptChanged();
  };
  f.TranscriptCodec.onChange = [&f] { f.Memo2.onChange(); };
  BindAreaList(f.ListBox2, ListBox2);
  BindEdit(f.memo1, memo1, Form1Control("memo1").fontColor, f.Codec);
  // The echo of a sent message reaches assistive tools as one change of the line.
  f.memo1.onEcho = [this](bool begins) { begins ? HoldTextChanges(memo1) : ReleaseTextChanges(memo1); };

  // A chat that reads today's text shows the texts of the controls as UTF-8.
  f.Codec.onChange = [&f] {
    for (ControlModel* text : std::initializer_list<ControlModel*>{
             &f.Label1, &f.Label3, &f.Label5, &f.Label6, &f.Label7, &f.Label8, &f.Label9, &f.Label10,
             &f.Label11, &f.Label12, &f.Label13, &f.Label14, &f.Label15, &f.Label16, &f.Label17, &f.memo1}) {
      if (text->onChange) text->onChange();
    }
  };

  BindTimer(f.Timer1, Timer1);
  BindTimer(f.Timer2, Timer2);
  BindTimer(f.imagetimer, imagetimer);
}

void TForm1::ConnectUserInput() {
  MainForm& f = state_.Form1;
  connect(memo1, &QLineEdit::textEdited, this,
          [&f](const QString& text) { f.memo1.SetTypedText(TypedBytes(text, f.Codec)); });
  const std::pair<CheckBoxModel*, QCheckBox*> boxes[] = {{&f.CheckBox1, CheckBox1},
                                                         {&f.CheckBox2, CheckBox2},
                                                         {&f.CheckBox3, CheckBox3},
                                                         {&f.CheckBox4, CheckBox4}};
  for (auto [model, widget] : boxes) {
    connect(widget, &QCheckBox::toggled, this, [model](bool checked) { model->SetChecked(checked); });
  }
  connect(ScrollBar1, &QScrollBar::valueChanged, this, [&f](int value) { f.ScrollBar1.SetPosition(value); });
  connect(ListBox2, &QListWidget::itemSelectionChanged, this, [this, &f] {
    for (int i = 0; i < ListBox2->count() && i < f.ListBox2.Count(); ++i) {
      f.ListBox2.SetSelected(i, ListBox2->item(i)->isSelected());
    }
  });
  connect(DriveComboBox1, &QComboBox::currentIndexChanged, this, [this, &f](int index) {
    if (index >= 0) f.DriveComboBox1.SetDrive(static_cast<char>(DriveComboBox1->itemData(index).toInt()));
  });
}

void TForm1::ConnectHandlers() {
  // "Contact certain areas only:": shell/areas.cpp
  connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(state_); });
  // The focus slider: shell/session.cpp
  connect(ScrollBar1, &QScrollBar::valueChanged, this, [this] { ScrollBar1Change(state_); });
  // The drive chooser ("Drive"): shell/areas.cpp
  connect(DriveComboBox1, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0) DriveComboBox1Change(state_);
  });

  // "Chat": shell/session.cpp
  connect(Button1, &QPushButton::clicked, this, [this] { RunChat(&Button1Click); });
  // "Monologue": shell/session.cpp
  connect(Button6, &QPushButton::clicked, this, [this] { RunChat(&Button6Click); });
  // "End Chat": shell/session.cpp
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(state_); });
  // "Exit": shell/main_window.cpp
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  // "Transmit": analysis/transmit.cpp
  connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(state_); });
  // "Print last chat": shell/print_last_chat.cpp
  connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(state_); });
  // "Backtrack": shell/session.cpp
  connect(Button7, &QPushButton::clicked, this, [this] { Button7Click(state_); });
  // "Jettison memorized": memory/jettison.cpp
  connect(Button8, &QPushButton::clicked, this, [this] { Button8Click(state_); });
  // "Help": shell/main_window.cpp
  connect(Button9, &QPushButton::clicked, this, [this] { Button9Click(); });

  // The typing delay: shell/session.cpp
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(state_); });
  // The idle count: shell/session.cpp
  connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(state_); });
  // The picture's three seconds: search/picture_timer.cpp
  connect(imagetimer, &QTimer::timeout, this, [this] { imagetimerTimer(state_); });
}

}  // namespace parlivo
