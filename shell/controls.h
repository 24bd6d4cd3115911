// The controls of the main window as the program's logic sees them: what each
// holds and shows, without any toolkit. The main window binds a widget to each
// model and is told of every change through the model's callbacks; without a
// window (in tests) the callbacks are empty and the models stand alone.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/wrapped_text.h"

namespace parlivo {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(Rgb, Rgb) = default;
};

namespace colors {
inline constexpr Rgb kBlack{0x00, 0x00, 0x00};
inline constexpr Rgb kWhite{0xFF, 0xFF, 0xFF};
inline constexpr Rgb kNavy{0x00, 0x00, 0x80};
inline constexpr Rgb kPurple{0x80, 0x00, 0x80};
inline constexpr Rgb kGreen{0x00, 0x80, 0x00};
inline constexpr Rgb kSilver{0xC0, 0xC0, 0xC0};
inline constexpr Rgb kBlue{0x00, 0x00, 0xFF};
inline constexpr Rgb kFuchsia{0xFF, 0x00, 0xFF};
inline constexpr Rgb kAqua{0x00, 0xFF, 0xFF};
inline constexpr Rgb kYellow{0xFF, 0xFF, 0x00};
}  // namespace colors

// How the texts of the controls are encoded: one character a byte, as
// described, or UTF-8 while a chat reads today's text. One for the window.
struct TextCodec {
  bool utf8 = false;
  std::function<void()> onChange;  // the window shows its texts again
};

// A text of one byte a character (as described) in UTF-8.
inline std::string Latin1AsUtf8(std::string_view text) {
  std::string utf8;
  utf8.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      utf8 += static_cast<char>(0xC0 | (byte >> 6));
      utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return utf8;
}

// The longest prefix of at most `bytes` bytes that cuts no UTF-8 character in two.
inline std::size_t WholeUtf8Within(std::string_view text, std::size_t bytes) {
  if (bytes >= text.size()) return text.size();
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return end;
}

// What every control has.
class ControlModel {
 public:
  bool Visible() const { return visible_; }
  void SetVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    Changed();
  }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    Changed();
  }
  // Paints the control at once, without waiting for the pump.
  void Repaint() {
    if (onRepaint) onRepaint();
  }
  // Gives the control the keyboard focus, when it can take it.
  void SetFocus() {
    if (onFocus) onFocus();
  }

  std::function<void()> onChange;   // the window mirrors the model
  std::function<void()> onRepaint;  // the window paints now
  std::function<void()> onFocus;

 protected:
  void Changed() {
    if (onChange) onChange();
  }

 private:
  bool visible_ = true;
  bool enabled_ = true;
};

// A control with a background colour.
class ColoredModel : public ControlModel {
 public:
  Rgb Color() const { return color_; }
  void SetColor(Rgb color) {
    if (color_ == color) return;
    color_ = color;
    Changed();
  }

 private:
  Rgb color_ = colors::kWhite;
};

class LabelModel : public ColoredModel {
 public:
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string_view caption) {
    if (caption_ == caption) return;
    caption_.assign(caption);
    Changed();
  }
  Rgb FontColor() const { return fontColor_; }
  void SetFontColor(Rgb color) {
    if (fontColor_ == color) return;
    fontColor_ = color;
    Changed();
  }
  // The top left corner in the parent, in pixels.
  int Left() const { return left_; }
  int Top() const { return top_; }
  void MoveTo(int left, int top) {
    if (left_ == left && top_ == top) return;
    left_ = left;
    top_ = top;
    Changed();
  }

 private:
  std::string caption_;
  Rgb fontColor_ = colors::kBlack;
  int left_ = 0, top_ = 0;
};

class FrameModel : public ColoredModel {};

class ButtonModel : public ControlModel {};

class CheckBoxModel : public ControlModel {
 public:
  bool Checked() const { return checked_; }
  void SetChecked(bool checked) {
    if (checked_ == checked) return;
    checked_ = checked;
    Changed();
  }

 private:
  bool checked_ = false;
};

// The single-line message edit (memo1). Its maximum length limits what the
// user types; a text that the program puts there (an answer fed back in a
// monologue) keeps up to 255 characters, all that Transmit reads.
class EditModel : public ControlModel {
 public:
  static constexpr std::size_t kProgramTextLimit = 255;

  explicit EditModel(std::size_t maxLength = 100) : maxLength_(maxLength) {}
  const std::string& Text() const { return text_; }
  // The program sets the text.
  void SetText(std::string_view text) { Assign(text.substr(0, Within(text, kProgramTextLimit))); }
  // The user edited the text: it may not grow beyond the maximum length, nor
  // beyond a longer text that the program left there.
  void SetTypedText(std::string_view text) {
    if (!utf8_) {
      Assign(text.substr(0, std::max(maxLength_, text_.size())));
      return;
    }
    // In UTF-8 the maximum length counts characters, as the line shows them.
    std::size_t end = 0, characters = 0;
    while (end < text.size() && (characters < maxLength_ || end < text_.size())) {
      ++end;
      while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
      ++characters;
    }
    Assign(text.substr(0, end));
  }
  // Today's text: the line holds UTF-8, whose characters are never cut.
  void SetUtf8(bool utf8) { utf8_ = utf8; }
  std::size_t MaxLength() const { return maxLength_; }
  Rgb Color() const { return color_; }
  void SetColor(Rgb color) {
    if (color_ == color) return;
    color_ = color;
    Changed();
  }
  void SetSelection(std::size_t start, std::size_t length) {
    selStart_ = start;
    selLength_ = length;
    Changed();
  }
  std::size_t SelectionStart() const { return selStart_; }
  std::size_t SelectionLength() const { return selLength_; }
  // The echo of a sent message: the program's changes to the line between
  // these two reach assistive tools as one change, not as the text typed again.
  void BeginEcho() {
    if (onEcho) onEcho(true);
  }
  void EndEcho() {
    if (onEcho) onEcho(false);
  }
  std::function<void(bool begins)> onEcho;

 private:
  void Assign(std::string_view text) {
    if (text_ == text) return;
    text_.assign(text);
    selStart_ = selLength_ = 0;
    Changed();
  }

  std::size_t Within(std::string_view text, std::size_t bytes) const {
    return utf8_ ? WholeUtf8Within(text, bytes) : std::min(bytes, text.size());
  }

  std::size_t maxLength_;
  bool utf8_ = false;
  std::string text_;
  Rgb color_ = colors::kBlue;
  std::size_t selStart_ = 0, selLength_ = 0;
};

// A hidden multi-line text with word wrap (workspace, Memo2): its lines are
// the laid-out lines at the control's width in its font.
class TextLinesModel : public ControlModel {
 public:
  TextLinesModel(int widthPixels, std::size_t maxChars) : text_(widthPixels), maxChars_(maxChars) {}

  void SetWidths(const CharWidths& widths) { text_.SetWidths(widths); }
  void SetCharactersWhole(bool whole) { text_.SetCharactersWhole(whole); }
  // Replaces the whole text (line ends are CR LF, LF or CR).
  void SetText(std::string_view text) {
    text_.SetText(text.substr(0, maxChars_));
    Changed();
  }
  void Clear() {
    text_.SetText({});
    Changed();
  }
  // Adds one line at the end, as a list of lines does.
  void AddLine(std::string_view line) {
    text_.AddLine(line);
    Changed();
  }
  long LineCount() const { return text_.LineCount(); }
  // Line n (1-based) without its line end; empty past the end.
  std::string_view Line(long n) const { return text_.Line(n); }
  std::string_view Text() const { return text_.Text(); }
  const WrappedText& Layout() const { return text_; }

 private:
  WrappedText text_;
  std::size_t maxChars_;
};

// A list of strings (ListBox1): unsorted, look-ups ignore the case of A-Z.
class StringListModel : public ControlModel {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& Item(int index) const { return items_[index]; }  // 0-based
  void Add(std::string_view item) {
    items_.emplace_back(item);
    Changed();
  }
  void Delete(int index) {
    items_.erase(items_.begin() + index);
    Changed();
  }
  void Clear() {
    if (items_.empty()) return;
    items_.clear();
    Changed();
  }
  // The first entry equal to `item` ignoring the case of A-Z, or -1.
  int IndexOf(std::string_view item) const;

 private:
  std::vector<std::string> items_;
};

// The sorted multi-select list of areas (ListBox2).
class AreaListModel : public ControlModel {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& Item(int index) const { return items_[index].text; }
  bool Selected(int index) const { return items_[index].selected; }
  void SetSelected(int index, bool selected) {
    if (items_[index].selected == selected) return;
    items_[index].selected = selected;
    Changed();
  }
  // Inserts in sorted place (byte order), unselected.
  void Add(std::string_view item);
  void Clear() {
    items_.clear();
    Changed();
  }

 private:
  struct Item_ {
    std::string text;
    bool selected = false;
  };
  std::vector<Item_> items_;
};

class ScrollBarModel : public ControlModel {
 public:
  int Position() const { return position_; }
  void SetPosition(int position) {
    if (position_ == position) return;
    position_ = position;
    Changed();
  }

 private:
  int position_ = 1;
};

// The drive chooser: the chosen drive letter, in lower case.
class DriveChooserModel : public ControlModel {
 public:
  char Drive() const { return drive_; }
  void SetDrive(char letter) {
    if (drive_ == letter) return;
    drive_ = letter;
    Changed();
  }

 private:
  char drive_ = 'c';
};

class TimerModel {
 public:
  TimerModel(int intervalMs, bool enabled) : interval_(intervalMs), enabled_(enabled) {}
  int Interval() const { return interval_; }
  void SetInterval(int ms) {
    interval_ = ms;
    if (onChange) onChange();
  }
  bool Enabled() const { return enabled_; }
  // Enabling a disabled timer starts its interval afresh.
  void SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (onChange) onChange();
  }
  std::function<void()> onChange;

 private:
  int interval_;
  bool enabled_;
};

class ImageModel : public ControlModel {};

class FormModel : public ColoredModel {};

}  // namespace parlivo
