// Placeholder until this part of the program is built.
#include "shell/session.h"

namespace parlivo {
void FormCreate(ChatState&) {}
void FormClose(ChatState&) {}
void ScrollBar1Change(ChatState&) {}
std::string_view FocusCaption(int) { return "on the subject"; }
void Button1Click(ChatState&) {}
void Button2Click(ChatState&) {}
void Button6Click(ChatState&) {}
void Button7Click(ChatState&) {}
void Timer1Timer(ChatState&) {}
void Timer2Timer(ChatState&) {}
void ShowChatLayout(ChatState&) {}
void ShowIdleLayout(ChatState&) {}
}  // namespace parlivo
