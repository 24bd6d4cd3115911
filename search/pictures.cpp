// Placeholder until this part of the program is built.
#include "search/pictures.h"

namespace parlivo {
void ShowPicture(ChatState&, const Text255&) {}
void imagetimerTimer(ChatState&) {}
}  // namespace parlivo
