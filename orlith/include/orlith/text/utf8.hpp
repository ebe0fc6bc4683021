#pragma once
#include "orlith/cxx20.hpp"
// UTF-8 decoding that never fails: a byte that does not start a well-formed
// sequence (truncated, overlong, a surrogate or above U+10FFFF) stands for the
// character of its own value, and decoding goes on at the next byte.
#include <cstdint>
#include <string>
#include <string_view>

namespace orlith {

// Decodes the character at s[i] (i < s.size()) and advances i past it.
inline char32_t decodeUtf8At(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  int len = 0;
  char32_t c = 0;
  char32_t min = 0;
  if (b0 < 0x80) {
    len = 1;
    c = b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    c = b0 & 0x1F;
    min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    c = b0 & 0x0F;
    min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    c = b0 & 0x07;
    min = 0x10000;
  }
  bool ok = len > 0 && i + static_cast<std::size_t>(len) <= s.size();
  for (int k = 1; ok && k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((b & 0xC0) != 0x80) ok = false;
    c = (c << 6) | (b & 0x3F);
  }
  if (ok && len > 1 && (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
  if (ok) {
    i += static_cast<std::size_t>(len);
    return c;
  }
  ++i;
  return b0;
}

[[nodiscard]] inline constexpr bool isSurrogate(char32_t c) noexcept { return c >= 0xD800 && c <= 0xDFFF; }

// Whether s is well-formed UTF-8 throughout.
[[nodiscard]] inline bool isUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t at = i;
    decodeUtf8At(s, i);
    if (i == at + 1) return false;
  }
  return true;
}

// Calls f(char32_t) for each character of s, decoded as above.
template <class F>
void forEachCodePointLenient(std::string_view s, F&& f) {
  for (std::size_t i = 0; i < s.size();) f(decodeUtf8At(s, i));
}

[[nodiscard]] inline std::u32string decodeUtf8Lenient(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) out.push_back(decodeUtf8At(s, i));
  return out;
}

// Appends the UTF-8 form of code point c (a surrogate is written as its three-byte form).
inline void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

[[nodiscard]] inline std::string encodeUtf8(std::u32string_view cps) {
  std::string out;
  out.reserve(cps.size());
  for (char32_t c : cps) appendUtf8(out, c);
  return out;
}

}  // namespace orlith
