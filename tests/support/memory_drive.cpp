/*
 * Serves files out of strings held in a map, under lower-cased paths. Opening one gives a reader
 * with its own position, which shares the bytes and copies the faults as they are then, so later
 * changes to the entry do not reach it. The reader also refers back to the drive for the read
 * chunk and the counts of open and closed files, so the drive must outlive its readers.
 */
#include "support/memory_drive.h"

#include <algorithm>
#include <cstring>

#include "shell/ascii_case.h"

namespace parlivo::testing {
namespace {

class MemoryReadFile : public ReadFile {
 public:
  MemoryReadFile(std::shared_ptr<const std::string> bytes, MemoryDrive::Faults faults, MemoryDrive& drive)
      : bytes_(std::move(bytes)), faults_(faults), drive_(drive) {}

  int Size(std::int64_t& size) override {
    if (faults_.size) return faults_.size;
    size = static_cast<std::int64_t>(bytes_->size());
    return kIoOk;
  }
  int Seek(std::int64_t offset) override {
    if (faults_.seek) return faults_.seek;
    // Only a negative offset is refused; a position past the end is accepted, and reads there give
    // 0 bytes.
    if (offset < 0) return kIoInvalid;
    position_ = offset;
    return kIoOk;
  }
  int Read(void* into, std::size_t count, std::size_t& got) override {
    got = 0;
    if (faults_.read) return faults_.read;
    const auto size = static_cast<std::int64_t>(bytes_->size());
    // With 10 bytes and the position at 8, a read of 5 gets 2, and the next gets 0 with kIoOk,
    // which is how the end shows.
    std::size_t available = position_ < size ? static_cast<std::size_t>(size - position_) : 0;
    if (drive_.readChunk) available = std::min(available, drive_.readChunk);
    got = std::min(count, available);
    std::memcpy(into, bytes_->data() + position_, got);
    position_ += static_cast<std::int64_t>(got);
    return kIoOk;
  }
  int Close() override {
    // Repeated closes count once, though the close fault is returned each time.
    if (!closed_) {
      closed_ = true;
      --drive_.openFiles;
      ++drive_.closes;
    }
    return faults_.close;
  }

 private:
  std::shared_ptr<const std::string> bytes_;
  MemoryDrive::Faults faults_;
  MemoryDrive& drive_;
  std::int64_t position_ = 0;
  bool closed_ = false;
};

}  // namespace

std::string MemoryDrive::Key(std::string_view path) {
  std::string key(path);
  for (char& c : key) c = LowerChar(c);
  return key;
}

void MemoryDrive::AddFile(std::string_view path, std::string bytes) {
  // An existing entry keeps its faults, so AddFile and SetFaults may come in either order.
  Entry& entry = files_[Key(path)];
  entry.bytes = std::make_shared<const std::string>(std::move(bytes));
}

void MemoryDrive::RemoveFile(std::string_view path) { files_.erase(Key(path)); }

bool MemoryDrive::HasFile(std::string_view path) const { return files_.count(Key(path)) > 0; }

void MemoryDrive::SetFaults(std::string_view path, Faults faults) {
  Entry& entry = files_[Key(path)];
  // Setting faults on an unknown path creates an empty file there, so HasFile then finds it and a
  // reader always has bytes to point at.
  if (!entry.bytes) entry.bytes = std::make_shared<const std::string>();
  entry.faults = faults;
}

std::vector<DriveFiles::Drive> MemoryDrive::Drives() { return {Drive{'c', "memory"}}; }

int MemoryDrive::FindFirst(std::string_view, std::uint8_t, SearchRec& rec, EventPump*) {
  rec = SearchRec{};
  return kIoNoMoreFiles;
}

int MemoryDrive::FindNext(SearchRec&) { return kIoNoMoreFiles; }

int MemoryDrive::OpenForReading(std::string_view path, std::unique_ptr<ReadFile>& file) {
  file.reset();
  // Recorded before the lookup, so failed attempts are listed too; openFiles rises only on
  // success.
  opened.emplace_back(path);
  const auto found = files_.find(Key(path));
  if (found == files_.end()) return kIoNotFound;
  if (found->second.faults.open) return found->second.faults.open;
  file = std::make_unique<MemoryReadFile>(found->second.bytes, found->second.faults, *this);
  ++openFiles;
  return kIoOk;
}

}  // namespace parlivo::testing
