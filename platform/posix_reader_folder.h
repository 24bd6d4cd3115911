// The folder a reader of the read-ahead has open, in its own table of
// descriptors. A folder is opened afresh by each reader that reads in it, by
// its host path, and serves only while it is the very folder listed (the
// same device and inode), so that no descriptor ever passes from one thread
// to another: each is closed by the thread that opened it, in the table it
// was opened in. A reader holds the folder of its last step alone (one held
// for good in a call holds no other), and closes it before it sleeps.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace parlivo {

class ReaderFolder {
 public:
  ReaderFolder() = default;
  ~ReaderFolder() { Close(); }
  ReaderFolder(const ReaderFolder&) = delete;
  ReaderFolder& operator=(const ReaderFolder&) = delete;

  // The open folder that `serial` names, opened from `hostPath` if it is
  // not open yet and still the folder seen as `seen`; -1 if it is not.
  int Open(std::uint64_t serial, const std::string& hostPath, const struct stat& seen);
  // Keeps `fd`, just opened and looked at, as the folder that `serial`
  // names, in place of the one held.
  void Keep(std::uint64_t serial, int fd);
  void Close();
  bool Holds() const { return held_.fd >= 0; }

 private:
  struct Held {
    std::uint64_t serial = 0;
    int fd = -1;
  };
  Held held_;
};

// Opens a host folder for reading, so that a reader can list it by the same
// descriptor it opens its files by; -1 if it cannot.
int OpenFolderToRead(const std::string& hostPath);

// Gives the calling thread a table of descriptors of its own, holding
// nothing but standard input, output and error; false where the system
// refuses, and the thread goes on in the process's table.
bool TakeOwnDescriptorTable();

}  // namespace parlivo
