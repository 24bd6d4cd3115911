// Today's text read by character: UTF-8 decoded, composed (NFC), folded by
// simple case folding, sorted into word characters and controls. The
// character data comes from ICU; nothing here is a table of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace parlivo {

// One character of a UTF-8 text: its code and how many bytes it takes. A
// byte that begins no well-formed character is a character of its own with
// `valid` false.
struct Utf8Char {
  char32_t code = 0;
  std::size_t length = 1;
  bool valid = true;
};
Utf8Char CharAt(std::string_view text, std::size_t at);
void AppendChar(std::string& to, char32_t code);

std::size_t CharacterCount(std::string_view text);
// The character that ends just before byte `at` (at least 1) of the text.
Utf8Char CharBefore(std::string_view text, std::size_t at);
// The byte offset of the `count`-th character (0-based), or the text's size.
std::size_t OffsetOfCharacter(std::string_view text, std::size_t count);

// Letters, marks and digits of every script.
bool IsWordCharacter(char32_t code);
bool IsLetterCharacter(char32_t code);
// A CJK ideograph (猫), which is a word by itself.
bool IsIdeograph(char32_t code);
// The C0 and C1 controls and DEL.
bool IsControlCharacter(char32_t code);
char32_t UpperCharacter(char32_t code);
// A mark that ends a sentence in some script (. ! ? 。 ። ...), and a closing
// quote or bracket, which may stand after one.
bool EndsSentence(char32_t code);
bool IsClosingMark(char32_t code);
bool IsAscii(std::string_view text);

// The text composed (NFC); ill-formed bytes are left out.
std::string Composed(std::string_view utf8);
// Each character folded by simple case folding (É and é fold alike); the
// result is composed again, as folding can undo a composition.
std::string Folded(std::string_view utf8);

// The UTF-8 encodings of the characters beyond ASCII that read as an ASCII
// letter or digit once composed and folded (the Kelvin sign reads as k),
// worked out from ICU's data on first use; and the same for the bytes of
// Windows-1252. A text without any of them holds no ASCII word it does not
// show in its ASCII bytes.
const std::vector<std::string>& Utf8ReadAsAsciiWord();
const std::string& Windows1252ReadAsAsciiWord();

// A section of a file as today's text: UTF-8 where it is well-formed (a
// leading byte order mark skipped; when `cut` says the read stopped inside
// the file, a character cut by it is dropped), otherwise Windows-1252; composed.
std::string DecodeSection(std::string_view raw, bool cut);
// The encodings DecodeSection may read a section beyond ASCII in, for
// either `cut`: UTF-8 where it is well-formed but for a character cut short
// at its end, Windows-1252 where it is not well-formed through to its end.
struct SectionEncodings {
  bool utf8 = false, windows1252 = false;
};
SectionEncodings EncodingsOfSection(std::string_view raw);

}  // namespace parlivo
