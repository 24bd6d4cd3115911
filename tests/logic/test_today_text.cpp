// Today's text: decoding, Markdown read as plain text, cleaning by
// characters, the whole-word test, the keywords and the answer's steps, and
// a whole chat on a drive of a UTF-8 note and a Markdown note, with the
// setting on and off, and where each answer came from.
#include <gtest/gtest.h>

#include "analysis/query_engine.h"
#include "analysis/today_keywords.h"
#include "analysis/transmit.h"
#include "analysis/unicode_text.h"
#include "answer/answer_origin.h"
#include "answer/composer.h"
#include "answer/today_answer.h"
#include "logic/fixture_drive.h"
#include "memory/keyword_index.h"
#include "platform/posix_drive_files.h"
#include "platform/posix_host_paths.h"
#include "search/markdown_text.h"
#include "search/source_lines.h"
#include "search/text_loader.h"
#include "search/today_match.h"
#include "search/today_text_loader.h"
#include "shell/answer_menu.h"
#include "shell/session.h"
#include "shell/text_rule.h"
#include "support/fakes.h"

namespace parlivo {
namespace {

using testing::FixtureDrive;
using testing::TestChat;

const std::string kCafe =
    "Le caf\xC3\xA9 est tr\xC3\xA8s bon \xE2\x80\x94 \xE2\x80\x9Cvraiment\xE2\x80\x9D d\xC3\xA9licieux.";

std::string Repeat(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// Transmits `message` in a chat that reads today's text.
void TransmitToday(TestChat& chat, const std::string& message) {
  chat.state.TodayTextWanted = true;
  PickTextRule(chat.state);
  chat.state.Form1.memo1.SetTypedText(message);
  Button4Click(chat.state);
}

TEST(TodayDecoding, TakesUtf8WhereWellFormedAndWindows1252Elsewhere) {
  const struct {
    std::string raw;
    bool cut;
    std::string decoded;
  } cases[] = {
      {"plain ASCII\r\n", false, "plain ASCII\r\n"},
      {kCafe, false, kCafe},
      {"\xEF\xBB\xBF"
       "caf\xC3\xA9",
       false, "caf\xC3\xA9"},                  // the byte order mark is skipped
      {"cafe\xCC\x81", false, "caf\xC3\xA9"},  // composed
      {"caf\xE9 \x93quoted\x94 \x80", false, "caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x82\xAC"},
      {"caf\xC3\xA9 d\xC3", true, "caf\xC3\xA9 d"},                   // a character cut by the read
      {"caf\xC3\xA9 d\xC3", false, "caf\xC3\x83\xC2\xA9 d\xC3\x83"},  // a file that ends so is 1252
      {"\xED\xA0\x80 lone surrogate", false, "\xC3\xAD\xC2\xA0\xE2\x82\xAC lone surrogate"},
      {"\xC0\xAF overlong", false, "\xC3\x80\xC2\xAF overlong"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeSection(c.raw, c.cut), c.decoded) << c.raw;
}

TEST(TodayDecoding, FoldsBySimpleCaseFolding) {
  EXPECT_EQ(Folded("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");  // ÉTÉ
  EXPECT_EQ(Folded("Stra\xC3\x9F"
                   "e"),
            "stra\xC3\x9F"
            "e");                                                             // ß stays one letter
  EXPECT_EQ(Folded("\xCE\xA3\xCE\xBF\xCF\x82"), "\xCF\x83\xCE\xBF\xCF\x83");  // Σος: both sigmas fold alike
  EXPECT_EQ(CharacterCount(kCafe), 44u);
  EXPECT_EQ(WholeUtf8Within("caf\xC3\xA9", 4), 3u);
}

TEST(MarkdownText, KeepsTheTextOfEveryMarkOnItsOwnLine) {
  const std::string note =
      "# Notes\n"
      "\n"
      "The **owl** hoots at _night_.\n"
      "- a [link to the barn](http://example.com/barn) and `code`\n"
      "> quoted\n"
      "```\n"
      "fenced code\n"
      "```\n"
      "Title\n"
      "=====\n"
      "after <b>html</b> &amp; more\n";
  // Each block of text ends a sentence; code does not.
  EXPECT_EQ(MarkdownPlainText(note),
            "Notes.\n"
            "\n"
            "The owl hoots at night.\n"
            "a link to the barn and code.\n"
            "quoted.\n"
            "\n"
            "fenced code\n"
            "\n"
            "Title.\n"
            "\n"
            "after html & more.\n");
  EXPECT_TRUE(IsMarkdownName("OWL.MD"));
  EXPECT_TRUE(IsMarkdownName("notes.Markdown"));
  EXPECT_FALSE(IsMarkdownName("owl.md.txt"));
  EXPECT_FALSE(IsMarkdownName("md"));
}

// The 1-based line on which `word` stands in a text of LF lines.
long LineOf(std::string_view text, std::string_view word) {
  const std::size_t at = text.find(word);
  if (at == std::string_view::npos) return 0;
  long line = 1;
  for (std::size_t i = 0; i < at; ++i)
    if (text[i] == '\n' || (text[i] == '\r' && text[i + 1] != '\n')) ++line;
  return line;
}

// Whatever a line end of the note is hidden in, the plain text puts the owl
// on the note's own line.
TEST(MarkdownText, KeepsEveryWordOnTheLineOfTheNote) {
  const std::string notes[] = {
      "a `code\nspan` and the owl\nnext\n",              // a code span across a line end
      "a <b\nclass=\"x\">bold</b> owl\nnext\n",          // an inline tag across a line end
      "a [link](http://x \"title\nmore\") owl\nnext\n",  // a link title across a line end
      "a [link](http://x \"title\nmore\")\nnext owl\n",
      "an ![image](http://x\n\"title\") owl\n",
      "a [link](\nhttp://x) owl\n",                        // the destination on the next line
      "a [link][re\nf] owl\n\n[re f]: http://x\n",         // a reference's label across a line end
      "> a [link](http://x \"ti\n> tle\") owl\n> next\n",  // in a quote
      "- an item\n  with `x\n  y` and\n  the owl\n- two\n",
      "line&#10;break and the owl\nnext\n",  // a character reference of a line end
      "a&#10;b\n\nthe owl\n",
      "a&#13;b and the owl\n",
      "hard\\\nbreak owl\n",  // a hard break by a backslash
      "hard  \nbreak owl\n",
      "Title *em\nph* owl\n=====\n\nafter\n",
      "[re f]: http://x\n\"title\"\ntext owl\n",  // a reference defined before the text
      "[f]: http://x\ntext\\\nthe owl\n",
      "a [l](http://x \"t\n\") and `c\nd` then\n  the owl\n",
      "a `x\r\ny` b\r\nthe owl\r\n",  // CR LF line ends
      "a [l](http://x \"t\r\nu\") owl\r\nnext\r\n",
      "a [l](http://x \"t\ru\") b\rthe owl\r",  // CR line ends
      std::string("a\0\0\0b [l](http://x \"t\nu\") owl\nnext\n", 35),  // NULs, which cmark reads as U+FFFD
      "a [l](http://x \"t\ru\") owl\rnext\r",
  };
  for (const std::string& note : notes) {
    const std::string plain = MarkdownPlainText(note);
    EXPECT_EQ(LineOf(plain, "owl"), LineOf(note, "owl")) << note << "\n--- read as ---\n" << plain;
  }
}

TEST(TodayCleaning, EndsEveryLineWithCrLfAndBreaksByCharacters) {
  std::string cleaned;
  std::vector<std::uint32_t> breaks;
  CleanTodayLines("one\rtwo\nthree\r\nfour\tfive\x01", cleaned, breaks);
  EXPECT_EQ(cleaned, "one\r\ntwo\r\nthree\r\nfour five ");
  EXPECT_TRUE(breaks.empty());

  // 130 two-byte letters: the line breaks before the 126th character, not byte.
  std::string letters;
  for (int i = 0; i < 130; ++i) letters += "\xC3\xA9";
  CleanTodayLines(letters, cleaned, breaks);
  ASSERT_EQ(breaks.size(), 1u);
  EXPECT_EQ(breaks[0], 250u);
  EXPECT_EQ(cleaned.substr(250, 2), "\r\n");
  EXPECT_EQ(SourceLineOfTodayText(cleaned, breaks, 252), 1);
}

TEST(TodayMatching, WordsOfEveryScriptStandWhole) {
  const struct {
    std::string line, term;
    bool stands;
  } cases[] = {
      {"le caf\xC3\xA9 est bon", "caf\xC3\xA9", true},
      {"les caf\xC3\xA9s", "caf\xC3\xA9", false},
      {"d\xC3\xA9licieux.", "licieux", false},  // an accented letter joins the word
      {"\xCE\xBA\xCE\xB1\xCF\x86\xCE\xAD\xCF\x82 \xCE\xBA\xCE\xB1\xCE\xBB\xCF\x8C",
       "\xCE\xBA\xCE\xB1\xCE\xBB\xCF\x8C", true},
      {"cat2", "cat", false},  // digits are word characters
      {"cat-like", "cat", true},
  };
  for (const auto& c : cases) EXPECT_EQ(StandsAsWholeTodayWord(Folded(c.line), c.term), c.stands) << c.line;

  QueryView view;
  view.terms[0] = "d\xC3\xA9licieux";
  view.termCount = 1;
  view.needsATerm = true;
  EXPECT_TRUE(AnyTermStandsInTodayLine(view, "TR\xC3\x88S D\xC3\x89LICIEUX"));
  EXPECT_FALSE(TodaySectionMayAnswer(view, "plain ascii text", false));  // no ASCII text holds it
  EXPECT_TRUE(TodaySectionMayAnswer(view, "a **d**\xC3\xA9licieux", true));

  // An ASCII term is found by its bytes, beyond ASCII too, unless a
  // character there reads as an ASCII letter: the Kelvin sign reads as k.
  view.terms[0] = "kin";
  EXPECT_FALSE(TodaySectionMayAnswer(view, "caf\xC3\xA9 sans rien", false));
  EXPECT_TRUE(TodaySectionMayAnswer(view, "caf\xC3\xA9 KIN", false));
  EXPECT_TRUE(TodaySectionMayAnswer(view, "caf\xC3\xA9 \xE2\x84\xAAin", false));
  EXPECT_TRUE(AnyTermStandsInTodayLine(view, "\xE2\x84\xAAin"));
  EXPECT_FALSE(TodaySectionMayAnswer(view, "caf\xE9 sans rien", false));  // Windows-1252

  // The long s reads as s where the section is read as UTF-8, which a read
  // cut inside its last character may be too; a section that is not UTF-8
  // is read as Windows-1252, where its bytes are two other characters.
  view.terms[0] = "sin";
  EXPECT_TRUE(TodaySectionMayAnswer(view, "caf\xC3\xA9 \xC5\xBFin", false));
  EXPECT_TRUE(TodaySectionMayAnswer(view, "\xC5\xBFin caf\xC3", false));
  EXPECT_FALSE(TodaySectionMayAnswer(view, "caf\xE9 \xC5\xBFin", false));
  EXPECT_FALSE(TodaySectionMayAnswer(view, "\xD3\xE5\xC5\xBFin\xF8", false));
  EXPECT_FALSE(AnyTermStandsInTodayLine(view, DecodeSection("caf\xE9 \xC5\xBFin", false)));
}

// Scripts written without blanks between words: ICU's word break iterator
// finds where their words part. Where the blanks and marks part the words,
// it changes nothing.
TEST(TodayMatching, WordsOfScriptsWithoutBlanksStandWhole) {
  const struct {
    std::string line, term;
    bool stands;
  } cases[] = {
      {"แมวของฉันนอนหลับ", "แมว", true},  // Thai: my cat is asleep
      {"แมวของฉันนอนหลับ", "นอน", true},
      {"แมวของฉันนอนหลับ", "มว", false},
      {"我的猫在花园里睡觉。", "猫", true},  // Chinese: my cat sleeps in the garden
      {"我的猫在花园里睡觉。", "花园", true},
      {"熊猫很可爱", "猫", false},          // a panda is no cat
      {"私の猫はどこですか", "猫", true},   // Japanese
      {"ແມວຂອງຂ້ອຍຢູ່ໃສ", "ແມວ", true},        // Lao
      {"ឆ្មារបស់ខ្ញុំនៅឯណា", "ឆ្មា", true},       // Khmer
      {"ကျွန်တော့်ကြောင်ဘယ်မှာလဲ", "ကြောင်", true},  // Burmese
      {"iphone手机", "iphone", true},
      {"the cat's toy", "cat", true},  // as before: an apostrophe parts words
      {"l'hiver", "hiver", true},
      {"cat2", "cat", false},
      {"bobcat", "cat", false},
  };
  for (const auto& c : cases) EXPECT_EQ(StandsAsWholeTodayWord(Folded(c.line), c.term), c.stands) << c.line;
}

// The keywords of a message in such a script are its words, less the
// commonest words of its language; a word of ideographs is one from one
// character on.
TEST(TodayKeywords, ScriptsWithoutBlanksHaveKeywords) {
  const struct {
    std::string message;
    std::vector<std::string> keywords;
  } cases[] = {
      {"我的猫在哪里？", {"猫"}},  // where is my cat?
      {"私の猫はどこですか", {"猫"}},   {"แมวของฉันอยู่ที่ไหน", {"แมว"}},
      {"ແມວຂອງຂ້ອຍຢູ່ໃສ", {"ແມວ"}},        {"ឆ្មារបស់ខ្ញុំនៅឯណា", {"ឆ្មា"}},
      {"ကျွန်တော့်ကြောင်ဘယ်မှာလဲ", {"ကြောင်"}},  {"我的猫在花园里", {"花园", "猫"}},  // the longer first
      {"Where are the cats?", {"cat"}},
  };
  for (const auto& c : cases) {
    TestChat chat;
    TransmitToday(chat, c.message);
    std::vector<std::string> keywords;
    for (int k = 1; k <= chat.state.KeywordCount; ++k) keywords.push_back(chat.state.KeywordList[k].str());
    EXPECT_EQ(keywords, c.keywords) << c.message;
  }
}

TEST(TodayKeywords, AnyLetterMakesAWordAndLengthsCountCharacters) {
  TestChat chat;
  CutTodayKeywords(chat.state, Text255("caf\xC3\xA9 d\xC3\xA9licieux \xC3\xA0 2024 \xC3\x89t\xC3\xA9s the"),
                   1);
  ASSERT_EQ(chat.state.KeywordCount, 4);
  EXPECT_EQ(chat.state.KeywordList[1], "caf\xC3\xA9");
  EXPECT_EQ(chat.state.KeywordList[2], "d\xC3\xA9licieux");
  EXPECT_EQ(chat.state.KeywordList[3], "2024");
  EXPECT_EQ(chat.state.KeywordList[4], "\xC3\xA9t\xC3\xA9s");  // folded
  OrderTodayKeywords(chat.state, 1);
  DropTodayPlurals(chat.state);
  EXPECT_EQ(chat.state.KeywordList[1], "d\xC3\xA9licieux");
  EXPECT_EQ(chat.state.KeywordList[2], "caf\xC3\xA9");  // four characters, five bytes: kept in order
  EXPECT_EQ(chat.state.KeywordList[4], "\xC3\xA9t\xC3\xA9");
}

// The query holds at most 255 bytes: a keyword that does not fit whole is
// left out of it, so that no term ends inside a character.
TEST(TodayQuery, LeavesOutAKeywordThatDoesNotFitWhole) {
  const struct {
    std::string message;
    std::vector<std::string> terms;  // empty: only whole keywords, whichever
  } cases[] = {
      // Hangul: 126 bytes, " or ", 126 bytes is one byte too many for the second keyword
      {Repeat("\xEA\xB0\x80", 42) + " " + Repeat("\xEB\x82\x98", 42), {Repeat("\xEA\xB0\x80", 42)}},
      {Repeat("\xEA\xB0\x80", 41) + " " + Repeat("\xEB\x82\x98", 41),
       {Repeat("\xEA\xB0\x80", 41), Repeat("\xEB\x82\x98", 41)}},
      {Repeat("\xE7\x8C\xAB", 42) + "\xEF\xBC\x8C" + Repeat("\xE7\x8B\x97", 42), {}},  // cats, dogs
  };
  for (const auto& c : cases) {
    TestChat chat;
    TransmitToday(chat, c.message);
    ASSERT_EQ(chat.state.QueryStatus, 0) << c.message;
    std::vector<std::string> terms;
    for (char letter = 'b'; letter <= chat.state.LastTerm; ++letter)
      terms.push_back(chat.state.Term(letter).str());
    if (!c.terms.empty()) {
      EXPECT_EQ(terms, c.terms) << c.message;
    }
    for (const std::string& term : terms) {
      bool whole = false;
      for (int k = 1; k <= chat.state.KeywordCount; ++k) whole |= chat.state.KeywordList[k] == term;
      EXPECT_TRUE(whole) << term;
    }
  }
}

TEST(TodayAnswer, KeepsPrintableCharactersAndCountsThem) {
  EXPECT_EQ(PrintableCharacters("a\x01\xE2\x80\x9C"
                                "b\xE2\x80\x9D\x7F c\xC3"),
            "a\xE2\x80\x9C"
            "b\xE2\x80\x9D c");
  const struct {
    std::string raw, tidy;
  } tidied[] = {
      {"  \xC3\xA9t\xC3\xA9  chaud ", "\xC3\x89t\xC3\xA9 chaud."},  // capital and full stop of any script
      {"\xCE\xBA\xCE\xB1\xCE\xBB\xCF\x8C", "\xCE\x9A\xCE\xB1\xCE\xBB\xCF\x8C."},
      {"\xE2\x80\x9C"
       "done\xE2\x80\x9D",
       "\xE2\x80\x9C"
       "done\xE2\x80\x9D"},                                             // no stop after a quote
      {Repeat("\xC3\xA9", 255), "\xC3\x89" + Repeat("\xC3\xA9", 254)},  // 255 characters: no room for one
  };
  for (const auto& c : tidied) {
    std::string answer = c.raw;
    TidyTodayAnswer(answer);
    EXPECT_EQ(answer, c.tidy) << c.raw;
  }
  std::string highlighted("Le Caf\xC3\xA9 et le caf\xC3\xA9.");
  HighlightTodayKeyword(highlighted, "caf\xC3\xA9");
  EXPECT_EQ(highlighted, "Le CAF\xC3\x89 et le caf\xC3\xA9.");

  // 125 characters of 2 bytes with a "." at character 110: cut there.
  std::string cut;
  for (int i = 1; i <= 125; ++i) cut += i == 110 ? "." : "\xC3\xA9";
  CutLongTodayAnswer(cut);
  EXPECT_EQ(CharacterCount(cut), 110u);
}

// The answer that the composer cuts out of a note read as today's text, for
// a match of `term` on line `matchLine`.
std::string TodayAnswerFrom(const std::string& note, bool markdown, long matchLine, const std::string& term) {
  TestChat chat;
  chat.state.TodayTextWanted = true;
  PickTextRule(chat.state);
  chat.EndDelaysAtOnce();
  chat.state.Form1.CheckBox3.SetChecked(false);
  chat.state.Form1.workspace.SetWidths(UniformWidths(5));  // the workspace keeps the cleaned lines
  std::string cleaned;
  std::vector<std::uint32_t> breaks;
  CleanTodayLines(TodayPlainText(note, false, markdown), cleaned, breaks);
  chat.state.Form1.workspace.SetText(cleaned);
  chat.state.MatchLine = static_cast<std::int32_t>(matchLine);
  chat.state.Term('b') = term;
  chat.state.LastTerm = 'b';
  chat.state.FoundKeyword = term;
  ComposeAnswer(chat.state);
  return chat.state.Form1.Label3.Caption();
}

// The end of a heading, a paragraph, a list item or a quote ends a sentence
// as a full stop does, so that a heading no longer runs into what follows it.
TEST(TodayAnswer, TheEndOfAMarkdownBlockEndsASentence) {
  const struct {
    std::string note;
    long matchLine;
    std::string term, answer;
  } cases[] = {
      {"# Compost\n\nThe compost heap must be turned every two weeks.\n", 1, "compost",
       "Compost. The compost heap must be turned every two weeks."},
      {"- Turn the heap\n- Keep the compost moist\n- Add leaves\n", 2, "compost",
       "Keep the compost moist. Add leaves."},
      {"> Water the compost\n\nThen wait a week\n", 1, "compost", "Water the compost. Then wait a week."},
      {"## Why compost?\nIt feeds the soil.\n", 1, "compost", "Why compost? It feeds the soil."},
      {"Compost is *good*.\nTurn it.\n", 1, "compost", "Compost is good. Turn it."},
      // A colon leads into the block that follows: no stop is put after it.
      {"You need compost:\n\n- leaves\n", 1, "compost", "You need compost: leaves."},
      {"```\nno compost here\n```\ncode\n", 2, "compost",
       "No compost here code."},  // code is no block of text
  };
  for (const auto& c : cases)
    EXPECT_EQ(TodayAnswerFrom(c.note, true, c.matchLine, c.term), c.answer) << c.note;
  // A text file's line ends are no block ends.
  EXPECT_EQ(TodayAnswerFrom("Compost\nThe compost heap\n", false, 1, "compost"), "Compost The compost heap.");
}

// The answer's cut asks whether the term stands as a word before the first
// stop, by the same words as the search.
TEST(TodayAnswer, BeginsAfterTheFirstStopWhenTheTermStandsOnlyAfterIt) {
  EXPECT_EQ(TodayAnswerFrom("熊猫. 我的猫在睡觉\n", false, 1, "猫"), "我的猫在睡觉.");
  EXPECT_EQ(TodayAnswerFrom("我的猫. 它在睡觉\n", false, 1, "猫"), "我的猫. 它在睡觉.");
}

// With today's text the answer's bound of 255 counts characters, and a word
// it would cut is left out whole.
TEST(TodayAnswer, CountsTheBoundInCharactersAndCutsNoWord) {
  // A line of 91 characters of three bytes: the keyword at its end stays.
  EXPECT_EQ(TodayAnswerFrom(Repeat("很", 88) + "小猫咪\n", false, 1, "小猫咪"), Repeat("很", 88) + "小猫咪.");
  // A sentence of 145 characters, 262 bytes, over two lines.
  const std::string greek =
      "Το καλοκαίρι πηγαίναμε κάθε χρόνο στο χωριό της μητέρας μου, και όταν φεύγαμε με το λεωφορείο αργά το "
      "βράδυ, «Θα ξαναέρθουμε», είπε η γιαγιά μου.";
  EXPECT_EQ(TodayAnswerFrom(greek + "\n", false, 1, "καλοκαίρι"), greek);
  // Three lines of some 106 characters: the answer ends with the last word that fits whole.
  const std::string words = Repeat("λέξη ", 80);
  const std::string answer = TodayAnswerFrom(words + "\n", false, 1, "λέξη");
  EXPECT_LE(CharacterCount(answer), 255u);
  EXPECT_GE(CharacterCount(answer), 250u);
  EXPECT_TRUE(answer.ends_with(" λέξη.")) << answer;
}

class RecordingDesktop : public Desktop {
 public:
  std::vector<std::string> opened, shown, copied;
  void OpenFile(const std::string& path, Failed) override { opened.push_back(path); }
  void ShowInFolder(const std::string& path, Failed) override { shown.push_back(path); }
  void CopyText(std::string_view text) override { copied.emplace_back(text); }
};

// The drive of the issue: a UTF-8 note and a Markdown note.
class TodayChatTest : public ::testing::TestWithParam<bool> {
 protected:
  TodayChatTest() {
    drive.File("attic/readme.txt", "Nothing to see here.\r\n");
    drive.File("notes/cafe.txt", kCafe + "\n");
    drive.File("notes/owl.md", "# Notes\n\nThe owl hoots at night.\n");
    drive.File("rooms/garden.txt", "我的猫在花园里睡觉。\r\n");
    drive.File("rooms/sofa.txt", "แมวของฉันนอนหลับอยู่บนโซฟา\r\n");
    chat.state.host.drives = &drive.Files();
    hostPaths = std::make_unique<PosixHostPaths>(static_cast<PosixDriveFiles&>(drive.Files()));
    chat.state.host.hostPaths = hostPaths.get();
    chat.state.host.desktop = &desktop;
    chat.state.TodayTextWanted = GetParam();
    FormCreate(chat.state);
    chat.random.script.assign(64, 0);  // every random start passes
  }

  // A chat in which the user sends `message` and ends the chat at the first answer.
  std::string ChatFor(const std::string& message) {
    bool sent = false;
    chat.pump.onPump = [&] {
      ChatState& s = chat.state;
      if (s.Form1.Timer1.Enabled()) Timer1Timer(s);
      if (!sent && s.Form1.memo1.Visible()) {
        sent = true;
        s.Form1.memo1.SetTypedText(message);
        Button4Click(s);
      } else if (answer.empty() && !s.Form1.Label3.Caption().empty() && s.Form1.Label3.Visible()) {
        answer = s.Form1.Label3.Caption();
        where = WhereIsThisFrom(s);
        OpenAnswerFile(s, {});
        Button2Click(s);
      } else if (chat.pump.waits + chat.pump.pumps > 20000) {
        Button2Click(s);
      }
    };
    Button1Click(chat.state);
    return answer;
  }

  FixtureDrive drive;
  TestChat chat;
  RecordingDesktop desktop;
  std::unique_ptr<PosixHostPaths> hostPaths;
  std::string answer, where;
};

TEST_P(TodayChatTest, AnswersInTheLanguageOfTheFilesAndSaysWhereFrom) {
  const bool today = GetParam();
  const std::string said = ChatFor("caf\xC3\xA9 d\xC3\xA9licieux");
  if (today) {
    EXPECT_EQ(said, kCafe);
    ASSERT_GE(chat.state.IndexCount, 1);
    EXPECT_EQ(ReadEntry(chat.state, 1).Keyword, "d\xC3\xA9licieux");
    EXPECT_EQ(where, "c:\\notes\\cafe.txt, line 1\n" + drive.Root() + "/notes/cafe.txt");
    EXPECT_EQ(desktop.opened, std::vector<std::string>{drive.Root() + "/notes/cafe.txt"});
  } else {
    // As described: the accented letters part the words, and the bytes above 126 are dropped.
    EXPECT_EQ(said, "Le caf est tr s bon vraiment d licieux.");
    ASSERT_GE(chat.state.IndexCount, 1);
    EXPECT_EQ(ReadEntry(chat.state, 1).Keyword, "licieux");
    EXPECT_EQ(where, "c:\\notes\\cafe.txt, line 1\n" + drive.Root() + "/notes/cafe.txt");
  }
  // Forgotten once the answer area shows anything else.
  EXPECT_FALSE(AnswerOnDisplay(chat.state));
  EXPECT_EQ(WhereIsThisFrom(chat.state), "");
}

TEST_P(TodayChatTest, ReadsMarkdownNotesOnlyWithTodaysText) {
  const bool today = GetParam();
  const std::string said = ChatFor("owl");
  if (today) {
    EXPECT_EQ(said, "The owl hoots at night.");
    EXPECT_EQ(where, "c:\\notes\\owl.md, line 3\n" + drive.Root() + "/notes/owl.md");
  } else {
    EXPECT_EQ(said, "");
  }
}

// Where is my cat? in Chinese and in Thai.
TEST_P(TodayChatTest, AnswersInScriptsWrittenWithoutBlanks) {
  const bool today = GetParam();
  EXPECT_EQ(ChatFor("我的猫在哪里？"), today ? "我的猫在花园里睡觉。" : "");
  answer.clear();
  EXPECT_EQ(ChatFor("แมวของฉันอยู่ที่ไหน"), today ? "แมวของฉันนอนหลับอยู่บนโซฟา." : "");
}

// index.dat written with the setting on keeps its records, and a chat with
// the setting off reads it and adds to it as always.
TEST_P(TodayChatTest, IndexWrittenWithOneSettingIsReadWithTheOther) {
  const bool firstToday = GetParam();
  ChatFor("caf\xC3\xA9 d\xC3\xA9licieux");
  SaveIndex(chat.state);
  const std::uint16_t saved = chat.state.IndexCount;
  ASSERT_GE(saved, 1);

  chat.state.TodayTextWanted = !firstToday;
  LoadIndex(chat.state);
  ASSERT_EQ(chat.state.IndexCount, saved);
  answer.clear();
  ChatFor("caf\xC3\xA9 d\xC3\xA9licieux");
  EXPECT_EQ(answer, firstToday ? "Le caf est tr s bon vraiment d licieux." : kCafe);
  // Both keywords now, in byte order: d\xC3\xA9licieux before licieux.
  ASSERT_EQ(chat.state.IndexCount, saved + 1);
  EXPECT_EQ(ReadEntry(chat.state, 1).Keyword, "d\xC3\xA9licieux");
  EXPECT_EQ(ReadEntry(chat.state, 2).Keyword, "licieux");
}

INSTANTIATE_TEST_SUITE_P(SettingOffAndOn, TodayChatTest, ::testing::Bool());

}  // namespace
}  // namespace parlivo
