// A picture of a host folder tree taken with lstat and content hashes, so a
// test can show that a run changed nothing on a drive: every file and folder
// with its kind, permissions, owner, size, link target, modification and
// status-change times, and its bytes. Links are not followed, pipes are not
// opened, and a sparse file's holes are skipped, so a file of gigabytes costs
// nothing.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace parlivo::testing {

struct TreeEntry {
  mode_t mode = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  nlink_t links = 0;
  off_t size = 0;
  std::int64_t modifiedNs = 0;
  std::int64_t changedNs = 0;
  std::string linkTarget;
  std::uint64_t contentHash = 0;  // plain files only
  bool contentRead = false;
};

// Paths relative to the tree's root ("" is the root itself), "/" between names.
using TreeSnapshot = std::map<std::string, TreeEntry>;

namespace snapshot_detail {

// FNV-1a over the file's bytes, where every run of zero bytes, from a hole or
// from data, counts as one token with its length: equal files hash equal
// whatever their layout of holes and data.
class ContentHash {
 public:
  void Zeros(std::uint64_t count) { pendingZeros_ += count; }
  void Bytes(const unsigned char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      if (bytes[i] == 0) {
        ++pendingZeros_;
        continue;
      }
      FlushZeros();
      Mix(bytes[i]);
    }
  }
  std::uint64_t Done() {
    FlushZeros();
    return hash_;
  }

 private:
  void Mix(unsigned char byte) {
    hash_ ^= byte;
    hash_ *= 1099511628211ull;
  }
  void FlushZeros() {
    if (pendingZeros_ == 0) return;
    Mix(0);
    for (int shift = 0; shift < 64; shift += 8) Mix(static_cast<unsigned char>(pendingZeros_ >> shift));
    pendingZeros_ = 0;
  }
  std::uint64_t hash_ = 14695981039346656037ull;
  std::uint64_t pendingZeros_ = 0;
};

inline bool HashFile(const std::string& path, off_t size, std::uint64_t& hash) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  ContentHash content;
  std::vector<unsigned char> block(1 << 16);
  off_t at = 0;
  bool ok = true;
  while (ok && at < size) {
    off_t data = lseek(fd, at, SEEK_DATA);
    if (data < 0) {
      if (errno != ENXIO) ok = false;
      data = size;  // only a hole is left
    }
    content.Zeros(static_cast<std::uint64_t>(data - at));
    at = data;
    if (at >= size) break;
    off_t hole = lseek(fd, at, SEEK_HOLE);
    if (hole < 0) hole = size;
    while (ok && at < hole) {
      const std::size_t want = static_cast<std::size_t>(std::min<off_t>(hole - at, block.size()));
      const ssize_t got = pread(fd, block.data(), want, at);
      if (got <= 0) {
        ok = false;
        break;
      }
      content.Bytes(block.data(), static_cast<std::size_t>(got));
      at += got;
    }
  }
  close(fd);
  hash = content.Done();
  return ok;
}

inline std::int64_t Nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

inline void Take(const std::string& root, const std::string& relative, TreeSnapshot& into) {
  const std::string path = relative.empty() ? root : root + "/" + relative;
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return;
  TreeEntry& entry = into[relative];
  entry.mode = info.st_mode;
  entry.uid = info.st_uid;
  entry.gid = info.st_gid;
  entry.links = info.st_nlink;
  entry.size = info.st_size;
  entry.modifiedNs = Nanoseconds(info.st_mtim);
  entry.changedNs = Nanoseconds(info.st_ctim);
  if (S_ISLNK(info.st_mode)) {
    std::string target(4096, '\0');
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    target.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    entry.linkTarget = target;
  } else if (S_ISREG(info.st_mode)) {
    entry.contentRead = HashFile(path, info.st_size, entry.contentHash);
  } else if (S_ISDIR(info.st_mode)) {
    DIR* dir = opendir(path.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    while (const dirent* child = readdir(dir)) {
      const std::string name = child->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    for (const std::string& name : names) Take(root, relative.empty() ? name : relative + "/" + name, into);
  }
}

inline std::string Printable(const std::string& path) {
  std::ostringstream out;
  for (const unsigned char c : path) {
    if (c < 32 || c >= 127 || c == '\\') {
      out << "\\x" << std::hex << static_cast<int>(c) << std::dec;
    } else {
      out << c;
    }
  }
  return out.str();
}

}  // namespace snapshot_detail

inline TreeSnapshot SnapshotTree(const std::string& root) {
  TreeSnapshot snapshot;
  snapshot_detail::Take(root, "", snapshot);
  return snapshot;
}

// The differences between two pictures of a tree, one line each; empty when
// they agree. Paths in `touchedByTest` (and everything below them) were
// changed by the test itself and are left out, and the folders that hold them
// are compared without their times, size and link count.
inline std::vector<std::string> TreeDifferences(const TreeSnapshot& before, const TreeSnapshot& after,
                                                const std::set<std::string>& touchedByTest = {}) {
  using snapshot_detail::Printable;
  const auto touched = [&](const std::string& path) {
    for (const std::string& t : touchedByTest)
      if (path == t || path.starts_with(t + "/")) return true;
    return false;
  };
  const auto holdsTouched = [&](const std::string& path) {
    for (const std::string& t : touchedByTest)
      if (path.empty() ? true : t.starts_with(path + "/")) return true;
    return false;
  };
  std::vector<std::string> differences;
  std::set<std::string> paths;
  for (const auto& [path, entry] : before) paths.insert(path);
  for (const auto& [path, entry] : after) paths.insert(path);
  for (const std::string& path : paths) {
    if (touched(path)) continue;
    const std::string shown = "'" + Printable(path) + "'";
    const auto was = before.find(path);
    const auto is = after.find(path);
    if (was == before.end()) {
      differences.push_back(shown + " appeared");
      continue;
    }
    if (is == after.end()) {
      differences.push_back(shown + " disappeared");
      continue;
    }
    const TreeEntry& a = was->second;
    const TreeEntry& b = is->second;
    if (a.mode != b.mode) differences.push_back(shown + " changed its kind or permissions");
    if (a.uid != b.uid || a.gid != b.gid) differences.push_back(shown + " changed its owner");
    if (a.linkTarget != b.linkTarget) differences.push_back(shown + " points elsewhere");
    if (a.contentRead != b.contentRead || a.contentHash != b.contentHash)
      differences.push_back(shown + " changed its bytes");
    if (holdsTouched(path)) continue;
    if (a.size != b.size) differences.push_back(shown + " changed its size");
    if (a.links != b.links) differences.push_back(shown + " changed its link count");
    if (a.modifiedNs != b.modifiedNs) differences.push_back(shown + " changed its modification time");
    if (a.changedNs != b.changedNs) differences.push_back(shown + " changed its status-change time");
  }
  return differences;
}

}  // namespace parlivo::testing
