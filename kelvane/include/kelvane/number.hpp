#pragma once
// The number types of kelvane's formats: machine integers, mpz_class, Fixed12 and double.
//   Number<T>::append(x, out)   x's printed text (double: fixed notation, shortest digits)
//   Number<T>::read(text)       the value of a text of digits, optionally '.' and digits;
//                               orlith::ErrorCall "Prelude.read: no parse" when T cannot
//                               read it, std::out_of_range outside a bounded type's range
//   Number<T>::negate(x)        -x (std::out_of_range where that leaves the range)
//   Number<T>::fromInt(n)
#include <charconv>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

#include <gmpxx.h>

#include "kelvane/fixed.hpp"
#include "orlith/value/error.hpp"
#include "orlith/text/read.hpp"

namespace kelvane {

template <class T>
struct Number;

namespace detail {
[[noreturn]] inline void noParse() { throw orlith::ErrorCall(orlith::readNoParseMessage); }
inline bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}
// Splits "ddd" or "ddd.ddd" (at least one digit on each side of the '.'); false otherwise.
inline bool splitDecimal(std::string_view text, std::string_view& whole, std::string_view& fraction) {
  const std::size_t dot = text.find('.');
  whole = text.substr(0, dot);
  fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  return allDigits(whole) && (dot == std::string_view::npos || allDigits(fraction));
}
// The double nearest a decimal text that std::from_chars finds out of range:
// infinity beyond the largest double, a correctly rounded subnormal or zero
// below the smallest.
double decimalBeyondRange(std::string_view text);
}  // namespace detail

template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct Number<T> {
  static void append(T x, std::string& out) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x);
    out.append(buf, end);
  }
  static T read(std::string_view text) {
    if (!detail::allDigits(text)) detail::noParse();
    T v{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec == std::errc::result_out_of_range) throw std::out_of_range("number outside the range of its type");
    return v;
  }
  static T negate(T x) {
    if constexpr (std::is_unsigned_v<T>) {
      if (x != 0) throw std::out_of_range("negation of an unsigned number");
      return x;
    } else {
      if (x == std::numeric_limits<T>::min()) throw std::out_of_range("negation outside the range of its type");
      return static_cast<T>(-x);
    }
  }
  static T fromInt(int n) {
    if (!std::in_range<T>(n)) throw std::out_of_range("number outside the range of its type");
    return static_cast<T>(n);
  }
};

template <>
struct Number<mpz_class> {
  static void append(const mpz_class& x, std::string& out) { out += x.get_str(); }
  static mpz_class read(std::string_view text) {
    if (!detail::allDigits(text)) detail::noParse();
    return mpz_class(std::string(text), 10);
  }
  static mpz_class negate(const mpz_class& x) { return -x; }
  static mpz_class fromInt(int n) { return mpz_class(n); }
};

template <>
struct Number<Fixed12> {
  static void append(const Fixed12& x, std::string& out) { out += showFixed(x); }
  // Digits past the twelfth decimal are dropped.
  static Fixed12 read(std::string_view text) {
    std::string_view whole, fraction;
    if (!detail::splitDecimal(text, whole, fraction)) detail::noParse();
    std::string digits(whole);
    std::string frac(fraction.substr(0, 12));
    frac.resize(12, '0');
    return Fixed12(mpz_class(digits + frac, 10));
  }
  static Fixed12 negate(const Fixed12& x) { return -x; }
  static Fixed12 fromInt(int n) { return Fixed12::fromSeconds(n); }
};

template <>
struct Number<double> {
  static void append(double x, std::string& out) {
    char buf[400];  // the longest fixed form of a double has 309 integer digits plus 17 more
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
    out.append(buf, end);
  }
  static double read(std::string_view text) {
    std::string_view whole, fraction;
    if (!detail::splitDecimal(text, whole, fraction)) detail::noParse();
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::fixed);
    if (ec == std::errc::result_out_of_range) return detail::decimalBeyondRange(text);
    return v;
  }
  static double negate(double x) { return -x; }
  static double fromInt(int n) { return n; }
};

}  // namespace kelvane
