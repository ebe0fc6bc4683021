// <orlith/text/utf8.hpp> alone: lenient decoding and encoding.
#include <orlith/text/utf8.hpp>

#include <string>

int main() {
  const std::string text = "a\xC3\xA9\xFF";
  const std::u32string cps = orlith::decodeUtf8Lenient(text);
  int count = 0;
  orlith::forEachCodePointLenient(text, [&count](char32_t) { ++count; });
  std::string out;
  orlith::appendUtf8(out, U'\u00E9');
  const bool ok = cps == std::u32string{U'a', U'\u00E9', U'\u00FF'} && count == 3 && orlith::isUtf8("ab\xC3\xA9") &&
                  !orlith::isUtf8(text) && out == "\xC3\xA9" && orlith::encodeUtf8(U"ab") == "ab" && orlith::isSurrogate(0xD800);
  return ok ? 0 : 1;
}
