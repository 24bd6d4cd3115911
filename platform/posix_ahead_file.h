// A file read ahead, handed out as an open file. A file the test passed over
// was let go by its reader and serves the bytes it was read with, as they
// were read moments before; one read past them is read from the file opened
// afresh. Any other file is still open: while it stands as it was read its
// bytes come from memory, and once it has changed, or where a read goes past
// them, through its descriptor, which is the open file itself, as a read
// made now would give them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/host.h"
#include "platform/posix_ahead_step.h"

namespace parlivo {

// What the last open handed out from a file read ahead: whether every byte
// read from it came from memory, so that the test's finding on those bytes
// holds for what the caller got.
struct AheadServed {
  std::string drivePath;
  std::shared_ptr<const AheadTest> test;
  AheadFinding finding;
  std::size_t length = 0;  // the bytes read ahead and tested
  std::size_t given = 0;   // the bytes handed out, all from memory while fromMemory
  bool fromMemory = true;
  // The block of the read-ahead's that TakeFirstBytes handed over, to be
  // known again when it is given back.
  const std::uint8_t* handedBlock = nullptr;
  std::size_t handedBlockSize = 0;
};

// The close of a file handed out from the read-ahead: its block goes and
// its descriptor, if it still holds one, is closed.
int CloseAheadFile(AheadFile& file);

class AheadReadFile : public ReadFile {
 public:
  // `size` is the file's size as its open found it.
  AheadReadFile(std::shared_ptr<AheadFile> file, std::int64_t size, std::shared_ptr<AheadServed> served);
  ~AheadReadFile() override { Close(); }
  AheadReadFile(const AheadReadFile&) = delete;
  AheadReadFile& operator=(const AheadReadFile&) = delete;

  int Size(std::int64_t& size) override;
  int Seek(std::int64_t offset) override;
  int Read(void* into, std::size_t count, std::size_t& got) override;
  int Close() override;
  bool TakeFirstBytes(std::size_t count, std::unique_ptr<std::uint8_t[]>& block) override;

 private:
  // Whether the bytes read ahead still serve; a file kept open is looked at
  // on its first use, the latest moment before bytes are handed out.
  bool StandsAsRead();
  // Reads through the descriptor from where the caller stands, opening the
  // file afresh where its reader let it go.
  int ReadFromFile(void* into, std::size_t count, std::size_t& got);

  std::shared_ptr<AheadFile> file_;
  std::shared_ptr<AheadServed> served_;
  std::int64_t size_;
  std::int64_t position_ = 0;
  bool open_ = true;
  bool looked_ = false;     // whether the file was looked at since it was handed out
  bool asRead_ = false;     // it stood as it was read when it was looked at
  bool atPosition_ = true;  // the descriptor stands where the caller does
};

}  // namespace parlivo
