#pragma once
#include "orlith/cxx20.hpp"
// Small helpers for printing and dividing calendar fields.
//
//   showPadded(Pad{3, U' '}, "7")        -> "  7"     (width in code points)
//   show2(std::int64_t{-5})              -> "-05"     (the sign stays outside the width)
//   show2Fixed(Fixed12::fromSeconds(5))  -> "05"
//   mod100(-1) -> 99, div100(-1) -> -1   (toward minus infinity)
//   clip(1, 12, 13) -> 12, clipValid(1, 12, 13) -> nullopt
//   quotBy<std::int64_t>(3, -7).force() -> -2, remBy(3, -7).force() -> -1   (toward zero)
//
// The division helpers compute through exact rationals and hand back deferred values: a
// zero divisor raises RatioZeroDenominator, and a quotient outside a bounded result type
// std::out_of_range, when the value is first used.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include <gmpxx.h>

#include "kelvane/fixed.hpp"
#include "kelvane/rational.hpp"
#include "orlith/value/lazy.hpp"

namespace kelvane {

struct Pad {
  std::int64_t width;
  char32_t padChar;
  [[nodiscard]] friend bool operator==(const Pad&, const Pad&) = default;
};
struct NoPad {
  [[nodiscard]] friend bool operator==(const NoPad&, const NoPad&) = default;
};
using PadOption = std::variant<Pad, NoPad>;

// s with copies of the pad character in front up to the width, counted in code points.
[[nodiscard]] std::string showPadded(const PadOption& option, std::string_view s);

// Printing of integers padded to a width, the sign kept outside the padding.
template <class T>
struct ShowPadded;
template <>
struct ShowPadded<mpz_class> {
  [[nodiscard]] static std::string showPaddedNum(const PadOption& option, const mpz_class& x);
};
template <>
struct ShowPadded<std::int64_t> {
  // The smallest value prints as its fixed 20 characters, never padded.
  [[nodiscard]] static std::string showPaddedNum(const PadOption& option, std::int64_t x);
};

template <class T>
[[nodiscard]] std::string showPaddedNum(const PadOption& option, const T& x) {
  return ShowPadded<T>::showPaddedNum(option, x);
}
template <class T>
[[nodiscard]] std::string show2(const T& x) {
  return showPaddedNum(PadOption(Pad{2, U'0'}), x);
}
template <class T>
[[nodiscard]] std::string show3(const T& x) {
  return showPaddedNum(PadOption(Pad{3, U'0'}), x);
}
template <class T>
[[nodiscard]] std::string show4(const T& x) {
  return showPaddedNum(PadOption(Pad{4, U'0'}), x);
}

// Seconds below 10 (negative ones included) get a leading '0'; trailing fractional zeros go.
[[nodiscard]] std::string show2Fixed(const Fixed12& x);

// Remainder and quotient by 100, rounding toward minus infinity.
template <class T>
[[nodiscard]] T mod100(const T& x) {
  if constexpr (std::is_same_v<T, mpz_class>) {
    mpz_class r;
    mpz_fdiv_r_ui(r.get_mpz_t(), x.get_mpz_t(), 100);
    return r;
  } else {
    static_assert(std::is_integral_v<T>);
    const T r = static_cast<T>(x % T(100));
    return r < 0 ? static_cast<T>(r + 100) : r;
  }
}
template <class T>
[[nodiscard]] T div100(const T& x) {
  if constexpr (std::is_same_v<T, mpz_class>) {
    mpz_class q;
    mpz_fdiv_q_ui(q.get_mpz_t(), x.get_mpz_t(), 100);
    return q;
  } else {
    static_assert(std::is_integral_v<T>);
    const T q = static_cast<T>(x / T(100));
    return x % T(100) < 0 ? static_cast<T>(q - 1) : q;
  }
}

// x held within [lowest, highest] (x < lowest tested first, then x > highest).
template <class T>
[[nodiscard]] T clip(const T& lowest, const T& highest, const T& x) {
  if (x < lowest) return lowest;
  if (x > highest) return highest;
  return x;
}
template <class T>
[[nodiscard]] std::optional<T> clipValid(const T& lowest, const T& highest, const T& x) {
  if (x < lowest) return std::nullopt;
  if (x > highest) return std::nullopt;
  return x;
}

namespace detail {
// The exact n / d truncated toward zero.
template <class A>
[[nodiscard]] mpz_class exactQuotient(const A& d, const A& n) {
  const mpq_class rn = toRational(n);
  const mpq_class rd = toRational(d);
  return truncateRational(divideRational(rn, rd));
}
// n - q * d in A's arithmetic; for machine integers computed exactly, then converted
// (it always fits: its magnitude is below d's).
template <class A>
[[nodiscard]] A remainderFrom(const A& d, const A& n, const mpz_class& q) {
  if constexpr (std::is_integral_v<A>) {
    const mpz_class r = mpz_class(static_cast<long>(n)) - q * mpz_class(static_cast<long>(d));
    return static_cast<A>(r.get_si());
  } else if constexpr (std::is_same_v<A, Fixed12>) {
    return Fixed12(n.picoseconds.toMpz() - q * d.picoseconds.toMpz());
  } else {
    return n - fromInteger<A>(q) * d;
  }
}
}  // namespace detail

// The quotient n / d toward zero, as B.
template <class B, class A>
[[nodiscard]] orlith::Lazy<B> quotBy(A d, A n) {
  return orlith::Lazy<B>::defer([d = std::move(d), n = std::move(n)] { return fromInteger<B>(detail::exactQuotient(d, n)); });
}

// n minus quotBy(d, n) times d.
template <class A>
[[nodiscard]] orlith::Lazy<A> remBy(A d, A n) {
  return orlith::Lazy<A>::defer([d = std::move(d), n = std::move(n)] {
    return detail::remainderFrom(d, n, detail::exactQuotient(d, n));
  });
}

// Both at once; the remainder reuses the quotient, computed once.
template <class B, class A>
[[nodiscard]] std::pair<orlith::Lazy<B>, orlith::Lazy<A>> quotRemBy(A d, A n) {
  auto exact = orlith::Lazy<mpz_class>::defer([d, n] { return detail::exactQuotient(d, n); });
  auto q = orlith::Lazy<B>::deferOn([](const mpz_class& e) { return fromInteger<B>(e); }, exact);
  auto r = orlith::Lazy<A>::deferOn(
      [d = std::move(d), n = std::move(n)](const B&, const mpz_class& e) { return detail::remainderFrom(d, n, e); },
      q, exact);
  return {std::move(q), std::move(r)};
}

}  // namespace kelvane
