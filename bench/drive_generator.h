// A made-up drive for the benchmarks: a seeded, reproducible tree of folders
// down to four levels below its root, with letters and notes as .txt and .doc
// files, pictures (.bmp) and other files (.dat, .exe ...) beside them. The same
// size and seed give the same tree, byte for byte, on every machine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace parlivo::bench {

// SplitMix64 with draws made by integer arithmetic only, so that a seed gives
// the same tree whatever the compiler and its standard library.
class Draws {
 public:
  explicit Draws(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 to n - 1.
  std::uint64_t Below(std::uint64_t n) { return Next() % n; }
  bool Percent(int p) { return Below(100) < static_cast<std::uint64_t>(p); }
  // lo to hi, small values more often than large ones (the cube of a uniform draw),
  // as on a real drive, where short notes outnumber long letters.
  std::uint64_t Skewed(std::uint64_t lo, std::uint64_t hi) {
    const std::uint64_t u = Next() >> 44;  // 20 bits
    const std::uint64_t cube = (((u * u) >> 20) * u) >> 20;
    return lo + (((hi - lo) * cube) >> 20);
  }

 private:
  std::uint64_t state_;
};

// A sentence of 5 to 18 common words (now and then a number), the first
// capitalised, ending in a full stop, a question mark or an exclamation mark.
std::string Sentence(Draws& draws);
// One of the common words.
std::string_view Word(Draws& draws);

struct DriveTreeSize {
  long textFiles = 2000;
  std::uint64_t seed = 1;
  // Entries of one large folder below the root, as a camera's or a mail
  // program's folder holds them: pictures of other kinds than .bmp, not read.
  long largeFolderEntries = 0;
  // Small text files of one folder below the root, besides `textFiles`, as
  // an export of notes or mail holds them: every one is read.
  long oneFolderTextFiles = 0;
};

struct DriveTreeStats {
  long textFiles = 0;
  long pictures = 0;
  long otherFiles = 0;
  long folders = 0;        // below the root
  long largestFolder = 0;  // entries of the largest folder
  std::uint64_t textBytes = 0;
  std::uint64_t allBytes = 0;
};

// Writes the tree into `root`, an existing empty folder. Every text file holds
// 500 to 30000 bytes of word-like prose with CR LF, LF or CR line ends; text
// file names end in .txt, .TXT or .doc, so that a grep with those three
// patterns reads the same files as the program. The word `kAbsentWord` occurs
// in no file.
DriveTreeStats GenerateDriveTree(const std::string& root, const DriveTreeSize& size);

inline constexpr const char* kAbsentWord = "zyzzyvaqx";

// A fresh folder under the system's temporary folder, removed with all it
// holds when this goes away.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::string& prefix);
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace parlivo::bench
