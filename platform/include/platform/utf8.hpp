#pragma once
// UTF-8 decoding that never fails: a byte that does not start a well-formed
// sequence (truncated, overlong, a surrogate or above U+10FFFF) stands for the
// character of its own value, and decoding goes on at the next byte.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Calls f(char32_t) for each character of s, decoded as above.
template <class F>
void forEachCodePointLenient(std::string_view s, F&& f) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
      f(static_cast<char32_t>(b0));
      ++i;
      continue;
    }
    int len = 0;
    char32_t c = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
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
    if (ok && (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
    if (ok) {
      f(c);
      i += static_cast<std::size_t>(len);
    } else {
      f(static_cast<char32_t>(b0));
      ++i;
    }
  }
}

inline std::u32string decodeUtf8Lenient(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  forEachCodePointLenient(s, [&out](char32_t c) { out.push_back(c); });
  return out;
}

}  // namespace platform
