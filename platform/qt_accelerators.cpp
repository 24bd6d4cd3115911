#include "platform/qt_accelerators.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <string>

#include "shell/accelerators.h"

namespace parlivo {
namespace {

QString CaptionOf(QWidget* control) {
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
  if (auto* label = qobject_cast<QLabel*>(control)) return label->text();
  return {};
}

// A label stands for its buddy: it acts when the buddy can take the focus.
QWidget* ActingWidget(QWidget* control) {
  if (auto* label = qobject_cast<QLabel*>(control); label && label->buddy()) return label->buddy();
  return control;
}

// The letter of an Alt+letter press with no other modifier, or '\0'.
char AltLetter(const QKeyEvent& event) {
  const Qt::KeyboardModifiers others = event.modifiers() & ~(Qt::AltModifier | Qt::KeypadModifier);
  if (!(event.modifiers() & Qt::AltModifier) || others != Qt::NoModifier) return '\0';
  const int key = event.key();
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<char>('a' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<char>('0' + (key - Qt::Key_0));
  return '\0';
}

}  // namespace

QtAccelerators::QtAccelerators(QWidget* window, std::vector<QWidget*> controls)
    : QObject(window), window_(window), controls_(std::move(controls)) {
  // Shortcut overrides go to the focused control, wherever it sits in the
  // window, so the whole application is watched and other windows passed by.
  qApp->installEventFilter(this);
}

QWidget* QtAccelerators::Chosen(int key) const {
  std::vector<std::string> captions;
  std::vector<AcceleratorCandidate> candidates;
  captions.reserve(controls_.size());
  for (QWidget* control : controls_) {
    const QByteArray caption = CaptionOf(control).toLatin1();
    captions.emplace_back(caption.constData(), static_cast<std::size_t>(caption.size()));
  }
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    QWidget* acting = ActingWidget(controls_[i]);
    candidates.push_back(
        {captions[i], acting->isVisible(), acting->isEnabled() && controls_[i]->isEnabled()});
  }
  const int index = ChooseAccelerator(candidates, static_cast<char>(key));
  return index < 0 ? nullptr : controls_[static_cast<std::size_t>(index)];
}

bool QtAccelerators::eventFilter(QObject* receiver, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return false;
  // Key presses reach the window's QWindow first and then the focused widget: take the widget's.
  if (!receiver->isWidgetType() || static_cast<QWidget*>(receiver)->window() != window_) return false;
  const char letter = AltLetter(*static_cast<QKeyEvent*>(event));
  if (letter == '\0') return false;
  QWidget* control = Chosen(letter);
  if (!control) return false;
  if (type == QEvent::ShortcutOverride) {
    event->accept();  // no Qt shortcut takes it: the key press comes here instead
    return true;
  }
  if (auto* box = qobject_cast<QCheckBox*>(control)) {
    box->setFocus(Qt::ShortcutFocusReason);  // a check box takes the focus and toggles
    box->click();
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->click();  // a button is pressed where the focus is
  } else {
    ActingWidget(control)->setFocus(Qt::ShortcutFocusReason);
  }
  return true;
}

}  // namespace parlivo
