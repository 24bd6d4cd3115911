#include "platform/qt_fonts.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <algorithm>

#include "shell/ascii_case.h"

namespace parlivo {

namespace {

// Liberation Sans and Serif have the metrics of the faces the window was laid
// out in, so every caption fits its control; DejaVu, wider, cuts several off
// and stands in only where Liberation is not installed.
QString FirstInstalled(const QString& preferred, const QString& fallback) {
  return QFontDatabase::hasFamily(preferred) ? preferred : fallback;
}

}  // namespace

QFont ProgramFont(std::string_view face, int pixelSize, bool bold) {
  QFont font;
  if (EqualCaseBlind(face, "System") || EqualCaseBlind(face, "MS Sans Serif")) {
    font = QFont(FirstInstalled(QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")));
    font.setStyleHint(QFont::SansSerif);
  } else if (EqualCaseBlind(face, "Times New Roman")) {
    font = QFont(FirstInstalled(QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")));
    font.setStyleHint(QFont::Serif);
  } else {
    font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
  }
  font.setPixelSize(std::max(1, pixelSize));
  font.setBold(bold);
  font.setKerning(false);
  // Full hinting gives whole-pixel advances, so the width table's sums are
  // exactly the widths at which Qt draws and wraps the text.
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

CharWidths WidthsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  CharWidths widths{};
  for (int byte = 0; byte < 256; ++byte) {
    const int advance = metrics.horizontalAdvance(QChar(QLatin1Char(static_cast<char>(byte))));
    widths[static_cast<std::size_t>(byte)] = static_cast<std::uint16_t>(std::clamp(advance, 0, 0xFFFF));
  }
  return widths;
}

}  // namespace parlivo
