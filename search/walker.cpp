#include "search/walker.h"

#include "analysis/text_helpers.h"
#include "search/file_scanner.h"
#include "search/read_ahead.h"
#include "search/term_search.h"

namespace parlivo {
namespace {

// Every entry, hidden and system ones included.
constexpr std::uint8_t kSubdirectoryMask = kAttrAnyFile;
constexpr int kMostProductiveDirectories = 100;

void RecordProductive(ChatState& state, const Text255& path, std::uint16_t answersBefore) {
  StringListModel& productive = state.Form1.ListBox1;
  if (state.Exploring) {
    if (state.AnswerCount > answersBefore && productive.Count() < kMostProductiveDirectories) {
      productive.Add(path.view());
    }
  } else if (state.AnswerCount == answersBefore) {
    if (const int at = productive.IndexOf(path.view()); at >= 0) productive.Delete(at);
  }
}

}  // namespace

void SearchRound(ChatState& state) {
  RoundRecord round;
  round.FileMask = "*.*";
  round.Depth = 1;
  state.StopChat = false;
  round.SavedFile = state.CurrentFile;
  Text255 root;
  root += UpperChar(state.Form1.DriveComboBox1.Drive());
  root += ":\\";
  state.FoundKeyword = "";
  // A folder that never answers holds the walk no longer than the chat lasts.
  state.host.drives->GiveUpListingsWhen([&state] { return state.StopChat; });
  WalkDirectory(state, round, root);
  state.host.drives->GiveUpListingsWhen({});
  EndReadAhead(state);
}

void WalkDirectory(ChatState& state, RoundRecord& round, const Text255& path) {
  if (round.Depth >= kDepthNotEntered) return;
  Text255 p = path;
  if (IsSystemPath(p.view())) return;
  ScanDirectoryFiles(state, round, p);
  if (state.StopChat) return;

  SearchRec listing;
  Text255 pattern = p;  // put together in place
  pattern += EndsInBackslash(p.view()) ? "*.*" : "\\*.*";
  if (state.host.drives->FindFirst(pattern.view(), kSubdirectoryMask, listing, state.host.pump) != kIoOk)
    return;
  // The first entry is passed over unexamined: "." in a subdirectory, and in
  // the root whatever the listing gives first.
  while (state.host.drives->FindNext(listing) == kIoOk) {
    const std::string_view name = listing.current.name;
    // "." is passed over by name too, for listings that give it elsewhere.
    if (name == ".." || name == ".") continue;
    const Text255 kept = p;
    if (!EndsInBackslash(p.view())) p += "\\";
    p += name;

    ++round.Depth;
    const std::uint16_t answersBefore = state.AnswerCount;
    bool enter = state.Exploring || state.Form1.ListBox1.IndexOf(p.view()) >= 0;
    if (enter) {
      // From here on the walk goes down, and records what answered, in lower case.
      LowerAsciiInPlace(p);
      enter = InSelectedArea(state, p);
    }
    if (enter) WalkDirectory(state, round, p);
    --round.Depth;

    RecordProductive(state, p, answersBefore);
    p = kept;
    if (state.StopChat) return;
  }
}

// The path is read as lower case and with a closing backslash, as a text of
// at most 255 characters, without making that text: one look at each
// backslash, for "windows" or "dos" after it, closed by a backslash or by
// the path's end where the closing backslash would be added.
bool IsSystemPath(std::string_view path) {
  path = path.substr(0, Text255::kCapacity);
  const bool endCloses = !EndsInBackslash(path) && path.size() < Text255::kCapacity;
  const auto follows = [&](std::size_t at, std::string_view folder) {  // folder in lower case
    if (at + folder.size() > path.size()) return false;
    for (std::size_t i = 0; i < folder.size(); ++i)
      if (LowerChar(path[at + i]) != folder[i]) return false;
    const std::size_t end = at + folder.size();
    return end == path.size() ? endCloses : path[end] == '\\';
  };
  for (std::size_t at = path.find('\\'); at != std::string_view::npos; at = path.find('\\', at + 1))
    if (follows(at + 1, "windows") || follows(at + 1, "dos")) return true;
  return false;
}

bool InSelectedArea(const ChatState& state, const Text255& path) {
  if (!state.AreasOnly) return true;
  const Text255 lowered = LowerAscii(path.view());
  const AreaListModel& areas = state.Form1.ListBox2;
  // The count is kept in 8 bits, as the list's count always was.
  const auto n = static_cast<std::uint8_t>(areas.Count());
  if (n == 0) return false;
  for (int i = 0; i < n; ++i) {
    if (!areas.Selected(i)) continue;
    Text255 area;
    area += state.Form1.DriveComboBox1.Drive();
    area += ":\\";
    area += areas.Item(i);
    area = LowerAscii(area.view());
    if (lowered == area.view()) return true;
    const Text255 below = area + "\\";
    if (lowered.view().starts_with(below.view())) return true;
  }
  return false;
}

}  // namespace parlivo
