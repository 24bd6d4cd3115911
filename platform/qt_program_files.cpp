#include "platform/qt_program_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>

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
  // Opened without blocking, so that a named pipe in the file's place cannot
  // hang the start of the program, and refused unless it is a plain file.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? kIoNotFound : errno == EACCES ? kIoAccessDenied : kIoInvalid;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return kIoInvalid;
  }
  // Never more than the file holds, so a large limit costs nothing.
  into.resize(std::min<std::size_t>(limit, static_cast<std::size_t>(info.st_size)));
  std::size_t got = 0;
  while (got < into.size()) {
    const ssize_t n = read(fd, into.data() + got, into.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      into.clear();
      return kIoReadFault;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  into.resize(got);
  close(fd);
  return kIoOk;
}

int QtProgramFiles::ReplaceFile(const std::string& path, const std::uint8_t* bytes, std::size_t count) {
  QSaveFile file(HostName(path));
  if (!file.open(QIODevice::WriteOnly)) return kIoAccessDenied;
  const auto written = file.write(reinterpret_cast<const char*>(bytes), static_cast<qint64>(count));
  if (written != static_cast<qint64>(count)) {
    file.cancelWriting();
    file.commit();  // discards the file written aside
    return kIoWriteFault;
  }
  return file.commit() ? kIoOk : kIoWriteFault;
}

int QtProgramFiles::DeleteFile(const std::string& path) {
  const QString name = HostName(path);
  if (!QFileInfo::exists(name) && !QFileInfo(name).isSymLink()) return kIoOk;
  return QFile::remove(name) ? kIoOk : kIoAccessDenied;
}

}  // namespace parlivo
