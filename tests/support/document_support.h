// What the tests of documents share: the stand-in reader's setup (short
// bounds, a cache of the test's own), a pump that measures the largest gap
// between two of its pumps, and a census of this process's descriptors and
// child processes, so that a test can tell that nothing was left behind.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "platform/posix_document_reading.h"
#include "support/fakes.h"
#include "support/open_descriptors.h"

namespace parlivo::testing {

// A folder of the test's own, removed with everything in it.
class ScratchFolder {
 public:
  ScratchFolder() {
    char pattern[] = "/tmp/parlivo-scratch-XXXXXX";
    if (mkdtemp(pattern)) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// The stand-in reader with bounds short enough for a test, and its texts kept in `cacheFolder`
// (empty: none kept).
inline DocumentSetup FakeReaderSetup(const std::string& cacheFolder,
                                     std::chrono::milliseconds deadline = std::chrono::milliseconds(400)) {
  DocumentSetup setup;
  setup.readers.program = PARLIVO_FAKE_READER;
  setup.readers.readers = 2;
  setup.readers.deadline = deadline;
  setup.readers.residentBytes = std::size_t{96} << 20;
  setup.cacheFolder = cacheFolder;
  return setup;
}

// A document that asks the stand-in reader to do `what` (see fake_document_reader.cpp).
inline std::string FakeAsks(const std::string& what, const std::string& text = "") {
  return "#fake " + what + "\n" + text;
}

// A gap between two pumps that only a wait that did not pump makes: a
// document awaited without pumping holds the window for the reader's deadline
// (400 ms here). The gaps themselves, against the window's rule of 10 ms, are
// the benchmark's to measure, on a machine left to it.
inline constexpr long kUnpumpedWaitMs = 200;

// A pump that runs the test's user and measures the gaps between its calls.
class GapPump : public FakePump {
 public:
  using Clock = std::chrono::steady_clock;
  Clock::duration largestGap{};
  void Pump() override {
    Mark();
    FakePump::Pump();
  }
  void WaitForEvents() override {
    Mark();
    FakePump::WaitForEvents();
  }
  int WaitForEventsUpTo(int milliseconds) override {
    Mark();
    return FakePump::WaitForEventsUpTo(milliseconds);
  }
  long LargestGapMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(largestGap).count();
  }
  void Forget() {
    last_ = {};
    largestGap = {};
  }

 private:
  void Mark() {
    const Clock::time_point now = Clock::now();
    if (last_ != Clock::time_point{}) largestGap = std::max(largestGap, now - last_);
    last_ = now;
  }
  Clock::time_point last_{};
};

// What End Chat ends is gone within a moment; on a loaded machine, and in a
// sanitizer's build, a killed reading program may take longer to be reaped
// and a reader of the read-ahead to close what it held, so a census after
// the end is given a few seconds to come true. Something left behind never does.
template <typename Settled>
void AllowAMomentFor(Settled settled) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!settled() && std::chrono::steady_clock::now() < until) usleep(1000);
}

// The processes whose parent is this one, zombies among them.
inline std::set<int> ChildProcesses() {
  std::set<int> children;
  DIR* proc = opendir("/proc");
  if (!proc) return children;
  while (const dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(line.substr(close + 2));
    char state = 0;
    int parent = 0;
    fields >> state >> parent;
    if (parent == getpid()) children.insert(std::atoi(entry->d_name));
  }
  closedir(proc);
  return children;
}

}  // namespace parlivo::testing
