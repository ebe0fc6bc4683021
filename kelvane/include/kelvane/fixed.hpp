#pragma once
#include "orlith/cxx20.hpp"
// Fixed-point numbers with 12 decimal places: an unbounded count of
// picoseconds. Seconds, time differences and times of day are held this way.
#include <compare>
#include <cstdint>
#include <iosfwd>
#include <string>

#include <gmpxx.h>

namespace kelvane {

struct Fixed12 {
  mpz_class picoseconds;  // the value times 10^12

  Fixed12() = default;
  explicit Fixed12(mpz_class pico) : picoseconds(std::move(pico)) {}

  static Fixed12 fromSeconds(std::int64_t s);
  static Fixed12 fromPicoseconds(std::int64_t p) { return Fixed12(mpz_class(static_cast<long>(p))); }

  // The exact value as a rational in lowest terms.
  mpq_class toRational() const;
  // The value truncated to whole seconds, toward minus infinity.
  mpz_class floorSeconds() const;

  friend bool operator==(const Fixed12& a, const Fixed12& b) { return a.picoseconds == b.picoseconds; }
  friend std::strong_ordering operator<=>(const Fixed12& a, const Fixed12& b) {
    const int c = cmp(a.picoseconds, b.picoseconds);
    return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
  }
  friend Fixed12 operator+(const Fixed12& a, const Fixed12& b) { return Fixed12(a.picoseconds + b.picoseconds); }
  friend Fixed12 operator-(const Fixed12& a, const Fixed12& b) { return Fixed12(a.picoseconds - b.picoseconds); }
  friend Fixed12 operator-(const Fixed12& a) { return Fixed12(-a.picoseconds); }
};

inline const mpz_class& picosecondsPerSecond() {
  static const mpz_class v(1000000000000L);
  return v;
}

// Decimal rendering with trailing fractional zeros (and a bare '.') chopped:
// 5, 12.5, -0.000000000001.
std::string showFixed(const Fixed12& x);
std::ostream& operator<<(std::ostream& os, const Fixed12& x);

}  // namespace kelvane
