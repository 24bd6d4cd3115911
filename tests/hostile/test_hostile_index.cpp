// A damaged index.dat beside the program: lengths that claim more than their
// fields, a record cut short, more records than the table holds, random
// bytes, nothing at all, or no plain file. Each loads through the real
// program folder without a field being read past its end (the sanitizer
// build watches the block), every operation on the index stays within it, and
// the next save writes a clean file. A save killed at any moment leaves the
// old file or a new complete one, never a broken one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "analysis/query_engine.h"
#include "hostile/hostile_round.h"
#include "memory/jettison.h"
#include "memory/keyword_index.h"
#include "platform/posix_drive_files.h"
#include "platform/posix_program_files.h"
#include "support/fakes.h"
#include "support/memory_program_files.h"

namespace parlivo::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kKeywordChars = 10;
constexpr std::size_t kPathChars = 50;

Bytes Record(std::uint8_t keywordLength, std::string_view keyword, std::uint8_t pathLength,
             std::string_view path, std::uint8_t used) {
  Bytes record(kIndexEntrySize, 0);
  record[0] = keywordLength;
  std::memcpy(&record[1], keyword.data(), std::min(keyword.size(), kKeywordChars));
  record[11] = pathLength;
  std::memcpy(&record[12], path.data(), std::min(path.size(), kPathChars));
  record[62] = used;
  return record;
}

Bytes Records(std::size_t count) {
  Bytes bytes;
  for (std::size_t i = 0; i < count; ++i) {
    char keyword[11];
    std::snprintf(keyword, sizeof keyword, "k%04zu", i);
    const std::string path = "C:\\K\\" + std::string(keyword) + ".TXT";
    const Bytes record = Record(5, keyword, static_cast<std::uint8_t>(path.size()), path, 0);
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  return bytes;
}

Bytes RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 engine(seed);
  Bytes bytes(size);
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(engine());
  return bytes;
}

struct DamagedIndex {
  const char* name;
  Bytes bytes;
  std::string recalled = {};  // the text a message recalls from the damaged entries, when one does
};

std::vector<DamagedIndex> DamagedIndexes() {
  std::vector<DamagedIndex> cases;
  cases.push_back({"EveryByte255", Bytes(63 * 7, 255)});
  Bytes lengths255;
  for (const char* keyword : {"catcatcatc", "dogdogdogd", "emuemuemue"}) {
    // The path's 50 characters name PETS.TXT (empty names between backslashes are passed over).
    const Bytes record = Record(255, keyword, 255, "C:\\" + std::string(39, '\\') + "PETS.TXT", 255);
    lengths255.insert(lengths255.end(), record.begin(), record.end());
  }
  cases.push_back({"EveryLengthByte255", lengths255, "The cat sat on the mat.\r\n"});
  Bytes truncated = Records(3);
  truncated.resize(truncated.size() + 20, 'x');
  cases.push_back({"TruncatedRecord", truncated});
  cases.push_back({"ThousandAndOneRecords", Records(1001)});
  cases.push_back({"ThousandRecordsAndAHalf", [] {
                     Bytes b = Records(1001);
                     b.resize(1000 * 63 + 31);
                     return b;
                   }()});
  for (unsigned seed = 1; seed <= 4; ++seed) {
    const std::size_t sizes[] = {63, 640, 63 * 500 + 17, 100000};
    cases.push_back({"RandomBytes", RandomBytes(sizes[seed - 1], seed)});
  }
  cases.push_back({"Empty", {}});
  cases.push_back({"OneByte", {10}});
  cases.push_back({"SixtyTwoBytes", Bytes(62, 3)});
  return cases;
}

// The index's text fields as the file holds them, clamped to their fields:
// what every entry must read back as, and no byte of a neighbouring field.
std::string FieldText(const Bytes& bytes, std::size_t record, std::size_t offset, std::size_t room) {
  const std::uint8_t* field = bytes.data() + record * kIndexEntrySize + offset;
  return std::string(reinterpret_cast<const char*>(field + 1), std::min<std::size_t>(field[0], room));
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file as SaveIndex writes it: whole records, lengths within their fields,
// zeros past them, Used 0 or 1, keywords in ascending order without repeats.
std::string WhyNotAClean(const Bytes& bytes) {
  if (bytes.empty() || bytes.size() % kIndexEntrySize != 0 || bytes.size() > kIndexBytes)
    return "size " + std::to_string(bytes.size());
  std::string previous;
  for (std::size_t r = 0; r < bytes.size() / kIndexEntrySize; ++r) {
    const std::uint8_t* record = bytes.data() + r * kIndexEntrySize;
    if (record[0] > kKeywordChars || record[11] > kPathChars || record[62] > 1)
      return "record " + std::to_string(r + 1) + " has a length or mark out of range";
    for (std::size_t i = 1 + record[0]; i <= kKeywordChars; ++i)
      if (record[i] != 0) return "record " + std::to_string(r + 1) + " has bytes past its keyword";
    for (std::size_t i = 12 + record[11]; i < 62; ++i)
      if (record[i] != 0) return "record " + std::to_string(r + 1) + " has bytes past its path";
    const std::string keyword(reinterpret_cast<const char*>(record + 1), record[0]);
    if (r > 0 && !(previous < keyword)) return "record " + std::to_string(r + 1) + " is out of order";
    previous = keyword;
  }
  return "";
}

class HostileIndex : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.Root().empty());
    chat_.state.host.programFiles = &files_;
    chat_.state.host.drives = &drive_;
    chat_.state.ProgramDir = folder_.Root() + "/";
    indexPath_ = chat_.state.ProgramDir + "index.dat";
  }

  HostTree folder_;  // the program's folder
  HostTree driveFolder_;
  PosixDriveFiles drive_{{{'c', driveFolder_.Root()}}};
  PosixProgramFiles files_;
  TestChat chat_;
  std::string indexPath_;
};

TEST_F(HostileIndex, DamagedFilesLoadWithinTheirFieldsAndSaveClean) {
  driveFolder_.File("PETS.TXT", "The cat sat on the mat.\r\n");
  for (const DamagedIndex& c : DamagedIndexes()) {
    SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(c.bytes.size()) + " bytes");
    ChatState& state = chat_.state;
    WriteFile(indexPath_, c.bytes);
    LoadIndex(state);
    const std::size_t records = std::min(c.bytes.size() / kIndexEntrySize, kIndexEntries);
    ASSERT_EQ(state.IndexCount, records);
    for (std::size_t k = 1; k <= records; ++k) {
      const IndexEntry entry = ReadEntry(state, k);
      ASSERT_EQ(entry.Keyword.view(), FieldText(c.bytes, k - 1, 0, kKeywordChars)) << k;
      ASSERT_EQ(entry.Path.view(), FieldText(c.bytes, k - 1, 11, kPathChars)) << k;
      EXPECT_LE(FindKeyword(state, entry.Keyword.view()), state.IndexCount);
    }

    // Recall from a damaged entry, memorize into a damaged table, then save.
    ClearUsedFlags(state);
    state.Form1.workspace.Clear();
    for (const char* message : {"catcatcatc", "dogdogdogd", "k0003", "zzz"}) {
      SetUpQuery(state, message);
      RecallAnswer(state);
      ASSERT_LE(state.IndexCount, kIndexEntries);
    }
    if (!c.recalled.empty()) {
      EXPECT_EQ(state.Form1.workspace.Text(), c.recalled);
    }
    MemorizeAnswer(state, "cat", "C:\\PETS.TXT");
    ASSERT_LE(state.IndexCount, kIndexEntries);
    SaveIndex(state);
    const std::uint16_t saved = state.IndexCount;
    if (saved == 0) {
      EXPECT_FALSE(std::filesystem::exists(indexPath_));
      continue;
    }
    const Bytes written = ReadFile(indexPath_);
    EXPECT_EQ(written.size(), saved * kIndexEntrySize);
    // Damaged keywords stay in the order they came in; the fields must be clean all the same.
    std::string why = WhyNotAClean(written);
    if (why.find("out of order") != std::string::npos) why.clear();
    EXPECT_EQ(why, "");
    LoadIndex(state);
    EXPECT_EQ(state.IndexCount, saved);
  }
}

// A file of gigabytes in index.dat's place costs no more than the table holds.
TEST_F(HostileIndex, SparseFileOfFourGigabytesLoadsTheFirstThousandRecords) {
  folder_.Sparse("index.dat", off_t{4} << 30);
  LoadIndex(chat_.state);
  EXPECT_EQ(chat_.state.IndexCount, kIndexEntries);
  EXPECT_EQ(chat_.state.IoStatus, kIoOk);
}

// Memorized files that have become hostile since: a pipe, a device, a file of
// gigabytes, a link loop, a folder, nothing. Recalling them never blocks; what
// no longer loads is forgotten, the rest loads its first section.
TEST_F(HostileIndex, RecallOfAMemorizedFileThatTurnedHostile) {
  driveFolder_.Pipe("pipe.txt");
  driveFolder_.Link("zero.txt", "/dev/zero");
  driveFolder_.Sparse("big.txt", off_t{4} << 30);
  driveFolder_.Link("loop.txt", "loop.txt");
  driveFolder_.Folder("dir.txt");
  ChatState& state = chat_.state;
  for (const auto& [keyword, path] :
       std::vector<std::pair<std::string, std::string>>{{"pipe", "C:\\PIPE.TXT"},
                                                        {"zero", "C:\\ZERO.TXT"},
                                                        {"big", "C:\\BIG.TXT"},
                                                        {"loop", "C:\\LOOP.TXT"},
                                                        {"dir", "C:\\DIR.TXT"},
                                                        {"gone", "C:\\GONE.TXT"}})
    MemorizeAnswer(state, keyword, path);
  ClearUsedFlags(state);
  alarm(30);  // a blocking open would hang here: the alarm ends the program
  for (const char* keyword : {"pipe", "zero", "big", "loop", "dir", "gone"}) {
    SetUpQuery(state, keyword);
    RecallAnswer(state);
  }
  alarm(0);
  ASSERT_EQ(state.IndexCount, 1);
  EXPECT_EQ(ReadEntry(state, 1).Keyword.view(), "big");
  EXPECT_TRUE(state.MemorizedLoaded);
  EXPECT_LE(state.Form1.workspace.Text().size(), 32767u);
}

// A memorized file renamed since the walk listed its folder, in case only, is
// still the file that answered: it is recalled, and its entry kept.
TEST_F(HostileIndex, RecallOfAFileRenamedSinceItsFolderWasListed) {
  driveFolder_.File("docs/Cat.txt", "The cat sat on the mat.\r\n");
  ChatState& state = chat_.state;
  SearchRec listing;
  ASSERT_EQ(drive_.FindFirst("c:\\docs\\*.*", 0xED, listing, nullptr), kIoOk);
  ASSERT_EQ(listing.current.name, "Cat.txt");
  MemorizeAnswer(state, "cat", "c:\\docs\\" + listing.current.name);
  ClearUsedFlags(state);
  std::filesystem::rename(driveFolder_.Host("docs/Cat.txt"), driveFolder_.Host("docs/cat.txt"));
  SetUpQuery(state, "cat");
  RecallAnswer(state);
  EXPECT_TRUE(state.MemorizedLoaded);
  EXPECT_EQ(state.Form1.workspace.Text(), "The cat sat on the mat.\r\n");
  ASSERT_EQ(state.IndexCount, 1);
  EXPECT_EQ(ReadEntry(state, 1).Path.view(), "c:\\docs\\Cat.txt");
}

// An index.dat in a place where no plain file stands is no index, and opening it never blocks.
TEST_F(HostileIndex, WhatIsNoPlainFileLoadsAsAnEmptyIndex) {
  alarm(30);  // a blocking open would hang here: the alarm ends the program
  const struct {
    const char* name;
    void (*make)(const HostTree&);
  } kinds[] = {
      {"pipe", [](const HostTree& folder) { folder.Pipe("index.dat"); }},
      {"folder", [](const HostTree& folder) { folder.Folder("index.dat"); }},
      {"link to /dev/zero", [](const HostTree& folder) { folder.Link("index.dat", "/dev/zero"); }},
      {"link to /dev/urandom", [](const HostTree& folder) { folder.Link("index.dat", "/dev/urandom"); }},
      {"link loop", [](const HostTree& folder) { folder.Link("index.dat", "index.dat"); }},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    std::filesystem::remove_all(indexPath_);
    kind.make(folder_);
    chat_.state.IndexCount = 7;
    LoadIndex(chat_.state);
    EXPECT_EQ(chat_.state.IndexCount, 0);
    EXPECT_NE(chat_.state.IoStatus, kIoOk);
  }
  alarm(0);
  std::filesystem::remove_all(indexPath_);
}

// The user's protection of index.dat holds through the whole program: a
// read-only file is loaded, memorized into and jettisoned, and closing leaves
// it as it was. Root could write it all the same; the mode decides.
TEST_F(HostileIndex, AReadOnlyIndexIsLoadedAndOutlivesJettisonAndClose) {
  const Bytes old = Records(3);
  WriteFile(indexPath_, old);
  folder_.Mode("index.dat", 0444);
  ChatState& state = chat_.state;
  LoadIndex(state);
  ASSERT_EQ(state.IndexCount, 3);
  MemorizeAnswer(state, "cat", "C:\\PETS.TXT");
  SaveIndex(state);
  EXPECT_EQ(ReadFile(indexPath_), old);
  chat_.dialogs.answerYes = true;
  Button8Click(state);
  EXPECT_EQ(state.IndexCount, 0);
  SaveIndex(state);
  ASSERT_TRUE(std::filesystem::exists(indexPath_));
  EXPECT_EQ(ReadFile(indexPath_), old);
  EXPECT_EQ(std::filesystem::status(indexPath_).permissions(), std::filesystem::perms(0444));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Root()),
                          std::filesystem::directory_iterator()),
            1);
  EXPECT_TRUE(chat_.dialogs.messages.empty());
}

// index.dat kept elsewhere through a link: the save lands in the file it names.
TEST_F(HostileIndex, ALinkedIndexIsSavedIntoTheFileItNames) {
  HostTree elsewhere;
  WriteFile(elsewhere.Root() + "/kept.dat", Records(2));
  folder_.Link("index.dat", elsewhere.Root() + "/kept.dat");
  ChatState& state = chat_.state;
  LoadIndex(state);
  ASSERT_EQ(state.IndexCount, 2);
  MemorizeAnswer(state, "cat", "C:\\PETS.TXT");
  SaveIndex(state);
  EXPECT_TRUE(std::filesystem::is_symlink(indexPath_));
  const Bytes saved = ReadFile(elsewhere.Root() + "/kept.dat");
  EXPECT_EQ(saved.size(), 3 * kIndexEntrySize);
  EXPECT_EQ(WhyNotAClean(saved), "");
  LoadIndex(state);
  EXPECT_EQ(state.IndexCount, 3);
}

// ---------------------------------------------------------------------------
// Killed while saving.

std::string Keyword(long generation) {
  char text[11];
  std::snprintf(text, sizeof text, "w%03ld", generation % 400);
  return text;
}

// One step of the saving program: the index as loaded, with the next
// generation memorized. "gen" names the generation that a file holds.
void NextGeneration(ChatState& state) {
  const std::uint16_t at = FindKeyword(state, "gen");
  const long generation = at ? std::stol(std::string(ReadEntry(state, at).Path.view()).substr(7)) : 0;
  MemorizeAnswer(state, "gen", "C:\\GEN\\" + std::to_string(generation + 1));
  MemorizeAnswer(state, Keyword(generation + 1), "C:\\WORDS\\" + std::to_string(generation + 1) + ".TXT");
}

long GenerationOf(const Bytes& bytes) {
  for (std::size_t r = 0; r < bytes.size() / kIndexEntrySize; ++r) {
    const IndexEntry entry = DecodeIndexEntry(bytes.data() + r * kIndexEntrySize);
    if (entry.Keyword.view() == "gen") return std::stol(std::string(entry.Path.view()).substr(7));
  }
  return -1;
}

// The file that `steps` saves after `from` leave, computed in memory.
Bytes AfterSaves(const Bytes& from, long steps) {
  TestChat chat;
  MemoryProgramFiles files("/mem/");
  files.files["/mem/index.dat"] = from;
  chat.state.host.programFiles = &files;
  chat.state.ProgramDir = "/mem/";
  for (long i = 0; i < steps; ++i) {
    LoadIndex(chat.state);
    NextGeneration(chat.state);
    SaveIndex(chat.state);
  }
  return files.files["/mem/index.dat"];
}

// Loads, memorizes and saves through the real program folder until killed.
[[noreturn]] void SaveUntilKilled(const std::string& programDir, int ready) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  PosixProgramFiles files;
  TestChat chat;
  chat.state.host.programFiles = &files;
  chat.state.ProgramDir = programDir;
  const char go = 1;
  if (write(ready, &go, 1) != 1) _exit(2);
  for (;;) {
    LoadIndex(chat.state);
    NextGeneration(chat.state);
    SaveIndex(chat.state);
  }
}

class KilledWhileSaving : public HostileIndex {
 protected:
  // Starts the saving program again and again over the same folder and kills
  // it at a random moment; after each kill index.dat must be the file as it
  // was before that run or one that a whole save of that run wrote.
  void KillAgainAndAgain(int times) {
    {
      ChatState& state = chat_.state;
      MemorizeAnswer(state, "cat", "C:\\PETS\\CAT.TXT");
      NextGeneration(state);
      SaveIndex(state);
    }
    std::mt19937 engine(12345);
    Bytes old = ReadFile(indexPath_);
    ASSERT_EQ(WhyNotAClean(old), "");
    for (int kill = 1; kill <= times; ++kill) {
      int ready[2];
      ASSERT_EQ(pipe(ready), 0);
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        close(ready[0]);
        SaveUntilKilled(chat_.state.ProgramDir, ready[1]);
      }
      close(ready[1]);
      char go = 0;
      ASSERT_EQ(read(ready[0], &go, 1), 1);
      close(ready[0]);
      std::this_thread::sleep_for(std::chrono::microseconds(engine() % 20000));
      ::kill(child, SIGKILL);
      int status = 0;
      waitpid(child, &status, 0);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the saving program ended by itself";

      ASSERT_TRUE(std::filesystem::is_regular_file(indexPath_)) << "no index.dat after kill " << kill;
      const Bytes now = ReadFile(indexPath_);
      ASSERT_EQ(WhyNotAClean(now), "") << "after kill " << kill;
      const long was = GenerationOf(old);
      const long is = GenerationOf(now);
      ASSERT_GE(is, was) << "after kill " << kill;
      ASSERT_EQ(now, AfterSaves(old, is - was)) << "index.dat is not a whole save, after kill " << kill;
      if (is > was) ++newFiles_;
      old = now;
    }
  }

  int newFiles_ = 0;
};

TEST_F(KilledWhileSaving, LeavesTheOldOrANewCompleteFile) {
  KillAgainAndAgain(150);
  EXPECT_GT(newFiles_, 0) << "no run lived long enough to save: the kills proved nothing";
}

// Saves killed while they write leave at most the one file written aside,
// under its fixed name, which the next save writes over: nothing piles up.
TEST_F(KilledWhileSaving, LeavesAtMostItsOneFileAsideInTheProgramFolder) {
  KillAgainAndAgain(100);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.Root()))
    if (entry.path().filename() != "index.dat") left.push_back(entry.path().filename().string());
  EXPECT_LE(left.size(), 1u);
  for (const std::string& name : left) EXPECT_EQ(name, "index.dat.new");
}

}  // namespace
}  // namespace parlivo::testing
