// Binders of the control models (shell/controls.h) to Qt widgets: each makes
// the widget follow its model, now and at every change the model reports, and
// gives the model the widget's repaint and focus. They carry no knowledge of
// any one window; what the user does to a widget reaches its model through the
// window's own connects.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "shell/controls.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTimer;
class QWidget;

namespace parlivo {

// The program's texts are bytes, one character each, in widgets as in models.
QString Latin1(std::string_view text);
std::string Bytes(const QString& text);
// The same by the codec of the window: UTF-8 while a chat reads today's text.
QString ShownText(std::string_view text, const TextCodec& codec);
std::string TypedBytes(const QString& text, const TextCodec& codec);

// Background and text colour of a widget; `opaque` false lets the parent show through.
void Paint(QWidget* widget, Rgb background, Rgb text, bool opaque = true);
// A check box: its caption in colour on the background, its box white with a black mark.
void PaintCheckBox(QCheckBox* box, Rgb background, Rgb text, bool opaque = true);

// Visibility, enabling, repaint and focus: all that a button, an image or a
// chooser shows of its model.
void BindControl(ControlModel& model, QWidget* widget);
// A window's background colour.
void BindForm(FormModel& model, QWidget* window);
// Caption, colours, place and visibility. The label keeps the background fill
// that it was made with (see Paint); one `sizedToText` takes the size of each
// new caption.
void BindLabel(LabelModel& model, QLabel* label, const TextCodec& codec, bool sizedToText = false);
// The label shows its model now: what BindLabel does at every change.
void MirrorLabel(LabelModel& model, QLabel* label, const TextCodec& codec, bool sizedToText = false);
void BindFrame(FrameModel& model, QFrame* frame);
void BindCheckBox(CheckBoxModel& model, QCheckBox* box);
// A multi-line text shown whole (the transcript).
void BindTextLines(TextLinesModel& model, QPlainTextEdit* text, const TextCodec& codec);
// The area list: its names as the drive gives them, and their selection.
void BindAreaList(AreaListModel& model, QListWidget* list);
// The message line: text, colour on `textColor`, selection, focus.
void BindEdit(EditModel& model, QLineEdit* edit, Rgb textColor, const TextCodec& codec);
void BindTimer(TimerModel& model, QTimer* timer);

}  // namespace parlivo
