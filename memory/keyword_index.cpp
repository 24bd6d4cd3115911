#include "memory/keyword_index.h"

#include <cstring>
#include <vector>

#include "analysis/text_helpers.h"
#include "search/text_loader.h"

namespace parlivo {
namespace {

constexpr std::size_t kKeywordChars = BoundedText<10>::kCapacity;
constexpr std::size_t kPathChars = BoundedText<50>::kCapacity;
static_assert(kKeywordOffset + 1 + kKeywordChars == kPathOffset);
static_assert(kPathOffset + 1 + kPathChars == kUsedOffset);
constexpr const char* kIndexFileName = "index.dat";

std::uint8_t* Record(ChatState& state, std::size_t k) {
  return state.IndexTable.get() + (k - 1) * kIndexEntrySize;
}
const std::uint8_t* Record(const ChatState& state, std::size_t k) {
  return state.IndexTable.get() + (k - 1) * kIndexEntrySize;
}

template <std::size_t N>
void EncodeText(const BoundedText<N>& text, std::uint8_t* field) {
  field[0] = static_cast<std::uint8_t>(text.size());
  std::memcpy(field + 1, text.data(), text.size());
  std::memset(field + 1 + text.size(), 0, N - text.size());
}

// A length byte above the field's room is taken as the whole field, so that a
// damaged record is never read past its field.
template <std::size_t N>
BoundedText<N> DecodeText(const std::uint8_t* field) {
  const std::size_t length = std::min<std::size_t>(field[0], N);
  return BoundedText<N>(std::string_view(reinterpret_cast<const char*>(field + 1), length));
}

// The keyword of entry k without copying it out of the record.
std::string_view KeywordOf(const ChatState& state, std::size_t k) {
  const std::uint8_t* field = Record(state, k) + kKeywordOffset;
  return {reinterpret_cast<const char*>(field + 1), std::min<std::size_t>(field[0], kKeywordChars)};
}

// Byte by byte as unsigned values; of two texts where one begins the other,
// the shorter is smaller.
int CompareText(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  if (const int order = std::memcmp(a.data(), b.data(), common); order != 0) return order;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

void RemoveEntry(ChatState& state, std::size_t k) {
  std::uint8_t* at = Record(state, k);
  std::memmove(at, at + kIndexEntrySize, (state.IndexCount - k) * kIndexEntrySize);
  std::memset(Record(state, state.IndexCount), 0, kIndexEntrySize);
  --state.IndexCount;
}

std::string IndexPath(const ChatState& state) { return state.ProgramDir + kIndexFileName; }

}  // namespace

void EncodeIndexEntry(const IndexEntry& entry, std::uint8_t* record) {
  EncodeText(entry.Keyword, record + kKeywordOffset);
  EncodeText(entry.Path, record + kPathOffset);
  record[kUsedOffset] = entry.Used;
}

IndexEntry DecodeIndexEntry(const std::uint8_t* record) {
  IndexEntry entry;
  entry.Keyword = DecodeText<kKeywordChars>(record + kKeywordOffset);
  entry.Path = DecodeText<kPathChars>(record + kPathOffset);
  entry.Used = record[kUsedOffset];
  return entry;
}

IndexEntry ReadEntry(const ChatState& state, std::size_t k) { return DecodeIndexEntry(Record(state, k)); }

void WriteEntry(ChatState& state, std::size_t k, const IndexEntry& entry) {
  EncodeIndexEntry(entry, Record(state, k));
}

std::uint16_t FindKeyword(const ChatState& state, std::string_view key) {
  const Text255 lowered = LowerAscii(key);
  const std::string_view wanted = lowered.view();
  const int count = state.IndexCount;
  if (count == 0) return 0;
  // One or two entries are compared directly, in table order.
  if (count <= 2) {
    for (int k = 1; k <= count; ++k) {
      if (KeywordOf(state, k) == wanted) return static_cast<std::uint16_t>(k);
    }
    return 0;
  }
  int low = 1;
  int high = count;
  while (low <= high) {
    const int middle = (low + high) / 2;
    const int order = CompareText(wanted, KeywordOf(state, middle));
    if (order == 0) return static_cast<std::uint16_t>(middle);
    if (order < 0) {
      high = middle - 1;
    } else {
      low = middle + 1;
    }
  }
  return 0;
}

void MemorizeAnswer(ChatState& state, std::string_view keyword, std::string_view path) {
  if (path.size() > kPathChars || keyword.size() > kKeywordChars) return;
  const IndexEntry entry{BoundedText<10>(keyword), BoundedText<50>(path), 1};
  if (const std::uint16_t n = FindKeyword(state, keyword); n > 0) {
    WriteEntry(state, n, entry);
    return;
  }
  // A full table keeps what it has: a new keyword is not memorized.
  if (state.IndexCount >= kIndexEntries) return;
  // Scanning from the end, every entry greater than the new keyword moves up one place.
  std::size_t k = state.IndexCount + 1u;
  while (k >= 2 && CompareText(KeywordOf(state, k - 1), keyword) > 0) --k;
  std::uint8_t* at = Record(state, k);
  std::memmove(at + kIndexEntrySize, at, (state.IndexCount + 1u - k) * kIndexEntrySize);
  WriteEntry(state, k, entry);
  ++state.IndexCount;
}

void RecallAnswer(ChatState& state) {
  if (state.IndexCount == 0) return;
  std::uint16_t n = 0;
  // Only the first term that has an entry counts, even when that entry is used.
  for (char letter = 'b'; letter >= 'b' && letter <= 'z' && letter <= state.LastTerm && n == 0; ++letter) {
    n = FindKeyword(state, state.Term(letter).view());
  }
  if (n == 0) return;
  IndexEntry entry = ReadEntry(state, n);
  if (entry.Used != 0) return;

  const Text255 savedFile = state.CurrentFile;
  const std::uint8_t savedSection = state.SectionNo;
  state.CurrentFile = entry.Path;
  state.SourceFile = entry.Path;
  state.SectionNo = 1;
  const std::uint32_t sectionsBefore = state.SectionsBegun;
  if (!LoadSection(state, state.SectionNo)) {
    // A wait given up (for a document, or a file still being read ahead)
    // tells nothing of the file: it stays memorized. When another recall
    // loaded inside the wait's pump, what it did stands.
    const bool loadedInsideTheWait = state.SectionsBegun != sectionsBefore + 1;
    if (state.IoStatus == kIoGivenUp && loadedInsideTheWait) return;
    state.CurrentFile = savedFile;
    state.SectionNo = savedSection;
    if (state.IoStatus == kIoGivenUp) return;
    // The file no longer loads: it is forgotten.
    RemoveEntry(state, n);
    return;
  }
  state.MemorizedLoaded = true;
  state.RandomStartDone = true;
  MoveTextToWorkspace(state);
  entry.Used = 1;
  WriteEntry(state, n, entry);
  state.MatchLine = 1;
}

void ClearUsedFlags(ChatState& state) {
  for (std::size_t k = 1; k <= state.IndexCount; ++k) Record(state, k)[kUsedOffset] = 0;
}

void LoadIndex(ChatState& state) {
  state.IndexCount = 0;
  std::vector<std::uint8_t> bytes;
  state.IoStatus =
      static_cast<std::int16_t>(state.host.programFiles->ReadFileBytes(IndexPath(state), kIndexBytes, bytes));
  if (state.IoStatus != kIoOk) return;
  // Whole records only, taken as they stand; a trailing part of a record is ignored.
  const std::size_t records = std::min(bytes.size() / kIndexEntrySize, kIndexEntries);
  if (records > 0) std::memcpy(state.IndexTable.get(), bytes.data(), records * kIndexEntrySize);
  state.IndexCount = static_cast<std::uint16_t>(records);
}

void SaveIndex(ChatState& state) {
  ProgramFiles& files = *state.host.programFiles;
  const std::string path = IndexPath(state);
  // An index.dat that the user protected (read-only, or not this user's to
  // read) stays as it is: neither replaced nor deleted, and nothing is said.
  if (!files.MayReplace(path)) {
    state.IoStatus = kIoAccessDenied;
    return;
  }
  if (state.IndexCount == 0) {
    state.IoStatus = static_cast<std::int16_t>(files.DeleteFile(path));
    return;
  }
  // Every record is encoded afresh, so lengths fit their fields and the bytes
  // past them are zeros; nothing above the 1000th entry is written.
  const std::size_t count = std::min<std::size_t>(state.IndexCount, kIndexEntries);
  std::vector<std::uint8_t> bytes(count * kIndexEntrySize);
  for (std::size_t k = 1; k <= count; ++k) {
    EncodeIndexEntry(ReadEntry(state, k), bytes.data() + (k - 1) * kIndexEntrySize);
  }
  state.IoStatus = static_cast<std::int16_t>(files.ReplaceFile(path, bytes.data(), bytes.size()));
}

}  // namespace parlivo
