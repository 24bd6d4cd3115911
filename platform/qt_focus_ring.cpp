#include "platform/qt_focus_ring.h"

#include <QApplication>
#include <QFocusFrame>
#include <QPointer>

namespace parlivo {
namespace {

class FocusRing : public QObject {
 public:
  FocusRing() : QObject(qApp) {
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { Follow(now); });
  }

 private:
  void Follow(QWidget* focused) {
    // A drop-down list shows its own current entry; a window has no ground round it.
    if (!focused || focused->isWindow() || focused->window()->windowType() == Qt::Popup) {
      if (ring_) ring_->setWidget(nullptr);
      return;
    }
    // The ring lives in the window of the control it marks, and goes with
    // the window it was last in (a closed message box); then a new one is made.
    if (!ring_) ring_ = new QFocusFrame(focused->window());
    ring_->setWidget(focused);
  }

  QPointer<QFocusFrame> ring_;
};

}  // namespace

void FollowFocusWithRing() { new FocusRing; }

}  // namespace parlivo
