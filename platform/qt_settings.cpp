#include "platform/qt_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/settings_lines.h"

namespace parlivo {
namespace {

constexpr const char* kSection = "Text";
constexpr const char* kTodayKey = "Today";
// A settings file of the program's own is a few lines; a larger one is no settings file.
constexpr std::size_t kMaxBytes = 1 << 20;

enum class FileRead { kRead, kMissing, kNotRegular, kFailed };

// The settings file whole. A path that is no regular file (after its links)
// is never opened, and the open cannot block should one appear there since.
FileRead ReadSettingsFile(const QString& path, std::string& text, int& error) {
  const QByteArray name = QFile::encodeName(path);
  struct stat info {};
  if (stat(name.constData(), &info) != 0) {
    error = errno;
    return errno == ENOENT ? FileRead::kMissing : FileRead::kFailed;
  }
  if (!S_ISREG(info.st_mode)) return FileRead::kNotRegular;
  const int fd = open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return FileRead::kFailed;
  }
  FileRead result = FileRead::kRead;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    result = FileRead::kNotRegular;
  } else {
    char block[4096];
    ssize_t got;
    while ((got = read(fd, block, sizeof block)) > 0 && text.size() <= kMaxBytes) text.append(block, got);
    if (got < 0 || text.size() > kMaxBytes) {
      error = got < 0 ? errno : EFBIG;
      result = FileRead::kFailed;
    }
  }
  close(fd);
  return result;
}

// Only true and 1 say yes, in any case; anything else is no.
bool SaysOn(const std::string& value) {
  const QString word = QString::fromStdString(value).toLower();
  return word == QLatin1String("true") || word == QLatin1String("1");
}

}  // namespace

QString SettingsFilePath() {
  QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  // XDG_CONFIG_HOME counts only as an absolute path; a relative one is ignored, as other desktop programs do.
  if (config.isEmpty() || QDir::isRelativePath(config))
    config = QDir::homePath() + QStringLiteral("/.config");
  return config + QStringLiteral("/parlivo/parlivo.conf");
}

bool ReadTodayTextSetting() {
  std::string text;
  int error = 0;
  if (ReadSettingsFile(SettingsFilePath(), text, error) != FileRead::kRead) return false;
  const auto value = IniValue(text, kSection, kTodayKey);
  return value && SaysOn(*value);
}

QString WriteTodayTextSetting(bool today) {
  const QString path = SettingsFilePath();
  std::string text;
  int error = 0;
  switch (ReadSettingsFile(path, text, error)) {
    case FileRead::kRead:
    case FileRead::kMissing:
      break;
    case FileRead::kNotRegular:
      return QStringLiteral("it is not a regular file");
    case FileRead::kFailed:
      return QStringLiteral("it could not be read (%1)").arg(QString::fromLocal8Bit(std::strerror(error)));
  }
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return QStringLiteral("its folder could not be made");
  // Written aside and then put in its place, so that the file is never found half written.
  QSaveFile file(path);
  const std::string changed = WithIniValue(text, kSection, kTodayKey, today ? "true" : "false");
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(changed.data(), static_cast<qint64>(changed.size())) !=
          static_cast<qint64>(changed.size()) ||
      !file.commit()) {
    return file.errorString();
  }
  return {};
}

}  // namespace parlivo
