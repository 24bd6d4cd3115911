// The chat session: Chat runs the whole chat inside its handler, pumping
// messages while it waits and between rounds; End Chat, Monologue, Backtrack
// and the timers reach it through the flags of the chat state.
#pragma once

#include "shell/chat_state.h"

namespace parlivo {

// The program's start-up of the record and the main window's creation.
void FormCreate(ChatState& state);
void FormClose(ChatState& state);
void ScrollBar1Change(ChatState& state);
// The caption of Label10 for a focus level 1..4.
std::string_view FocusCaption(int level);

void Button1Click(ChatState& state);  // Chat
void Button2Click(ChatState& state);  // End Chat
void Button6Click(ChatState& state);  // Monologue
void Button7Click(ChatState& state);  // Backtrack
void Timer1Timer(ChatState& state);
void Timer2Timer(ChatState& state);

void ShowChatLayout(ChatState& state);
void ShowIdleLayout(ChatState& state);

}  // namespace parlivo
