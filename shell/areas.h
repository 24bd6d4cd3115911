// The drive chooser and the list of areas, the drive's top-level entries.
#pragma once

#include "shell/chat_state.h"

namespace parlivo {

void DriveComboBox1Change(ChatState& state);
void BuildAreaList(ChatState& state, std::string_view root);
void CheckBox1Click(ChatState& state);

}  // namespace parlivo
