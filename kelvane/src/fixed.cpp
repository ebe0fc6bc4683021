#include <cmath>
#include <ostream>
#include <stdexcept>

#include "kelvane/fixed.hpp"
#include "kelvane/rational.hpp"

namespace kelvane {

Fixed12 Fixed12::fromSeconds(std::int64_t s) { return Fixed12(mpz_class(static_cast<long>(s)) * picosecondsPerSecond()); }

mpq_class Fixed12::toRational() const {
  mpq_class q(picoseconds, picosecondsPerSecond());
  q.canonicalize();
  return q;
}

mpz_class Fixed12::floorSeconds() const {
  mpz_class r;
  mpz_fdiv_q(r.get_mpz_t(), picoseconds.get_mpz_t(), picosecondsPerSecond().get_mpz_t());
  return r;
}

std::string showFixed(const Fixed12& x) {
  mpz_class mag = abs(x.picoseconds);
  mpz_class whole;
  mpz_class frac;
  mpz_tdiv_qr(whole.get_mpz_t(), frac.get_mpz_t(), mag.get_mpz_t(), picosecondsPerSecond().get_mpz_t());
  std::string out = x.picoseconds < 0 ? "-" : "";
  out += whole.get_str();
  if (frac != 0) {
    std::string digits = frac.get_str();
    digits.insert(0, 12 - digits.size(), '0');
    while (digits.back() == '0') digits.pop_back();
    out += '.';
    out += digits;
  }
  return out;
}

std::ostream& operator<<(std::ostream& os, const Fixed12& x) { return os << showFixed(x); }

mpq_class makeRational(const mpz_class& num, const mpz_class& den) {
  if (den == 0) throw RatioZeroDenominator();
  mpq_class q(num, den);
  q.canonicalize();
  return q;
}

mpq_class divideRational(const mpq_class& a, const mpq_class& b) {
  if (b == 0) throw RatioZeroDenominator();
  return a / b;
}

std::pair<mpz_class, mpq_class> properFraction(const mpq_class& q) {
  mpz_class i;
  mpz_tdiv_q(i.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
  return {i, q - mpq_class(i)};
}

mpz_class truncateRational(const mpq_class& q) {
  mpz_class i;
  mpz_tdiv_q(i.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
  return i;
}

mpz_class floorRational(const mpq_class& q) {
  mpz_class i;
  mpz_fdiv_q(i.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
  return i;
}

mpq_class RealRational<double>::toRational(double x) {
  if (!std::isfinite(x)) throw std::domain_error("not a finite number");
  return mpq_class(x);
}

}  // namespace kelvane
