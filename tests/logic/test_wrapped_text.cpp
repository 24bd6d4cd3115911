// The laid-out lines of the hidden text controls.
#include <gtest/gtest.h>

#include "shell/wrapped_text.h"

namespace parlivo {
namespace {

std::vector<std::string> Lines(const WrappedText& text) {
  std::vector<std::string> lines;
  for (long n = 1; n <= text.LineCount(); ++n) lines.emplace_back(text.Line(n));
  return lines;
}

using L = std::vector<std::string>;

TEST(WrappedText, LinesOfTextsAtTenCharactersAWidth) {
  const struct {
    const char* text;
    L lines;
  } cases[] = {
      {"", {}},
      {"short", {"short"}},
      {"one\r\ntwo", {"one", "two"}},
      {"one\r\n", {"one"}},                       // a final line end opens no line
      {"one\r\n\r\ntwo", {"one", "", "two"}},     // an empty line counts
      {"lone\nfeed", {"lone\nfeed"}},             // only CR LF ends a line
      {"the cat sat on it", {"the cat ", "sat on it"}},  // breaks after the last blank that fits
      {"abcdefghijklmno", {"abcdefghij", "klmno"}},      // a word wider than the line breaks inside
      {"abcdefghij     x", {"abcdefghij     ", "x"}},     // blanks hang past the edge
  };
  for (const auto& c : cases) {
    WrappedText text(80);
    text.SetWidths(UniformWidths(8));
    text.SetText(c.text);
    EXPECT_EQ(Lines(text), c.lines) << '"' << c.text << '"';
  }
}

TEST(WrappedText, AddedLinesLayOutAsTheWholeTextWould) {
  WrappedText added(80), whole(80);
  added.AddLine("Person:");
  added.AddLine("where are the cats in this house");
  added.AddLine("Drive C:");
  whole.SetText("Person:\r\nwhere are the cats in this house\r\nDrive C:\r\n");
  EXPECT_EQ(Lines(added), Lines(whole));
  EXPECT_EQ(added.LineCount(), 6);

  WrappedText unfinished(80);
  unfinished.SetText("no line end");
  unfinished.AddLine("next");
  EXPECT_EQ(Lines(unfinished), (L{"no line ", "end", "next"}));
}

TEST(WrappedText, PastTheLastLineIsEmpty) {
  WrappedText text(80);
  text.SetText("a\r\nb");
  EXPECT_EQ(text.Line(0), "");
  EXPECT_EQ(text.Line(3), "");
  EXPECT_EQ(text.Line(2), "b");
}

}  // namespace
}  // namespace parlivo
