#pragma once
#include "orlith/cxx20.hpp"
// Exact rationals for calendar arithmetic: reduced construction that rejects a
// zero denominator, integral parts toward zero and toward minus infinity, and
// conversions of the number types kelvane handles to and from rationals.
#include <cstdint>
#include <stdexcept>
#include <utility>

#include <gmpxx.h>

#include "kelvane/fixed.hpp"

namespace kelvane {

// Raised where a rational would get a zero denominator (GMP itself would trap).
struct RatioZeroDenominator : std::domain_error {
  RatioZeroDenominator() : std::domain_error("Ratio has zero denominator") {}
};

// num / den in lowest terms with a positive denominator.
[[nodiscard]] mpq_class makeRational(const mpz_class& num, const mpz_class& den);
// a / b for rationals; throws RatioZeroDenominator when b is zero.
[[nodiscard]] mpq_class divideRational(const mpq_class& a, const mpq_class& b);
// The integral part toward zero, and the rest (same sign as q): q = i + f.
[[nodiscard]] std::pair<mpz_class, mpq_class> properFraction(const mpq_class& q);
[[nodiscard]] mpz_class truncateRational(const mpq_class& q);
[[nodiscard]] mpz_class floorRational(const mpq_class& q);

// Number types seen as exact rationals: toRational(x), and fromInteger(n) back.
template <class T>
struct RealRational;

template <>
struct RealRational<std::int64_t> {
  [[nodiscard]] static mpq_class toRational(std::int64_t x) { return mpq_class(mpz_class(static_cast<long>(x))); }
  // Throws std::out_of_range when n is outside the machine range.
  [[nodiscard]] static std::int64_t fromInteger(const mpz_class& n) {
    if (!mpz_fits_slong_p(n.get_mpz_t())) throw std::out_of_range("integer outside the machine range");
    return mpz_get_si(n.get_mpz_t());
  }
};
template <>
struct RealRational<mpz_class> {
  [[nodiscard]] static mpq_class toRational(const mpz_class& x) { return mpq_class(x); }
  [[nodiscard]] static mpz_class fromInteger(const mpz_class& n) { return n; }
};
template <>
struct RealRational<mpq_class> {
  [[nodiscard]] static mpq_class toRational(const mpq_class& x) { return x; }
  [[nodiscard]] static mpq_class fromInteger(const mpz_class& n) { return mpq_class(n); }
};
template <>
struct RealRational<Fixed12> {
  [[nodiscard]] static mpq_class toRational(const Fixed12& x) { return x.toRational(); }
  [[nodiscard]] static Fixed12 fromInteger(const mpz_class& n) { return Fixed12(mpz_class(n * picosecondsPerSecond())); }
};
// Doubles convert exactly (every finite double is a rational); a NaN or an
// infinity throws std::domain_error.
template <>
struct RealRational<double> {
  [[nodiscard]] static mpq_class toRational(double x);
  [[nodiscard]] static double fromInteger(const mpz_class& n) { return n.get_d(); }
};

template <class T>
[[nodiscard]] mpq_class toRational(const T& x) {
  return RealRational<T>::toRational(x);
}
template <class T>
[[nodiscard]] T fromInteger(const mpz_class& n) {
  return RealRational<T>::fromInteger(n);
}

// A rational turned back into T: fixed-point values round toward zero to the
// picosecond, machine integers truncate (throwing outside the machine range).
template <class T>
[[nodiscard]] T fromRational(const mpq_class& q);
template <>
[[nodiscard]] inline mpq_class fromRational<mpq_class>(const mpq_class& q) { return q; }
template <>
[[nodiscard]] inline mpz_class fromRational<mpz_class>(const mpq_class& q) { return truncateRational(q); }
template <>
[[nodiscard]] inline std::int64_t fromRational<std::int64_t>(const mpq_class& q) {
  return RealRational<std::int64_t>::fromInteger(truncateRational(q));
}
template <>
[[nodiscard]] inline Fixed12 fromRational<Fixed12>(const mpq_class& q) {
  return Fixed12(truncateRational(mpq_class(q * mpq_class(picosecondsPerSecond()))));
}
template <>
[[nodiscard]] inline double fromRational<double>(const mpq_class& q) { return q.get_d(); }

}  // namespace kelvane
