// Alt+letter for one window, dispatched as the layout's toolkit does it (see
// shell/accelerators.h) instead of Qt's way, which only moves the focus among
// controls that share a letter. A button is pressed, a check box toggled, a
// label gives the focus to its buddy.
#pragma once

#include <QObject>
#include <vector>

class QWidget;

namespace parlivo {

class QtAccelerators : public QObject {
  Q_OBJECT

 public:
  // `controls` in their creation order: buttons, check boxes and labels with a buddy.
  QtAccelerators(QWidget* window, std::vector<QWidget*> controls);

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override;

 private:
  QWidget* Chosen(int key) const;  // the control that takes Alt+key, or null

  QWidget* window_;
  std::vector<QWidget*> controls_;
};

}  // namespace parlivo
