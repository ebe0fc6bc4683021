/*
 * Holds picosecond counts in a machine integer while they fit and in a shared GMP integer beyond
 * that, and converts them to text, whole seconds and exact fractions. Each conversion has a fast
 * path for small counts and a GMP path giving the same result for big ones. The constructor picks
 * the form, and the comparison relies on that choice. The rational helpers at the end divide,
 * split and round GMP fractions, throwing on a zero denominator.
 */
#include "kelvane/fixed.hpp"

#include <climits>
#include <cmath>
#include <ostream>
#include <stdexcept>

#include "kelvane/rational.hpp"

namespace kelvane {

namespace {

using Small = PicosecondCount::Small;
#ifdef __SIZEOF_INT128__
__extension__ typedef unsigned __int128 USmall;
#else
typedef std::uint64_t USmall;
#endif
constexpr std::size_t smallLimbs = sizeof(Small) / sizeof(mp_limb_t);
static_assert(sizeof(mp_limb_t) == 8, "counts are read as 64-bit limbs");

// Negates in unsigned arithmetic, because the minimum of Small has no positive counterpart and
// negating it as signed would overflow.
USmall magnitude(Small v) { return v < 0 ? USmall{0} - static_cast<USmall>(v) : static_cast<USmall>(v); }

mpz_class mpzOf(Small v) {
  if (v >= LONG_MIN && v <= LONG_MAX) return mpz_class(static_cast<long>(v));
  USmall mag = magnitude(v);
  mpz_class r;
  mp_limb_t* limbs = mpz_limbs_write(r.get_mpz_t(), smallLimbs);
  // Limbs go in lowest first. The shift is split into 63 and 1 because USmall may be 64 bits wide,
  // where one shift by 64 is undefined.
  for (std::size_t i = 0; i < smallLimbs; ++i, mag >>= 63, mag >>= 1) limbs[i] = static_cast<mp_limb_t>(mag);
  // The sign of the size carries the sign of the number; GMP drops leading zero limbs here.
  mpz_limbs_finish(r.get_mpz_t(), v < 0 ? -static_cast<mp_size_t>(smallLimbs) : static_cast<mp_size_t>(smallLimbs));
  return r;
}

// The decimal digits of mag appended to out.
void appendDigits(USmall mag, std::string& out) {
  // Enough for the 39 digits of the largest 128-bit value; digits are written from the end
  // backwards.
  char buf[40];
  char* p = buf + sizeof buf;
  do {
    *--p = static_cast<char>('0' + static_cast<int>(mag % 10));
    mag /= 10;
  } while (mag != 0);
  out.append(p, buf + sizeof buf);
}

}  // namespace

PicosecondCount::PicosecondCount(const mpz_class& v) {
  const mpz_srcptr z = v.get_mpz_t();
  const std::size_t n = mpz_size(z);
  if (n <= smallLimbs) {
    USmall mag = 0;
    for (std::size_t i = n; i-- > 0;) {
      mag <<= 63;
      mag <<= 1;
      mag |= mpz_getlimbn(z, static_cast<mp_size_t>(i));
    }
    // The magnitude of the minimum of Small. A negative count may equal it, a positive one must
    // stay below it.
    const USmall top = USmall{1} << (sizeof(Small) * 8 - 1);
    if (mpz_sgn(z) >= 0 && mag < top) {
      small_ = static_cast<Small>(mag);
      return;
    }
    if (mpz_sgn(z) < 0 && mag <= top) {
      small_ = static_cast<Small>(USmall{0} - mag);
      return;
    }
  }
  // Reached just for values outside the Small range, which compareSlow depends on when it orders a
  // big count by its sign alone.
  big_ = std::make_shared<const mpz_class>(v);
}

mpz_class PicosecondCount::toMpz() const { return big_ ? *big_ : mpzOf(small_); }

int PicosecondCount::compareSlow(const PicosecondCount& a, const PicosecondCount& b) noexcept {
  // A big count lies outside the Small range, so its sign orders it against any small one.
  if (a.big_ && b.big_) return cmp(*a.big_, *b.big_);
  if (a.big_) return mpz_sgn(a.big_->get_mpz_t());
  if (b.big_) return -mpz_sgn(b.big_->get_mpz_t());
  return a.small_ < b.small_ ? -1 : a.small_ > b.small_ ? 1 : 0;
}

std::ostream& operator<<(std::ostream& os, const PicosecondCount& c) {
  if (!c.isSmall()) return os << c.toMpz();
  std::string s = c.small() < 0 ? "-" : "";
  appendDigits(magnitude(c.small()), s);
  return os << s;
}

mpq_class Fixed12::toRational() const {
  if (picoseconds.isSmall()) {
    USmall mag = magnitude(picoseconds.small());
    // Leaves the reduced numerator in mag and returns the denominator. Setting the parts of an
    // mpq_class separately does not reduce them, so they must already be in lowest terms: 1.5
    // seconds becomes 3/2.
    const std::uint64_t den = detail::reduceByPicosPerSecond(mag);
    const Small num = picoseconds.small() < 0 ? static_cast<Small>(USmall{0} - mag) : static_cast<Small>(mag);
    mpq_class q;
    mpz_class n = mpzOf(num);
    mpq_set_num(q.get_mpq_t(), n.get_mpz_t());
    mpq_set_den(q.get_mpq_t(), mpz_class(static_cast<unsigned long>(den)).get_mpz_t());
    return q;
  }
  mpq_class q(picoseconds.toMpz(), picosecondsPerSecond());
  q.canonicalize();
  return q;
}

mpz_class Fixed12::floorSeconds() const {
  if (picoseconds.isSmall()) {
    const Small p = picoseconds.small();
    Small q = p / picosecondsInSecond;
    // Division truncates toward zero, so a negative remainder needs one step down: -1.5 seconds
    // gives -1, then -2.
    if (p % picosecondsInSecond < 0) --q;
    return mpzOf(q);
  }
  mpz_class r;
  mpz_fdiv_q(r.get_mpz_t(), picoseconds.toMpz().get_mpz_t(), picosecondsPerSecond().get_mpz_t());
  return r;
}

void appendFixed(const Fixed12& x, std::string& out) {
  const PicosecondCount& p = x.picoseconds;
  // Written apart from the digits, since the whole part of -0.5 is 0 and would lose the sign.
  if (p.sign() < 0) out += '-';
  std::uint64_t frac = 0;
  if (p.isSmall()) {
    const USmall mag = magnitude(p.small());
    appendDigits(mag / picosecondsInSecond, out);
    frac = static_cast<std::uint64_t>(mag % picosecondsInSecond);
  } else {
    mpz_class mag = abs(p.toMpz());
    mpz_class whole;
    mpz_class rest;
    mpz_tdiv_qr(whole.get_mpz_t(), rest.get_mpz_t(), mag.get_mpz_t(), picosecondsPerSecond().get_mpz_t());
    out += whole.get_str();
    frac = rest.get_ui();
  }
  if (frac == 0) return;
  char digits[12];
  // Filling all twelve places from the right keeps leading zeros: 1.05 seconds has the digits
  // 050000000000, trimmed to 05.
  for (int i = 11; i >= 0; --i, frac /= 10) digits[i] = static_cast<char>('0' + frac % 10);
  // The trimming loop stops in time because frac was not zero.
  int n = 12;
  while (digits[n - 1] == '0') --n;
  out += '.';
  out.append(digits, static_cast<std::size_t>(n));
}

std::string showFixed(const Fixed12& x) {
  std::string out;
  appendFixed(x, out);
  return out;
}

std::ostream& operator<<(std::ostream& os, const Fixed12& x) { return os << showFixed(x); }

mpq_class makeRational(const mpz_class& num, const mpz_class& den) {
  if (den == 0) throw RatioZeroDenominator();
  mpq_class q(num, den);
  // GMP arithmetic expects lowest terms and a positive denominator, which the constructor does not
  // ensure.
  q.canonicalize();
  return q;
}

mpq_class divideRational(const mpq_class& a, const mpq_class& b) {
  if (b == 0) throw RatioZeroDenominator();
  return a / b;
}

// Both parts keep the sign of q: -7/2 gives -3 and -1/2.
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

// Rounds down, unlike truncateRational: -7/2 gives -4, not -3.
mpz_class floorRational(const mpq_class& q) {
  mpz_class i;
  mpz_fdiv_q(i.get_mpz_t(), q.get_num_mpz_t(), q.get_den_mpz_t());
  return i;
}

mpq_class RealRational<double>::toRational(double x) {
  if (!std::isfinite(x)) throw std::domain_error("not a finite number");
  // Exact, so 0.1 yields the binary fraction the double holds, not 1/10.
  return mpq_class(x);
}

}  // namespace kelvane
