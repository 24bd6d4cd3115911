/*
 * Paints a label's caption word by word, because QLabel's own wrapped painting cannot shift a
 * single word clear of the banner above it.
 */
#include "shell/main_window_banner.h"

#include <QPainter>

namespace parlivo {

void CoveredBanner::paintEvent(QPaintEvent* event) {
  if (cover_.isEmpty() || !wordWrap()) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::WindowText));
  const QFontMetrics metrics(font());
  const int blank = metrics.horizontalAdvance(QLatin1Char(' '));
  int x = 0;
  int top = 0;
  for (const QString& word : text().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    const int width = metrics.horizontalAdvance(word);
    if (x > 0 && x + width > this->width()) {
      x = 0;
      top += metrics.lineSpacing();
    }
    const bool besideCover = top < cover_.bottom() && top + metrics.height() > cover_.top();
    // QRect::right() is left + width - 1: with right() 99 and a blank of 4, a 30 wide word at 90
    // moves to 104, while one ending at 100 stays.
    if (besideCover && x < cover_.right() + 1 && x + width > cover_.right() + 1) {
      x = cover_.right() + 1 + blank;
      if (x + width > this->width()) {
        x = 0;
        top += metrics.lineSpacing();
      }
    }
    painter.drawText(x, top + metrics.ascent(), word);
    x += width + blank;
  }
}

}  // namespace parlivo
