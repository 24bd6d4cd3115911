// The keyword index: its 63-byte records, look-up and sorted insertion, recall
// of a memorized file, and index.dat as it is loaded, saved and damaged.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "memory/jettison.h"
#include "memory/keyword_index.h"
#include "support/fakes.h"
#include "support/memory_drive.h"
#include "support/memory_program_files.h"

namespace parlivo {
namespace {

using testing::MemoryDrive;
using testing::MemoryProgramFiles;
using testing::TestChat;

using Bytes = std::vector<std::uint8_t>;

// One record built by hand: lengths and characters where the layout puts them.
Bytes HandRecord(std::string_view keyword, std::string_view path, std::uint8_t used) {
  // The zero fill matters because tests compare whole records with ==. The encoder writes zeros
  // past each length, so filler of another value here would fail every byte comparison.
  Bytes record(63, 0);
  record[0] = static_cast<std::uint8_t>(keyword.size());
  std::copy(keyword.begin(), keyword.end(), record.begin() + 1);
  // The 63 bytes add up as 1 length, 10 keyword characters, 1 length, 50 path characters and 1
  // used mark. That puts the second length at 11, the path at 12 to 61 and the mark at 62.
  record[11] = static_cast<std::uint8_t>(path.size());
  // std::copy checks no bounds, so callers must keep the keyword to 10 characters and the path to
  // 50. A 51-character path would spill into byte 62.
  std::copy(path.begin(), path.end(), record.begin() + 12);
  record[62] = used;
  return record;
}

// Gives each test a fresh chat whose program directory and drive live in memory. Tests either
// build the table directly with SetIndex or put bytes into the files map and call LoadIndex, then
// read the outcome through Keywords and ReadEntry.
class KeywordIndexTest : public ::testing::Test {
 protected:
  KeywordIndexTest() {
    // The host keeps plain pointers to members of this fixture. All three members exist before
    // this body runs, so the addresses are good for the whole test.
    chat.state.host.drives = &drive;
    chat.state.host.programFiles = &files;
    // Must stay the directory part of kIndexFile, closing slash included. The tests look the saved
    // file up in the map by that exact name.
    chat.state.ProgramDir = "/parlivo/";
  }
  ChatState& state() { return chat.state; }
  const std::string kIndexFile = "/parlivo/index.dat";

  // Entries 1.. in the given order, unused, each with a path of its own.
  void SetIndex(const std::vector<std::string>& keywords) {
    // Sets the count and overwrites entries from 1 upwards, so the table of an earlier call does
    // not carry over. Nothing here sorts or checks the order, which lets the look-up test build
    // tables out of order.
    state().IndexCount = static_cast<std::uint16_t>(keywords.size());
    for (std::size_t k = 1; k <= keywords.size(); ++k) {
      // Entries count from 1 and the vector from 0, hence k - 1. Entry 1 takes keywords[0].
      WriteEntry(state(), k,
                 {BoundedText<10>(keywords[k - 1]), BoundedText<50>(PathFor(keywords[k - 1])), 0});
    }
  }
  static std::string PathFor(std::string_view keyword) {
    // The folder and extension add 13 characters, so a keyword of the full 10 gives a path of 23,
    // well inside the 50 of the field.
    return "C:\\NOTES\\" + std::string(keyword) + ".TXT";
  }
  std::vector<std::string> Keywords() {
    std::vector<std::string> keywords;
    // Reads only as far as IndexCount, so whatever lies in the slots above it cannot show up in a
    // comparison.
    for (std::size_t k = 1; k <= state().IndexCount; ++k)
      keywords.push_back(ReadEntry(state(), k).Keyword.str());
    return keywords;
  }
  // A message whose query bound these terms to b, c, ...
  void SetTerms(const std::vector<std::string>& terms) {
    char letter = 'a';
    // The increment comes first, so 'a' is never bound. {"owl", "dog"} puts owl at 'b' and dog at
    // 'c' and leaves LastTerm at 'c'; an empty list leaves it at 'a', which means no terms.
    for (const std::string& term : terms) state().Term(++letter) = term;
    state().LastTerm = letter;
  }

  TestChat chat;
  MemoryDrive drive;
  MemoryProgramFiles files;
};

TEST_F(KeywordIndexTest, RecordLayoutByteForByte) {
  const Bytes expected = HandRecord("dog", "C:\\PETS\\DOG.TXT", 1);
  // Starting from 0xAA instead of zeros proves that the encoder writes every byte itself and does
  // not rely on a cleared buffer.
  Bytes record(63, 0xAA);
  EncodeIndexEntry({"dog", "C:\\PETS\\DOG.TXT", 1}, record.data());
  EXPECT_EQ(record, expected);  // the bytes past each length are zeros

  Bytes junk = expected;  // insignificant bytes are ignored when decoding
  // "dog" fills bytes 1 to 3, so 4 to 10 are filler. The 15 characters of the path fill 12 to 26,
  // so 27 to 61 are filler too. The lengths and the used mark stay as they were.
  std::fill(junk.begin() + 4, junk.begin() + 11, 'z');
  std::fill(junk.begin() + 27, junk.begin() + 62, 'z');
  const IndexEntry entry = DecodeIndexEntry(junk.data());
  EXPECT_EQ(entry.Keyword, "dog");
  EXPECT_EQ(entry.Path, "C:\\PETS\\DOG.TXT");
  EXPECT_EQ(entry.Used, 1);
}

TEST_F(KeywordIndexTest, LengthBytesAboveTheirFieldAreClamped) {
  Bytes record(63);
  // Neighbouring bytes differ, so a field read one place too early or too late would not match the
  // expected text.
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<std::uint8_t>('A' + i % 26);
  // One length is the largest a byte can hold and the other is just one above its field, which
  // covers both ends of the range to be clamped.
  record[0] = 255;
  record[11] = 51;
  const IndexEntry entry = DecodeIndexEntry(record.data());
  // A length that is too large yields the full field, ten characters from byte 1 and fifty from
  // byte 12. The entry is neither dropped nor emptied.
  EXPECT_EQ(entry.Keyword.view(), std::string_view(reinterpret_cast<const char*>(&record[1]), 10));
  EXPECT_EQ(entry.Path.view(), std::string_view(reinterpret_cast<const char*>(&record[12]), 50));
}

TEST_F(KeywordIndexTest, MemorizeKeepsTheOrder) {
  struct Case {
    std::vector<std::string> before;
    std::string keyword;
    std::vector<std::string> after;
  } cases[] = {
      {{"cat", "emu"}, "dog", {"cat", "dog", "emu"}},
      {{"cat", "emu"}, "ant", {"ant", "cat", "emu"}},
      {{"cat", "emu"}, "zebra", {"cat", "emu", "zebra"}},
      {{}, "dog", {"dog"}},
      {{"cat", "emu"}, "ca", {"ca", "cat", "emu"}},                // a prefix is smaller
      {{"cat", "emu"}, "\xe9t\xe9", {"cat", "emu", "\xe9t\xe9"}},  // bytes are unsigned
      {{"cat", "emu"}, "abcdefghij", {"abcdefghij", "cat", "emu"}},
      {{"cat", "emu"}, "abcdefghijk", {"cat", "emu"}},  // 11 characters: not memorized
  };
  for (const Case& c : cases) {
    // All cases share one state, so the table is rebuilt before each insertion.
    SetIndex(c.before);
    MemorizeAnswer(state(), c.keyword, "C:\\NEW.TXT");
    EXPECT_EQ(Keywords(), c.after) << c.keyword;
    // Look-up returns 0 for a keyword that is not there, which skips these checks for the refused
    // 11-character keyword. Its absence is already proved by the comparison with c.after.
    if (const std::uint16_t n = FindKeyword(state(), c.keyword)) {
      EXPECT_EQ(ReadEntry(state(), n).Path, "C:\\NEW.TXT");
      EXPECT_EQ(ReadEntry(state(), n).Used, 1);
    }
    for (const std::string& old : c.before) {
      // The old entry is searched for again because the insertion may have moved it: putting "ant"
      // before "cat" shifts "cat" from 1 to 2. Path and used mark have to travel with the keyword.
      const IndexEntry entry = ReadEntry(state(), FindKeyword(state(), old));
      EXPECT_EQ(entry.Path, PathFor(old)) << "moved entries keep their path";
      EXPECT_EQ(entry.Used, 0);
    }
  }
}

TEST_F(KeywordIndexTest, MemorizeRenewsAnEntryAndRefusesLongPaths) {
  SetIndex({"cat", "dog", "emu"});
  // A known keyword keeps its place and the count stays at 3. Only its path is replaced and its
  // used mark set.
  MemorizeAnswer(state(), "dog", "C:\\PETS\\DOG2.TXT");
  EXPECT_EQ(Keywords(), (std::vector<std::string>{"cat", "dog", "emu"}));
  EXPECT_EQ(ReadEntry(state(), 2).Path, "C:\\PETS\\DOG2.TXT");
  EXPECT_EQ(ReadEntry(state(), 2).Used, 1);

  // A path of 51 characters is one too long. It is refused whole, not cut, so a known keyword
  // keeps its old path and an unknown one is not added.
  MemorizeAnswer(state(), "dog", std::string(51, 'p'));
  EXPECT_EQ(ReadEntry(state(), 2).Path, "C:\\PETS\\DOG2.TXT");
  MemorizeAnswer(state(), "fox", std::string(51, 'p'));
  EXPECT_EQ(state().IndexCount, 3);
  // Exactly 50 characters still fit. "fox" sorts after "emu" and becomes entry 4.
  MemorizeAnswer(state(), "fox", std::string(50, 'p'));
  EXPECT_EQ(ReadEntry(state(), 4).Path, std::string(50, 'p'));
}

TEST_F(KeywordIndexTest, FullIndexRenewsButTakesNoNewKeyword) {
  std::vector<std::string> keywords;
  // Counting from 1000 gives every keyword four digits, so byte order equals number order and the
  // table is sorted from k1000 to k1999.
  for (int i = 0; i < 1000; ++i) keywords.push_back("k" + std::to_string(1000 + i));
  SetIndex(keywords);
  MemorizeAnswer(state(), "a", "C:\\A.TXT");  // would go first
  MemorizeAnswer(state(), "z", "C:\\Z.TXT");  // would go past the 1000th
  EXPECT_EQ(state().IndexCount, 1000);
  // The whole table is compared, not just the count, because a refused insertion that had already
  // shifted entries would leave the count right and the keywords wrong.
  EXPECT_EQ(Keywords(), keywords);
  MemorizeAnswer(state(), "k1500", "C:\\RENEWED.TXT");
  // k1000 is entry 1, so k1500 is entry 1500 - 1000 + 1 = 501. Renewal needs no free slot and
  // therefore works in a full table.
  EXPECT_EQ(ReadEntry(state(), 501).Path, "C:\\RENEWED.TXT");
}

TEST_F(KeywordIndexTest, FindKeywordComparesOneOrTwoEntriesDirectlyAndBisectsFromThree) {
  // Tables out of order show which entries a look-up visits.
  struct Case {
    std::vector<std::string> table;
    std::string key;
    // The entry number counted from 1; 0 stands for not found.
    std::uint16_t found;
  } cases[] = {
      {{}, "dog", 0},
      {{"dog"}, "dog", 1},
      {{"dog"}, "DOG", 1},  // the key is lower-cased, the entries are not
      {{"DOG"}, "DOG", 0},
      {{"zebra", "ant"}, "ant", 2},           // bisection would miss it
      {{"zebra", "ant", "cat"}, "ant", 2},    // entry 2 is looked at first
      {{"zebra", "ant", "cat"}, "zebra", 0},  // greater than entry 2, so entry 1 is never seen
      {{"ant", "emu", "cat"}, "ant", 1},      // smaller than entry 2: then entry 1
      {{"ant", "cat", "dog", "emu", "fox"}, "ca", 0},
      {{"ant", "ca", "cat", "emu", "\xe9t\xe9"}, "\xe9t\xe9", 5},
      {{"ant", "ca", "cat", "emu", "\xe9t\xe9"}, "ca", 2},
      {{"ant", "ca", "cat", "emu", "\xe9t\xe9"}, "cat", 3},
  };
  for (const Case& c : cases) {
    SetIndex(c.table);
    // With {"zebra", "ant", "cat"} and the key "zebra", entry 2 is smaller than the key, so the
    // search moves up to entry 3. "cat" does not match either and the result is 0, although entry
    // 1 holds the key.
    EXPECT_EQ(FindKeyword(state(), c.key), c.found) << c.key << " in a table of " << c.table.size();
  }
}

TEST_F(KeywordIndexTest, IndexFileRoundTripsByteForByte) {
  const Bytes file = HandRecord("dog", "C:\\PETS\\DOG.TXT", 1);
  files.files[kIndexFile] = file;
  LoadIndex(state());
  ASSERT_EQ(state().IndexCount, 1);
  EXPECT_EQ(ReadEntry(state(), 1).Keyword, "dog");
  EXPECT_EQ(ReadEntry(state(), 1).Path, "C:\\PETS\\DOG.TXT");
  EXPECT_EQ(ReadEntry(state(), 1).Used, 1);
  // The loaded file is removed first, so the bytes compared below can only come from SaveIndex.
  files.files.clear();
  SaveIndex(state());
  EXPECT_EQ(files.files[kIndexFile], file);
  EXPECT_EQ(state().IoStatus, 0);
}

TEST_F(KeywordIndexTest, LoadTakesWholeRecordsUpTo1000) {
  // Builds a file of count whole records followed by extra stray bytes, which stand for a record
  // cut short.
  auto records = [](std::size_t count, std::size_t extra) {
    Bytes file;
    for (std::size_t i = 0; i < count; ++i) {
      const Bytes record = HandRecord("k" + std::to_string(1000 + i), "C:\\F.TXT", 0);
      file.insert(file.end(), record.begin(), record.end());
    }
    file.insert(file.end(), extra, 'x');
    return file;
  };
  struct Case {
    Bytes file;
    std::uint16_t count;
  } cases[] = {
      {records(1000, 0), 1000}, {records(1, 1), 1},  {records(1001, 0), 1000},
      {records(3, 62), 3},      {records(0, 62), 0}, {Bytes{}, 0},
  };
  for (const Case& c : cases) {
    files.files[kIndexFile] = c.file;
    // A stale count shows that LoadIndex sets the count itself, even when the file is empty.
    state().IndexCount = 77;
    LoadIndex(state());
    // Three records and 62 stray bytes make 251 bytes: 251 / 63 is 3 and the rest is ignored. 1001
    // records are cut to 1000. Neither counts as an I/O error.
    EXPECT_EQ(state().IndexCount, c.count) << c.file.size() << " bytes";
    EXPECT_EQ(state().IoStatus, 0);
    if (c.count) {
      // Record n carries the number 999 + n, so the last of 1000 entries must be k1999. This shows
      // that the first records are the ones kept.
      EXPECT_EQ(ReadEntry(state(), c.count).Keyword, "k" + std::to_string(999 + c.count));
    }
  }
}

TEST_F(KeywordIndexTest, UnreadableOrMissingIndexLeavesItEmpty) {
  // A table from before must not survive a failed load, so the count starts above 0.
  state().IndexCount = 5;
  LoadIndex(state());
  EXPECT_EQ(state().IndexCount, 0);
  EXPECT_EQ(state().IoStatus, kIoNotFound);

  files.files[kIndexFile] = HandRecord("dog", "C:\\PETS\\DOG.TXT", 1);
  // The file now exists and is well formed, so the empty table and the status can only come from
  // the failed read.
  files.failRead = kIoAccessDenied;
  LoadIndex(state());
  EXPECT_EQ(state().IndexCount, 0);
  EXPECT_EQ(state().IoStatus, kIoAccessDenied);
}

TEST_F(KeywordIndexTest, NoIndexAtStartAndNothingMemorizedLeavesNoFile) {
  LoadIndex(state());
  // Saving an empty table means deleting index.dat, not writing a file of zero length. The status
  // left by the load is replaced by 0.
  SaveIndex(state());
  EXPECT_TRUE(files.files.empty());
  EXPECT_EQ(files.replaces, 0);
  EXPECT_EQ(state().IoStatus, 0);  // a missing file is no error to delete
}

TEST_F(KeywordIndexTest, DamagedFilesLoadWithoutReadingPastAField) {
  // The seed is fixed and the standard defines the output of mt19937, so each run damages the file
  // in the same way.
  std::mt19937 random(7);
  // Forty whole records and 17 bytes of a forty-first. The expected count below is the file size
  // divided by 63, rounded down.
  Bytes noise(63 * 40 + 17);
  for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
  Bytes maxed(63 * 3 + 30, 255);  // every length byte 255, the last record cut short
  for (const Bytes& file : {noise, maxed}) {
    files.files[kIndexFile] = file;
    LoadIndex(state());
    ASSERT_EQ(state().IndexCount, file.size() / 63);
    for (std::size_t k = 1; k <= state().IndexCount; ++k) {
      const IndexEntry entry = ReadEntry(state(), k);
      EXPECT_LE(entry.Keyword.size(), 10u);
      EXPECT_LE(entry.Path.size(), 50u);
    }
    // Everything that reads the records stays within them (the sanitizer build watches).
    SetTerms({"dog", "cat"});
    RecallAnswer(state());
    // An insertion reads, compares and moves entries, so it takes the damaged records through more
    // code than loading and saving alone.
    MemorizeAnswer(state(), "dog", "C:\\PETS\\DOG.TXT");
    ClearUsedFlags(state());
    SaveIndex(state());
    const Bytes& saved = files.files[kIndexFile];
    ASSERT_EQ(saved.size() % 63, 0u);
    // Steps from record to record; offsets 0 and 11 are the two length bytes. Lengths above their
    // field must not return to the disk, even if they came from there.
    for (std::size_t at = 0; at < saved.size(); at += 63) {
      EXPECT_LE(saved[at], 10);
      EXPECT_LE(saved[at + 11], 50);
    }
  }
}

TEST_F(KeywordIndexTest, SavedRecordsHaveZerosPastTheirLengths) {
  Bytes file = HandRecord("dog", "C:\\PETS\\DOG.TXT", 0);
  // Copied before the filler is spoiled, since this is what the save has to produce. One load and
  // save replaces the junk with zeros.
  const Bytes clean = file;
  std::fill(file.begin() + 4, file.begin() + 11, 'z');
  std::fill(file.begin() + 27, file.begin() + 62, 'z');
  files.files[kIndexFile] = file;
  LoadIndex(state());
  SaveIndex(state());
  EXPECT_EQ(files.files[kIndexFile], clean);
}

TEST_F(KeywordIndexTest, FailedSaveLeavesTheOldFile) {
  const Bytes old = HandRecord("dog", "C:\\PETS\\DOG.TXT", 1);
  files.files[kIndexFile] = old;
  // The table differs from the file in content and size, so a save that got partly through would
  // show in the comparison.
  SetIndex({"ant", "bee"});
  files.failReplace = kIoWriteFault;
  SaveIndex(state());
  EXPECT_EQ(files.files[kIndexFile], old);
  EXPECT_EQ(state().IoStatus, kIoWriteFault);

  // The second save works without building the table again, which shows that the failed one left
  // both entries in memory: 2 records of 63 bytes.
  files.failReplace = 0;
  SaveIndex(state());
  EXPECT_EQ(files.files[kIndexFile].size(), 2 * 63u);
}

// A protected index.dat (read-only, or not this user's to read) is loaded as
// any other, but no save replaces or deletes it, and nothing is said of it.
TEST_F(KeywordIndexTest, AProtectedIndexIsLoadedAndNeverReplacedNorDeleted) {
  const Bytes old = HandRecord("dog", "C:\\PETS\\DOG.TXT", 0);
  files.files[kIndexFile] = old;
  files.protectedFiles.insert(kIndexFile);
  LoadIndex(state());
  ASSERT_EQ(state().IndexCount, 1);

  // Changes the table so that the save has something new to write; an unchanged table would leave
  // equal bytes even if the file were replaced.
  MemorizeAnswer(state(), "cat", "C:\\PETS\\CAT.TXT");
  SaveIndex(state());
  EXPECT_EQ(files.files[kIndexFile], old);

  chat.dialogs.answerYes = true;
  // Emptying the table turns the next save from a replacement into a deletion, so both ways of
  // touching the protected file are tried.
  Button8Click(state());
  EXPECT_EQ(state().IndexCount, 0) << "Jettison still empties the table";
  SaveIndex(state());
  EXPECT_EQ(files.files[kIndexFile], old);
  // Unchanged bytes alone would not show an attempt that rewrote the same contents, so the
  // counters must be zero as well.
  EXPECT_EQ(files.replaces + files.deletes, 0);
  EXPECT_TRUE(chat.dialogs.messages.empty());
  EXPECT_TRUE(chat.dialogs.ioErrors.empty());

  files.protectedFiles.clear();  // once the user allows it, the next save deletes it
  SaveIndex(state());
  EXPECT_FALSE(files.files.count(kIndexFile));
}

TEST_F(KeywordIndexTest, SaveWritesNothingAboveThe1000thEntry) {
  std::vector<std::string> keywords;
  for (int i = 0; i < 1000; ++i) keywords.push_back("k" + std::to_string(1000 + i));
  SetIndex(keywords);
  state().IndexCount = 1200;  // a count that no operation of the index leaves
  SaveIndex(state());
  // 1000 records of 63 bytes. Trusting the count of 1200 would give 75600 bytes.
  EXPECT_EQ(files.files[kIndexFile].size(), 63000u);
}

TEST_F(KeywordIndexTest, RecallLoadsTheFileOfTheFirstTermInTheIndex) {
  SetIndex({"cat", "dog", "emu"});
  drive.AddFile(PathFor("dog"), "the dog barked\nall night\n");
  // "owl" is not in the index and is passed over, "dog" is found and recalled, and "emu" is left
  // alone although the index has it too.
  SetTerms({"owl", "dog", "emu"});
  // Any value other than 1 would do; it makes the reset to the first line visible.
  state().MatchLine = 40;
  RecallAnswer(state());
  EXPECT_TRUE(state().MemorizedLoaded);
  EXPECT_TRUE(state().RandomStartDone);
  // The file on the drive ends its lines with a bare line feed, while the workspace receives
  // carriage return and line feed.
  EXPECT_EQ(state().Form1.workspace.Text(), "the dog barked\r\nall night\r\n");
  // The buffer is only needed during the load. It has to be gone afterwards, just as the file has
  // to be closed again.
  EXPECT_EQ(state().TextBuffer, nullptr);
  EXPECT_EQ(state().CurrentFile, PathFor("dog"));
  EXPECT_EQ(state().SourceFile, PathFor("dog"));
  EXPECT_EQ(state().SectionNo, 1);
  EXPECT_EQ(state().MatchLine, 1);
  EXPECT_EQ(ReadEntry(state(), 2).Used, 1);
  EXPECT_EQ(ReadEntry(state(), 3).Used, 0);
  EXPECT_EQ(drive.openFiles, 0);
}

TEST_F(KeywordIndexTest, RecallStopsAtTheFirstTermFoundEvenWhenItIsUsed) {
  SetIndex({"cat", "dog"});
  drive.AddFile(PathFor("cat"), "cats\r\n");
  drive.AddFile(PathFor("dog"), "dogs\r\n");
  // Memorizing sets the used mark, so "cat" is found but may not be recalled again in this chat.
  MemorizeAnswer(state(), "cat", PathFor("cat"));  // used in this chat
  SetTerms({"cat", "dog"});
  RecallAnswer(state());
  EXPECT_FALSE(state().MemorizedLoaded);
  // The search does not go on to "dog", although that entry is unused and its file exists. An
  // empty list of opened files shows that neither file was tried.
  EXPECT_TRUE(drive.opened.empty());
}

TEST_F(KeywordIndexTest, EachEntryIsRecalledOncePerChat) {
  SetIndex({"cat"});
  drive.AddFile(PathFor("cat"), "cats\r\n");
  drive.AddFile("C:\\DOGS.TXT", "dogs\r\n");
  MemorizeAnswer(state(), "dog", "C:\\DOGS.TXT");  // memorized in this chat
  auto recalled = [&](const std::string& term) {
    // Cleared before each recall so that success in an earlier call cannot be taken for success in
    // this one.
    state().MemorizedLoaded = false;
    SetTerms({term});
    RecallAnswer(state());
    return state().MemorizedLoaded;
  };
  EXPECT_TRUE(recalled("cat"));
  EXPECT_FALSE(recalled("cat"));
  EXPECT_FALSE(recalled("dog"));
  // Clears the marks of recalled and newly memorized entries alike, which is why "dog" can now be
  // recalled for the first time.
  ClearUsedFlags(state());  // the next chat
  EXPECT_TRUE(recalled("cat"));
  EXPECT_TRUE(recalled("dog"));
}

TEST_F(KeywordIndexTest, RecallWithNothingToRecallDoesNothing) {
  SetTerms({"cat"});
  RecallAnswer(state());  // empty index
  SetIndex({"cat"});
  // Terms start at 'b', so 'a' means an empty range. The '\0' below lies even further down and
  // must not start a search either.
  state().LastTerm = 'a';  // no letter in use
  RecallAnswer(state());
  state().LastTerm = '\0';
  RecallAnswer(state());
  EXPECT_TRUE(drive.opened.empty());
  // The entry is still there: a recall that finds no term must not be mistaken for a file that
  // failed to load, which would remove it.
  EXPECT_EQ(state().IndexCount, 1);
}

TEST_F(KeywordIndexTest, AFileThatNoLongerLoadsIsForgotten) {
  // No file is added to the drive, so the entry for "dog" points to a path that cannot be opened.
  SetIndex({"ant", "dog", "emu"});
  SetTerms({"dog"});
  state().CurrentFile = "C:\\LETTERS\\OLD.TXT";
  state().SectionNo = 4;
  state().MatchLine = 12;
  state().Form1.workspace.SetText("what was there");
  RecallAnswer(state());
  // The entry is removed and those after it move down, so "emu" goes from 3 to 2 and takes its
  // path along.
  EXPECT_EQ(Keywords(), (std::vector<std::string>{"ant", "emu"}));
  EXPECT_EQ(ReadEntry(state(), 2).Path, PathFor("emu"));
  EXPECT_EQ(state().CurrentFile, "C:\\LETTERS\\OLD.TXT");
  EXPECT_EQ(state().SectionNo, 4);
  // SourceFile is the one value here that does change: it names the file that was tried, even
  // though the load failed. The current file, section, match line and workspace keep what they
  // had.
  EXPECT_EQ(state().SourceFile, PathFor("dog"));
  EXPECT_FALSE(state().MemorizedLoaded);
  EXPECT_EQ(state().MatchLine, 12);
  EXPECT_EQ(state().Form1.workspace.Text(), "what was there");
  EXPECT_EQ(state().TextBuffer, nullptr);
}

TEST_F(KeywordIndexTest, JettisonAsksAndEmptiesOnYes) {
  files.files[kIndexFile] = HandRecord("dog", "C:\\PETS\\DOG.TXT", 0);
  LoadIndex(state());
  chat.dialogs.answerYes = false;
  Button8Click(state());
  EXPECT_EQ(state().IndexCount, 1);
  // The question is asked even though the answer is no. The assertion also guarantees that there
  // is a first position to read on the next line.
  ASSERT_EQ(chat.dialogs.questions, std::vector<std::string>{"Remove keyword index?"});
  EXPECT_EQ(chat.dialogs.questionPositions[0], std::make_pair(100, 310));

  chat.dialogs.answerYes = true;
  Button8Click(state());
  EXPECT_EQ(state().IndexCount, 0);
  EXPECT_TRUE(files.files.count(kIndexFile)) << "the file is left until the window closes";
  // Jettison only empties the table in memory. It is the save of an empty table that deletes the
  // file.
  SaveIndex(state());
  EXPECT_FALSE(files.files.count(kIndexFile));
}

}  // namespace
}  // namespace parlivo
