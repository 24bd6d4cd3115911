// A made-up drive for the benchmarks: a seeded, reproducible tree of folders
// down to four levels below its root, with letters and notes as .txt and .doc
// files, pictures (.bmp) and other files (.dat, .exe ...) beside them. The same
// size and seed give the same tree, byte for byte, on every machine.
#pragma once

#include <cstdint>
#include <string>

namespace parlivo::bench {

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
