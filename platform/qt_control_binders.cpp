/*
 * Keeps Qt widgets in step with the control models, in one direction: from model to widget. Each
 * binder assigns callbacks to its model and does the same sync once while binding, so the widget
 * is right before the first change is reported. The callbacks hold models and codecs by reference
 * and widgets by bare pointer, so these must live as long as the model can still call back. Text
 * for labels, the transcript and the message line passes through ShownText, whose counterpart for
 * the way back is TypedBytes. The codec is read at each sync, so a switch of encoding shows only
 * at the model's next change.
 */
#include "platform/qt_control_binders.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTimer>
#include <algorithm>

#include "platform/qt_names.h"

namespace parlivo {
namespace {

QColor ToQColor(Rgb rgb) { return QColor(rgb.r, rgb.g, rgb.b); }

void MirrorVisibility(ControlModel& model, QWidget* widget) {
  widget->setVisible(model.Visible());
  widget->setEnabled(model.Enabled());
}

}  // namespace

QString Latin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Lossless only up to U+00FF: a character beyond that has no Latin-1 byte and does not survive.
std::string Bytes(const QString& text) {
  const QByteArray bytes = text.toLatin1();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The bytes C3 A9 become one character, é, by UTF-8, but two, Ã and ©, by Latin-1.
QString ShownText(std::string_view text, const TextCodec& codec) {
  if (!codec.utf8) return Latin1(text);
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string TypedBytes(const QString& text, const TextCodec& codec) {
  if (!codec.utf8) return Bytes(text);
  const QByteArray bytes = text.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void Paint(QWidget* widget, Rgb background, Rgb text, bool opaque) {
  // A caption changes far more often than its colours (the progress dots
  // change with every file), and a new palette costs a restyle.
  const QPalette& current = widget->palette();
  // Matching colours are not enough: without WA_SetPalette they are merely inherited, and would
  // change with the parent's palette.
  if (current.color(QPalette::Window) == ToQColor(background) &&
      current.color(QPalette::WindowText) == ToQColor(text) && widget->autoFillBackground() == opaque &&
      widget->testAttribute(Qt::WA_SetPalette)) {
    return;
  }
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, ToQColor(background));
  palette.setColor(QPalette::WindowText, ToQColor(text));
  // Entry widgets such as QLineEdit draw with Base and Text instead of Window and WindowText, so
  // both pairs get the same colours.
  palette.setColor(QPalette::Base, ToQColor(background));
  palette.setColor(QPalette::Text, ToQColor(text));
  widget->setPalette(palette);
  widget->setAutoFillBackground(opaque);
}

void PaintCheckBox(QCheckBox* box, Rgb background, Rgb text, bool opaque) {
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

void BindControl(ControlModel& model, QWidget* widget) {
  model.onChange = [&model, widget] { MirrorVisibility(model, widget); };
  model.onRepaint = [widget] { widget->repaint(); };
  model.onFocus = [widget] {
    // Tested when focus is asked for, not when bound; isVisible() is also false while a parent is
    // hidden.
    if (widget->isVisible() && widget->isEnabled()) widget->setFocus(Qt::OtherFocusReason);
  };
  MirrorVisibility(model, widget);
}

void BindForm(FormModel& model, QWidget* window) {
  model.onChange = [&model, window] { Paint(window, model.Color(), colors::kBlack); };
  model.onChange();
}

void MirrorLabel(LabelModel& model, QLabel* label, const TextCodec& codec, bool sizedToText) {
  const QString caption = ShownText(model.Caption(), codec);
  if (label->text() != caption) {
    label->setText(caption);
    if (sizedToText) label->adjustSize();
  }
  if (label->x() != model.Left() || label->y() != model.Top()) label->move(model.Left(), model.Top());
  // Passing the label's present fill back in keeps a transparent label transparent, since Paint
  // would otherwise make it opaque.
  Paint(label, model.Color(), model.FontColor(), label->autoFillBackground());
  MirrorVisibility(model, label);
}

void BindLabel(LabelModel& model, QLabel* label, const TextCodec& codec, bool sizedToText) {
  model.onChange = [&model, label, &codec, sizedToText] { MirrorLabel(model, label, codec, sizedToText); };
  model.onRepaint = [label] { label->repaint(); };
  model.onChange();
}

void BindFrame(FrameModel& model, QFrame* frame) {
  auto sync = [&model, frame] {
    Paint(frame, model.Color(), colors::kWhite);
    MirrorVisibility(model, frame);
  };
  model.onChange = sync;
  sync();
}

void BindCheckBox(CheckBoxModel& model, QCheckBox* box) {
  model.onChange = [&model, box] {
    box->setChecked(model.Checked());
    MirrorVisibility(model, box);
  };
  model.onChange();
}

void BindTextLines(TextLinesModel& model, QPlainTextEdit* text, const TextCodec& codec) {
  model.onChange = [&model, text, &codec] {
    text->setPlainText(ShownText(model.Text(), codec));
    MirrorVisibility(model, text);
  };
  model.onChange();
}

void BindAreaList(AreaListModel& model, QListWidget* list) {
  model.onChange = [&model, list] {
    // Selecting rows one by one would otherwise signal a half-mirrored selection to whatever
    // listens to the list.
    const QSignalBlocker block(list);
    if (list->count() != model.Count()) {
      list->clear();
      for (int i = 0; i < model.Count(); ++i) list->addItem(NameText(model.Item(i)));
    }
    // clear() drops the selection along with the rows, so it is set again for every row.
    for (int i = 0; i < model.Count(); ++i) list->item(i)->setSelected(model.Selected(i));
    MirrorVisibility(model, list);
  };
  model.onChange();
}

void BindEdit(EditModel& model, QLineEdit* edit, Rgb textColor, const TextCodec& codec) {
  model.onChange = [&model, edit, textColor, &codec] {
    // With a MaxLength of 10 and a text of 14, room is 14; once the text is down to 12, room is
    // 12, and from 10 downwards it stays 10.
    const QString text = ShownText(model.Text(), codec);
    // Qt's maximum length also cuts what the program sets, and cuts the text
    // when it is lowered: it is raised to a longer text before the text is
    // set and lowered with it as the user shortens it, never below the text.
    const int room = std::max(static_cast<int>(model.MaxLength()), static_cast<int>(text.size()));
    if (edit->maxLength() < room) edit->setMaxLength(room);
    // setText() moves the cursor to the end and drops the selection, so a text that the widget
    // already shows is left alone.
    if (edit->text() != text) edit->setText(text);
    if (edit->maxLength() != room) edit->setMaxLength(room);
    Paint(edit, model.Color(), textColor);
    // Comes after setText(), which would undo it. A length of 0 leaves the user's cursor where it
    // is.
    if (model.SelectionLength() > 0) {
      edit->setSelection(static_cast<int>(model.SelectionStart()), static_cast<int>(model.SelectionLength()));
    }
    MirrorVisibility(model, edit);
  };
  model.onRepaint = [edit] { edit->repaint(); };
  model.onFocus = [edit] {
    if (edit->isVisible()) edit->setFocus(Qt::OtherFocusReason);
  };
  model.onChange();
}

void BindTimer(TimerModel& model, QTimer* timer) {
  auto sync = [&model, timer] {
    if (model.Enabled()) {
      // start() on a running timer begins its interval anew, so frequent changes could put off the
      // timeout for ever; only a stopped timer or a new interval starts it.
      if (!timer->isActive() || timer->interval() != model.Interval()) timer->start(model.Interval());
    } else {
      timer->stop();
    }
  };
  model.onChange = sync;
  sync();
}

}  // namespace parlivo
