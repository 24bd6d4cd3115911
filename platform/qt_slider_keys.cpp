/*
 * Takes the key presses of one scroll bar before the bar sees them. A navigation key becomes a
 * SliderKey, the new position is worked out from the bar's value and range, and the event ends
 * there; other keys go on to Qt's own handling.
 */
#include "platform/qt_slider_keys.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <optional>

#include "shell/slider_keys.h"

namespace parlivo {
namespace {

std::optional<SliderKey> SliderKeyOf(const QKeyEvent& event) {
  // Keypad arrows carry KeypadModifier and still count; with Shift, Ctrl or Alt held the key is
  // left to the bar.
  if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return std::nullopt;
  switch (event.key()) {
    case Qt::Key_Left:
      return SliderKey::Left;
    case Qt::Key_Right:
      return SliderKey::Right;
    case Qt::Key_Up:
      return SliderKey::Up;
    case Qt::Key_Down:
      return SliderKey::Down;
    case Qt::Key_PageUp:
      return SliderKey::PageUp;
    case Qt::Key_PageDown:
      return SliderKey::PageDown;
    case Qt::Key_Home:
      return SliderKey::Home;
    case Qt::Key_End:
      return SliderKey::End;
    default:
      return std::nullopt;
  }
}

class SliderKeys : public QObject {
 public:
  explicit SliderKeys(QScrollBar* bar) : QObject(bar), bar_(bar) {}

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (receiver != bar_ || event->type() != QEvent::KeyPress) return false;
    const std::optional<SliderKey> key = SliderKeyOf(*static_cast<QKeyEvent*>(event));
    if (!key) return false;
    // setValue reports a change through valueChanged only when the value changes.
    bar_->setValue(SliderPositionAfter(*key, bar_->value(), bar_->minimum(), bar_->maximum()));
    return true;
  }

 private:
  QScrollBar* bar_;
};

}  // namespace

// The bar is the filter's parent and deletes it.
void UseToolkitSliderKeys(QScrollBar* bar) { bar->installEventFilter(new SliderKeys(bar)); }

}  // namespace parlivo
