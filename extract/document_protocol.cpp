/*
 * Turns requests and reply headers into byte arrays of fixed size and back, and tells a document's
 * format from its name's ending. Both messages share one layout: magic at byte 0, version at 4, a
 * one-byte code at 8 and a 32-bit number at 12. A decoder returns nothing unless all of these and
 * the length pass, so its caller never gets a half-checked message.
 */
#include "extract/document_protocol.h"

#include <cstring>

namespace parlivo::document {

namespace {

constexpr std::uint32_t kRequestMagic = 0x51524C50;  // "PLRQ" as it travels
constexpr std::uint32_t kReplyMagic = 0x50524C50;    // "PLRP"

// Lowest byte first whatever the processor's own order: 0x51524C50 is stored as 50 4C 52 51.
void Put32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t Get32(const std::uint8_t* at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(at[i]) << (8 * i);
  return value;
}

// Only the name's letters are lowered, so `ending` must be given in lower case.
bool EndsWithBlind(std::string_view name, std::string_view ending) {
  if (name.size() < ending.size()) return false;
  std::string_view tail = name.substr(name.size() - ending.size());
  for (std::size_t i = 0; i < ending.size(); ++i) {
    char c = tail[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ending[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<Format> FormatOfName(std::string_view name) {
  if (EndsWithBlind(name, ".pdf")) return Format::kPdf;
  if (EndsWithBlind(name, ".docx")) return Format::kDocx;
  if (EndsWithBlind(name, ".odt")) return Format::kOdt;
  if (EndsWithBlind(name, ".epub")) return Format::kEpub;
  if (EndsWithBlind(name, ".html") || EndsWithBlind(name, ".htm")) return Format::kHtml;
  return std::nullopt;
}

std::array<std::uint8_t, kRequestSize> EncodeRequest(const DocumentRequest& request) {
  // Starts zeroed, so bytes 9 to 11, which no field uses, travel as zeros.
  std::array<std::uint8_t, kRequestSize> bytes{};
  Put32(&bytes[0], kRequestMagic);
  Put32(&bytes[4], kReaderVersion);
  bytes[8] = static_cast<std::uint8_t>(request.format);
  Put32(&bytes[12], request.textLimit);
  return bytes;
}

std::optional<DocumentRequest> DecodeRequest(const std::uint8_t* bytes, std::size_t length) {
  // The length is tested first, so a short buffer is refused before a byte of it is read.
  if (length != kRequestSize || Get32(&bytes[0]) != kRequestMagic || Get32(&bytes[4]) != kReaderVersion) {
    return std::nullopt;
  }
  std::uint8_t format = bytes[8];
  if (format < static_cast<std::uint8_t>(Format::kPdf) || format > static_cast<std::uint8_t>(Format::kHtml)) {
    return std::nullopt;
  }
  DocumentRequest request;
  request.format = static_cast<Format>(format);
  request.textLimit = Get32(&bytes[12]);
  if (request.textLimit > kMaxTextLimit) return std::nullopt;
  return request;
}

std::array<std::uint8_t, kReplyHeaderSize> EncodeReplyHeader(const DocumentReplyHeader& header) {
  std::array<std::uint8_t, kReplyHeaderSize> bytes{};
  Put32(&bytes[0], kReplyMagic);
  Put32(&bytes[4], kReaderVersion);
  bytes[8] = static_cast<std::uint8_t>(header.outcome);
  Put32(&bytes[12], header.textLength);
  return bytes;
}

std::optional<DocumentReplyHeader> DecodeReplyHeader(const std::uint8_t* bytes, std::size_t length) {
  if (length != kReplyHeaderSize || Get32(&bytes[0]) != kReplyMagic || Get32(&bytes[4]) != kReaderVersion) {
    return std::nullopt;
  }
  std::uint8_t outcome = bytes[8];
  // A new outcome numbered above kTooLarge would be refused until this bound moves with it.
  if (outcome > static_cast<std::uint8_t>(Outcome::kTooLarge)) return std::nullopt;
  DocumentReplyHeader header;
  header.outcome = static_cast<Outcome>(outcome);
  header.textLength = Get32(&bytes[12]);
  // Bounds the length by the protocol's maximum, not by the textLimit of the request being
  // answered, which is not known here.
  if (header.textLength > kMaxTextLimit) return std::nullopt;
  return header;
}

}  // namespace parlivo::document
