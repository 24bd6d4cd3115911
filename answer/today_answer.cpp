#include "answer/today_answer.h"

#include <vector>

#include "analysis/today_words.h"
#include "analysis/unicode_text.h"

namespace parlivo {
namespace {

constexpr std::size_t kLongAnswer = 120;
constexpr std::size_t kCutSearchPositions = 21;

// The raw answer as it grows, each piece taken within the bound. Once the
// bound has cut a piece, nothing more is added after it, so that no later
// word follows a gap.
class RawAnswer {
 public:
  void Add(std::string_view piece) {
    if (full_) return;
    text_.append(piece);
    Bound();
  }
  void PutInFront(std::string_view piece) {
    text_.insert(0, piece);
    Bound();
  }
  std::string Take() { return std::move(text_); }

 private:
  void Bound() {
    const std::size_t kept = WithinAnswerBound(text_).size();
    if (kept == text_.size()) return;
    text_.resize(kept);
    full_ = true;
  }
  std::string text_;
  bool full_ = false;
};

bool AnyTermBeforeFirstStop(const ChatState& state, std::string_view line) {
  for (char letter = 'b'; letter <= 'z' && letter <= state.LastTerm; ++letter) {
    if (TodayTermBeforeFirstStop(line, state.Term(letter).view())) return true;
  }
  return false;
}

// The line up to and including its last ".", or whole when it has none.
std::string_view UpToLastStop(std::string_view line) {
  const std::size_t stop = line.rfind('.');
  return stop == std::string_view::npos ? line : line.substr(0, stop + 1);
}

void CapitalizeFirstCharacter(std::string& answer) {
  const Utf8Char first = CharAt(answer, 0);
  if (!first.valid) return;
  std::string capital;
  AppendChar(capital, UpperCharacter(first.code));
  answer.replace(0, first.length, capital);
}

bool EndsInLetterCharacter(std::string_view answer) {
  if (answer.empty()) return false;
  const Utf8Char last = CharBefore(answer, answer.size());
  return last.valid && IsLetterCharacter(last.code);
}

}  // namespace

std::string_view WithinAnswerBound(std::string_view text) {
  const std::size_t end = OffsetOfCharacter(text, kAnswerCharacters);
  if (end == text.size()) return text;
  WordEdges edges(text);
  std::size_t at = end;
  while (at > 0 && !edges.IsEdge(at)) at -= CharBefore(text, at).length;
  // One word longer than the bound is cut all the same.
  return text.substr(0, at > 0 ? at : end);
}

std::string GatherTodayAnswer(const ChatState& state, std::vector<AnswerPiece>& pieces) {
  const TextLinesModel& workspace = state.Form1.workspace;
  const long lines = workspace.LineCount();
  const long match = state.MatchLine;
  pieces.clear();
  if (match < 1 || match > lines) return {};
  RawAnswer raw;
  const std::string_view m = workspace.Line(match);
  const std::size_t firstStop = m.find('.');
  if (AnyTermBeforeFirstStop(state, m)) {
    raw.Add(m);
    raw.Add(" ");
    pieces.push_back({match, 0, m.size()});
  } else if (!m.empty() && (firstStop == std::string_view::npos || firstStop + 1 < m.size())) {
    const std::size_t from = firstStop == std::string_view::npos ? 0 : firstStop + 1;
    raw.Add(m.substr(from));
    raw.Add(" ");
    pieces.push_back({match, from, m.size()});
  }
  for (long n = match + 1; n <= match + 2 && n <= lines; ++n) {
    const std::string_view upToStop = UpToLastStop(workspace.Line(n));
    raw.Add(" ");
    raw.Add(upToStop);
    pieces.push_back({n, 0, upToStop.size()});
  }
  if (match > 1 && firstStop != std::string_view::npos) {
    const std::string_view p = workspace.Line(match - 1);
    const std::string_view upToStop = UpToLastStop(p);
    if (upToStop.size() != p.size()) {
      raw.PutInFront(std::string(p.substr(upToStop.size())) + " ");
      pieces.insert(pieces.begin(), {match - 1, upToStop.size(), p.size()});
    }
  }
  return raw.Take();
}

std::string PrintableCharacters(std::string_view raw) {
  std::string kept;
  for (std::size_t i = 0; i < raw.size();) {
    const Utf8Char c = CharAt(raw, i);
    // A character that the bound of a line cut in two is no character.
    if (c.valid && !IsControlCharacter(c.code)) kept.append(raw.substr(i, c.length));
    i += c.length;
  }
  kept.resize(WithinAnswerBound(kept).size());
  return kept;
}

bool TodayTermBeforeFirstStop(std::string_view line, std::string_view term) {
  const std::string folded = Folded(line);
  const std::size_t stop = folded.find('.');
  if (stop == std::string::npos) return false;
  // The words are parted as in the whole line; the first whole one tells.
  const std::size_t at = FirstWholeWord(folded, term);
  return at != std::string::npos && at < stop;
}

void TidyTodayAnswer(std::string& answer) {
  const std::size_t first = answer.find_first_not_of(' ');
  if (first != std::string::npos) answer.erase(0, first);
  if (answer.empty()) return;
  CapitalizeFirstCharacter(answer);
  const std::size_t last = answer.find_last_not_of(' ');
  if (last != std::string::npos) answer.resize(last + 1);
  std::string single;
  for (std::size_t i = 0; i < answer.size(); ++i) {
    if (!(i > 0 && answer[i] == ' ' && answer[i - 1] == ' ')) single += answer[i];
  }
  answer = std::move(single);
  if (CharacterCount(answer) < kAnswerCharacters && EndsInLetterCharacter(answer)) answer += '.';
}

// The first occurrence of the keyword in the answer read folded is found
// character by character, so that each of its characters is upper-cased in place.
void HighlightTodayKeyword(std::string& answer, std::string_view keyword) {
  const std::string_view text = answer;
  std::string folded;
  std::vector<std::size_t> charStart;  // where in `text` each byte of `folded` came from
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = CharAt(text, i);
    const std::string one = Folded(text.substr(i, c.length));
    for (std::size_t k = 0; k < one.size(); ++k) charStart.push_back(i);
    folded += one;
    i += c.length;
  }
  if (keyword.empty()) return;
  const std::size_t at = folded.find(keyword);
  if (at == std::string::npos) return;
  const std::size_t from = charStart[at];
  const std::size_t lastByte = charStart[at + keyword.size() - 1];
  std::string highlighted(text.substr(0, from));
  for (std::size_t i = from; i <= lastByte && i < text.size();) {
    const Utf8Char c = CharAt(text, i);
    if (c.valid) {
      AppendChar(highlighted, UpperCharacter(c.code));
    } else {
      highlighted.append(text.substr(i, c.length));
    }
    i += c.length;
  }
  const std::size_t after = OffsetOfCharacter(text.substr(lastByte), 1) + lastByte;
  highlighted.append(text.substr(after));
  answer = std::move(highlighted);
}

void CutLongTodayAnswer(std::string& answer) {
  const std::size_t length = CharacterCount(answer);
  if (length <= kLongAnswer) return;
  // Characters length - 1 down to length - 21 (1-based), searched from the right.
  for (std::size_t k = length - 1; k >= length - kCutSearchPositions; --k) {
    const std::size_t at = OffsetOfCharacter(answer, k - 1);
    if (answer[at] == '.') {
      answer.resize(at + 1);
      return;
    }
  }
}

}  // namespace parlivo
