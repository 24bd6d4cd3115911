// The user's settings beside the described program, in the INI form in
// ${XDG_CONFIG_HOME:-~/.config}/parlivo/parlivo.conf. A missing or unreadable
// file means every setting is off; the file is written only when the user
// changes a setting, with the user's other lines kept, and a path that is no
// regular file (a pipe, a folder, a device) is neither read nor written.
#pragma once

#include <QString>

namespace parlivo {

// Where the settings are kept.
QString SettingsFilePath();
// [Text] Today=true (or 1, in any case): the chat reads today's text (UTF-8, Markdown).
bool ReadTodayTextSetting();
// Saves the setting; empty once saved, otherwise why it could not be, for the user.
QString WriteTodayTextSetting(bool today);

}  // namespace parlivo
