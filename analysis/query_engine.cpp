// Placeholder until this part of the program is built.
#include "analysis/query_engine.h"

namespace parlivo {
void StartQueryEngine(ChatState& s) { s.QueryStatus = 100; s.NodeLimit = 7; }
void PrepareSubQuery(ChatState&, Text255&) {}
SplitKind SplitQuery(ChatState&, const Text255&, Text255&, Text255&) { return kSplitMalformed; }
void BindTerm(ChatState&) {}
void CompileQuery(ChatState&, Text255&) {}
void SetUpQuery(ChatState&, const Text255&) {}
bool EvaluateQuery(ChatState&, TermPredicate) { return false; }
}  // namespace parlivo
