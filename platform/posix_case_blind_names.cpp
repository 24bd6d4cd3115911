#include "platform/posix_case_blind_names.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "shell/ascii_case.h"

namespace parlivo {
namespace {

// How many entries after the likely one Find looks at before it looks the name up.
constexpr std::size_t kLookedAtAfterLikely = 7;

std::string FoldedName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = LowerChar(c);
  return folded;
}

// Eight bytes of a name, A-Z made a-z, read a word at a time: a byte is a
// capital when it is below 128, at least 'A' and at most 'Z'.
std::uint64_t FoldedWord(std::string_view name, std::size_t at) {
  std::uint64_t word = 0;
  if (at + 8 <= name.size()) {
    std::memcpy(&word, name.data() + at, 8);
  } else {  // in a register, byte by byte: no short copy through memory to read back whole
    for (std::size_t i = 0; at + i < name.size(); ++i)
      word |= std::uint64_t{static_cast<unsigned char>(name[at + i])} << (8 * i);
  }
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  const std::uint64_t low = word & ~kHigh;
  const std::uint64_t atLeastA = low + (0x80 - 'A') * kOnes;
  const std::uint64_t aboveZ = low + (0x7F - 'Z') * kOnes;
  const std::uint64_t capitals = (atLeastA & ~aboveZ) & ~word & kHigh;
  return word | (capitals >> 2);
}

bool EqualFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t at = 0; at < a.size(); at += 8)
    if (FoldedWord(a, at) != FoldedWord(b, at)) return false;
  return true;
}

std::uint64_t FoldedHash(std::string_view name) {
  std::uint64_t hash = name.size() * 0x9E3779B97F4A7C15ull;
  for (std::size_t at = 0; at < name.size(); at += 8) {
    hash = (hash ^ FoldedWord(name, at)) * 0xBF58476D1CE4E5B9ull;
    hash ^= hash >> 31;
  }
  // Every bit of every word reaches the low bits, which pick the slot.
  hash *= 0x94D049BB133111EBull;
  return hash ^ (hash >> 32);
}

// The alias of number n: the folded name with "~n" before its extension, so
// that a text file stays a text file (notes~2, cat~2.txt, .profile~2).
std::string AliasOf(std::string_view name, int n) {
  const std::string folded = FoldedName(name);
  std::size_t dot = folded.rfind('.');
  if (dot == 0 || dot == std::string::npos) dot = folded.size();
  return folded.substr(0, dot) + "~" + std::to_string(n) + folded.substr(dot);
}

}  // namespace

CaseBlindNames::CaseBlindNames(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    places_.push_back({static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(name.size())});
    text_ += name;
  }
  IndexFolded();
}

CaseBlindNames::CaseBlindNames(std::string text, std::vector<Place> places)
    : text_(std::move(text)), places_(std::move(places)) {
  IndexFolded();
}

void CaseBlindNames::IndexFolded() {
  std::size_t capacity = 4;
  while (capacity < Size() * 2) capacity *= 2;
  slots_.assign(capacity, 0);
  bool twins = false;
  for (std::uint32_t i = 0; i < Size(); ++i) {
    const std::string_view name = HostName(i);
    std::size_t slot = FoldedHash(name) & (capacity - 1);
    for (; slots_[slot] != 0; slot = (slot + 1) & (capacity - 1))
      if (EqualFolded(HostName(slots_[slot] - 1), name)) break;
    if (slots_[slot] == 0)
      slots_[slot] = i + 1;
    else
      twins = true;  // a later name of a folded form already seen
  }
  if (twins) NameTwins();
}

std::optional<std::size_t> CaseBlindNames::FindExact(std::string_view name) const {
  std::size_t low = 0, high = Size();  // the answer lies in [low, high)
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (HostName(middle) < name)
      low = middle + 1;
    else
      high = middle;
  }
  if (low == Size() || HostName(low) != name) return std::nullopt;
  return low;
}

std::optional<std::size_t> CaseBlindNames::FindFolded(std::string_view name) const {
  if (slots_.empty()) return std::nullopt;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = FoldedHash(name) & mask; slots_[slot] != 0; slot = (slot + 1) & mask)
    if (EqualFolded(HostName(slots_[slot] - 1), name)) return slots_[slot] - 1;
  return std::nullopt;
}

std::optional<std::size_t> CaseBlindNames::Find(std::string_view name) const {
  // Without twins a name has at most one entry that equals it in any case,
  // and the exact name, if there is one, is that entry.
  if (aliases_.empty()) return FindFolded(name);
  if (const auto exact = FindExact(name)) return exact;
  if (const auto folded = FindFolded(name)) return folded;
  const std::string key = FoldedName(name);
  const auto at = std::lower_bound(aliases_.begin(), aliases_.end(), key,
                                   [](const auto& alias, const std::string& k) { return alias.first < k; });
  if (at == aliases_.end() || at->first != key) return std::nullopt;
  return at->second;
}

std::optional<std::size_t> CaseBlindNames::Find(std::string_view name, std::size_t likely) const {
  // The walk passes over the entries it does not open (pictures, others)
  // between two it does: a few after the last are looked at first.
  if (aliases_.empty()) {
    for (std::size_t i = likely; i < Size() && i <= likely + kLookedAtAfterLikely; ++i)
      if (EqualFolded(HostName(i), name)) return i;
  }
  return Find(name);
}

std::string_view CaseBlindNames::ShownName(std::size_t i) const {
  if (aliasOf_.empty() || aliasOf_[i] < 0) return HostName(i);
  return aliases_[static_cast<std::size_t>(aliasOf_[i])].first;
}

// A lower-cased name reaches the twin of that exact name, else the first twin
// in listing order; the others are numbered from 2 in listing order, passing
// over every number whose alias is some name of the folder in any case.
void CaseBlindNames::NameTwins() {
  std::vector<std::vector<std::uint32_t>> groups;
  std::vector<std::int32_t> groupOf(Size(), -1);
  for (std::uint32_t i = 0; i < Size(); ++i) {
    const std::size_t first = *FindFolded(HostName(i));
    if (first == i) continue;
    if (groupOf[first] < 0) {
      groupOf[first] = static_cast<std::int32_t>(groups.size());
      groups.push_back({static_cast<std::uint32_t>(first)});
    }
    groups[static_cast<std::size_t>(groupOf[first])].push_back(i);
  }
  std::vector<std::pair<std::string, std::uint32_t>> aliases;
  std::unordered_set<std::string> taken;
  for (const std::vector<std::uint32_t>& group : groups) {
    const std::string folded = FoldedName(HostName(group.front()));
    const auto keeper =
        std::find_if(group.begin(), group.end(), [&](std::uint32_t i) { return HostName(i) == folded; });
    const std::uint32_t kept = keeper != group.end() ? *keeper : group.front();
    int n = 2;
    for (const std::uint32_t i : group) {
      if (i == kept) continue;
      std::string alias;
      do alias = AliasOf(HostName(i), n++);
      while (FindFolded(alias) || taken.count(alias) > 0);
      taken.insert(alias);
      aliases.emplace_back(std::move(alias), i);
    }
  }
  std::sort(aliases.begin(), aliases.end());
  aliasOf_.assign(Size(), -1);
  for (std::size_t a = 0; a < aliases.size(); ++a) aliasOf_[aliases[a].second] = static_cast<std::int32_t>(a);
  aliases_ = std::move(aliases);
}

}  // namespace parlivo
