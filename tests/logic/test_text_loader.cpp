// The text loader: which bytes of a file are read, how they are cleaned into
// printable CR LF lines, and that a failed load leaves no block and no open file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/text_loader.h"
#include "support/fakes.h"
#include "support/memory_drive.h"

namespace parlivo {
namespace {

using testing::MemoryDrive;
using testing::TestChat;

// The fixture sets this path as CurrentFile, so a test chooses what is loaded by adding a file
// under this name, or gets a missing file by adding none.
constexpr const char* kFile = "C:\\LETTERS\\OLD.TXT";

// Copies by TextLength and not up to the first zero byte, so a zero byte inside the text shows up
// in a comparison.
std::string BufferText(const ChatState& state) {
  return std::string(reinterpret_cast<const char*>(state.TextBuffer.get()), state.TextLength);
}

// Cleans `raw` as LoadSection leaves it: TextLength bytes and a zero byte.
std::string Clean(ChatState& state, const std::string& raw) {
  // make_unique zero-fills the block, so the extra byte already ends the text; `raw` must stay
  // within 65535 bytes for the cast to TextLength to keep its size.
  state.TextBuffer = std::make_unique<std::uint8_t[]>(raw.size() + 1);
  std::copy(raw.begin(), raw.end(), state.TextBuffer.get());
  state.TextLength = static_cast<std::uint16_t>(raw.size());
  CleanText(state);
  EXPECT_EQ(state.TextBuffer[state.TextLength], 0) << "the text must end in a zero byte";
  return BufferText(state);
}

// The piece after the last CR LF is always added, even when empty: "a\r\n" gives "a" and "", and a
// text without CR LF gives one piece.
std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  for (std::size_t end; (end = text.find("\r\n", begin)) != std::string::npos; begin = end + 2) {
    lines.push_back(text.substr(begin, end - begin));
  }
  lines.push_back(text.substr(begin));
  return lines;
}

// Lines of `width` characters with CR LF ends, as a tidy text file has them.
std::string CrLfLines(std::size_t total, std::size_t width = 60) {
  std::string text;
  while (text.size() < total) {
    // The text grows while `i` does, so the letter moves on by two each time: a, c, e and so on.
    for (std::size_t i = 0; i < width; ++i) text += static_cast<char>('a' + (text.size() + i) % 26);
    text += "\r\n";
  }
  // The loop adds whole lines, so the last is cut to reach the exact size: for 500 bytes, nine
  // lines of 62 make 558, and the ninth keeps only 4 letters.
  text.resize(total);
  return text;
}

class TextLoaderTest : public ::testing::Test {
 protected:
  TextLoaderTest() {
    chat.state.host.drives = &drive;
    chat.state.CurrentFile = kFile;
  }
  bool Load(std::uint8_t k = 1) { return LoadSection(chat.state, k); }
  ChatState& state() { return chat.state; }
  TestChat chat;
  MemoryDrive drive;
};

TEST_F(TextLoaderTest, CleaningTable) {
  // Fills columns 1 to 105, so the byte after it stands at column 106, the first where a blank
  // wraps. After a CR LF the LF takes column 1, so there 104 letters are enough.
  const std::string x105(105, 'x');
  struct Case {
    const char* what;
    std::string raw;
    std::string cleaned;
  } cases[] = {
      {"CR LF ends stay", "ab\r\ncd\r\n", "ab\r\ncd\r\n"},
      {"LF ends become CR LF", "ab\ncd\n", "ab\r\ncd\r\n"},
      {"an LF at the start stays alone", "\nab\ncd", "\nab\r\ncd"},
      {"CR ends become blanks but a last one", "ab\rcd\r", "ab cd\r"},
      {"a CR before a CR LF is lone", "a\r\r\nb", "a \r\nb"},
      {"LF CR: the LF gets its CR, the CR is lone", "a\n\rb", "a\r\n b"},
      {"binary bytes become blanks", std::string("a\0b\x01\x7f\xff", 6), "a b   "},
      {"tabs, form feeds and high bytes become blanks", "a\tb\x0c\xe9!", "a b  !"},
      {"a blank at column 105 stays on the line", std::string(104, 'x') + " yy",
       std::string(104, 'x') + " yy"},
      {"a blank at column 106 starts the next line", x105 + " yy", x105 + "\r\n yy"},
      {"after a line end the columns count the LF", "a\r\n" + std::string(104, 'x') + " z",
       "a\r\n" + std::string(104, 'x') + "\r\n z"},
      {"any byte at column 126 starts the next line", std::string(130, 'x'),
       std::string(125, 'x') + "\r\n" + std::string(5, 'x')},
      {"a tab past column 105 is no blank for the wrap", x105 + "\tyy", x105 + " yy"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Clean(state(), c.raw), c.cleaned) << c.what;
  }
}

TEST_F(TextLoaderTest, LongLineWithoutEndsBreaksAt125Then126) {
  // Nothing but the hard break can act here. The first line holds 125 bytes, 237 lines hold 126,
  // and the last holds the remaining 13, which makes 239 lines.
  const std::string cleaned = Clean(state(), std::string(30000, 'x'));
  const std::vector<std::string> lines = SplitCrLf(cleaned);
  ASSERT_GT(lines.size(), 200u);
  EXPECT_EQ(lines.front().size(), 125u);
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) ASSERT_EQ(lines[i].size(), 126u) << "line " << i + 1;
  // The line lengths without their CR LF must add up to the input, which shows that a break
  // inserts bytes but drops none.
  EXPECT_EQ(125 + 126 * (lines.size() - 2) + lines.back().size(), 30000u);
}

// The tab at byte 10 is cleaned while the odd bytes from 5000 on survive, so the expected text
// differs from the input in one byte only.
TEST_F(TextLoaderTest, TidyCrLfTextIsLeftAsLoadedAfter3000Bytes) {
  std::string raw = CrLfLines(8000);
  raw[10] = '\t';
  raw[5000] = '\t';
  raw[6000] = '\x01';
  raw[7001] = '\n';  // an LF that no CR precedes, past the early stop
  raw[7000] = 'q';
  std::string expected = raw;
  expected[10] = ' ';
  EXPECT_EQ(Clean(state(), raw), expected);
}

TEST_F(TextLoaderTest, NoEarlyStopOnceALineWasBroken) {
  // The first line's CR LF comes at byte 130, and the break after 125 letters is what keeps the
  // cleaning going as far as the tab at byte 4000.
  std::string raw = std::string(130, 'x') + "\r\n" + CrLfLines(5000);
  raw[4000] = '\t';
  const std::string cleaned = Clean(state(), raw);
  EXPECT_EQ(cleaned.find('\t'), std::string::npos);
  // The one inserted CR LF accounts for the two extra bytes; the tab is replaced by a single
  // blank.
  EXPECT_EQ(cleaned.size(), raw.size() + 2);
}

TEST_F(TextLoaderTest, NoEarlyStopWithoutCrLfInTheFirst256Bytes) {
  std::string raw = std::string(250, 'x');
  for (std::size_t i = 100; i < raw.size(); i += 100) raw[i] = ' ';
  raw += "\r\n" + CrLfLines(5000);
  raw[4000] = '\t';
  EXPECT_EQ(Clean(state(), raw).find('\t'), std::string::npos);
}

TEST_F(TextLoaderTest, OutputStopsAtTheStepPast32700) {
  // Every LF after the first becomes CR LF: the output passes 32700 at byte 16351.
  const std::string cleaned = Clean(state(), std::string(30000, '\n'));
  // The first LF gives 1 byte and the next 16350 give 2 each: 1 + 32700 = 32701. One step earlier
  // the output is 32699, not yet past the limit, and the rest of the input is dropped.
  ASSERT_EQ(cleaned.size(), 32701u);
  std::string expected = "\n";
  for (int i = 0; i < 16350; ++i) expected += "\r\n";
  EXPECT_EQ(cleaned, expected);
}

TEST_F(TextLoaderTest, LoadsTheFirst30000BytesOfALargeFile) {
  const std::string bytes = CrLfLines(40000);
  drive.AddFile(kFile, bytes);
  // A stale code, so that the 0 expected below must come from the load itself.
  state().IoStatus = 99;
  ASSERT_TRUE(Load());
  EXPECT_EQ(state().TextLength, 30000);
  EXPECT_EQ(BufferText(state()), bytes.substr(0, 30000));
  EXPECT_EQ(state().TextBuffer[30000], 0);
  EXPECT_EQ(state().SectionNo, 1);
  EXPECT_EQ(state().IoStatus, 0);
  EXPECT_EQ(drive.openFiles, 0);
}

TEST_F(TextLoaderTest, SectionTwoBeginsAtByte29000) {
  const std::string bytes = CrLfLines(40000);
  drive.AddFile(kFile, bytes);
  ASSERT_TRUE(Load(2));
  // Section one ends at byte 30000, so the two sections share 1000 bytes. This one holds the last
  // 11000 bytes of the file and begins in the middle of a line.
  EXPECT_EQ(BufferText(state()), bytes.substr(29000));
  EXPECT_EQ(state().SectionNo, 2);
}

TEST_F(TextLoaderTest, SmallFilesLoadWhole) {
  struct Case {
    std::string bytes;
    std::string text;
  } cases[] = {
      {CrLfLines(500), CrLfLines(500)},
      {"", ""},
      {"\t", "\t"},  // one byte is not cleaned
      {"\n", "\n"},
  };
  for (const Case& c : cases) {
    drive.AddFile(kFile, c.bytes);
    ASSERT_TRUE(Load()) << c.bytes.size() << " bytes";
    EXPECT_EQ(BufferText(state()), c.text);
    // An empty file is a successful load: it leaves a block holding just the zero byte, whereas a
    // failed load leaves none.
    ASSERT_NE(state().TextBuffer, nullptr);
    EXPECT_EQ(state().TextBuffer[state().TextLength], 0);
  }
  EXPECT_EQ(drive.openFiles, 0);
}

TEST_F(TextLoaderTest, KeepsReadingWhenTheFileGivesItsBytesInPieces) {
  const std::string bytes = CrLfLines(20000);
  drive.AddFile(kFile, bytes);
  // At 999 bytes a read the file takes 21 reads, the last giving 20 bytes, so a short read must
  // not be taken for the end of the file.
  drive.readChunk = 999;
  ASSERT_TRUE(Load());
  EXPECT_EQ(BufferText(state()), bytes);
}

TEST_F(TextLoaderTest, OpensTheCurrentFileForReadingWhateverItsCase) {
  drive.AddFile("c:\\letters\\old.txt", "hello\r\n");
  ASSERT_TRUE(Load());
  // The path is passed on as CurrentFile spells it, and the file is opened exactly once.
  EXPECT_EQ(drive.opened, std::vector<std::string>{kFile});
}

// A close that succeeds after a failed seek or read sets IoStatus back to 0, so callers must go by
// the returned bool to know that a load failed.
TEST_F(TextLoaderTest, FailuresLeaveNoBlockAndNoOpenFile) {
  struct Case {
    const char* what;
    MemoryDrive::Faults faults;
    std::int16_t ioStatus;  // the last step's code: the close's after a failed seek or read
  } cases[] = {
      {"open fails", {.open = kIoAccessDenied}, kIoAccessDenied},
      {"seek fails", {.seek = kIoReadFault}, 0},
      {"read fails", {.read = kIoReadFault}, 0},
      {"read and close fail", {.read = kIoReadFault, .close = kIoInvalid}, kIoInvalid},
  };
  for (const Case& c : cases) {
    drive.AddFile(kFile, CrLfLines(1000));
    drive.SetFaults(kFile, c.faults);
    state().TextBuffer = std::make_unique<std::uint8_t[]>(10);  // a block left from before
    // A value that no load here would set, to show that a failure leaves the section number as it
    // was.
    state().SectionNo = 7;
    EXPECT_FALSE(Load()) << c.what;
    EXPECT_EQ(state().TextBuffer, nullptr) << c.what;
    EXPECT_EQ(state().IoStatus, c.ioStatus) << c.what;
    EXPECT_EQ(state().SectionNo, 7) << c.what;
    EXPECT_EQ(drive.openFiles, 0) << c.what;
  }
}

TEST_F(TextLoaderTest, MissingFileIsNotLoaded) {
  EXPECT_FALSE(Load());
  EXPECT_EQ(state().IoStatus, kIoNotFound);
  EXPECT_EQ(state().TextBuffer, nullptr);
}

TEST_F(TextLoaderTest, MovingTheTextReleasesTheBlock) {
  drive.AddFile(kFile, "first line\r\nsecond line\r\n");
  ASSERT_TRUE(Load());
  MoveTextToWorkspace(state());
  EXPECT_EQ(state().Form1.workspace.Text(), "first line\r\nsecond line\r\n");
  EXPECT_EQ(state().TextBuffer, nullptr);
}

TEST_F(TextLoaderTest, WorkspaceTakesTheTextUpToAZeroByteLeftByTheEarlyStop) {
  std::string bytes = CrLfLines(5000);
  // This byte lies past the early stop, so it is not turned into a blank. TextLength still counts
  // all 5000 bytes, but the workspace ends its text at the zero byte and gets 4000.
  bytes[4000] = '\0';
  drive.AddFile(kFile, bytes);
  ASSERT_TRUE(Load());
  MoveTextToWorkspace(state());
  EXPECT_EQ(state().Form1.workspace.Text(), bytes.substr(0, 4000));
}

}  // namespace
}  // namespace parlivo
