// Opening and reading host files for reading only, the one way the program
// does it: never blocking (a named pipe in a file's place cannot hang it),
// never a terminal, and nothing but plain files.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/host.h"

namespace parlivo {

// Opens a plain file for reading; `fd` is valid only when the result is 0.
int OpenPlainFileForReading(const std::string& hostPath, int& fd);
// The same, also giving the status of the open file.
int OpenPlainFileForReading(const std::string& hostPath, int& fd, struct stat& info);
// The same for a name in the folder open as `folderFd`.
int OpenPlainFileAt(int folderFd, const char* name, int& fd, struct stat& info);

// Reads until `count` bytes have come or the file ends; never more than asked.
int ReadUpTo(int fd, void* into, std::size_t count, std::size_t& got);

// A plain file open for reading, as the drive's files are handed out.
class PosixReadFile : public ReadFile {
 public:
  // `size` is the file's size as its open found it.
  PosixReadFile(int fd, std::int64_t size) : fd_(fd), size_(size) {}
  ~PosixReadFile() override { Close(); }
  PosixReadFile(const PosixReadFile&) = delete;
  PosixReadFile& operator=(const PosixReadFile&) = delete;

  int Size(std::int64_t& size) override;
  int Seek(std::int64_t offset) override;
  int Read(void* into, std::size_t count, std::size_t& got) override;
  int Close() override;

 private:
  static constexpr std::int64_t kUnknown = -1;
  int fd_;
  std::int64_t size_;
  std::int64_t position_ = 0;  // where the next read begins, when known
};

}  // namespace parlivo
