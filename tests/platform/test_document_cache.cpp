// The cache of documents' texts: kept under every part of its key and found
// again by a later run, a document without text kept as such, compressed,
// bounded with the least recently used texts dropped first, and of no use,
// but no harm, when it is damaged, locked, no regular file or cannot be made.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "extract/document_protocol.h"
#include "platform/platform_test_support.h"
#include "platform/posix_document_cache.h"

namespace parlivo {
namespace {

using Kept = DocumentCache::Kept;

// Only the path varies between calls; the other five fields are fixed, so a test can change a
// single one and know what caused a miss. Both times count nanoseconds: 1700000000123456789 is
// 1700000000 s and 123456789 ns.
DocumentKey Key(const std::string& path) {
  DocumentKey key;
  key.hostPath = path;
  key.device = 2049;
  key.inode = 131;
  key.size = 5000;
  key.modified = 1700000000123456789;
  key.changed = 1700000000987654321;
  return key;
}

std::string Prose(std::size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += "The owl hoots at night over the barn. ";
  // The loop overshoots by less than one sentence and this cuts it back: for 20000 bytes, 527
  // copies of 38 bytes make 20026.
  text.resize(bytes);
  return text;
}

// Text that does not compress: every text of it its own.
std::string Noise(std::size_t bytes, unsigned seed) {
  std::string text(bytes, '\0');
  for (char& c : text) {
    // The unsigned product wraps around, which is well defined, so a seed gives the same bytes on
    // every run. The byte is taken from bit 16 up because the lowest bits of such a generator
    // repeat after a few steps.
    seed = seed * 1103515245 + 12345;
    c = static_cast<char>(seed >> 16);
  }
  return text;
}

// Runs SQL on the cache's database as another program would.
void Sql(const std::string& database, const std::string& sql) {
  sqlite3* db = nullptr;
  // ASSERT_EQ needs a function returning void, and it leaves only this helper: the calling test
  // goes on after a failed open.
  ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

long long SqlNumber(const std::string& database, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open(database.c_str(), &db);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
  // A statement that cannot be prepared stays null; stepping it reports misuse instead of a row,
  // so the result is -1, as it is for a query without rows.
  const long long value = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return value;
}

// Gives an empty string for a file that cannot be opened.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test gets a temporary root of its own. The cache folder below it is not made here, so a
// test can leave that to the cache or put something in its way first.
class DocumentCacheTest : public ::testing::Test {
 protected:
  // A cache that hangs ends the test program, naming itself.
  DocumentCacheTest() { alarm(60); }
  // Cancels the pending alarm, so that the time one test used does not count against the next.
  ~DocumentCacheTest() override { alarm(0); }
  std::string Folder() const { return (root_.Path() / "parlivo").string(); }
  std::string Database() const { return DocumentCache::DatabasePath(Folder()); }

  testing::TempFolder root_;
};

TEST_F(DocumentCacheTest, KeepsEachTextUnderAllThatCanChangeItAndFindsItInALaterRun) {
  const std::string text = Prose(20000);
  {
    // The inner scope destroys this cache before the second one opens the same folder, which
    // stands for the end of an earlier run.
    DocumentCache cache(Folder());
    cache.Keep(Key("/home/u/owl.pdf"), Kept::kText, text);
    cache.Keep(Key("/home/u/scan.pdf"), Kept::kNoText, {});
  }
  DocumentCache cache(Folder());
  std::string found;
  EXPECT_EQ(cache.Look(Key("/home/u/owl.pdf"), found), Kept::kText);
  EXPECT_EQ(found, text);
  EXPECT_EQ(cache.Look(Key("/home/u/scan.pdf"), found), Kept::kNoText) << "not read again until it changes";
  // The look before left 20000 bytes in found, so this also shows that a document without text
  // clears the caller's string.
  EXPECT_EQ(found, "");
  EXPECT_EQ(cache.Look(Key("/home/u/other.pdf"), found), Kept::kNothing);

  const std::vector<std::pair<const char*, void (*)(DocumentKey&)>> changes = {
      {"device", [](DocumentKey& k) { ++k.device; }},
      {"inode", [](DocumentKey& k) { ++k.inode; }},
      {"size", [](DocumentKey& k) { ++k.size; }},
      {"modification time, by a nanosecond", [](DocumentKey& k) { ++k.modified; }},
      {"change time, by a nanosecond", [](DocumentKey& k) { ++k.changed; }},
  };
  for (const auto& [what, change] : changes) {
    DocumentKey key = Key("/home/u/owl.pdf");
    change(key);
    EXPECT_EQ(cache.Look(key, found), Kept::kNothing) << what;
    EXPECT_EQ(cache.Look(Key("/home/u/scan.pdf"), found), Kept::kNoText);
  }
  EXPECT_LT(SqlNumber(Database(), "SELECT length(text) FROM documents WHERE yields_text = 1"), 2000)
      << "kept compressed";
  // A reader of another version reads it again.
  Sql(Database(), "UPDATE documents SET reader = reader + 1");
  // The cache stayed open while another connection changed the rows, so its answer has to come
  // from the database and not from what it held in memory.
  EXPECT_EQ(cache.Look(Key("/home/u/owl.pdf"), found), Kept::kNothing);
  EXPECT_EQ(cache.Look(Key("/home/u/scan.pdf"), found), Kept::kNothing);
  // A changed document is kept in the place of its old text.
  DocumentKey changed = Key("/home/u/owl.pdf");
  ++changed.size;
  cache.Keep(changed, Kept::kText, "New text.\n");
  EXPECT_EQ(cache.Look(changed, found), Kept::kText);
  EXPECT_EQ(found, "New text.\n");
  // The owl's new entry replaced the old one although size and reader both differed; a row for
  // each distinct key would make three.
  EXPECT_EQ(SqlNumber(Database(), "SELECT count(*) FROM documents"), 2);
}

TEST_F(DocumentCacheTest, StaysWithinItsBoundDroppingTheLeastRecentlyUsedFirst) {
  constexpr std::uint64_t kBound = 200000;
  DocumentCache cache(Folder(), kBound);
  cache.Keep(Key("/a/early.pdf"), Kept::kText, Noise(10000, 1));
  cache.Keep(Key("/a/used.pdf"), Kept::kText, Noise(10000, 2));
  // Both kept two hours ago; then one of them is used again.
  Sql(Database(), "UPDATE documents SET used = used - 7200");
  std::string found;
  ASSERT_EQ(cache.Look(Key("/a/used.pdf"), found), Kept::kText);
  // Forty texts of 10000 bytes are about twice the bound. With its path and the 64 bytes counted
  // for a row, each takes some 10080 bytes, so only about 19 fit in 200000.
  for (unsigned i = 0; i < 40; ++i)
    cache.Keep(Key("/a/later" + std::to_string(i) + ".pdf"), Kept::kText, Noise(10000, 100 + i));
  // Counts a row as its path, its stored text and a fixed 64 bytes. Unlike sum(), total() gives
  // zero instead of null for an empty table.
  EXPECT_LE(SqlNumber(Database(), "SELECT total(length(path) + length(text) + 64) FROM documents"),
            static_cast<long long>(kBound));
  EXPECT_EQ(cache.Look(Key("/a/early.pdf"), found), Kept::kNothing);
  EXPECT_EQ(cache.Look(Key("/a/used.pdf"), found), Kept::kText);
  EXPECT_EQ(cache.Look(Key("/a/later39.pdf"), found), Kept::kText);
}

// Whatever stands in the database's place, the cache answers at once that it
// has nothing, keeps nothing, and changes nothing there.
TEST_F(DocumentCacheTest, DamagedNotAFileOrLockedItIsOfNoUseAndNoHarm) {
  const std::string database = Database();
  const struct {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"damaged", [&] { std::ofstream(database, std::ios::binary) << Noise(8192, 7); }},
      {"a named pipe", [&] { mkfifo(database.c_str(), 0600); }},
      {"a folder", [&] { mkdir(database.c_str(), 0700); }},
      {"a link to a file elsewhere",
       [&] {
         // The temporary stream is closed at the end of this statement, so the target is complete
         // before the link to it is made.
         std::ofstream(root_.Path() / "elsewhere", std::ios::binary) << "not a cache";
         symlink((root_.Path() / "elsewhere").c_str(), database.c_str());
       }},
      {"a pipe in the place of its log", [&] { mkfifo((database + "-wal").c_str(), 0600); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears away what the case before put here. A link is removed as a link, so the file it
    // points to is left for the check after the loop.
    std::filesystem::remove_all(Folder());
    std::filesystem::create_directories(Folder());
    c.make();
    // Only a regular file is read, since opening a named pipe for reading would block. The test
    // follows links, so the linked file is compared too; the pipes and the folder leave this empty
    // and skip the comparison below.
    const std::string before = std::filesystem::is_regular_file(database) ? Bytes(database) : "";
    DocumentCache cache(Folder());
    std::string found;
    EXPECT_EQ(cache.Look(Key("/a/owl.pdf"), found), Kept::kNothing);
    cache.Keep(Key("/a/owl.pdf"), Kept::kText, "The owl.\n");
    EXPECT_EQ(cache.Look(Key("/a/owl.pdf"), found), Kept::kNothing);
    if (!before.empty()) {
      EXPECT_EQ(Bytes(database), before);
    }
  }
  // This file lies outside the cache folder, so it outlives the loop and shows that nothing was
  // written through the link.
  EXPECT_EQ(Bytes((root_.Path() / "elsewhere").string()), "not a cache");
}

TEST_F(DocumentCacheTest, LockedByAnotherProgramItIsPassedByWithoutWaiting) {
  {
    DocumentCache cache(Folder());
    cache.Keep(Key("/a/owl.pdf"), Kept::kText, "The owl.\n");
  }
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(Database().c_str(), &other), SQLITE_OK);
  // The exclusive locking mode shuts out readers as well, which BEGIN EXCLUSIVE alone does not do
  // for a database with a write-ahead log. The DELETE stays uncommitted and is rolled back at the
  // end.
  ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; DELETE FROM documents;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // Made while the lock is already held, so opening meets it as well as looking and keeping.
  DocumentCache cache(Folder());
  std::string found;
  EXPECT_EQ(cache.Look(Key("/a/owl.pdf"), found), Kept::kNothing);
  cache.Keep(Key("/a/cat.pdf"), Kept::kText, "The cat.\n");
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
}

TEST_F(DocumentCacheTest, WritesNothingWhereItsFolderCannotBeMade) {
  std::ofstream(root_.Path() / "file", std::ios::binary) << "x";
  // A regular file as the parent makes creating the folder fail even for root, whom missing write
  // permission would not stop.
  DocumentCache cache((root_.Path() / "file" / "parlivo").string());
  std::string found;
  cache.Keep(Key("/a/owl.pdf"), Kept::kText, "The owl.\n");
  EXPECT_EQ(cache.Look(Key("/a/owl.pdf"), found), Kept::kNothing);
  DocumentCache none("");
  EXPECT_EQ(none.Look(Key("/a/owl.pdf"), found), Kept::kNothing);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root_.Path()), {}), 1);
}

TEST_F(DocumentCacheTest, WritesOnlyItsDatabaseInItsOwnFolder) {
  std::filesystem::create_directories(root_.Path() / "cache");
  const std::string folder = (root_.Path() / "cache" / "parlivo").string();
  {
    // Destroyed before the folder is listed, because SQLite may keep side files next to a database
    // while a connection is open.
    DocumentCache cache(folder);
    cache.Keep(Key("/a/owl.pdf"), Kept::kText, "The owl.\n");
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root_.Path()))
    names.push_back(std::filesystem::relative(entry.path(), root_.Path()).string());
  // Directory iteration has no set order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"cache", "cache/parlivo", "cache/parlivo/documents.sqlite3"}));
  struct stat info {};
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u) << "documents' texts are the user's alone";
}

TEST(DocumentCacheFolder, IsInTheUsersCacheFolderAndIgnoresARelativeOne) {
  const char* savedCache = std::getenv("XDG_CACHE_HOME");
  // Copied because setenv may invalidate the pointer from getenv. Afterwards the pointer only
  // tells whether the variable was set, so that an unset one is not restored as an empty one.
  const std::string keptCache = savedCache ? savedCache : "";
  const char* savedHome = std::getenv("HOME");
  const std::string keptHome = savedHome ? savedHome : "";
  setenv("HOME", "/home/user", 1);
  const struct {
    const char* cache;  // null: unset
    const char* folder;
  } cases[] = {
      {"/tmp/xdg", "/tmp/xdg/parlivo"},
      {nullptr, "/home/user/.cache/parlivo"},
      {"", "/home/user/.cache/parlivo"},
      {"relative/cache", "/home/user/.cache/parlivo"},
  };
  for (const auto& c : cases) {
    if (c.cache) {
      setenv("XDG_CACHE_HOME", c.cache, 1);
    } else {
      unsetenv("XDG_CACHE_HOME");
    }
    // An EXPECT rather than an ASSERT, so that a failing case still reaches the code that restores
    // the environment.
    EXPECT_EQ(DocumentCache::DefaultFolder(), c.folder) << (c.cache ? c.cache : "unset");
  }
  if (savedCache) {
    setenv("XDG_CACHE_HOME", keptCache.c_str(), 1);
  } else {
    unsetenv("XDG_CACHE_HOME");
  }
  if (savedHome) {
    setenv("HOME", keptHome.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
}

// The drive layer's threads may look and keep at once.
TEST_F(DocumentCacheTest, LooksAndKeepsFromSeveralThreadsAtOnce) {
  DocumentCache cache(Folder());
  constexpr int kThreads = 4, kEach = 25;
  std::atomic<int> right{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int k = 0; k < kEach; ++k) {
        // Each path belongs to one thread and one round, so the threads compete for the cache but
        // never for an entry.
        const std::string path = "/t/" + std::to_string(t) + "/" + std::to_string(k) + ".pdf";
        const std::string text = "Text " + path + "\n";
        cache.Keep(Key(path), Kept::kText, text);
        std::string found;
        // Hits are only counted here and checked once after the joins. A keep or look that gave up
        // because another thread was busy would leave the count below 4 * 25 = 100.
        if (cache.Look(Key(path), found) == Kept::kText && found == text) ++right;
      }
    });
  }
  // The threads use the cache and the counter by reference, so they must end before the count is
  // read and before either is destroyed.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(right.load(), kThreads * kEach);
}

}  // namespace
}  // namespace parlivo
