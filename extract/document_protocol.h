// What passes between the drive layer and the document reader
// (`parlivo-extract`) over the socket they share: the one thing the two sides
// have in common. Each side includes this header and nothing of the other.
//
// The socket is one end of a SOCK_SEQPACKET socketpair, the reader's
// descriptor 3. Each request is one message: an encoded `DocumentRequest`,
// with exactly one open descriptor of the document attached (SCM_RIGHTS),
// opened for reading by the drive layer under its own rules (a plain file on
// the drive's device). The reader never opens a path of the drive. Each
// reply is one message: an encoded `DocumentReplyHeader` followed by the
// text, `textLength` bytes. The reader answers the requests in order, one at
// a time; it closes the descriptor it was given before it replies.
//
// The text: UTF-8 (NFC is the drive layer's and the chat's business), at
// most `textLimit` bytes, cut only between whole characters. Each line ends
// in LF (0x0A) and holds no other control character but TAB; only where the
// text was cut at the limit may its last line stop without its LF. A line of
// a PDF is a line of its page, a line of any other document is one of its
// paragraphs or blocks; no line is empty (a paragraph without text is no
// line) but the one a PDF's page without text stands for. A PDF's pages
// after the first each begin with one form feed (0x0C) in front of their
// first line, so that a line's page is the number of form feeds before it,
// plus one; a page without text is an empty line after its form feed. No
// other document holds a form feed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace parlivo::document {

// Raised whenever the text that a document yields may change (a format's
// rules, a library's handling), so that a cache keyed by it reads it again.
inline constexpr std::uint32_t kReaderVersion = 1;

// The largest text asked for: a file's first section, as for any file.
inline constexpr std::uint32_t kMaxTextLimit = 30000;

enum class Format : std::uint8_t {
  kPdf = 1,
  kDocx = 2,  // also a Word file's name that only begins with .doc, read as a document
  kOdt = 3,
  kEpub = 4,
  kHtml = 5,  // .html and .htm
};

// The format a name asks for, by its last extension in any case; none for a
// name that is read as its bytes. `report.docx` is a document; `notes.doc`,
// `cafe.txt` and `README` are not.
std::optional<Format> FormatOfName(std::string_view name);

enum class Outcome : std::uint8_t {
  kText = 0,       // the text follows (it may be empty only together with kNoText)
  kNoText = 1,     // a sound document without a text layer (a scanned PDF)
  kEncrypted = 2,  // locked by a password
  kDamaged = 3,    // not a document of its format, truncated, or refused by its library
  kTooLarge = 4,   // beyond the reader's bounds (a ZIP member that expands too far)
};

struct DocumentRequest {
  Format format = Format::kPdf;
  std::uint32_t textLimit = kMaxTextLimit;  // at most kMaxTextLimit
};

struct DocumentReplyHeader {
  Outcome outcome = Outcome::kDamaged;
  std::uint32_t textLength = 0;  // the bytes of text that follow the header
};

// Both records as they travel: field by field, little-endian, behind a magic
// and the reader's version, so that a reader of another build is refused.
inline constexpr std::size_t kRequestSize = 16;
inline constexpr std::size_t kReplyHeaderSize = 16;

std::array<std::uint8_t, kRequestSize> EncodeRequest(const DocumentRequest& request);
std::optional<DocumentRequest> DecodeRequest(const std::uint8_t* bytes, std::size_t length);
std::array<std::uint8_t, kReplyHeaderSize> EncodeReplyHeader(const DocumentReplyHeader& header);
std::optional<DocumentReplyHeader> DecodeReplyHeader(const std::uint8_t* bytes, std::size_t length);

}  // namespace parlivo::document
