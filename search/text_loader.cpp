#include "search/text_loader.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "search/document_text.h"
#include "search/today_text_loader.h"

namespace parlivo {
namespace {

constexpr std::uint8_t kLf = 10;
constexpr std::uint8_t kCr = 13;
constexpr std::uint8_t kBlank = 32;
constexpr std::uint8_t kPrintableCodes = 127 - kBlank;  // 32 to 126
constexpr std::uint8_t kBlankWrapColumn = 105;          // a blank past this column starts a new line
constexpr std::uint8_t kHardWrapColumn = 125;           // any byte past this column starts a new line

// Each byte as the cleaning leaves it: LF, CR and the printable codes 32 to
// 126 stay, every other byte becomes a blank.
constexpr std::array<std::uint8_t, 256> MakeCleanedBytes() {
  std::array<std::uint8_t, 256> cleaned{};
  for (int c = 0; c < 256; ++c) {
    const bool kept = c == kLf || c == kCr || (c >= 32 && c <= 126);
    cleaned[c] = kept ? static_cast<std::uint8_t>(c) : kBlank;
  }
  return cleaned;
}
constexpr std::array<std::uint8_t, 256> kCleanedByte = MakeCleanedBytes();

bool CrLfEndsWithinProbe(const std::uint8_t* text, std::size_t length) {
  const std::size_t last = std::min(length, kCrLfProbeLength);
  for (std::size_t p = 1; p < last;) {  // 0-based p: the LF at positions 2..256
    const void* lf = std::memchr(text + p, kLf, last - p);
    if (!lf) return false;
    p = static_cast<std::size_t>(static_cast<const std::uint8_t*>(lf) - text);
    if (text[p - 1] == kCr) return true;
    ++p;
  }
  return false;
}

// Cleans `count` bytes in place and copies them to `to`: within a run the
// table is the test for 32 to 126. Sixteen bytes at a time; the last block
// overlaps the one before it, which is harmless as cleaned bytes stay as they are.
void CleanRun(std::uint8_t* from, std::uint8_t* to, std::size_t count) {
#if defined(__SSE2__)
  if (count >= 16) {
    const __m128i blank = _mm_set1_epi8(static_cast<char>(kBlank));
    const __m128i signBit = _mm_set1_epi8(static_cast<char>(0x80));
    // b - 32 below 95 unsigned, as a signed comparison with the sign bits flipped.
    const __m128i limit = _mm_set1_epi8(static_cast<char>(kPrintableCodes ^ 0x80));
    const auto block = [&](std::size_t at) {
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
      const __m128i keep = _mm_cmplt_epi8(_mm_xor_si128(_mm_sub_epi8(b, blank), signBit), limit);
      const __m128i cleaned = _mm_or_si128(_mm_and_si128(keep, b), _mm_andnot_si128(keep, blank));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(from + at), cleaned);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), cleaned);
    };
    std::size_t at = 0;
    for (; at + 16 <= count; at += 16) block(at);
    if (at < count) block(count - 16);
    return;
  }
#endif
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint8_t b = from[k];
    to[k] = from[k] = static_cast<std::uint8_t>(b - kBlank) < kPrintableCodes ? b : kBlank;
  }
}

// Reads exactly `count` bytes; a file that ends sooner is a read fault.
int ReadAll(ReadFile& file, std::uint8_t* into, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    std::size_t got = 0;
    const int code = file.Read(into + done, count - done, got);
    if (code != kIoOk) return code;
    if (got == 0) return kIoReadFault;
    done += got;
  }
  return kIoOk;
}

// Gives up the loaded text, so that a failed load leaves no block behind;
// the drive may read into the block again, if it was the drive's.
void DropText(ChatState& state) {
  state.host.drives->GiveBackFirstBytes(std::move(state.TextBuffer));
  state.TextBuffer.reset();
  state.TextLength = 0;
}

}  // namespace

bool LoadSection(ChatState& state, std::uint8_t k) {
  if (!ReadSection(state, k)) return false;
  CleanLoadedText(state);
  return true;
}

void CleanLoadedText(ChatState& state) {
  TextOrigin& origin = state.LoadedOrigin;
  origin.naming = LineNaming::kLines;
  origin.pageStarts.clear();
  if (ReadAsDocument(state.Text, state.CurrentFile.view())) {
    CleanDocumentText(state);
    return;
  }
  if (state.Text == TextRule::kToday) {
    CleanTodayText(state);
    return;
  }
  // The section as read, for the file line of an answer: the cleaning alters
  // it in place.
  origin.rule = TextRule::kDescribed;
  origin.raw.assign(reinterpret_cast<const char*>(state.TextBuffer.get()), state.TextLength);
  origin.wrapBreaks.clear();
  CleanText(state);
}

bool ReadSection(ChatState& state, std::uint8_t k) {
  DropText(state);
  ++state.SectionsBegun;
  if (k == 0) {  // no caller asks for section 0
    state.IoStatus = kIoInvalid;
    return false;
  }
  std::unique_ptr<ReadFile> file;
  // A wait for the drive (a document's reading program, a file still being
  // read ahead) serves the pump, and gives up at End Chat, or when another
  // section begins to load inside the pump (a recalled file, whose text then
  // stands in its place): kIoGivenUp.
  const ReadWait wait{state.host.pump, [&state, sectionsBefore = state.SectionsBegun] {
                        return state.StopChat || state.SectionsBegun != sectionsBefore;
                      }};
  // A document is opened as its text, which a reading program apart from the chat gives.
  state.IoStatus =
      static_cast<std::int16_t>(ReadAsDocument(state.Text, state.CurrentFile.view())
                                    ? OpenDocumentText(state, wait, file)
                                    : state.host.drives->OpenWithWait(state.CurrentFile.view(), file, wait));
  if (state.IoStatus != kIoOk || !file) {
    if (state.IoStatus == kIoOk) state.IoStatus = kIoNotFound;
    return false;
  }

  // A size that cannot be taken counts as 0; the steps after it decide.
  std::int64_t size = 0;
  if (file->Size(size) != kIoOk) size = 0;
  const std::int64_t start = (static_cast<std::int64_t>(k) - 1) * kSectionSize;
  state.IoStatus = static_cast<std::int16_t>(file->Seek(start));
  if (state.IoStatus != kIoOk) {
    state.IoStatus = static_cast<std::int16_t>(file->Close());
    return false;
  }

  // A section that begins at or past the end of the file is an empty text.
  const std::int64_t rest = std::max<std::int64_t>(size - start, 0);
  const auto length = static_cast<std::uint16_t>(std::min(rest, kReadLimit));
  // A file that holds the section in memory already hands its block over, as the read would fill one.
  std::unique_ptr<std::uint8_t[]> buffer;
  if (start == 0 && file->TakeFirstBytes(length, buffer)) {
    state.IoStatus = kIoOk;
  } else {
    buffer = std::make_unique_for_overwrite<std::uint8_t[]>(length + 1u);
    state.IoStatus = static_cast<std::int16_t>(ReadAll(*file, buffer.get(), length));
  }
  if (state.IoStatus != kIoOk) {
    state.IoStatus = static_cast<std::int16_t>(file->Close());
    return false;
  }
  state.IoStatus = static_cast<std::int16_t>(file->Close());
  buffer[length] = 0;
  state.TextBuffer = std::move(buffer);
  state.TextLength = length;
  state.SectionNo = k;
  return true;
}

void CleanText(ChatState& state) {
  const std::size_t length = state.TextLength;
  if (length < 2) return;
  std::uint8_t* source = state.TextBuffer.get();  // altered in place as the cleaning goes
  const bool hasCrLf = CrLfEndsWithinProbe(source, length);

  auto work = std::make_unique_for_overwrite<std::uint8_t[]>(kWorkBufferSize);
  std::uint8_t* out = work.get();
  std::size_t outLength = 0;
  std::uint8_t column = 0;
  bool wrapDone = false;

  // Below the early-stop mark only a text that may stop early is watched; past
  // a break, only the output limit.
  const bool mayStopEarly = hasCrLf;
  std::size_t stopAbove = mayStopEarly ? kEarlyStopMark : kOutputLimit;

  // The next CR and LF at or after i; the cleaning never makes a byte into
  // either, so each is searched for once per line end.
  const auto nextAt = [&](std::size_t from, std::uint8_t byte) {
    const void* found = std::memchr(source + from, byte, length - from);
    return found ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - source) : length;
  };
  std::size_t nextCr = nextAt(0, kCr), nextLf = nextAt(0, kLf);

  for (std::size_t i = 0; i < length;) {
    if (outLength > stopAbove) {
      // A text with CR LF ends whose first lines needed no break is taken as it
      // was loaded: the rest of the pass and the copy are skipped.
      if (mayStopEarly && !wrapDone) return;
      break;  // past the output limit the rest of the source is dropped
    }
    if (nextCr < i) nextCr = nextAt(i, kCr);
    if (nextLf < i) nextLf = nextAt(i, kLf);

    // A run of bytes that are neither CR nor LF, within which no line can
    // break and the output limit cannot be passed, only goes through the table.
    // Past the blank-wrap column a line breaks before the next blank as it
    // was loaded, or past the hard-wrap column: the bytes before either stay
    // on the line.
    std::size_t run = std::min(std::min(nextCr, nextLf) - i, stopAbove + 1 - outLength);
    if (column < kBlankWrapColumn) {
      run = std::min<std::size_t>(run, kBlankWrapColumn - column);
    } else {
      run = std::min<std::size_t>(run, column < kHardWrapColumn ? kHardWrapColumn - column : 0);
      std::size_t k = 0;
      while (k < run && source[i + k] != kBlank) ++k;
      run = k;
    }
    if (run > 0) {
      CleanRun(source + i, out + outLength, run);
      outLength += run;
      column = static_cast<std::uint8_t>(column + run);
      i += run;
      continue;
    }

    std::uint8_t c = source[i];
    // The LF of a line end counts as the first column of the next line.
    if (c == kLf) {
      column = 1;
    } else if (++column > kBlankWrapColumn && (c == kBlank || column > kHardWrapColumn)) {
      out[outLength++] = kCr;  // the break goes before c, which begins the next line
      out[outLength++] = kLf;
      column = 0;
      wrapDone = true;
      stopAbove = kOutputLimit;
    }

    c = kCleanedByte[c];
    source[i] = c;
    if (c == kCr) {
      if (i + 1 < length && source[i + 1] != kLf) source[i] = c = kBlank;  // a lone CR, but not a last one
      out[outLength++] = c;
    } else if (c == kLf && i > 0 && source[i - 1] != kCr) {  // a lone LF, but not one that begins the text
      out[outLength++] = kCr;
      out[outLength++] = kLf;
    } else {
      out[outLength++] = c;
    }
    ++i;
  }

  // The work buffer becomes the text: the output never fills it.
  out[outLength] = 0;
  state.TextBuffer = std::move(work);
  state.TextLength = static_cast<std::uint16_t>(outLength);
}

void MoveTextToWorkspace(ChatState& state) {
  const char* text = reinterpret_cast<const char*>(state.TextBuffer.get());
  // The control takes the text as a zero-terminated buffer: it ends at the first zero byte.
  const void* zero = text ? std::memchr(text, 0, state.TextLength) : nullptr;
  const std::size_t length = !text ? 0 : zero ? static_cast<const char*>(zero) - text : state.TextLength;
  state.Form1.workspace.SetText(std::string_view(text ? text : "", length));
  state.TextBuffer.reset();
  std::swap(state.WorkspaceOrigin, state.LoadedOrigin);
  state.WorkspaceOrigin.file = state.SourceFile;
}

}  // namespace parlivo
