// Mounts a file system on a folder inside a private mount namespace, for a
// forked child of a test: as root directly, otherwise in a user namespace of
// its own with the user mapped to itself. Nothing of the mount is seen
// outside the child. Besides a small memory file system there are the drives
// that misbehave: one whose server never answers, and an ext4 volume that
// keeps whole seconds.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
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

// Gives this process a mount namespace of its own, whose mounts no other
// process sees; it must have no threads yet.
inline bool EnterPrivateMountNamespace() {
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
  return mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

inline bool MountPrivateTmpfs(const std::string& folder, const char* options = nullptr) {
  return EnterPrivateMountNamespace() && mount("parlivo-test", folder.c_str(), "tmpfs", 0, options) == 0;
}

// A file system whose server never answers, on `folder`: every request to it
// (a status call, a listing) waits until this process ends, since nothing
// ever reads the requests from the descriptor returned (-1 when it cannot be
// mounted). Keep the descriptor open for as long as the mount is to hang.
inline int MountNeverAnswering(const std::string& folder) {
  if (!EnterPrivateMountNamespace()) return -1;
  const int fuse = open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (fuse < 0) return -1;
  const std::string options = "fd=" + std::to_string(fuse) +
                              ",rootmode=40000,user_id=" + std::to_string(geteuid()) +
                              ",group_id=" + std::to_string(getegid());
  if (mount("parlivo-never-answers", folder.c_str(), "fuse", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    close(fuse);
    return -1;
  }
  return fuse;
}

// An ext4 volume made with 128-byte inodes, which keep whole seconds (no
// nanoseconds in any of its times), loop-mounted on `folder` from a 64 MB
// image file at `image`; false where that cannot be done (no root, no loop
// devices, no mkfs.ext4).
inline bool MountWholeSecondsExt4(const std::string& image, const std::string& folder) {
  if (geteuid() != 0 || !EnterPrivateMountNamespace()) return false;
  const std::string make = "truncate -s 64M '" + image + "' && mkfs.ext4 -q -F -I 128 '" + image + "'";
  const std::string attach = "mount -o loop,nosuid,nodev '" + image + "' '" + folder + "'";
  return std::system((make + " >/dev/null 2>&1").c_str()) == 0 &&
         std::system((attach + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace parlivo::testing
