#include "platform/posix_program_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/posix_read.h"

namespace parlivo {
namespace {

// As many links in a row as the kernel itself follows.
constexpr int kMostLinksFollowed = 40;

// The folder part of a path, with its slash; empty for a bare name.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The path of the file that `path` names once the links in its place are
// followed (a relative link from the link's own folder); the path itself when
// it is no link or nothing stands there. Empty for a loop of links.
std::string FollowLinks(std::string path) {
  for (int i = 0; i < kMostLinksFollowed; ++i) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string target(PATH_MAX, '\0');
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return {};
    target.resize(static_cast<std::size_t>(length));
    path = target.front() == '/' ? target : FolderOf(path) + target;
  }
  return {};
}

// kIoOk when a save may put a new file in the place of `file` (a path without
// a link in its place) or delete it: nothing stands there, or a plain file
// that its owner may write by its mode and this process may read and write.
int MayReplaceFile(const std::string& file) {
  if (file.empty()) return kIoInvalid;  // a loop of links
  struct stat info {};
  if (lstat(file.c_str(), &info) != 0) return errno == ENOENT ? kIoOk : kIoAccessDenied;
  if (!S_ISREG(info.st_mode)) return kIoInvalid;
  // Root may write anything, so read-only is judged by the mode bits alone.
  if ((info.st_mode & S_IWUSR) == 0) return kIoAccessDenied;
  int fd = -1;
  if (const int code = OpenPlainFileForReading(file, fd); code != kIoOk) return code;
  close(fd);
  if (faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) return kIoAccessDenied;
  return kIoOk;
}

// Writes all of `bytes` at the file's current place; gives how many arrived.
std::size_t WriteAll(int fd, const std::uint8_t* bytes, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t wrote = write(fd, bytes + done, count - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) break;
    done += static_cast<std::size_t>(wrote);
  }
  return done;
}

// In a folder where no file may be made beside it, the file is written over
// where it stands (it keeps its mode and owner). It is written from its start
// and cut after the new bytes, so that a write that fails beyond the old
// size leaves the beginning of the new contents, never old and new mixed.
int WriteInPlace(const std::string& file, const std::uint8_t* bytes, std::size_t count) {
  const int fd = open(file.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return kIoAccessDenied;
  const std::size_t done = WriteAll(fd, bytes, count);
  const bool cut = ftruncate(fd, static_cast<off_t>(done)) == 0;
  const bool written = done == count && cut && fsync(fd) == 0;
  return close(fd) == 0 && written ? kIoOk : kIoWriteFault;
}

// Whether a failure to make or remove a name in a folder came from the folder's permissions.
bool FolderRefused(int error) { return error == EACCES || error == EPERM; }

}  // namespace

// The folder's bytes as the system holds them: a name that is no valid text
// in the locale's encoding must still name the same folder.
std::string PosixProgramFiles::CurrentDirectory() {
  std::string folder(PATH_MAX, '\0');
  while (!getcwd(folder.data(), folder.size())) {
    if (errno != ERANGE) return {};
    folder.resize(folder.size() * 2);
  }
  folder.resize(std::strlen(folder.c_str()));
  return folder;
}

char PosixProgramFiles::Separator() { return '/'; }

int PosixProgramFiles::ReadFileBytes(const std::string& path, std::size_t limit,
                                     std::vector<std::uint8_t>& into) {
  into.clear();
  int fd = -1;
  if (const int code = OpenPlainFileForReading(path, fd); code != kIoOk) return code;
  struct stat info {};
  fstat(fd, &info);
  // Never more than the file holds, so a large limit costs nothing.
  into.resize(std::min<std::size_t>(limit, static_cast<std::size_t>(info.st_size)));
  std::size_t got = 0;
  const int code = ReadUpTo(fd, into.data(), into.size(), got);
  close(fd);
  into.resize(code == kIoOk ? got : 0);
  return code;
}

// Written aside under one fixed name, flushed to the disk, then renamed over
// the file: a crash, a full disk or a failed write leaves the old file as it
// was, and a save killed midway leaves at most that one file aside, which the
// next save writes over. For a link, all this happens beside the file it names.
// Only where the folder lets nothing be made beside it is the file written in place.
int PosixProgramFiles::ReplaceFile(const std::string& path, const std::uint8_t* bytes, std::size_t count) {
  const std::string file = FollowLinks(path);
  if (const int code = MayReplaceFile(file); code != kIoOk) return code;
  const std::string aside = file + ".new";
  struct stat old {};
  const bool replacing = stat(file.c_str(), &old) == 0;
  mode_t mode = 0;
  if (replacing) {
    mode = old.st_mode & 07777;  // the replacement keeps the permissions of the file it replaces
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  const int fd = open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (replacing && FolderRefused(errno)) return WriteInPlace(file, bytes, count);
    return kIoAccessDenied;
  }
  const std::size_t done = WriteAll(fd, bytes, count);
  // The owner too, where this process may give it (root may); before the
  // mode, since a change of owner clears the set-id bits.
  if (replacing) {
    struct stat mine {};
    if (fstat(fd, &mine) == 0 && (mine.st_uid != old.st_uid || mine.st_gid != old.st_gid)) {
      [[maybe_unused]] const int ignored = fchown(fd, old.st_uid, old.st_gid);
    }
  }
  const bool written = done == count && fchmod(fd, mode) == 0 && fsync(fd) == 0;
  if (close(fd) != 0 || !written || rename(aside.c_str(), file.c_str()) != 0) {
    unlink(aside.c_str());
    return kIoWriteFault;
  }
  // The rename itself reaches the disk with its folder.
  const std::string parent = FolderOf(file);
  const char* folder = parent.empty() ? "." : parent.c_str();
  if (const int dir = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return kIoOk;
}

int PosixProgramFiles::DeleteFile(const std::string& path) {
  const std::string file = FollowLinks(path);
  if (const int code = MayReplaceFile(file); code != kIoOk) return code;
  if (unlink(file.c_str()) == 0 || errno == ENOENT) return kIoOk;
  // Where the folder keeps the name, the file is emptied: an empty index loads as none.
  if (FolderRefused(errno)) return WriteInPlace(file, nullptr, 0);
  return kIoAccessDenied;
}

bool PosixProgramFiles::MayReplace(const std::string& path) {
  return MayReplaceFile(FollowLinks(path)) == kIoOk;
}

}  // namespace parlivo
