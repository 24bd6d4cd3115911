// The floor of a search round on one thread: a bare walk of a tree that opens
// every text file that a round reads (a name holding .txt or .doc in any case,
// not hidden, down to four folders below the root, passing over windows and
// dos folders), reads its first 30000 bytes and closes it, with nothing else:
// no listing kept, no names looked up, no text looked at. Each folder is
// read through its own descriptor and each file opened relative to it, the
// cheapest way the system offers.
//
//   walk_read_floor TREE [RUNS]
//
// prints "files=N floor_ms=MEDIAN floor_min_ms=MIN floor_max_ms=MAX" for RUNS
// walks (1 unless given); the caller warms the page cache.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kReadLimit = 30000;
constexpr int kDeepestFolder = 4;  // below the root

bool HoldsCaseBlind(std::string_view name, std::string_view what) {
  if (name.size() < what.size()) return false;
  for (std::size_t at = 0; at + what.size() <= name.size(); ++at) {
    bool same = true;
    for (std::size_t j = 0; j < what.size() && same; ++j) {
      char c = name[at + j];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      same = c == what[j];
    }
    if (same) return true;
  }
  return false;
}

bool IsSystemFolder(std::string_view name) {
  const auto equal = [&](std::string_view what) {
    return name.size() == what.size() && HoldsCaseBlind(name, what);
  };
  return equal("windows") || equal("dos");
}

long Walk(int folder, int level, char* buffer) {
  DIR* dir = fdopendir(folder);
  if (!dir) {
    close(folder);
    return 0;
  }
  long files = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.front() == '.') continue;
    if (entry->d_type == DT_DIR) {
      if (level >= kDeepestFolder || IsSystemFolder(name)) continue;
      const int sub = openat(dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (sub >= 0) files += Walk(sub, level + 1, buffer);
    } else if (entry->d_type == DT_REG && (HoldsCaseBlind(name, ".txt") || HoldsCaseBlind(name, ".doc"))) {
      const int fd = openat(dirfd(dir), entry->d_name, O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      for (std::size_t got = 0; got < kReadLimit;) {
        const ssize_t n = read(fd, buffer + got, kReadLimit - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
      }
      close(fd);
      ++files;
    }
  }
  closedir(dir);
  return files;
}

long WalkTree(const char* tree, char* buffer) {
  const int root = open(tree, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return root < 0 ? -1 : Walk(root, 0, buffer);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s TREE [RUNS]\n", argv[0]);
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
  std::vector<char> buffer(kReadLimit);
  long files = 0;
  std::vector<double> ms;
  for (int r = 0; r < runs; ++r) {
    const auto start = std::chrono::steady_clock::now();
    files = WalkTree(argv[1], buffer.data());
    if (files < 0) return 1;
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  const double median = ms.size() % 2 ? ms[ms.size() / 2] : (ms[ms.size() / 2 - 1] + ms[ms.size() / 2]) / 2;
  std::printf("files=%ld floor_ms=%.2f floor_min_ms=%.2f floor_max_ms=%.2f\n", files, median, ms.front(),
              ms.back());
  return 0;
}
