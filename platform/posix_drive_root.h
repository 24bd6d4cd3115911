// The drives' root folders, looked at on every path: a volume may be mounted,
// changed or pulled out while the program runs. A look taken moments ago may
// stand in for a new one; an operation that then fails is run once more with
// the root looked at afresh, so only a root that turns into another folder
// may go unseen for that moment.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <vector>

#include "platform/drive_discovery.h"
#include "platform/host.h"

namespace parlivo {

class DriveRoots {
 public:
  explicit DriveRoots(std::vector<DriveRoot> roots);
  const std::vector<DriveRoot>& All() const { return roots_; }
  // The drive of a letter in either case, not looked at; null when there is none.
  const DriveRoot* Find(char letter) const;

  // How an operation may look at roots: `recentWillDo` lets a look taken
  // moments ago serve, and `servedFromMemory` learns whether one did.
  struct Check {
    bool recentWillDo = false;
    bool* servedFromMemory = nullptr;
  };
  // Whether the root is a folder now, and its device.
  bool LookAt(const DriveRoot& root, Check check, dev_t& device);

 private:
  struct Seen {
    bool folder = false;
    dev_t device = 0;
    std::chrono::nanoseconds at{};
  };
  // How long a look at a root serves.
  static constexpr std::chrono::milliseconds kRootRecheck{20};
  const std::vector<DriveRoot> roots_;
  std::vector<Seen> seen_;  // of each root
};

// Runs `operation(check)` letting a recent look at the root serve; when it
// fails in a way that a stale look may explain, runs it again with the root
// looked at afresh. What was opened and found to be no plain file was reached
// through the root as it is: run again, it would only be refused again.
template <typename Operation>
int WithFreshRootOnFailure(Operation&& operation) {
  bool servedFromMemory = false;
  const int code = operation(DriveRoots::Check{true, &servedFromMemory});
  if (code == kIoOk || code == kIoInvalid || !servedFromMemory) return code;
  return operation(DriveRoots::Check{false, nullptr});
}

}  // namespace parlivo
