// Mounts a small memory file system on a folder inside a private mount
// namespace, for a forked child of a test: as root directly, otherwise in a
// user namespace of its own with the user mapped to itself. Nothing of the
// mount is seen outside the child.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <string>

namespace parlivo::testing {

inline bool WriteWhole(const char* path, const std::string& text) {
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

// The exit code of a child that could not make the mount: the test skips.
inline constexpr int kNoPrivateMount = 77;

inline bool MountPrivateTmpfs(const std::string& folder, const char* options = nullptr) {
  const uid_t user = geteuid();
  const gid_t group = getegid();
  if (user == 0) {
    if (unshare(CLONE_NEWNS) != 0) return false;
  } else {
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    WriteWhole("/proc/self/setgroups", "deny");
    if (!WriteWhole("/proc/self/uid_map", std::to_string(user) + " " + std::to_string(user) + " 1\n") ||
        !WriteWhole("/proc/self/gid_map", std::to_string(group) + " " + std::to_string(group) + " 1\n"))
      return false;
  }
  return mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("parlivo-test", folder.c_str(), "tmpfs", 0, options) == 0;
}

}  // namespace parlivo::testing
