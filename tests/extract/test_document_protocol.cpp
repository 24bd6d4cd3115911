// The records that pass over the socket: what each side encodes, the other
// decodes to the same; anything else (a short or long message, another
// build's magic or version, a format, outcome or length out of range) is
// refused.
#include <gtest/gtest.h>

#include <vector>

#include "extract/document_protocol.h"

namespace parlivo::document {
namespace {

// Encodes requests and reply headers, decodes them, and checks fields, bytes and refusals. The
// round trips would still pass if both sides changed together, so a further test pins the bytes
// themselves. The refusal tests start from a sound record, let Spoilt make one change and expect
// the decoder to return nothing. The last test stands apart and maps file names to formats.
TEST(DocumentProtocolTest, EveryRequestComesBackAsSent) {
  for (Format format : {Format::kPdf, Format::kDocx, Format::kOdt, Format::kEpub, Format::kHtml}) {
    for (std::uint32_t limit : {0u, 1u, 29999u, kMaxTextLimit}) {
      const auto bytes = EncodeRequest({format, limit});
      const auto decoded = DecodeRequest(bytes.data(), bytes.size());
      ASSERT_TRUE(decoded);
      EXPECT_EQ(decoded->format, format);
      EXPECT_EQ(decoded->textLimit, limit);
    }
  }
}

TEST(DocumentProtocolTest, EveryReplyHeaderComesBackAsSent) {
  for (Outcome outcome :
       {Outcome::kText, Outcome::kNoText, Outcome::kEncrypted, Outcome::kDamaged, Outcome::kTooLarge}) {
    // Outcomes and lengths are crossed freely, so kText with length 0 and kNoText with 7 decode
    // too: the decoder doesn't weigh one field against the other.
    for (std::uint32_t length : {0u, 7u, kMaxTextLimit}) {
      const auto bytes = EncodeReplyHeader({outcome, length});
      const auto decoded = DecodeReplyHeader(bytes.data(), bytes.size());
      ASSERT_TRUE(decoded);
      EXPECT_EQ(decoded->outcome, outcome);
      EXPECT_EQ(decoded->textLength, length);
    }
  }
}

TEST(DocumentProtocolTest, RecordsTravelLittleEndianBehindMagicAndVersion) {
  // 0x7531 is 30001, one more than DecodeRequest accepts: the encoder writes the limit unchecked,
  // and its two differing bytes show their order.
  const auto request = EncodeRequest({Format::kEpub, 0x7531});
  // Sixteen bytes in four fields of four: magic, version, format and limit. kEpub is 4, and the
  // limit's low byte 0x31 comes before 0x75.
  const std::vector<std::uint8_t> expected = {'P', 'L', 'R', 'Q', kReaderVersion, 0,    0, 0,
                                              4,   0,   0,   0,   0x31,           0x75, 0, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(request.begin(), request.end()), expected);
  const auto reply = EncodeReplyHeader({Outcome::kEncrypted, 0x0102});
  const std::vector<std::uint8_t> expectedReply = {'P', 'L', 'R', 'P', kReaderVersion, 0, 0, 0, 2, 0, 0, 0,
                                                   2,   1,   0,   0};
  EXPECT_EQ(std::vector<std::uint8_t>(reply.begin(), reply.end()), expectedReply);
}

struct BadRecord {
  const char* what;
  std::size_t at;  // the byte changed, or the new length when `resize`
  // Ignored when `resize` is set.
  std::uint8_t value;
  bool resize = false;
};

// The record is taken by value, so the caller's sound bytes can serve the next row. For a changed
// byte, `at` must lie inside the record; it isn't checked here.
std::vector<std::uint8_t> Spoilt(std::vector<std::uint8_t> bytes, const BadRecord& bad) {
  if (bad.resize) {
    // Shortening drops the tail; lengthening appends zeros, so the bytes before them stay valid
    // and the length alone is wrong.
    bytes.resize(bad.at, 0);
  } else {
    bytes[bad.at] = bad.value;
  }
  return bytes;
}

TEST(DocumentProtocolTest, RefusesRequestsOfAnotherShape) {
  // The largest limit, 30000 or 0x7530, sits one step below refusal: byte 12 set to 0x31 makes
  // 30001, and byte 14 set to 1 makes 95536.
  const auto good = EncodeRequest({Format::kPdf, kMaxTextLimit});
  const std::vector<std::uint8_t> bytes(good.begin(), good.end());
  const BadRecord bad[] = {
      {"empty", 0, 0, true},
      {"one byte short", kRequestSize - 1, 0, true},
      {"one byte long", kRequestSize + 1, 0, true},
      {"another magic", 0, 'X'},
      {"a reply's magic", 3, 'P'},
      {"another version", 4, kReaderVersion + 1},
      {"a version's high byte", 7, 1},
      {"format 0", 8, 0},
      {"format past the last", 8, 6},
      {"a limit past the largest", 12, 0x31},  // 30001
      {"a limit of megabytes", 14, 1},
  };
  for (const BadRecord& record : bad) {
    const auto spoilt = Spoilt(bytes, record);
    EXPECT_FALSE(DecodeRequest(spoilt.data(), spoilt.size())) << record.what;
  }
}

TEST(DocumentProtocolTest, RefusesReplyHeadersOfAnotherShape) {
  const auto good = EncodeReplyHeader({Outcome::kText, kMaxTextLimit});
  const std::vector<std::uint8_t> bytes(good.begin(), good.end());
  // Byte 15 set to 0x80 turns the length into 0x80007530, which would be negative as a signed
  // 32-bit number and slip under a plain upper bound.
  const BadRecord bad[] = {
      {"empty", 0, 0, true},
      {"one byte short", kReplyHeaderSize - 1, 0, true},
      {"header and text as one record", kReplyHeaderSize + 5, 0, true},
      {"a request's magic", 3, 'Q'},
      {"another version", 4, kReaderVersion + 1},
      {"an outcome past the last", 8, 5},
      {"a length past the largest", 12, 0x31},
      {"a length of gigabytes", 15, 0x80},
  };
  for (const BadRecord& record : bad) {
    const auto spoilt = Spoilt(bytes, record);
    EXPECT_FALSE(DecodeReplyHeader(spoilt.data(), spoilt.size())) << record.what;
  }
}

TEST(DocumentProtocolTest, NamesReadAsDocumentsByTheirLastExtensionInAnyCase) {
  // "owl.pdf.txt" goes by its "txt" and is no document; "pdf" has no dot and so no extension.
  const struct {
    const char* name;
    std::optional<Format> format;
  } names[] = {
      {"owl.pdf", Format::kPdf},      {"OWL.PDF", Format::kPdf},          {"report.docx", Format::kDocx},
      {"Report.DocX", Format::kDocx}, {"letter.odt", Format::kOdt},       {"book.epub", Format::kEpub},
      {"page.html", Format::kHtml},   {"PAGE.HTM", Format::kHtml},        {"notes.doc", std::nullopt},
      {"cafe.txt", std::nullopt},     {"README", std::nullopt},           {"pdf", std::nullopt},
      {"owl.pdf.txt", std::nullopt},  {"archive.docx.zip", std::nullopt},
  };
  for (const auto& entry : names) EXPECT_EQ(FormatOfName(entry.name), entry.format) << entry.name;
}

}  // namespace
}  // namespace parlivo::document
