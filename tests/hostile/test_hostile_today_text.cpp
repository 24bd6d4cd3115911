// Hostile drives read with today's text: ill-formed UTF-8, byte order marks
// and NUL bytes, a character cut by the 30000-byte read, lines of thousands of
// characters, Markdown that nests without end, binary files named .md. The
// round ends, the ordinary answers come as always, every answer is
// well-formed UTF-8 without a control character, and the drive is unchanged.
#include <gtest/gtest.h>

#include <set>

#include "analysis/unicode_text.h"
#include "hostile/hostile_round.h"
#include "hostile/racing_drive.h"
#include "hostile/tree_snapshot.h"
#include "platform/posix_drive_files.h"
#include "search/text_loader.h"
#include "shell/answer_menu.h"
#include "shell/text_rule.h"
#include "shell/utf8_names.h"
#include "support/fakes.h"

namespace parlivo::testing {
namespace {

const std::string kCatAnswer = "The cat sat on the mat.";
const std::string kDogNote = "# Dogs\n\nA **dog** barked at the [moon](http://x.example/moon).\n";
const std::string kDogAnswer = "A dog barked at the moon.";

std::string Repeat(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

void HostileTexts(const HostTree& tree) {
  tree.Folder("!first");
  tree.File("pets.txt", kCatAnswer + "\r\n");
  tree.File("home/dogs.md", kDogNote);
  tree.File("odd/ill_formed.txt", "\xC0\xAF cat \xED\xA0\x80 \xF4\x90\x80\x80 \xFF\xFE cat.\n");
  tree.File("odd/bom_nul.txt",
            "\xEF\xBB\xBF"
            "a cat\x00\x01\x7F here.\n" +
                std::string(100, '\0'));
  // 29999 bytes of "é" and "a", then a three-byte character cut by the read.
  tree.File("odd/cut.txt",
            Repeat("\xC3\xA9", 14000) + "a cat" + std::string(1994, 'a') + "\xE2\x80\x94 tail");
  tree.File("odd/long_line.txt", Repeat("\xCE\xBA\xCE\xB1 cat ", 5000));
  tree.File("odd/nested.md",
            Repeat("> ", 10000) + "cat\n" + Repeat("[", 10000) + "dog" + Repeat("](x)", 10000));
  tree.File("odd/emphasis.markdown", Repeat("*_", 8000) + "dog" + Repeat("_*", 8000) + "\n");
  tree.File("odd/binary.MD", std::string("\x89PNG\r\n\x1a\n\0\0", 10) + Repeat("\xFF\x00\x80 dog ", 3000));
}

TEST(HostileTodayText, RoundEndsAnswersWellFormedAndChangesNothing) {
  HostTree tree;
  ASSERT_FALSE(tree.Root().empty());
  HostileTexts(tree);
  PosixDriveFiles posix({{'c', tree.Root()}});
  RacingDrive drive(posix);
  const TreeSnapshot before = SnapshotTree(tree.Root());

  TestChat chat;
  GoAheadRandom random;
  chat.state.host.drives = &drive;
  chat.state.host.random = &random;
  chat.state.TodayTextWanted = true;
  PickTextRule(chat.state);
  chat.EndDelaysAtOnce();
  std::vector<std::string> answers;
  chat.state.Form1.Label3.onChange = [&] {
    const std::string& caption = chat.state.Form1.Label3.Caption();
    if (!caption.empty() && (answers.empty() || answers.back() != caption)) answers.push_back(caption);
  };
  RunGuardedRound(chat.state, "hostile texts read as today's");

  EXPECT_NE(std::find(answers.begin(), answers.end(), kCatAnswer), answers.end());
  EXPECT_NE(std::find(answers.begin(), answers.end(), kDogAnswer), answers.end());
  for (const std::string& answer : answers) {
    EXPECT_TRUE(IsWellFormedUtf8(answer)) << answer;
    EXPECT_LE(CharacterCount(answer), 255u);
    for (std::size_t i = 0; i < answer.size(); i += CharAt(answer, i).length)
      EXPECT_FALSE(IsControlCharacter(CharAt(answer, i).code)) << answer;
  }
  for (const RacingDrive::Open& open : drive.opens)
    EXPECT_LE(open.bytesRead, static_cast<std::uint64_t>(kReadLimit)) << open.path;
  EXPECT_EQ(TreeDifferences(before, SnapshotTree(tree.Root()), {}), std::vector<std::string>{});
}

}  // namespace
}  // namespace parlivo::testing
