/*
 * Turns the raw bytes of a file into composed UTF-8, and decodes, sorts and folds that text
 * character by character. DecodeSection picks the encoding, and Composed is the last step of both
 * its paths beyond ASCII. The walks over UTF-8 advance by the length CharAt gives, which is at
 * least 1, so ill-formed bytes cannot stall them. The two lists of characters that read as ASCII
 * are found by running candidates through Composed and Folded, so they follow those two. They and
 * the ICU normalizer are the shared state, built on first use and then only read.
 */
#include "analysis/unicode_text.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>

namespace parlivo {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Windows-1252 gives 0x80 to 0x9F characters of their own; the rest of its
// bytes are the Latin-1 code points. The five bytes it leaves undefined stay
// the C1 controls they are in Latin-1, which the cleaning then blanks.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// ICU owns the instance, so it must not be deleted. A failed load is kept as null for the rest of
// the run, and callers have to test for it.
const icu::Normalizer2* Nfc() {
  static const icu::Normalizer2* nfc = [] {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* instance = icu::Normalizer2::getNFCInstance(status);
    return U_SUCCESS(status) ? instance : nullptr;
  }();
  return nfc;
}

// Where a well-formed UTF-8 text ends, or npos where a byte is ill-formed. A
// last character cut short by the end of the text ends it early when
// `allowCutEnd` is set.
std::size_t WellFormedEnd(std::string_view text, bool allowCutEnd) {
  std::size_t i = 0;
  while (i < text.size()) {
    const Utf8Char c = CharAt(text, i);
    if (!c.valid) {
      // A lead byte whose sequence the end of the text cut off.
      const auto lead = static_cast<std::uint8_t>(text[i]);
      // The lead byte tells how long the sequence should have been; 0 marks a byte that can start
      // none, which is ill-formed even at the end of the text.
      const std::size_t wanted = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
      // The sequence must run past the end, and the bytes CharAt took must reach it. With E2 82 as
      // the last two bytes, 3 are wanted and 2 taken, so the text ends before E2; with E2 41 only
      // E2 is taken, and the text is ill-formed.
      if (allowCutEnd && wanted > 0 && i + wanted > text.size() && i + c.length == text.size()) return i;
      return std::string_view::npos;
    }
    i += c.length;
  }
  return i;
}

std::string FromWindows1252(std::string_view raw) {
  std::string utf8;
  utf8.reserve(raw.size() + raw.size() / 4);
  for (const char byte : raw) {
    const auto b = static_cast<std::uint8_t>(byte);
    if (b < 0x80) {
      utf8 += byte;
    } else {
      // Byte 0x80 takes entry 0, U+20AC, and grows to three bytes; 0xE9 is its own code point,
      // U+00E9, and grows to two.
      AppendChar(utf8, b < 0xA0 ? kWindows1252High[b - 0x80] : char32_t{b});
    }
  }
  return utf8;
}

}  // namespace

// `at` must be less than the text's size, as the lead byte is read unchecked. ICU's macro counts
// in 32 bits, so the size has to fit a signed 32-bit integer.
Utf8Char CharAt(std::string_view text, std::size_t at) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto lead = bytes[at];
  if (lead < 0x80) return {lead, 1, true};
  std::int32_t i = static_cast<std::int32_t>(at);
  const auto length = static_cast<std::int32_t>(text.size());
  UChar32 code = 0;
  U8_NEXT(bytes, i, length, code);
  const std::size_t taken = static_cast<std::size_t>(i) - at;
  // A real U+FFFD in the text gives the same code with `valid` true, so callers must test `valid`
  // and not the code.
  if (code < 0) return {0xFFFD, taken == 0 ? 1 : taken, false};
  return {static_cast<char32_t>(code), taken, true};
}

// A surrogate or a code above 0x10FFFF has no UTF-8 form and leaves `to` unchanged.
void AppendChar(std::string& to, char32_t code) {
  std::uint8_t bytes[U8_MAX_LENGTH];
  std::int32_t length = 0;
  UBool failed = false;
  U8_APPEND(bytes, length, U8_MAX_LENGTH, static_cast<UChar32>(code), failed);
  if (!failed) to.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); i += CharAt(text, i).length) ++count;
  return count;
}

// Steps back over at most three continuation bytes to a possible lead, then decodes forward to
// check that the character ends exactly at `at`. For "a" followed by a stray 0x82, the decoding
// from "a" ends one byte short, so 0x82 is returned alone as invalid.
Utf8Char CharBefore(std::string_view text, std::size_t at) {
  std::size_t start = at - 1;
  while (start > 0 && at - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  const Utf8Char c = CharAt(text, start);
  // Bytes that end no character whole are a character of their own.
  if (start + c.length != at) return {0xFFFD, 1, false};
  return c;
}

// Walks from the start on each call, so the cost grows with the offset. In "aéb" a count of 2
// gives 3, since é takes two bytes.
std::size_t OffsetOfCharacter(std::string_view text, std::size_t count) {
  std::size_t i = 0;
  for (; i < text.size() && count > 0; --count) i += CharAt(text, i).length;
  return std::min(i, text.size());
}

bool IsWordCharacter(char32_t code) {
  if (code < 0x80)
    return (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9');
  // Marks count so that a combining accent does not split its word. Only decimal digits are taken:
  // a superscript two is no word character.
  const auto mask = U_GET_GC_MASK(static_cast<UChar32>(code));
  return (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_ND_MASK)) != 0;
}

bool IsLetterCharacter(char32_t code) {
  if (code < 0x80) return (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
  return (U_GET_GC_MASK(static_cast<UChar32>(code)) & U_GC_L_MASK) != 0;
}

bool IsIdeograph(char32_t code) { return u_hasBinaryProperty(static_cast<UChar32>(code), UCHAR_IDEOGRAPHIC); }

bool IsControlCharacter(char32_t code) { return u_charType(static_cast<UChar32>(code)) == U_CONTROL_CHAR; }

// The simple mapping gives one character for one, so ß stays ß and does not become SS.
char32_t UpperCharacter(char32_t code) {
  return static_cast<char32_t>(u_toupper(static_cast<UChar32>(code)));
}

bool EndsSentence(char32_t code) { return u_hasBinaryProperty(static_cast<UChar32>(code), UCHAR_S_TERM); }

bool IsClosingMark(char32_t code) {
  // Unicode files the straight quotes under other punctuation, which the mask below does not
  // cover.
  if (code == '"' || code == '\'') return true;
  const auto mask = U_GET_GC_MASK(static_cast<UChar32>(code));
  return (mask & (U_GC_PE_MASK | U_GC_PF_MASK)) != 0;
}

bool IsAscii(std::string_view text) {
  unsigned char any = 0;
  for (const char c : text) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

std::string Composed(std::string_view utf8) {
  std::string composed;
  const icu::Normalizer2* nfc = Nfc();
  // ASCII is its own composed form. Without a normalizer the text is copied as it stands,
  // ill-formed bytes included.
  if (IsAscii(utf8) || !nfc) {
    composed.assign(utf8);
    return composed;
  }
  // ICU takes ill-formed bytes as U+FFFD; they are left out first, so that
  // what is composed is only what the text really holds.
  std::string wellFormed;
  wellFormed.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const Utf8Char c = CharAt(utf8, i);
    if (c.valid) wellFormed.append(utf8.substr(i, c.length));
    i += c.length;
  }
  UErrorCode status = U_ZERO_ERROR;
  // The piece only points into `wellFormed`, which must stay unchanged until the normalizing is
  // done.
  const icu::StringPiece piece(wellFormed.data(), static_cast<std::int32_t>(wellFormed.size()));
  if (nfc->isNormalizedUTF8(piece, status) && U_SUCCESS(status)) return wellFormed;
  // ICU calls do nothing when handed a failed status, so an error of the check must not carry
  // over.
  status = U_ZERO_ERROR;
  icu::StringByteSink<std::string> sink(&composed, static_cast<std::int32_t>(wellFormed.size()));
  nfc->normalizeUTF8(0, piece, sink, nullptr, status);
  if (U_FAILURE(status)) return wellFormed;
  return composed;
}

std::string Folded(std::string_view utf8) {
  std::string folded;
  folded.reserve(utf8.size());
  bool asciiOnly = true;
  for (std::size_t i = 0; i < utf8.size();) {
    const Utf8Char c = CharAt(utf8, i);
    // An ill-formed byte has the code U+FFFD, so it passes this test and the next one and is
    // dropped.
    if (c.code < 0x80) {
      folded += static_cast<char>(c.code >= 'A' && c.code <= 'Z' ? c.code + ('a' - 'A') : c.code);
    } else if (c.valid) {
      asciiOnly = false;
      AppendChar(folded,
                 static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c.code), U_FOLD_CASE_DEFAULT)));
    }
    i += c.length;
  }
  // Dropped bytes leave `asciiOnly` set, since what remains is ASCII and needs no composing.
  return asciiOnly ? folded : Composed(folded);
}

namespace {

bool HoldsAsciiLetterOrDigit(std::string_view text) {
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')) return true;
  }
  return false;
}

// Whether the character reads as an ASCII letter or digit in today's text.
bool ReadsAsAsciiWord(char32_t code) {
  std::string one;
  AppendChar(one, code);
  return HoldsAsciiLetterOrDigit(Folded(Composed(one)));
}

}  // namespace

const std::vector<std::string>& Utf8ReadAsAsciiWord() {
  static const std::vector<std::string> encodings = [] {
    std::vector<std::string> found;
    const icu::Normalizer2* nfc = Nfc();
    for (UChar32 c = 0x80; c <= 0x10FFFF; ++c) {
      // Surrogates are code points without a UTF-8 encoding.
      if (U_IS_SURROGATE(c)) continue;
      // Only a character that composition or folding changes can read as another.
      const bool changes = u_foldCase(c, U_FOLD_CASE_DEFAULT) != c || (nfc && !nfc->isInert(c));
      if (!changes || !ReadsAsAsciiWord(static_cast<char32_t>(c))) continue;
      std::string encoding;
      AppendChar(encoding, static_cast<char32_t>(c));
      found.push_back(encoding);
    }
    return found;
  }();
  return encodings;
}

const std::string& Windows1252ReadAsAsciiWord() {
  static const std::string bytes = [] {
    std::string found;
    // The counter is an int because an unsigned char could never pass 0xFF and end the loop.
    for (int b = 0x80; b <= 0xFF; ++b) {
      const char32_t code = b < 0xA0 ? kWindows1252High[b - 0x80] : static_cast<char32_t>(b);
      if (ReadsAsAsciiWord(code)) found += static_cast<char>(b);
    }
    return found;
  }();
  return bytes;
}

std::string DecodeSection(std::string_view raw, bool cut) {
  if (raw.starts_with(kByteOrderMark)) raw.remove_prefix(kByteOrderMark.size());
  // ASCII bytes mean the same in both encodings and are already composed, so most of the work is
  // skipped.
  if (IsAscii(raw)) return std::string(raw);
  if (const std::size_t end = WellFormedEnd(raw, cut); end != std::string_view::npos) {
    return Composed(raw.substr(0, end));
  }
  // One ill-formed byte sends the whole section here. The bytes "caf" and 0xE9 become "café" when
  // `cut` is false; when it is true, 0xE9 passes for a cut character and the result is "caf".
  return Composed(FromWindows1252(raw));
}

SectionEncodings EncodingsOfSection(std::string_view raw) {
  if (raw.starts_with(kByteOrderMark)) raw.remove_prefix(kByteOrderMark.size());
  SectionEncodings encodings;
  encodings.utf8 = WellFormedEnd(raw, true) != std::string_view::npos;
  // Both flags can be set: "caf" and 0xE9 is UTF-8 if the read was cut and Windows-1252 if not.
  // Pure ASCII sets only `utf8`.
  encodings.windows1252 = !encodings.utf8 || WellFormedEnd(raw, false) == std::string_view::npos;
  return encodings;
}

}  // namespace parlivo
