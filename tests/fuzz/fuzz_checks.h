// What the fuzz targets share: a check that stops the run with a message the
// fuzzer keeps beside the crashing input, and small readers of the input.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

// An invariant of the program that an input broke: the fuzzer records it as a crash.
#define FUZZ_CHECK(condition)                                                                \
  do {                                                                                       \
    if (!(condition)) {                                                                      \
      std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                          \
    }                                                                                        \
  } while (0)

namespace parlivo::fuzz {

// Reads the input from the front: single bytes for choices, then texts.
class InputReader {
 public:
  InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // The next `count` bytes, or as many as are left.
  std::string_view Text(std::size_t count) {
    const std::size_t take = count < size_ - at_ ? count : size_ - at_;
    const std::string_view text(reinterpret_cast<const char*>(data_ + at_), take);
    at_ += take;
    return text;
  }
  // A text whose length is the next byte.
  std::string_view ShortText() { return Text(Byte()); }
  // The text up to the next byte `end` (not included), or to the end of the input.
  std::string_view TextUntil(char end) {
    std::size_t stop = at_;
    while (stop < size_ && data_[stop] != static_cast<std::uint8_t>(end)) ++stop;
    const std::string_view text = Text(stop - at_);
    if (at_ < size_) ++at_;
    return text;
  }
  std::string_view Rest() { return Text(size_ - at_); }
  bool AtEnd() const { return at_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

inline bool IsCleanByte(std::uint8_t c) { return c == 10 || c == 13 || (c >= 32 && c <= 126); }

}  // namespace parlivo::fuzz
