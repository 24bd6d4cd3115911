// The program's style: the desktop's own, except for the marks that the
// toolkit draws of itself on the window's colours, which stand out from what
// they are drawn on. The style takes a scroll bar's arrows from the text
// colour of the ground, which is white on the navy settings frame and so
// vanishes on the light buttons; here they contrast with the buttons' face.
// The focus ring (platform/qt_focus_ring.h) is a solid ring round the
// control, set off from it by a pixel of the ground, in the colour that
// contrasts with that ground.
#pragma once

#include <QColor>
#include <QProxyStyle>

namespace parlivo {

// What stands out on `ground`: black on a light colour, yellow on a dark one
// (navy, purple, blue, black).
QColor StandOutOn(const QColor& ground);

class ContrastStyle : public QProxyStyle {
 public:
  // Built over the style that the application would use by itself.
  explicit ContrastStyle(const QString& baseStyle);

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget = nullptr) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;
  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;
  int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                QStyleHintReturn* returnData = nullptr) const override;
};

// Makes ContrastStyle the application's style; before any window is made.
void UseContrastStyle();

}  // namespace parlivo
