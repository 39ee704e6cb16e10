#pragma once
// A text of at most 255 single-byte characters (code page 437). Assigning a longer text cuts it.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace toolkit {

struct ShortString {
  static constexpr std::size_t MaxLength = 255;

  std::uint8_t length = 0;
  char chars[MaxLength] = {};

  ShortString() = default;
  ShortString(std::string_view text) { Assign(text); }  // NOLINT: implicit like a string literal
  ShortString(const char* text) : ShortString(std::string_view(text)) {}

  void Assign(std::string_view text, std::size_t maxLength = MaxLength) {
    length = static_cast<std::uint8_t>(std::min({text.size(), maxLength, MaxLength}));
    if (length) std::memcpy(chars, text.data(), length);
  }
  // Cuts the text to a declared maximum.
  void CutTo(std::size_t maxLength) {
    if (length > maxLength) length = static_cast<std::uint8_t>(maxLength);
  }

  std::size_t size() const { return length; }
  bool empty() const { return length == 0; }
  std::string_view view() const { return {chars, length}; }
  std::string str() const { return std::string(chars, length); }
  operator std::string_view() const { return view(); }  // NOLINT

  // 1-based, as the texts are counted everywhere in this system.
  char& At(std::size_t position) { return chars[position - 1]; }
  char At(std::size_t position) const { return chars[position - 1]; }
  std::uint8_t Byte(std::size_t position) const { return static_cast<std::uint8_t>(chars[position - 1]); }

  void Append(std::string_view text) {
    std::size_t room = MaxLength - length;
    std::size_t n = std::min(room, text.size());
    if (n) std::memcpy(chars + length, text.data(), n);
    length = static_cast<std::uint8_t>(length + n);
  }
  void Append(char c) { Append(std::string_view(&c, 1)); }
  // Removes count characters from a 1-based position.
  void Delete(std::size_t position, std::size_t count) {
    if (position < 1 || position > length) return;
    std::size_t tail = length - (position - 1);
    count = std::min(count, tail);
    std::memmove(chars + position - 1, chars + position - 1 + count, tail - count);
    length = static_cast<std::uint8_t>(length - count);
  }
  // Characters from a 1-based position, at most count of them.
  ShortString Copy(std::size_t position, std::size_t count) const {
    if (position < 1 || position > length) return {};
    return ShortString(view().substr(position - 1, count));
  }

  friend bool operator==(const ShortString& a, const ShortString& b) { return a.view() == b.view(); }
  friend bool operator==(const ShortString& a, std::string_view b) { return a.view() == b; }
  friend ShortString operator+(ShortString a, std::string_view b) {
    a.Append(b);
    return a;
  }
};

}  // namespace toolkit
