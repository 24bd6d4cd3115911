// Placeholder until this part of the program is built.
#include "shell/areas.h"

namespace parlivo {
void DriveComboBox1Change(ChatState&) {}
void BuildAreaList(ChatState&, std::string_view) {}
void CheckBox1Click(ChatState&) {}
}  // namespace parlivo
