#include "platform/qt_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace parlivo {
namespace {

constexpr const char* kTodayKey = "Text/Today";

}  // namespace

QString SettingsFilePath() {
  QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  // XDG_CONFIG_HOME counts only as an absolute path; a relative one is ignored, as other desktop programs do.
  if (config.isEmpty() || QDir::isRelativePath(config))
    config = QDir::homePath() + QStringLiteral("/.config");
  return config + QStringLiteral("/parlivo/parlivo.conf");
}

bool ReadTodayTextSetting() {
  const QString path = SettingsFilePath();
  const QFileInfo file(path);
  if (!file.isFile() || !file.isReadable()) return false;
  const QSettings settings(path, QSettings::IniFormat);
  if (settings.status() != QSettings::NoError) return false;
  return settings.value(QLatin1String(kTodayKey), false).toBool();
}

bool WriteTodayTextSetting(bool today) {
  QSettings settings(SettingsFilePath(), QSettings::IniFormat);
  settings.setValue(QLatin1String(kTodayKey), today);
  settings.sync();
  return settings.status() == QSettings::NoError;
}

}  // namespace parlivo
