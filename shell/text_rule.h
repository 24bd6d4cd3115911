// The text a chat reads, from the user's setting for today's text: picked as
// the chat starts, and followed at the clean points between rounds when the
// user changes the setting during the chat. The controls hold that rule's
// text (UTF-8 with today's), and what they hold is carried over on a change
// so that it shows as before.
#pragma once

#include "shell/chat_state.h"

namespace parlivo {

// As a chat starts: the rule, and the controls' codec and the transcript's.
void PickTextRule(ChatState& state);

// Whether the setting asks for another rule than the chat reads by.
bool TextSettingChanged(const ChatState& state);

// Where no round runs (the wait for the first message, before each round):
// the chat takes up the rule the setting asks for. The texts of the message
// line, the answer area, the found keyword and the history are carried over
// into the new rule's text; the transcript becomes UTF-8 with today's text
// and stays so for the rest of the chat. The message last sent, while the
// line still holds it as it was sent, gives its keywords anew by the new rule.
void FollowTextSetting(ChatState& state);

}  // namespace parlivo
