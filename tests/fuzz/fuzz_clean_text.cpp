// The text loader and cleaner over arbitrary file bytes: LoadSection reads the
// bytes from an in-memory drive in small reads and cleans them; the cleaned
// text then goes into workspace, whose lines are read back.
#include <algorithm>
#include <cstring>
#include <string>

#include "fuzz_checks.h"
#include "search/text_loader.h"
#include "support/fakes.h"
#include "support/memory_drive.h"

namespace parlivo::fuzz {
namespace {

constexpr const char* kFile = "C:\\FUZZ\\INPUT.TXT";

bool CrLfInProbe(std::string_view raw) {
  for (std::size_t p = 1; p < std::min(raw.size(), kCrLfProbeLength); ++p) {
    if (raw[p] == '\n' && raw[p - 1] == '\r') return true;
  }
  return false;
}

// What holds after every load, cleaned to the end or stopped early.
void CheckCleaned(const ChatState& state, std::string_view raw) {
  FUZZ_CHECK(state.TextBuffer != nullptr);
  FUZZ_CHECK(state.TextLength <= kOutputLimit + 4);
  FUZZ_CHECK(state.TextBuffer[state.TextLength] == 0);
  if (raw.size() < 2) {
    FUZZ_CHECK(std::memcmp(state.TextBuffer.get(), raw.data(), raw.size()) == 0);
    return;
  }
  // A text with CR LF ends whose first 3000 output bytes needed no break is
  // left as loaded from there on (lone LFs add output bytes, so a source of
  // fewer than 3000 bytes may stop early too); every other text is cleaned throughout.
  const bool mayHaveStoppedEarly = CrLfInProbe(raw) && state.TextLength == raw.size();
  if (mayHaveStoppedEarly) return;
  std::size_t column = 0;
  for (std::size_t i = 0; i < state.TextLength; ++i) {
    const std::uint8_t c = state.TextBuffer[i];
    FUZZ_CHECK(IsCleanByte(c));
    if (c == '\n' && i > 0 && state.TextBuffer[i - 1] == '\r') {
      column = 0;
      continue;
    }
    if (c != '\r' || i + 1 == state.TextLength || state.TextBuffer[i + 1] != '\n') ++column;
    FUZZ_CHECK(column <= 126);  // no line longer than 126 characters
  }
}

void LoadAndCheck(ChatState& state, std::uint8_t section, std::string_view file) {
  const std::size_t start = static_cast<std::size_t>(section - 1) * kSectionSize;
  const std::string_view raw =
      file.substr(std::min(start, file.size()), static_cast<std::size_t>(kReadLimit));
  FUZZ_CHECK(LoadSection(state, section));
  FUZZ_CHECK(state.IoStatus == 0);
  FUZZ_CHECK(state.SectionNo == section);
  CheckCleaned(state, raw);

  MoveTextToWorkspace(state);
  FUZZ_CHECK(state.TextBuffer == nullptr);
  const auto& workspace = state.Form1.workspace;
  std::size_t total = 0;
  for (long n = 1; n <= workspace.LineCount(); ++n) total += workspace.Line(n).size();
  FUZZ_CHECK(total <= workspace.Text().size());
  FUZZ_CHECK(workspace.Line(workspace.LineCount() + 1).empty());
}

}  // namespace
}  // namespace parlivo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace parlivo;
  testing::TestChat chat;
  testing::MemoryDrive drive;
  drive.readChunk = 4096;  // a real file may give fewer bytes than asked
  const std::string file(reinterpret_cast<const char*>(data), size);
  drive.AddFile(fuzz::kFile, file);
  chat.state.host.drives = &drive;
  chat.state.CurrentFile = fuzz::kFile;

  fuzz::LoadAndCheck(chat.state, 1, file);
  // The second section begins 29000 bytes in; no caller asks for it today.
  if (size > static_cast<std::size_t>(kSectionSize)) fuzz::LoadAndCheck(chat.state, 2, file);
  FUZZ_CHECK(drive.openFiles == 0);
  return 0;
}
