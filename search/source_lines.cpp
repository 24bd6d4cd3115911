#include "search/source_lines.h"

#include <algorithm>

namespace parlivo {
namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';

// The line ends of a file's bytes before `end`: CR LF, LF and CR each end one.
long LineEndsBefore(std::string_view bytes, std::size_t end) {
  long ends = 0;
  for (std::size_t i = 0; i < end && i < bytes.size(); ++i) {
    if (bytes[i] == kLf) {
      ++ends;
    } else if (bytes[i] == kCr && !(i + 1 < bytes.size() && bytes[i + 1] == kLf)) {
      ++ends;
    }
  }
  return ends;
}

}  // namespace

// CleanText keeps every byte at its place but for two changes: a lone LF
// becomes CR LF, and a break (CR LF) goes in before a byte. Past its early
// stop or the output limit nothing else happens, so one walk along both texts
// finds the byte of the section that a place of the cleaned text came from.
long SourceLineOfCleaned(std::string_view raw, std::string_view cleaned, std::size_t offset) {
  std::size_t i = 0, o = 0;
  offset = std::min(offset, cleaned.size());
  while (o < offset && i < raw.size()) {
    const bool crLfHere = o + 1 < cleaned.size() && cleaned[o] == kCr && cleaned[o + 1] == kLf;
    const bool loneLf = raw[i] == kLf && i > 0 && raw[i - 1] != kCr;
    const bool rawCrLf = raw[i] == kCr && i + 1 < raw.size() && raw[i + 1] == kLf;
    if (crLfHere && loneLf) {  // a lone LF made CR LF
      o += 2;
      ++i;
    } else if (crLfHere && !rawCrLf) {
      o += 2;  // a break the cleaning put in
    } else {
      ++o;
      ++i;
    }
  }
  return LineEndsBefore(raw, i) + 1;
}

long SourceLineOfTodayText(std::string_view cleaned, const std::vector<std::uint32_t>& breaks,
                           std::size_t offset) {
  offset = std::min(offset, cleaned.size());
  long ends = 0;
  for (std::size_t i = 0; i + 1 < cleaned.size() && i < offset; ++i) {
    if (cleaned[i] == kCr && cleaned[i + 1] == kLf) ++ends;
  }
  const auto inserted = std::lower_bound(breaks.begin(), breaks.end(), static_cast<std::uint32_t>(offset));
  return ends - static_cast<long>(inserted - breaks.begin()) + 1;
}

}  // namespace parlivo
