// The host path of a drive path, from the POSIX drive layer.
#pragma once

#include "platform/host.h"
#include "platform/posix_drive_files.h"

namespace parlivo {

class PosixHostPaths : public HostPaths {
 public:
  explicit PosixHostPaths(PosixDriveFiles& drive) : drive_(drive) {}
  std::string HostPathOf(std::string_view drivePath) override {
    return drive_.HostPath(drivePath).value_or("");
  }

 private:
  PosixDriveFiles& drive_;
};

}  // namespace parlivo
