// A drive that changes under the program: it passes every call on to a real
// drive layer and, once, right after a listing hands out an entry of a given
// name or right after a file's size was taken, runs the test's action (delete
// the file, put a pipe in its place, cut it short). It also counts the bytes
// read from every file, so a test can show what a file cost.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/host.h"

namespace parlivo::testing {

class RacingDrive : public DriveFiles {
 public:
  explicit RacingDrive(DriveFiles& drive) : drive_(drive) {}

  // By entry name as the listing gives it; each runs once.
  std::map<std::string, std::function<void()>> afterListed;
  // By the last name of the opened path; runs once, after the file's size was taken.
  std::map<std::string, std::function<void()>> afterSize;
  // By the last name of a folder whose files the file loop announced; runs
  // once, when the drive's readers have had a moment to read them ahead.
  std::map<std::string, std::function<void()>> afterReadAhead;

  struct Open {
    std::string path;
    int code = 0;
    std::uint64_t bytesRead = 0;
  };
  std::vector<Open> opens;  // every open asked for, in order, failed ones included
  int waiting = 0;          // opens under way: a pump now runs inside the drive's wait
  std::string listing;      // the pattern of the FindFirst under way, if any

  std::vector<Drive> Drives() override { return drive_.Drives(); }
  int FindFirst(std::string_view pattern, std::uint8_t mask, SearchRec& rec, EventPump* pump) override {
    listing.assign(pattern);
    const int code = drive_.FindFirst(pattern, mask, rec, pump);
    listing.clear();
    if (code == kIoOk) Listed(rec.current.name);
    return code;
  }
  int FindNext(SearchRec& rec) override {
    const int code = drive_.FindNext(rec);
    if (code == kIoOk) Listed(rec.current.name);
    return code;
  }
  // The read-ahead goes through to the real drive, so that what changes under it is seen as it is.
  void ReadAhead(std::string_view folder, const std::vector<std::string_view>& names, std::size_t firstBytes,
                 std::shared_ptr<const AheadTest> test) override {
    drive_.ReadAhead(folder, names, firstBytes, std::move(test));
    const std::string_view last = folder.substr(folder.rfind('\\') + 1);
    if (afterReadAhead.count(std::string(last))) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      RunOnce(afterReadAhead, std::string(last));
    }
  }
  void EndReadAhead() override { drive_.EndReadAhead(); }
  bool KnowsWhatFollows(std::string_view folder) override { return drive_.KnowsWhatFollows(folder); }
  void GiveBackFirstBytes(std::unique_ptr<std::uint8_t[]> block) override {
    drive_.GiveBackFirstBytes(std::move(block));
  }
  void GiveUpListingsWhen(std::function<bool()> givesUp) override {
    drive_.GiveUpListingsWhen(std::move(givesUp));
  }
  const AheadTest* FindingOfLastOpen(std::string_view path, std::size_t length,
                                     AheadFinding& finding) override {
    return drive_.FindingOfLastOpen(path, length, finding);
  }
  int OpenForReading(std::string_view path, std::unique_ptr<ReadFile>& file) override {
    return OpenWithWait(path, file, ReadWait{});
  }
  int OpenWithWait(std::string_view path, std::unique_ptr<ReadFile>& file, const ReadWait& wait) override {
    std::unique_ptr<ReadFile> inner;
    const std::string asked(path);  // a handler inside the wait's pump may change the caller's text
    ++waiting;
    const int code = drive_.OpenWithWait(asked, inner, wait);
    --waiting;
    opens.push_back({asked, code, 0});
    file.reset();
    if (inner) file = std::make_unique<CountingFile>(*this, opens.size() - 1, std::move(inner));
    return code;
  }
  int OpenDocument(std::string_view path, std::unique_ptr<ReadFile>& file, const ReadWait& wait) override {
    return drive_.OpenDocument(path, file, wait);
  }
  void EndDocuments() override { drive_.EndDocuments(); }

 private:
  class CountingFile : public ReadFile {
   public:
    CountingFile(RacingDrive& drive, std::size_t open, std::unique_ptr<ReadFile> inner)
        : drive_(drive), open_(open), inner_(std::move(inner)) {}
    int Size(std::int64_t& size) override {
      const int code = inner_->Size(size);
      const std::string& path = drive_.opens[open_].path;
      drive_.RunOnce(drive_.afterSize, path.substr(path.rfind('\\') + 1));
      return code;
    }
    int Seek(std::int64_t offset) override { return inner_->Seek(offset); }
    int Read(void* into, std::size_t count, std::size_t& got) override {
      const int code = inner_->Read(into, count, got);
      drive_.opens[open_].bytesRead += got;
      return code;
    }
    int Close() override { return inner_->Close(); }
    bool TakeFirstBytes(std::size_t count, std::unique_ptr<std::uint8_t[]>& block) override {
      if (!inner_->TakeFirstBytes(count, block)) return false;
      drive_.opens[open_].bytesRead += count;
      return true;
    }

   private:
    RacingDrive& drive_;
    std::size_t open_;  // in drive_.opens, which only grows
    std::unique_ptr<ReadFile> inner_;
  };

  void Listed(const std::string& name) { RunOnce(afterListed, name); }
  static void RunOnce(std::map<std::string, std::function<void()>>& actions, const std::string& key) {
    const auto found = actions.find(key);
    if (found == actions.end()) return;
    const std::function<void()> action = std::move(found->second);
    actions.erase(found);
    action();
  }

  DriveFiles& drive_;
};

}  // namespace parlivo::testing
