#pragma once
#include "orlith/cxx20.hpp"
// Fixed-point numbers with 12 decimal places: an unbounded count of
// picoseconds. Seconds, time differences and times of day are held this way.
//
// The count is a machine integer while it fits (128 bits where the compiler has
// them) and a GMP integer only beyond, so the values of everyday times neither
// allocate nor call into GMP. Each value has exactly one form: equal counts
// compare, print and hash alike however they were computed.
#include <algorithm>
#include <bit>
#include <compare>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include <gmpxx.h>
#include "orlith/value/lifetime.hpp"

namespace kelvane {

class PicosecondCount {
 public:
#ifdef __SIZEOF_INT128__
  __extension__ typedef __int128 Small;
#else
  typedef std::int64_t Small;
#endif

  PicosecondCount() noexcept = default;
  PicosecondCount(std::int64_t v) noexcept : small_(v) {}  // NOLINT: an integer is a count
  [[nodiscard]] static PicosecondCount fromSmall(Small v) noexcept {
    PicosecondCount c;
    c.small_ = v;
    return c;
  }
  explicit PicosecondCount(const mpz_class& v);

  // Whether the count is held as a machine integer (always so within the Small range).
  [[nodiscard]] bool isSmall() const noexcept { return !big_; }
  // The count, when isSmall().
  [[nodiscard]] Small small() const noexcept { return small_; }
  [[nodiscard]] bool fitsInt64() const noexcept {
    if constexpr (sizeof(Small) > sizeof(std::int64_t))
      return !big_ && small_ >= INT64_MIN && small_ <= INT64_MAX;
    else
      return !big_;
  }
  [[nodiscard]] int sign() const noexcept {
    if (big_) return mpz_sgn(big_->get_mpz_t());
    return small_ < 0 ? -1 : small_ > 0 ? 1 : 0;
  }
  [[nodiscard]] mpz_class toMpz() const;
  operator mpz_class() const { return toMpz(); }  // NOLINT: widening to a big integer is exact

  [[nodiscard]] friend bool operator==(const PicosecondCount& a, const PicosecondCount& b) noexcept {
    if (!a.big_ && !b.big_) return a.small_ == b.small_;
    return compareSlow(a, b) == 0;
  }
  [[nodiscard]] friend std::strong_ordering operator<=>(const PicosecondCount& a, const PicosecondCount& b) noexcept {
    if (!a.big_ && !b.big_) return a.small_ <=> b.small_;
    const int c = compareSlow(a, b);
    return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
  }
  [[nodiscard]] friend bool operator==(const PicosecondCount& a, const mpz_class& b) { return a == PicosecondCount(b); }

  [[nodiscard]] friend PicosecondCount operator+(const PicosecondCount& a, const PicosecondCount& b) {
    Small r;
    if (!a.big_ && !b.big_ && !__builtin_add_overflow(a.small_, b.small_, &r)) return fromSmall(r);
    return PicosecondCount(a.toMpz() + b.toMpz());
  }
  [[nodiscard]] friend PicosecondCount operator-(const PicosecondCount& a, const PicosecondCount& b) {
    Small r;
    if (!a.big_ && !b.big_ && !__builtin_sub_overflow(a.small_, b.small_, &r)) return fromSmall(r);
    return PicosecondCount(a.toMpz() - b.toMpz());
  }
  [[nodiscard]] friend PicosecondCount operator-(const PicosecondCount& a) { return PicosecondCount() - a; }
  [[nodiscard]] friend PicosecondCount operator*(const PicosecondCount& a, std::int64_t b) {
    Small r;
    if (!a.big_ && !__builtin_mul_overflow(a.small_, static_cast<Small>(b), &r)) return fromSmall(r);
    return PicosecondCount(a.toMpz() * mpz_class(static_cast<long>(b)));
  }

  // Decimal digits, with '-' for a negative count.
  friend std::ostream& operator<<(std::ostream& os, const PicosecondCount& c);

 private:
  [[nodiscard]] static int compareSlow(const PicosecondCount& a, const PicosecondCount& b) noexcept;

  Small small_ = 0;
  // Set exactly when the count lies outside the Small range; never changed once shared.
  std::shared_ptr<const mpz_class> big_;
};

inline constexpr std::int64_t picosecondsInSecond = 1000000000000;

namespace detail {
inline constexpr std::uint64_t powersOf5[] = {1,       5,       25,        125,       625,      3125,     15625,
                                              78125,   390625,  1953125,   9765625,   48828125, 244140625};
// The inverse of an odd a modulo 2^bits of U (Newton's iteration doubles the
// correct low bits, from 3).
template <class U>
[[nodiscard]] constexpr U oddInverse(U a) noexcept {
  U x = a;
  for (int i = 0; i < 7; ++i) x *= U(2) - a * x;
  return x;
}
// The inverses of 5^k modulo 2^bits of U, and the largest quotients by 5^k, for k <= 12:
// q divides by 5^k exactly when q times the inverse is at most that largest quotient,
// and the product is then the exact quotient.
template <class U>
struct FivePowers {
  U inverse[13];
  U largest[13];
};
template <class U>
inline constexpr FivePowers<U> fivePowers = [] {
  FivePowers<U> t{};
  for (int k = 0; k <= 12; ++k) {
    t.inverse[k] = oddInverse<U>(U(powersOf5[k]));
    t.largest[k] = U(~U(0)) / U(powersOf5[k]);
  }
  return t;
}();
// Reduces mag / 10^12 to lowest terms: divides mag by the common factor and
// returns the reduced denominator. 10^12 = 2^12 * 5^12, so the common factor is
// found from the trailing zero bits, then from 5^4, 5^8 and 5^12 tried side by side,
// then 5, 5^2 and 5^3 on what is left; no branch depends on the value.
template <class U>
constexpr std::uint64_t reduceByPicosPerSecond(U& mag) noexcept {
  if (mag == 0) return 1;
  const auto low = static_cast<std::uint64_t>(mag);
  const int twos = low == 0 ? 12 : std::min(12, std::countr_zero(low));
  const FivePowers<U>& t = fivePowers<U>;
  U m = mag >> twos;
  const int fours = 4 * ((m * t.inverse[4] <= t.largest[4]) + (m * t.inverse[8] <= t.largest[8]) +
                         (m * t.inverse[12] <= t.largest[12]));
  m *= t.inverse[fours];
  const int room = 12 - fours;
  const int ones = (room >= 1 && m * t.inverse[1] <= t.largest[1]) + (room >= 2 && m * t.inverse[2] <= t.largest[2]) +
                   (room >= 3 && m * t.inverse[3] <= t.largest[3]);
  mag = m * t.inverse[ones];
  return (std::uint64_t{1} << (12 - twos)) * powersOf5[12 - fours - ones];
}
}  // namespace detail

struct Fixed12 {
  PicosecondCount picoseconds;  // the value times 10^12

  Fixed12() = default;
  explicit Fixed12(PicosecondCount pico) noexcept : picoseconds(std::move(pico)) {}
  explicit Fixed12(const mpz_class& pico) : picoseconds(pico) {}

  [[nodiscard]] static Fixed12 fromSeconds(std::int64_t s) {
    return Fixed12(PicosecondCount::fromSmall(static_cast<PicosecondCount::Small>(s)) * picosecondsInSecond);
  }
  [[nodiscard]] static Fixed12 fromPicoseconds(std::int64_t p) noexcept { return Fixed12(PicosecondCount(p)); }

  // The exact value as a rational in lowest terms.
  [[nodiscard]] mpq_class toRational() const;
  // The value truncated to whole seconds, toward minus infinity.
  [[nodiscard]] mpz_class floorSeconds() const;

  [[nodiscard]] friend bool operator==(const Fixed12& a, const Fixed12& b) noexcept { return a.picoseconds == b.picoseconds; }
  [[nodiscard]] friend std::strong_ordering operator<=>(const Fixed12& a, const Fixed12& b) noexcept {
    return a.picoseconds <=> b.picoseconds;
  }
  [[nodiscard]] friend Fixed12 operator+(const Fixed12& a, const Fixed12& b) { return Fixed12(a.picoseconds + b.picoseconds); }
  [[nodiscard]] friend Fixed12 operator-(const Fixed12& a, const Fixed12& b) { return Fixed12(a.picoseconds - b.picoseconds); }
  [[nodiscard]] friend Fixed12 operator-(const Fixed12& a) { return Fixed12(-a.picoseconds); }
};

[[nodiscard]] inline const mpz_class& picosecondsPerSecond() {
  static constinit orlith::BuiltOnce<mpz_class> v;
  return v.get([] { return mpz_class(picosecondsInSecond); });
}

// Decimal rendering with trailing fractional zeros (and a bare '.') chopped:
// 5, 12.5, -0.000000000001.
[[nodiscard]] std::string showFixed(const Fixed12& x);
// The same rendering appended to out.
void appendFixed(const Fixed12& x, std::string& out);
std::ostream& operator<<(std::ostream& os, const Fixed12& x);

}  // namespace kelvane
