// The reply's text as the readers build it: lines, their characters, the
// limit, paragraphs held by others, a PDF's pages; and a PDF page's lines
// made from its words, hyphenated words joined again.
#include <gtest/gtest.h>

#include "extract/pdf_lines.h"
#include "extract/text_builder.h"

namespace parlivo::extract {
namespace {

TEST(TextBuilderTest, EachLineEndsInLineFeedAndHoldsNoControlButTab) {
  TextBuilder builder(1000);
  builder.Append("one\ttab, a bell\a, a return\r, a form feed\f and a C1 \xC2\x85 control");
  builder.EndLine();
  builder.Append("   ");  // blanks alone are no line
  builder.EndLine();
  builder.EndLine();
  builder.Append("caf\xC3\xA9 and a stray \xFF byte   ");
  builder.EndLine();
  EXPECT_EQ(builder.Take(),
            "one\ttab, a bell , a return , a form feed  and a C1   control\n"
            "caf\xC3\xA9 and a stray \xEF\xBF\xBD byte\n");
}

TEST(TextBuilderTest, CollapsingMakesRunsOfWhiteSpaceOneBlankAndNoneAtTheStart) {
  TextBuilder builder(1000);
  builder.AppendCollapsing("\n   The owl\n\t sleeps ");
  builder.AppendCollapsing("  by day.");
  builder.EndLine();
  EXPECT_EQ(builder.Take(), "The owl sleeps by day.\n");
}

TEST(TextBuilderTest, StopsAtTheLimitBetweenWholeCharacters) {
  // "é" is two bytes: a limit of 8 falls inside the fourth.
  TextBuilder builder(8);
  builder.Append("ab\n");
  builder.EndLine();
  EXPECT_FALSE(builder.Full());
  builder.Append("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
  EXPECT_TRUE(builder.Full());
  builder.EndLine();
  builder.Append("more");
  builder.EndLine();
  EXPECT_EQ(builder.Take(), "ab\n\xC3\xA9\xC3\xA9");
}

TEST(TextBuilderTest, ALineThatEndsAtTheLimitHasNoRoomForItsLineFeed) {
  TextBuilder builder(6);
  builder.Append("abc");
  builder.EndLine();
  builder.Append("de");
  builder.EndLine();
  EXPECT_EQ(builder.Take(), "abc\nde");
}

TEST(TextBuilderTest, AParagraphHeldByAnotherFollowsIt) {
  TextBuilder builder(1000);
  builder.BeginParagraph();
  builder.Append("The owl hunts");
  builder.BeginParagraph();  // a footnote inside the paragraph
  builder.Append("Owls are birds.");
  builder.EndParagraph();
  builder.Append(" at night.");
  builder.EndParagraph();
  builder.BeginParagraph();
  builder.Append("Next.");
  builder.EndParagraph();
  EXPECT_EQ(builder.Take(), "The owl hunts at night.\nOwls are birds.\nNext.\n");
}

TEST(TextBuilderTest, PagesAfterTheFirstBeginWithAFormFeedAndAnEmptyPageIsAnEmptyLine) {
  TextBuilder builder(1000);
  for (const char* page : {"", "second page", "", "fourth"}) {
    builder.BeginPage();
    builder.Append(page);
    builder.EndLine();
    builder.EndPage();
  }
  EXPECT_EQ(builder.Take(), "\n\fsecond page\n\f\n\ffourth\n");
  EXPECT_TRUE(builder.HasText());
}

TEST(TextBuilderTest, PagesWithoutTextAreNoText) {
  TextBuilder builder(1000);
  for (int i = 0; i < 3; ++i) {
    builder.BeginPage();
    builder.EndPage();
  }
  builder.Take();
  EXPECT_FALSE(builder.HasText());
}

PdfWord Word(const char* text, double x, double y, bool spaceAfter = true) {
  return {text, x, y, 8.0 * static_cast<double>(std::string_view(text).size()), 11, spaceAfter};
}

TEST(PdfLinesTest, AWordBelowOrToTheLeftBeginsALine) {
  const std::vector<PdfWord> words = {
      Word("The", 72, 64),
      Word("owl", 100, 64),
      Word("sleeps.", 130, 64, false),  // line 1
      Word("It", 72, 78),
      Word("hunts", 90, 78, false),
      Word(".", 130, 78, false),  // no blank before "."
      Word("Second", 324, 64),
      Word("column.", 380, 64, false),  // up again: a new line
      Word("Super", 324, 78, false),
      Word("2", 364, 75, false),  // raised a little: same line
  };
  EXPECT_EQ(PdfPageLines(words),
            (std::vector<std::string>{"The owl sleeps.", "It hunts.", "Second column.", "Super2"}));
}

TEST(PdfLinesTest, JoinsAWordHyphenatedAtALinesEnd) {
  const struct {
    std::vector<std::string> lines;
    std::vector<std::string> joined;
  } cases[] = {
      {{"the exam-", "ination of owls"}, {"the examination", "of owls"}},
      {{"soft hyphen exam\u00AD", "ple here"}, {"soft hyphen example", "here"}},
      {{"a true hyphen exam\u2010", "ple"}, {"a true hyphen example"}},  // the line left empty goes
      {{"accented Ver-", "\u00E4nderung folgt"}, {"accented Ver\u00E4nderung", "folgt"}},
      // Not joined: a capital after, a figure before, a dash alone, nothing after.
      {{"Jean-", "Paul came"}, {"Jean-", "Paul came"}},
      {{"pages 10-", "12 of it"}, {"pages 10-", "12 of it"}},
      {{"a dash -", "and more"}, {"a dash -", "and more"}},
      {{"the end exam-"}, {"the end exam-"}},
  };
  for (const auto& entry : cases) {
    std::vector<std::string> lines = entry.lines;
    JoinHyphenatedWords(lines);
    EXPECT_EQ(lines, entry.joined) << entry.lines.front();
  }
}

}  // namespace
}  // namespace parlivo::extract
