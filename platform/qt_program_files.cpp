#include "platform/qt_program_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "platform/posix_read.h"

namespace parlivo {
namespace {

QString HostName(const std::string& path) { return QFile::decodeName(path.c_str()); }

}  // namespace

std::string QtProgramFiles::CurrentDirectory() {
  return QFile::encodeName(QDir::toNativeSeparators(QDir::currentPath())).toStdString();
}

char QtProgramFiles::Separator() { return QDir::separator().toLatin1(); }

int QtProgramFiles::ReadFileBytes(const std::string& path, std::size_t limit,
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
// next save writes over.
int QtProgramFiles::ReplaceFile(const std::string& path, const std::uint8_t* bytes, std::size_t count) {
  const std::string aside = path + ".new";
  mode_t mode = 0;
  if (struct stat old {}; stat(path.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;  // the replacement keeps the permissions of the file it replaces
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  const int fd = open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return kIoAccessDenied;
  std::size_t done = 0;
  while (done < count) {
    const ssize_t wrote = write(fd, bytes + done, count - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) break;
    done += static_cast<std::size_t>(wrote);
  }
  const bool written = done == count && fchmod(fd, mode) == 0 && fsync(fd) == 0;
  if (close(fd) != 0 || !written || rename(aside.c_str(), path.c_str()) != 0) {
    unlink(aside.c_str());
    return kIoWriteFault;
  }
  // The rename itself reaches the disk with its folder.
  const std::string folder = path.find('/') == std::string::npos ? "." : path.substr(0, path.rfind('/') + 1);
  if (const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return kIoOk;
}

int QtProgramFiles::DeleteFile(const std::string& path) {
  const QString name = HostName(path);
  if (!QFileInfo::exists(name) && !QFileInfo(name).isSymLink()) return kIoOk;
  return QFile::remove(name) ? kIoOk : kIoAccessDenied;
}

}  // namespace parlivo
