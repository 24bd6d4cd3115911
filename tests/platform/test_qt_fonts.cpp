/*
 * Checks the fonts that ProgramFont picks and the character widths that WidthsOf measures from
 * them. The last test ties both to WrappedText: fed with the width table, it must break text into
 * as many lines as Qt's own layout does with the same font and width.
 */
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QTextLayout>
#include <QTextOption>

#include "platform/qt_fonts.h"
#include "platform_test_support.h"
#include "shell/wrapped_text.h"

namespace parlivo {
namespace {

class Fonts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::EnsureQtApplication(); }
};

// Liberation where it is installed (the set-up installs it), DejaVu elsewhere.
TEST_F(Fonts, FacesMapToMetricCompatibleFamiliesAtTheirPixelHeights) {
  // The expected families depend on what is installed, so the test asks the font database first.
  const bool liberation = QFontDatabase::hasFamily(QStringLiteral("Liberation Sans"));
  const struct {
    const char* face;
    int pixels;
    bool bold;
    const char* family;
  } cases[] = {
      {"System", 13, false, liberation ? "Liberation Sans" : "DejaVu Sans"},
      {"MS Sans Serif", 16, true, liberation ? "Liberation Sans" : "DejaVu Sans"},
      {"Times New Roman", 32, true, liberation ? "Liberation Serif" : "DejaVu Serif"},
  };
  for (const auto& c : cases) {
    const QFont font = ProgramFont(c.face, c.pixels, c.bold);
    // QFontInfo tells which font Qt really matched, while QFont would only repeat what was
    // requested.
    const QFontInfo info(font);
    EXPECT_EQ(info.family().toStdString(), c.family) << c.face;
    EXPECT_EQ(info.pixelSize(), c.pixels) << c.face;
    EXPECT_EQ(info.bold(), c.bold) << c.face;
  }
  EXPECT_EQ(ProgramFont("Unknown Face", 13, false).pixelSize(), 13);
}

TEST_F(Fonts, WidthTableIsSensible) {
  const CharWidths regular = WidthsOf(ProgramFont("System", 13, false));
  const CharWidths bold = WidthsOf(ProgramFont("System", 13, true));
  for (int c = 32; c < 127; ++c) {
    EXPECT_GT(regular[c], 0) << c;
    EXPECT_LT(regular[c], 20) << c;
    // Bounds for a 13 pixel font: a printable ASCII character has some width, but less than 20
    // pixels.
    EXPECT_GE(bold[c], regular[c]) << c;
  }
  EXPECT_GT(regular['W'], regular['i']);
  EXPECT_GT(regular[0xE9], 0);  // é, as Latin-1
}

// Counts the lines that Qt's own layout makes of a paragraph at a width.
int QtLineCount(const QFont& font, const QString& text, int width) {
  QTextLayout layout(text, font);
  QTextOption option;
  // Breaks between words where it can and inside a word where it must, as the unbroken runs of 'm'
  // and 'x' below need.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  int lines = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // The width decides how much text this line takes, so it must be set before the next
    // createLine, which gives an invalid line once the text is used up.
    line.setLineWidth(width);
    ++lines;
  }
  layout.endLayout();
  return lines;
}

// Whole-pixel advances make the width table agree with Qt to the line.
TEST_F(Fonts, WidthTableWrapsLikeQtLayout) {
  const QFont font = ProgramFont("System", 13, false);
  std::string sample;
  for (int i = 0; i < 40; ++i)
    sample += "The quick brown fox jumps over the lazy dog while the cat watches from the window sill. ";
  // Ordinary prose, one word wider than a line, a single short line, and a 200 character word in
  // the middle of prose.
  const std::string samples[] = {
      sample,
      std::string(300, 'm'),
      "Short line.",
      sample.substr(0, 1500) + std::string(200, 'x') + sample.substr(0, 700),
  };
  for (const std::string& text : samples) {
    WrappedText wrapped(640);
    wrapped.SetWidths(WidthsOf(font));
    wrapped.SetText(text);
    // The samples are plain ASCII, so each byte becomes one QChar and both sides wrap the same
    // characters.
    const int expected =
        QtLineCount(font, QString::fromLatin1(text.data(), static_cast<int>(text.size())), 640);
    EXPECT_EQ(wrapped.LineCount(), expected) << text.substr(0, 20);
  }
}

}  // namespace
}  // namespace parlivo
