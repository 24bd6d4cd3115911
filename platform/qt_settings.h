// The user's settings beside the described program, in Qt's INI form in
// ${XDG_CONFIG_HOME:-~/.config}/parlivo/parlivo.conf. A missing or unreadable
// file means every setting is off; the file is written only when the user
// changes a setting.
#pragma once

#include <QString>

namespace parlivo {

// Where the settings are kept.
QString SettingsFilePath();
// [Text] Today=true: the chat reads today's text (UTF-8, Markdown).
bool ReadTodayTextSetting();
// Writes the setting; false when the file could not be written.
bool WriteTodayTextSetting(bool today);

}  // namespace parlivo
