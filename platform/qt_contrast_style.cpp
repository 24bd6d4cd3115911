#include "platform/qt_contrast_style.h"

#include <QApplication>
#include <QFocusFrame>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

namespace parlivo {
namespace {

constexpr int kRingWidth = 2;
constexpr int kRingGap = 1;  // of the ground, between the control and its ring

// The ring asks for its margins with itself as the option's object and no widget.
const QFocusFrame* RingOf(const QStyleOption* option, const QWidget* widget) {
  if (const auto* ring = qobject_cast<const QFocusFrame*>(widget)) return ring;
  return option ? qobject_cast<const QFocusFrame*>(option->styleObject) : nullptr;
}

// The colour that shows round the ring's control: that of the nearest widget
// behind it that paints its own background.
QColor GroundBehind(const QFocusFrame& ring) {
  const QWidget* control = ring.widget();
  if (!control) return ring.palette().color(QPalette::Window);
  const QWidget* ground = control->parentWidget();
  while (ground && !ground->autoFillBackground() && !ground->isWindow()) ground = ground->parentWidget();
  if (!ground) return control->palette().color(QPalette::Window);
  return ground->palette().color(ground->backgroundRole());
}

}  // namespace

QColor StandOutOn(const QColor& ground) {
  const int luma = (299 * ground.red() + 587 * ground.green() + 114 * ground.blue()) / 1000;
  return luma < 128 ? QColor(0xFF, 0xFF, 0x00) : QColor(0x00, 0x00, 0x00);
}

ContrastStyle::ContrastStyle(const QString& baseStyle) : QProxyStyle(QStyleFactory::create(baseStyle)) {}

void ContrastStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                       QPainter* painter, const QWidget* widget) const {
  if (control == CC_ScrollBar) {
    if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
      // Styles draw the arrows in the text colour of the window or of the button.
      QStyleOptionSlider inked = *bar;
      const QColor ink = StandOutOn(bar->palette.color(QPalette::Button));
      inked.palette.setColor(QPalette::WindowText, ink);
      inked.palette.setColor(QPalette::ButtonText, ink);
      QProxyStyle::drawComplexControl(control, &inked, painter, widget);
      return;
    }
  }
  QProxyStyle::drawComplexControl(control, option, painter, widget);
}

void ContrastStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const {
  if (element == CE_FocusFrame) {
    if (const QFocusFrame* ring = RingOf(option, widget)) {
      // The ring's mask leaves only the ring itself to paint.
      painter->fillRect(option->rect, StandOutOn(GroundBehind(*ring)));
      return;
    }
  }
  QProxyStyle::drawControl(element, option, painter, widget);
}

int ContrastStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  // Only the ring's own margins: other controls lay out their text by these metrics.
  if ((metric == PM_FocusFrameHMargin || metric == PM_FocusFrameVMargin) && RingOf(option, widget)) {
    return kRingWidth + kRingGap;
  }
  return QProxyStyle::pixelMetric(metric, option, widget);
}

int ContrastStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                             QStyleHintReturn* returnData) const {
  // The ring is drawn in the window itself, above its controls, so that no
  // frame or button row that holds the control cuts it off.
  if (hint == SH_FocusFrame_AboveWidget && RingOf(option, widget)) return 1;
  if (hint == SH_FocusFrame_Mask && option && RingOf(option, widget)) {
    if (auto* mask = qstyleoption_cast<QStyleHintReturnMask*>(returnData)) {
      mask->region = QRegion(option->rect) -
                     QRegion(option->rect.adjusted(kRingWidth, kRingWidth, -kRingWidth, -kRingWidth));
      return 1;
    }
  }
  return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void UseContrastStyle() {
  // The name of the style that the application picked by itself (the
  // desktop's, or the one asked for with -style).
  const QString base = QApplication::style()->name();
  QApplication::setStyle(new ContrastStyle(base));
}

}  // namespace parlivo
