// A text of 0 to N 8-bit characters with an explicit length. Assigning or
// appending more than fits keeps the first N characters. Positions handed in
// and out are 1-based; position 0 means "not found".
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace parlivo {

template <std::size_t N>
class BoundedText {
  static_assert(N >= 1 && N <= 255, "a bounded text holds at most 255 characters");

 public:
  static constexpr std::size_t kCapacity = N;

  constexpr BoundedText() = default;
  BoundedText(std::string_view text) { Assign(text); }  // NOLINT: cut on assignment
  BoundedText(const char* text) { Assign(text); }       // NOLINT
  template <std::size_t M>
  BoundedText(const BoundedText<M>& other) {  // NOLINT
    Assign(other.view());
  }

  BoundedText& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }
  BoundedText& operator=(const char* text) {
    Assign(text);
    return *this;
  }
  template <std::size_t M>
  BoundedText& operator=(const BoundedText<M>& other) {
    Assign(other.view());
    return *this;
  }

  void Assign(std::string_view text) {
    // The source may overlap this text (a = a.Sub(...)), so move, not copy.
    length_ = static_cast<std::uint8_t>(std::min(text.size(), N));
    // An empty view may carry a null pointer, which memmove must never see.
    if (length_ > 0) std::memmove(chars_, text.data(), length_);
  }

  // Appends as much of text as still fits.
  BoundedText& operator+=(std::string_view text) {
    const std::size_t room = N - length_;
    const std::size_t take = std::min(room, text.size());
    if (take == 0) return *this;
    std::memmove(chars_ + length_, text.data(), take);
    length_ = static_cast<std::uint8_t>(length_ + take);
    return *this;
  }
  BoundedText& operator+=(char c) {
    if (length_ < N) chars_[length_++] = c;
    return *this;
  }

  std::size_t size() const { return length_; }
  bool empty() const { return length_ == 0; }
  std::string_view view() const { return {chars_, length_}; }
  operator std::string_view() const { return view(); }  // NOLINT
  std::string str() const { return std::string(view()); }
  const char* data() const { return chars_; }

  // 1-based character access, as the program's algorithms count.
  char At(std::size_t position) const { return chars_[position - 1]; }
  void SetAt(std::size_t position, char c) { chars_[position - 1] = c; }
  char Last() const { return chars_[length_ - 1]; }

  // Keeps the first `count` characters.
  void Truncate(std::size_t count) {
    if (count < length_) length_ = static_cast<std::uint8_t>(count);
  }
  // Removes `count` characters from 1-based `position` on.
  void Erase(std::size_t position, std::size_t count) {
    if (position < 1 || position > length_) return;
    count = std::min(count, length_ - position + 1);
    std::memmove(chars_ + position - 1, chars_ + position - 1 + count, length_ - (position - 1) - count);
    length_ = static_cast<std::uint8_t>(length_ - count);
  }
  // The characters from 1-based `position` on, at most `count` of them.
  std::string_view Sub(std::size_t position, std::size_t count = 255) const {
    if (position < 1 || position > length_) return {};
    return view().substr(position - 1, count);
  }
  // 1-based position of the first occurrence of `needle`, 0 when absent.
  std::size_t Find(std::string_view needle) const {
    if (needle.empty()) return 0;
    const auto at = view().find(needle);
    return at == std::string_view::npos ? 0 : at + 1;
  }
  std::size_t Find(char c) const {
    const auto at = view().find(c);
    return at == std::string_view::npos ? 0 : at + 1;
  }
  std::size_t FindLast(char c) const {
    const auto at = view().rfind(c);
    return at == std::string_view::npos ? 0 : at + 1;
  }

  friend bool operator==(const BoundedText& a, std::string_view b) { return a.view() == b; }
  template <std::size_t M>
  friend bool operator==(const BoundedText& a, const BoundedText<M>& b) {
    return a.view() == b.view();
  }

 private:
  std::uint8_t length_ = 0;
  char chars_[N] = {};
};

// Concatenation gives a text of 255 that the target of an assignment cuts again.
template <std::size_t N>
BoundedText<255> operator+(const BoundedText<N>& a, std::string_view b) {
  BoundedText<255> result(a.view());
  result += b;
  return result;
}
template <std::size_t N, std::size_t M>
BoundedText<255> operator+(const BoundedText<N>& a, const BoundedText<M>& b) {
  BoundedText<255> result(a.view());
  result += b.view();
  return result;
}
template <std::size_t N>
BoundedText<255> operator+(std::string_view a, const BoundedText<N>& b) {
  BoundedText<255> result(a);
  result += b.view();
  return result;
}

using Text255 = BoundedText<255>;

// A text whose writer keeps its bound: the answer holds at most 255
// characters, one byte each as described, and UTF-8 with today's text, where
// 255 characters may take up to 1020 bytes.
class WriterBoundedText {
 public:
  WriterBoundedText& operator=(std::string_view text) {
    text_.assign(text);
    return *this;
  }
  template <std::size_t N>
  WriterBoundedText& operator=(const BoundedText<N>& text) {
    text_.assign(text.view());
    return *this;
  }
  std::string_view view() const { return text_; }
  const std::string& str() const { return text_; }
  std::size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }
  friend bool operator==(const WriterBoundedText& a, std::string_view b) { return a.text_ == b; }

 private:
  std::string text_;
};

}  // namespace parlivo
