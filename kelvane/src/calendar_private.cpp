/*
 * Turns integers, text and fixed-point seconds into padded text. Integers have their sign split
 * off first and then pass through showPadded, which fills on the left up to the requested width;
 * seconds go through appendFixed instead, with a zero put in front where needed.
 */
#include "kelvane/calendar_private.hpp"

#include <charconv>
#include <limits>

#include "orlith/text/utf8.hpp"

namespace kelvane {

namespace {
std::string withPrefix(char c, std::string_view s) {
  std::string out;
  out.reserve(s.size() + 1);
  out += c;
  out += s;
  return out;
}
}  // namespace

std::string showPadded(const PadOption& option, std::string_view s) {
  const Pad* pad = std::get_if<Pad>(&option);
  if (!pad || pad->width <= 0) return std::string(s);
  std::size_t length = 0;
  orlith::forEachCodePointLenient(s, [&](char32_t) { ++length; });
  // Width counts code points, not bytes, so a multi-byte character takes one place.
  if (static_cast<std::uint64_t>(pad->width) <= length) return std::string(s);
  std::string fill;
  orlith::appendUtf8(fill, pad->padChar);
  const std::size_t copies = static_cast<std::size_t>(pad->width) - length;
  std::string out;
  out.reserve(copies * fill.size() + s.size());
  for (std::size_t i = 0; i < copies; ++i) out += fill;
  out += s;
  return out;
}

std::string ShowPadded<mpz_class>::showPaddedNum(const PadOption& option, const mpz_class& x) {
  if (std::holds_alternative<NoPad>(option)) return x.get_str();
  // The sign stays outside the width: -5 padded to 3 with '0' gives -005.
  if (x < 0) return withPrefix('-', showPaddedNum(option, mpz_class(-x)));
  return showPadded(option, x.get_str());
}

std::string ShowPadded<std::int64_t>::showPaddedNum(const PadOption& option, std::int64_t x) {
  // The minimum has no positive counterpart, so negating it below would overflow; it is printed
  // unpadded.
  if (std::holds_alternative<NoPad>(option) || x == std::numeric_limits<std::int64_t>::min()) return std::to_string(x);
  if (x < 0) return withPrefix('-', showPaddedNum(option, -x));
  return showPadded(option, std::to_string(x));
}

std::string show2Fixed(const Fixed12& x) {
  std::string out;
  // Below ten seconds a zero goes first: 5.25 becomes 05.25.
  if (x.picoseconds <= PicosecondCount(10 * picosecondsInSecond - 1)) out += '0';
  appendFixed(x, out);
  return out;
}

}  // namespace kelvane
