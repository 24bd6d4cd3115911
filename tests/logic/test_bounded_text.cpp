/*
 * Checks that a text with a fixed capacity drops whatever exceeds it, on construction, assignment,
 * += and +, and that its positions count from 1.
 */
#include <gtest/gtest.h>

#include "shell/bounded_text.h"

namespace parlivo {
namespace {

TEST(BoundedText, AssignmentKeepsTheFirstCharacters) {
  BoundedText<5> text("abcdefgh");
  EXPECT_EQ(text, "abcde");
  text = "xy";
  EXPECT_EQ(text.size(), 2u);
}

TEST(BoundedText, ConcatenationIsCutTheSameWay) {
  BoundedText<5> text("abc");
  text += "defg";
  EXPECT_EQ(text, "abcde");
  BoundedText<5> joined = BoundedText<5>("ab") + "cdefgh";
  EXPECT_EQ(joined, "abcde");
  Text255 long_text(std::string(250, 'x'));
  // The 250 x's leave room for five of the ten y's, so the sum stops at 255 and ends in y.
  Text255 sum = long_text + std::string(10, 'y');
  EXPECT_EQ(sum.size(), 255u);
  EXPECT_EQ(sum.Last(), 'y');
}

TEST(BoundedText, PositionsAreOneBasedAndZeroMeansNotFound) {
  const Text255 text("the cat. sat.");
  EXPECT_EQ(text.Find("cat"), 5u);
  EXPECT_EQ(text.Find("dog"), 0u);
  EXPECT_EQ(text.Find('.'), 8u);
  EXPECT_EQ(text.FindLast('.'), 13u);
  EXPECT_EQ(text.At(1), 't');
  EXPECT_EQ(text.Sub(5, 3), "cat");
}

TEST(BoundedText, SelfAssignmentFromAPartIsSafe) {
  Text255 text("hello world");
  // The source is a piece of the target itself: position 7 is the w.
  text = text.Sub(7);
  EXPECT_EQ(text, "world");
}

}  // namespace
}  // namespace parlivo
