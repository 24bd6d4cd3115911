// The keyword index over an arbitrary index.dat: every record decoded on its
// own, the file loaded through the program folder, and then look-ups,
// memorizing, recalls, clearing, saving and loading again on that table.
//
// Input: two bytes (high, low) giving the length of the index.dat part, that
// many bytes of index.dat, then operations: a code byte and its texts.
#include <cstring>
#include <string>

#include "analysis/query_engine.h"
#include "fuzz_checks.h"
#include "memory/keyword_index.h"
#include "support/fakes.h"
#include "support/memory_drive.h"
#include "support/memory_program_files.h"

namespace parlivo::fuzz {
namespace {

constexpr const char* kIndexFile = "/parlivo/index.dat";
constexpr const char* kLoadableFile = "C:\\A.TXT";

// A record decodes to what its fields say, lengths clamped to the fields.
void CheckDecoded(const std::uint8_t* record) {
  const IndexEntry entry = DecodeIndexEntry(record);
  const std::size_t keywordLength = std::min<std::size_t>(record[kKeywordOffset], 10);
  const std::size_t pathLength = std::min<std::size_t>(record[kPathOffset], 50);
  FUZZ_CHECK(entry.Keyword.size() == keywordLength);
  FUZZ_CHECK(entry.Path.size() == pathLength);
  FUZZ_CHECK(std::memcmp(entry.Keyword.data(), record + kKeywordOffset + 1, keywordLength) == 0);
  FUZZ_CHECK(std::memcmp(entry.Path.data(), record + kPathOffset + 1, pathLength) == 0);
  FUZZ_CHECK(entry.Used == record[kUsedOffset]);
  // Encoding it again and decoding gives the same entry.
  std::uint8_t again[kIndexEntrySize];
  EncodeIndexEntry(entry, again);
  const IndexEntry back = DecodeIndexEntry(again);
  FUZZ_CHECK(back.Keyword == entry.Keyword && back.Path == entry.Path && back.Used == entry.Used);
}

// Byte order as the index keeps it: unsigned bytes, a prefix before its longer texts.
bool InOrder(std::string_view a, std::string_view b) {
  const int order = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  return order < 0 || (order == 0 && a.size() < b.size());
}

bool TableSorted(const ChatState& state) {
  for (std::size_t k = 2; k <= state.IndexCount; ++k) {
    if (!InOrder(ReadEntry(state, k - 1).Keyword.view(), ReadEntry(state, k).Keyword.view())) return false;
  }
  return true;
}

void Memorize(ChatState& state, std::string_view keyword, std::string_view path) {
  const bool sorted = TableSorted(state);
  const std::uint16_t countBefore = state.IndexCount;
  const std::uint16_t foundBefore = FindKeyword(state, keyword);
  MemorizeAnswer(state, keyword, path);
  FUZZ_CHECK(state.IndexCount <= kIndexEntries);
  FUZZ_CHECK(state.IndexCount == countBefore || state.IndexCount == countBefore + 1);
  const bool fits = keyword.size() <= 10 && path.size() <= 50;
  if (!fits) FUZZ_CHECK(state.IndexCount == countBefore);
  if (foundBefore > 0) FUZZ_CHECK(state.IndexCount == countBefore);
  // In a sorted table of lower-case keywords a memorized keyword is found again
  // with its file, and the table stays sorted.
  bool lowerCase = true;
  for (char c : keyword) lowerCase = lowerCase && !(c >= 'A' && c <= 'Z');
  if (sorted && fits && lowerCase && (foundBefore > 0 || countBefore < kIndexEntries)) {
    FUZZ_CHECK(TableSorted(state));
    const std::uint16_t n = FindKeyword(state, keyword);
    FUZZ_CHECK(n >= 1 && n <= state.IndexCount);
    const IndexEntry entry = ReadEntry(state, n);
    FUZZ_CHECK(entry.Keyword == keyword && entry.Path == path && entry.Used == 1);
  }
}

void Recall(ChatState& state, const Text255& query) {
  SetUpQuery(state, query);
  const std::uint16_t countBefore = state.IndexCount;
  RecallAnswer(state);
  FUZZ_CHECK(state.IndexCount == countBefore || state.IndexCount + 1 == countBefore);
  FUZZ_CHECK(state.TextBuffer == nullptr);
}

void SaveAndLoadAgain(ChatState& state, testing::MemoryProgramFiles& folder) {
  const std::uint16_t count = state.IndexCount;
  std::vector<IndexEntry> entries;
  for (std::size_t k = 1; k <= count; ++k) entries.push_back(ReadEntry(state, k));
  SaveIndex(state);
  const auto file = folder.files.find(kIndexFile);
  if (count == 0) {
    FUZZ_CHECK(file == folder.files.end());
  } else {
    FUZZ_CHECK(file != folder.files.end() && file->second.size() == count * kIndexEntrySize);
  }
  LoadIndex(state);
  FUZZ_CHECK(state.IndexCount == count);
  for (std::size_t k = 1; k <= count; ++k) {
    const IndexEntry entry = ReadEntry(state, k);
    const IndexEntry& before = entries[k - 1];
    FUZZ_CHECK(entry.Keyword == before.Keyword && entry.Path == before.Path && entry.Used == before.Used);
    // Saved records are encoded afresh: lengths within their fields.
    const std::uint8_t* record = file->second.data() + (k - 1) * kIndexEntrySize;
    FUZZ_CHECK(record[kKeywordOffset] <= 10 && record[kPathOffset] <= 50);
  }
}

}  // namespace
}  // namespace parlivo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace parlivo;
  fuzz::InputReader input(data, size);
  const std::size_t indexLength = static_cast<std::size_t>(input.Byte()) << 8 | input.Byte();
  const std::string_view indexBytes = input.Text(indexLength);

  for (std::size_t at = 0; at + kIndexEntrySize <= indexBytes.size(); at += kIndexEntrySize) {
    fuzz::CheckDecoded(reinterpret_cast<const std::uint8_t*>(indexBytes.data()) + at);
  }

  testing::TestChat chat;
  ChatState& state = chat.state;
  testing::MemoryProgramFiles folder;
  testing::MemoryDrive drive;
  drive.AddFile(fuzz::kLoadableFile, "A line of text.\r\nAnother line.\r\n");
  state.host.programFiles = &folder;
  state.host.drives = &drive;
  state.ProgramDir = folder.CurrentDirectory();
  // The program folder's reads give at most 63000 bytes, as the table holds.
  if (!indexBytes.empty()) folder.files[fuzz::kIndexFile].assign(indexBytes.begin(), indexBytes.end());
  // The whole file is read, so a table can also come from the repeated input.
  if (indexLength > 0 && input.Byte() == 0xFF) {
    auto& file = folder.files[fuzz::kIndexFile];
    while (file.size() < kIndexBytes + kIndexEntrySize) file.insert(file.end(), file.begin(), file.end());
  }
  LoadIndex(state);
  const std::size_t fileSize =
      folder.files.count(fuzz::kIndexFile) ? folder.files[fuzz::kIndexFile].size() : 0;
  FUZZ_CHECK(state.IndexCount == std::min(fileSize / kIndexEntrySize, kIndexEntries));

  for (int step = 0; !input.AtEnd() && step < 64; ++step) {
    switch (input.Byte() % 6) {
      case 0: {
        const std::uint16_t n = FindKeyword(state, input.ShortText());
        FUZZ_CHECK(n <= state.IndexCount);
        break;
      }
      case 1: {
        const std::string keyword(input.ShortText());
        fuzz::Memorize(state, keyword, input.ShortText());
        break;
      }
      case 2:  // a keyword that names a file that loads
        fuzz::Memorize(state, input.ShortText(), fuzz::kLoadableFile);
        break;
      case 3:
        fuzz::Recall(state, input.ShortText());
        break;
      case 4:
        ClearUsedFlags(state);
        for (std::size_t k = 1; k <= state.IndexCount; ++k) FUZZ_CHECK(ReadEntry(state, k).Used == 0);
        break;
      default:
        fuzz::SaveAndLoadAgain(state, folder);
        break;
    }
  }
  FUZZ_CHECK(drive.openFiles == 0);
  return 0;
}
