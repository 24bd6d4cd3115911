#include "platform/posix_document_cache.h"

#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <utility>
#include <vector>

#include "extract/document_protocol.h"

namespace parlivo {
namespace {

// A lock held by another program is waited for no longer than this: the
// chat's pump goes on meanwhile only between two looks at the cache.
constexpr int kBusyMs = 2;
// A cache that could not be opened is tried again after this long.
constexpr auto kRetryOpenAfter = std::chrono::seconds(10);
// The use of a text is written down at most this often, so that a round of
// cached texts costs no write.
constexpr std::int64_t kUseGrainSeconds = 3600;
// Trimmed to this share of the bound, so that it is not trimmed at every text.
constexpr std::uint64_t kTrimToPercent = 90;
constexpr int kCompressionLevel = 3;
// The database's layout; a database of another layout is made anew. The
// texts are rows of their own, found through the index of their paths: rows
// that large kept in the paths' own tree made every look slower.
constexpr int kLayout = 2;

constexpr const char* kMakeLayout =
    "BEGIN IMMEDIATE;"
    "DROP TABLE IF EXISTS documents;"
    "CREATE TABLE documents ("
    "  path BLOB NOT NULL UNIQUE, device INTEGER NOT NULL, inode INTEGER NOT NULL, size INTEGER NOT NULL,"
    "  modified INTEGER NOT NULL, changed INTEGER NOT NULL, reader INTEGER NOT NULL,"
    "  yields_text INTEGER NOT NULL, text BLOB NOT NULL, used INTEGER NOT NULL);"
    // Ties among the least recently used go in the paths' order.
    "CREATE INDEX documents_used ON documents(used, path);"
    "PRAGMA user_version = 2;"
    "COMMIT;";

// What a connection for lookups keeps of the pages it read (KiB): the
// system's page cache holds the file anyway.
constexpr const char* kLookupPages = "PRAGMA cache_size = -256;";
constexpr const char* kLookSql =
    "SELECT device, inode, size, modified, changed, reader, yields_text, text, used "
    "FROM documents WHERE path = ?1";

std::int64_t Nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

std::int64_t SecondsNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

// The folder, made when missing, with its parent (the user's cache folder itself) when that is missing too.
bool MakeFolder(const std::string& folder) {
  if (mkdir(folder.c_str(), 0700) != 0 && errno == ENOENT) {
    const std::size_t cut = folder.find_last_of('/');
    if (cut != std::string::npos && cut > 0) mkdir(folder.substr(0, cut).c_str(), 0700);
    mkdir(folder.c_str(), 0700);
  }
  struct stat info {};
  return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The database and its companions are plain files or not there at all: a
// pipe or a device in their place would hang the chat.
bool NoneButPlainFiles(const std::string& database) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    struct stat info {};
    if (lstat((database + suffix).c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return false;
  }
  return true;
}

bool Damaging(int code) {
  const int primary = code & 0xFF;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Each thread keeps its own contexts: a fresh one for every text costs its
// allocation and, for compression, a megabyte of pages touched anew.
std::string Compressed(std::string_view text) {
  thread_local const std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> context(ZSTD_createCCtx(),
                                                                                  ZSTD_freeCCtx);
  if (!context) return {};
  std::string out(ZSTD_compressBound(text.size()), '\0');
  const std::size_t size =
      ZSTD_compressCCtx(context.get(), out.data(), out.size(), text.data(), text.size(), kCompressionLevel);
  if (ZSTD_isError(size)) return {};
  out.resize(size);
  return out;
}

bool Decompressed(const void* bytes, std::size_t count, std::string& text) {
  thread_local const std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> context(ZSTD_createDCtx(),
                                                                                  ZSTD_freeDCtx);
  const unsigned long long size = ZSTD_getFrameContentSize(bytes, count);
  if (!context || size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN || size == 0 ||
      size > document::kMaxTextLimit)
    return false;
  text.resize(static_cast<std::size_t>(size));
  const std::size_t got = ZSTD_decompressDCtx(context.get(), text.data(), text.size(), bytes, count);
  return !ZSTD_isError(got) && got == text.size();
}

// A prepared statement, reset after every use.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr); }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool Valid() const { return statement_ != nullptr; }
  sqlite3_stmt* Use() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
    return statement_;
  }
  void Done() { sqlite3_reset(statement_); }

 private:
  sqlite3_stmt* statement_ = nullptr;
};

void BindPath(sqlite3_stmt* statement, int at, const std::string& path) {
  sqlite3_bind_blob(statement, at, path.data(), static_cast<int>(path.size()), SQLITE_STATIC);
}

}  // namespace

struct DocumentCache::Statements {
  explicit Statements(sqlite3* db)
      : keep(db, "INSERT OR REPLACE INTO documents VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)"),
        used(db, "UPDATE documents SET used = ?2 WHERE path = ?1"),
        pages(db, "PRAGMA page_count"),
        freePages(db, "PRAGMA freelist_count"),
        oldest(db, "SELECT path FROM documents ORDER BY used, path LIMIT 64"),
        drop(db, "DELETE FROM documents WHERE path = ?1") {}
  bool Valid() const {
    return keep.Valid() && used.Valid() && pages.Valid() && freePages.Valid() && oldest.Valid() &&
           drop.Valid();
  }
  Statement keep, used, pages, freePages, oldest, drop;
};

// A connection of its own for the lookups of one thread at a time: the log
// lets connections read side by side, so that the read-ahead's readers look
// texts up at once rather than one after another behind the cache's lock.
struct DocumentCache::Lookup {
  struct Connection {
    ~Connection() { sqlite3_close_v2(db); }
    sqlite3* db;
  };
  explicit Lookup(sqlite3* opened) : connection{opened}, look(opened, kLookSql) {}
  Connection connection;  // closed after its statement is finalized
  Statement look;
};

DocumentKey KeyOfDocument(const std::string& hostPath, const struct stat& info) {
  DocumentKey key;
  key.hostPath = hostPath;
  key.device = static_cast<std::uint64_t>(info.st_dev);
  key.inode = static_cast<std::uint64_t>(info.st_ino);
  key.size = static_cast<std::int64_t>(info.st_size);
  key.modified = Nanoseconds(info.st_mtim);
  key.changed = Nanoseconds(info.st_ctim);
  return key;
}

DocumentCache::DocumentCache(std::string folder, std::uint64_t maxBytes)
    : folder_(std::move(folder)), maxBytes_(maxBytes) {}

DocumentCache::~DocumentCache() { Close(); }

std::string DocumentCache::DefaultFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  // XDG_CACHE_HOME counts only as an absolute path, as for the settings' folder.
  if (cache && cache[0] == '/') return std::string(cache) + "/parlivo";
  std::string home;
  if (const char* fromEnvironment = std::getenv("HOME"); fromEnvironment && fromEnvironment[0] == '/') {
    home = fromEnvironment;
  } else if (const passwd* user = getpwuid(getuid()); user && user->pw_dir && user->pw_dir[0] == '/') {
    home = user->pw_dir;
  }
  if (home.empty()) return {};
  if (home.size() > 1 && home.back() == '/') home.pop_back();
  return home + "/.cache/parlivo";
}

std::string DocumentCache::DatabasePath(const std::string& folder) { return folder + "/documents.sqlite3"; }

bool DocumentCache::Ready() {
  if (db_) return true;
  if (damaged_ || folder_.empty() || std::chrono::steady_clock::now() < noOpenBefore_) return false;
  if (Open()) {
    open_.store(true, std::memory_order_release);
    return true;
  }
  Close();
  noOpenBefore_ = std::chrono::steady_clock::now() + kRetryOpenAfter;
  return false;
}

bool DocumentCache::Open() {
  if (!MakeFolder(folder_)) return false;
  const std::string path = DatabasePath(folder_);
  if (!NoneButPlainFiles(path)) return false;
  int code = sqlite3_open_v2(path.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW |
                                 SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE,
                             nullptr);
  if (code != SQLITE_OK) return false;
  sqlite3_busy_timeout(db_, kBusyMs);
  // A write-ahead log lets another program read while this one writes, and a
  // cache needs no flush to the disk: at worst it is lost, and read again.
  code = sqlite3_exec(db_, "PRAGMA journal_mode = WAL; PRAGMA synchronous = OFF;", nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) {
    damaged_ = Damaging(code);
    return false;
  }
  int layout = -1;
  {
    Statement version(db_, "PRAGMA user_version");
    if (!version.Valid()) return false;
    sqlite3_stmt* statement = version.Use();
    code = sqlite3_step(statement);
    if (code == SQLITE_ROW) layout = sqlite3_column_int(statement, 0);
    version.Done();
    if (code != SQLITE_ROW) {
      damaged_ = Damaging(code);
      return false;
    }
  }
  if (layout != kLayout) {
    code = sqlite3_exec(db_, kMakeLayout, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      damaged_ = Damaging(code);
      return false;
    }
  }
  statements_ = std::make_unique<Statements>(db_);
  if (!statements_->Valid()) return false;
  {
    Statement pageSize(db_, "PRAGMA page_size");
    sqlite3_stmt* statement = pageSize.Use();
    if (sqlite3_step(statement) == SQLITE_ROW)
      pageBytes_ = static_cast<std::uint64_t>(sqlite3_column_int64(statement, 0));
    pageSize.Done();
  }
  return true;
}

std::uint64_t DocumentCache::UsedBytes() {
  const auto count = [](Statement& pragma) {
    sqlite3_stmt* statement = pragma.Use();
    const std::int64_t value = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
    pragma.Done();
    return static_cast<std::uint64_t>(std::max<std::int64_t>(value, 0));
  };
  const std::uint64_t pages = count(statements_->pages), freePages = count(statements_->freePages);
  return (pages > freePages ? pages - freePages : 0) * pageBytes_;
}

void DocumentCache::Close() {
  open_.store(false, std::memory_order_release);
  statements_.reset();
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
  for (std::atomic<Lookup*>& slot : idleLookups_) delete slot.exchange(nullptr, std::memory_order_acq_rel);
}

void DocumentCache::Failed(int code) {
  if (!Damaging(code)) return;  // a lock or a full disk: the next look may fare better
  damaged_ = true;
  Close();
}

std::unique_ptr<DocumentCache::Lookup> DocumentCache::TakeLookup() {
  for (std::atomic<Lookup*>& slot : idleLookups_)
    if (Lookup* idle = slot.exchange(nullptr, std::memory_order_acq_rel))
      return std::unique_ptr<Lookup>(idle);
  sqlite3* db = nullptr;
  const int code = sqlite3_open_v2(
      DatabasePath(folder_).c_str(), &db,
      SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE, nullptr);
  if (code != SQLITE_OK) {
    sqlite3_close_v2(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, kBusyMs);
  sqlite3_exec(db, kLookupPages, nullptr, nullptr, nullptr);
  auto lookup = std::make_unique<Lookup>(db);
  if (!lookup->look.Valid()) return nullptr;
  return lookup;
}

void DocumentCache::GiveBack(std::unique_ptr<Lookup> lookup) {
  for (std::atomic<Lookup*>& slot : idleLookups_) {
    Lookup* none = nullptr;
    if (slot.compare_exchange_strong(none, lookup.get(), std::memory_order_acq_rel)) {
      lookup.release();
      return;
    }
  }
}

DocumentCache::Kept DocumentCache::Look(const DocumentKey& key, std::string& text) {
  text.clear();
  // Made, checked and of this layout first; the lock only until it is.
  if (!open_.load(std::memory_order_acquire)) {
    std::lock_guard lock(mutex_);
    if (!Ready()) return Kept::kNothing;
  }
  std::unique_ptr<Lookup> lookup = TakeLookup();
  if (!lookup) return Kept::kNothing;
  sqlite3_stmt* look = lookup->look.Use();
  BindPath(look, 1, key.hostPath);
  const int code = sqlite3_step(look);
  if (code != SQLITE_ROW) {
    lookup->look.Done();
    if (code == SQLITE_DONE) {
      GiveBack(std::move(lookup));
    } else if (Damaging(code)) {
      std::lock_guard lock(mutex_);
      Failed(code);
    }
    return Kept::kNothing;
  }
  const auto column = [&](int at) { return sqlite3_column_int64(look, at); };
  const bool same = static_cast<std::uint64_t>(column(0)) == key.device &&
                    static_cast<std::uint64_t>(column(1)) == key.inode && column(2) == key.size &&
                    column(3) == key.modified && column(4) == key.changed &&
                    column(5) == static_cast<std::int64_t>(document::kReaderVersion);
  const bool yieldsText = column(6) != 0;
  const std::int64_t usedAt = column(8);
  bool whole = true;
  if (same && yieldsText) {
    whole = Decompressed(sqlite3_column_blob(look, 7),
                         static_cast<std::size_t>(sqlite3_column_bytes(look, 7)), text);
  }
  lookup->look.Done();
  GiveBack(std::move(lookup));
  if (!same || !whole) {
    text.clear();
    return Kept::kNothing;
  }
  if (SecondsNow() - usedAt >= kUseGrainSeconds) {
    std::lock_guard lock(mutex_);
    if (Ready()) {
      sqlite3_stmt* used = statements_->used.Use();
      BindPath(used, 1, key.hostPath);
      sqlite3_bind_int64(used, 2, SecondsNow());
      const int written = sqlite3_step(used);
      statements_->used.Done();
      if (written != SQLITE_DONE) Failed(written);
    }
  }
  return yieldsText ? Kept::kText : Kept::kNoText;
}

void DocumentCache::Keep(const DocumentKey& key, Kept what, std::string_view text) {
  if (what == Kept::kNothing) return;
  const std::string stored = what == Kept::kText ? Compressed(text) : std::string();
  if (what == Kept::kText && stored.empty()) return;
  std::lock_guard lock(mutex_);
  if (!Ready()) return;
  sqlite3_stmt* keep = statements_->keep.Use();
  BindPath(keep, 1, key.hostPath);
  sqlite3_bind_int64(keep, 2, static_cast<std::int64_t>(key.device));
  sqlite3_bind_int64(keep, 3, static_cast<std::int64_t>(key.inode));
  sqlite3_bind_int64(keep, 4, key.size);
  sqlite3_bind_int64(keep, 5, key.modified);
  sqlite3_bind_int64(keep, 6, key.changed);
  sqlite3_bind_int64(keep, 7, static_cast<std::int64_t>(document::kReaderVersion));
  sqlite3_bind_int(keep, 8, what == Kept::kText ? 1 : 0);
  sqlite3_bind_blob(keep, 9, stored.data(), static_cast<int>(stored.size()), SQLITE_STATIC);
  sqlite3_bind_int64(keep, 10, SecondsNow());
  const int code = sqlite3_step(keep);
  statements_->keep.Done();
  if (code != SQLITE_DONE) {
    Failed(code);
    return;
  }
  if (UsedBytes() > maxBytes_) Trim();
}

void DocumentCache::Trim() {
  // The pages the texts take, counted by the database itself (another program
  // may have added to it or trimmed it): the file never grows much past the bound.
  const std::uint64_t target = maxBytes_ / 100 * kTrimToPercent;
  while (UsedBytes() > target) {
    std::vector<std::string> oldest;
    sqlite3_stmt* select = statements_->oldest.Use();
    while (sqlite3_step(select) == SQLITE_ROW) {
      const auto* path = static_cast<const char*>(sqlite3_column_blob(select, 0));
      oldest.emplace_back(path ? path : "", static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
    }
    statements_->oldest.Done();
    if (oldest.empty() || sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
      return;
    for (const std::string& path : oldest) {
      if (UsedBytes() <= target) break;
      sqlite3_stmt* drop = statements_->drop.Use();
      BindPath(drop, 1, path);
      const int code = sqlite3_step(drop);
      statements_->drop.Done();
      if (code != SQLITE_DONE) break;
    }
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return;
    }
  }
}

}  // namespace parlivo
