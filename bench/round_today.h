// The round with the setting for today's text on, beside the round as
// described: each tree is measured once more in a fresh process that reads
// today's text, and the table gets a row for it.
#pragma once

#include <string>
#include <vector>

#include "bench/round_report.h"
#include "shell/chat_state.h"

namespace parlivo::bench {

// In a measuring process: the chat reads today's text when its parent asked for it.
void UseTextRuleOfMeasurement(ChatState& state);
// Measures `tree` once more with today's text; its row follows `described` in `rows`.
bool AddTodayTextRow(std::vector<Row>& rows, const Row& described, const std::string& tree, int runs);
// The target of today's rows: each within 1.2 times the round as described over the same tree.
void PrintTodayTextTargets(const std::vector<Row>& rows);

}  // namespace parlivo::bench
