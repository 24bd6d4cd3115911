#include "search/term_search.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define PARLIVO_AVX2_BLOCKS 1
#endif

#include <algorithm>

#include "analysis/text_helpers.h"

namespace parlivo {

bool StandsAsWholeWord(std::string_view loweredLine, std::string_view term) {
  if (term.empty()) return false;
  const std::size_t m = term.size();
  for (std::size_t at = loweredLine.find(term); at != std::string_view::npos;
       at = loweredLine.find(term, at + 1)) {
    const bool startsWord = at == 0 || !IsLowerLetter(loweredLine[at - 1]);
    const bool endsWord = at + m == loweredLine.size() || !IsLowerLetter(loweredLine[at + m]);
    if (startsWord && endsWord) return true;
  }
  return false;
}

bool AnyTermStandsInLine(const QueryView& view, std::string_view line) {
  if (view.termCount == 0) return false;
  const Text255 lowered = LowerAscii(line);
  for (int i = 0; i < view.termCount; ++i) {
    if (StandsAsWholeWord(lowered.view(), view.terms[static_cast<std::size_t>(i)])) return true;
  }
  return false;
}

namespace {

// Whether the letters between the first and the last of `term` match at `at`.
bool InsideMatchesAt(std::string_view text, std::string_view term, std::size_t at) {
  for (std::size_t j = 1; j + 1 < term.size(); ++j)
    if (LowerChar(text[at + j]) != term[j]) return false;
  return true;
}

// A letter is matched in either case by setting the 0x20 bit the two cases
// differ in; any other byte only as itself.
[[maybe_unused]] char FoldBitOf(char c) { return IsLowerLetter(c) ? 0x20 : 0; }

#if defined(PARLIVO_AVX2_BLOCKS)
// The processors that have them take 32 places at a time; every other one
// the 16 of SSE2, which every x86-64 processor has.
bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// Looks for the term 32 places at a time from `at` as long as a whole block
// of places fits before `last`; leaves `at` where the blocks stopped.
__attribute__((target("avx2"))) bool OccursInBlocksOf32(std::string_view text, std::string_view term,
                                                        std::size_t last, std::size_t& at) {
  const std::size_t m = term.size();
  const __m256i foldFirst = _mm256_set1_epi8(FoldBitOf(term.front()));
  const __m256i wantFirst = _mm256_set1_epi8(term.front());
  const __m256i foldLast = _mm256_set1_epi8(FoldBitOf(term.back()));
  const __m256i wantLast = _mm256_set1_epi8(term.back());
  for (; at + 32 <= last + 1; at += 32) {
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text.data() + at));
    const __m256i ends = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text.data() + at + m - 1));
    const __m256i hits = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(first, foldFirst), wantFirst),
                                          _mm256_cmpeq_epi8(_mm256_or_si256(ends, foldLast), wantLast));
    for (auto mask = static_cast<unsigned>(_mm256_movemask_epi8(hits)); mask != 0; mask &= mask - 1)
      if (InsideMatchesAt(text, term, at + static_cast<unsigned>(__builtin_ctz(mask)))) return true;
  }
  return false;
}

// Counts the CR LF ends 32 places at a time, as LineAfterLastTested does 16 at a time.
__attribute__((target("avx2"))) void CountLineEndsInBlocksOf32(std::string_view text, std::size_t& lf,
                                                               long& lines, long stopAt) {
  const __m256i cr = _mm256_set1_epi8('\r'), nl = _mm256_set1_epi8('\n'), zero = _mm256_setzero_si256();
  constexpr std::size_t kBlocksPerSum = 32;
  while (lf + 32 <= text.size() && lines < stopAt) {
    __m256i counts = zero;
    for (std::size_t block = 0; block < kBlocksPerSum && lf + 32 <= text.size(); ++block, lf += 32) {
      const __m256i ends = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text.data() + lf));
      const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text.data() + lf - 1));
      counts = _mm256_sub_epi8(counts,
                               _mm256_and_si256(_mm256_cmpeq_epi8(ends, nl), _mm256_cmpeq_epi8(before, cr)));
    }
    const __m256i sums = _mm256_sad_epu8(counts, zero);
    lines += _mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) + _mm256_extract_epi64(sums, 2) +
             _mm256_extract_epi64(sums, 3);
  }
}
#endif

}  // namespace

// Candidates are found a block of places at a time by the term's first and
// last letters, then compared in full.
bool OccursCaseBlind(std::string_view text, std::string_view term) {
  const std::size_t m = term.size();
  if (m == 0) return true;
  if (m > text.size()) return false;
  if (std::any_of(term.begin(), term.end(), IsUpperLetter)) return false;
  const std::size_t last = text.size() - m;  // the last place a match may begin
  std::size_t at = 0;
#if defined(PARLIVO_AVX2_BLOCKS)
  if (HasAvx2() && OccursInBlocksOf32(text, term, last, at)) return true;
#endif
#if defined(__SSE2__)
  const __m128i foldFirst = _mm_set1_epi8(FoldBitOf(term.front()));
  const __m128i wantFirst = _mm_set1_epi8(term.front());
  const __m128i foldLast = _mm_set1_epi8(FoldBitOf(term.back()));
  const __m128i wantLast = _mm_set1_epi8(term.back());
  for (; at + 16 <= last + 1; at += 16) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at + m - 1));
    const __m128i hits = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(first, foldFirst), wantFirst),
                                       _mm_cmpeq_epi8(_mm_or_si128(ends, foldLast), wantLast));
    for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits)); mask != 0; mask &= mask - 1)
      if (InsideMatchesAt(text, term, at + static_cast<unsigned>(__builtin_ctz(mask)))) return true;
  }
#endif
  for (; at <= last; ++at)
    if (LowerChar(text[at]) == term.front() && LowerChar(text[at + m - 1]) == term.back() &&
        InsideMatchesAt(text, term, at))
      return true;
  return false;
}

bool HoldsCaseBlind(std::string_view text, std::string_view piece) {
  if (piece.empty()) return true;
  // A plain loop: the texts are names and paths, too short for a search of
  // the first character to pay for its setting out, and the walk asks this
  // of every path and name.
  const char first = piece.front();
  for (std::size_t at = 0; at + piece.size() <= text.size(); ++at) {
    if (text[at] != first) continue;
    std::size_t j = 1;
    while (j < piece.size() && LowerChar(text[at + j]) == piece[j]) ++j;
    if (j == piece.size()) return true;
  }
  return false;
}

// Every line is a piece of the text, so a term absent here is absent from every line.
bool AnyTermInText(const QueryView& view, std::string_view text) {
  for (int i = 0; i < view.termCount; ++i) {
    if (OccursCaseBlind(text, view.terms[static_cast<std::size_t>(i)])) return true;
  }
  return false;
}

// MatchLine as the line loop leaves a text in which no line can answer: one
// past the last line it would test. The lines are counted by their CR LF ends,
// without laying the text out, which is what makes passing over such a text
// cheap; so a line wider than the workspace counts once, not once per piece.
// No one reads MatchLine before the next file sets it to 1 again.
std::int32_t LineAfterLastTested(std::string_view text) {
  long lines = 0;
  std::size_t lf = 1;  // where an LF may end a CR LF
#if defined(PARLIVO_AVX2_BLOCKS)
  if (HasAvx2()) CountLineEndsInBlocksOf32(text, lf, lines, kLinesTested);
#endif
#if defined(__SSE2__)
  // Sixteen places at a time, counted in byte lanes that are added up every
  // 32 blocks, before a lane could overflow.
  const __m128i cr = _mm_set1_epi8('\r'), nl = _mm_set1_epi8('\n'), zero = _mm_setzero_si128();
  constexpr std::size_t kBlocksPerSum = 32;
  while (lf + 16 <= text.size() && lines < kLinesTested) {
    __m128i counts = zero;
    for (std::size_t block = 0; block < kBlocksPerSum && lf + 16 <= text.size(); ++block, lf += 16) {
      const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + lf));
      const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + lf - 1));
      counts = _mm_sub_epi8(counts, _mm_and_si128(_mm_cmpeq_epi8(ends, nl), _mm_cmpeq_epi8(before, cr)));
    }
    const __m128i sums = _mm_sad_epu8(counts, zero);
    lines += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
  }
#endif
  for (; lf < text.size() && lines < kLinesTested; ++lf)
    if (text[lf] == '\n' && text[lf - 1] == '\r') ++lines;
  lines = std::min<long>(lines, kLinesTested);
  // A text that does not end in a line end has one more line after its last.
  if (lines < kLinesTested && !text.empty() && !text.ends_with("\r\n")) ++lines;
  return static_cast<std::int32_t>(lines + 1);
}

}  // namespace parlivo
