#include "platform/qt_program_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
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
