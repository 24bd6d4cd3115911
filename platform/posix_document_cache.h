// The texts of documents kept between chats and runs, so that a document is
// read by a reader once and not at every round: one SQLite database in the
// user's cache folder, each text compressed with zstd and keyed by all that
// can change it (the host path, the file's device, inode, size, modification
// and change times, and the reader's version). A document that yielded no
// text is kept as such, and not read again until it changes. Bounded: past
// `maxBytes` the texts used least recently go.
//
// The cache only ever saves time. One that cannot be made, is damaged, is no
// regular file, or is locked by another program is not used, and documents
// are read again each time; it never waits for a lock beyond a moment.
// Nothing is written anywhere but in its folder. Safe to use from any thread.
#pragma once

#include <sys/stat.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace parlivo {

// What a document's text is kept under.
struct DocumentKey {
  std::string hostPath;
  std::uint64_t device = 0, inode = 0;
  std::int64_t size = 0;
  std::int64_t modified = 0, changed = 0;  // nanoseconds since the epoch
};
DocumentKey KeyOfDocument(const std::string& hostPath, const struct stat& info);

class DocumentCache {
 public:
  static constexpr std::uint64_t kDefaultBytes = std::uint64_t{256} << 20;
  enum class Kept { kNothing, kText, kNoText };

  // `folder` holds the database, and is made when missing; empty: no cache.
  explicit DocumentCache(std::string folder, std::uint64_t maxBytes = kDefaultBytes);
  ~DocumentCache();
  DocumentCache(const DocumentCache&) = delete;
  DocumentCache& operator=(const DocumentCache&) = delete;

  // ${XDG_CACHE_HOME}/parlivo, or ~/.cache/parlivo where XDG_CACHE_HOME is
  // unset, empty or relative; empty when there is no home folder either.
  static std::string DefaultFolder();
  // The database's path in `folder`.
  static std::string DatabasePath(const std::string& folder);

  // What is kept for the document; kText fills `text`.
  Kept Look(const DocumentKey& key, std::string& text);
  // Keeps the document's text, or that it yields none (`text` unused).
  void Keep(const DocumentKey& key, Kept what, std::string_view text);

 private:
  struct Statements;
  struct Lookup;
  bool Ready();  // opens the database when it is not open yet
  // A connection for lookups, idle or opened anew (null when it cannot be),
  // and its return once a lookup is done with it.
  std::unique_ptr<Lookup> TakeLookup();
  void GiveBack(std::unique_ptr<Lookup> lookup);
  bool Open();
  void Close();
  void Failed(int code);      // a database that is damaged is given up for good
  void Trim();                // drops the least recently used texts past the bound
  std::uint64_t UsedBytes();  // what the database's pages in use hold

  const std::string folder_;
  const std::uint64_t maxBytes_;
  std::mutex mutex_;
  sqlite3* db_ = nullptr;
  std::unique_ptr<Statements> statements_;
  std::atomic<bool> open_{false};  // db_ is open: looks need not take the lock
  // Connections for lookups that no thread uses now, handed on without a lock.
  std::array<std::atomic<Lookup*>, 32> idleLookups_{};
  bool damaged_ = false;
  std::chrono::steady_clock::time_point noOpenBefore_{};
  std::uint64_t pageBytes_ = 4096;
};

}  // namespace parlivo
