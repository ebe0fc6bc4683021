#pragma once
#include "orlith/cxx20.hpp"
// Hashing of GMP's big integers and rationals (link target `orlith_gmp`).
//
// An integer in the machine range [-2^63, 2^63-1] is mixed as that machine
// integer. Any other integer: the FNV byte hash (hashBytes) of its magnitude,
// taken as 64-bit words, least significant first, each little-endian, started
// from the salt; then the word count mixed in; the result negated (wrapping)
// for a negative integer. A rational mixes its numerator and then its positive
// denominator (mpq_class keeps itself in lowest terms).
#include <climits>
#include <cstdint>

#include <gmpxx.h>

#include "orlith/capability/hashable.hpp"

namespace orlith {

static_assert(GMP_LIMB_BITS == 64, "big-integer hashing reads 64-bit limbs");
static_assert(sizeof(long) == 8, "mpz_get_si must cover the machine integer range");

[[nodiscard]] inline std::int64_t hashIntegerWithSalt(std::int64_t salt, mpz_srcptr v) {
  // The machine range, tested with GMP's inline accessors: at most one limb,
  // up to 2^63 - 1 when positive and 2^63 when negative.
  const int sign = mpz_sgn(v);
  const std::size_t n = mpz_size(v);
  if (n <= 1) {
    const std::uint64_t limb = n == 0 ? 0 : mpz_getlimbn(v, 0);
    if (sign >= 0 && limb <= std::uint64_t{INT64_MAX}) return mixWord(salt, limb);
    if (sign < 0 && limb <= std::uint64_t{1} << 63) return mixWord(salt, std::uint64_t{0} - limb);
  }
  const mp_limb_t* limbs = mpz_limbs_read(v);
  auto s = static_cast<std::uint64_t>(salt);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t limb = limbs[i];
    for (int b = 0; b < 64; b += 8) s = (s * fnvPrime) ^ ((limb >> b) & 0xFF);
  }
  const auto h = static_cast<std::uint64_t>(mixWord(static_cast<std::int64_t>(s), n));
  return static_cast<std::int64_t>(sign < 0 ? std::uint64_t{0} - h : h);
}

// Like the machine integers, a big integer in the machine range hashes to its
// value unsalted; any other to its salted hash at the default salt.
template <>
struct Hashable<mpz_class> {
  [[nodiscard]] static std::int64_t hashWithSalt(std::int64_t salt, const mpz_class& v) {
    return hashIntegerWithSalt(salt, v.get_mpz_t());
  }
  [[nodiscard]] static std::int64_t hash(const mpz_class& v) {
    if (mpz_fits_slong_p(v.get_mpz_t())) return mpz_get_si(v.get_mpz_t());
    return hashIntegerWithSalt(defaultSalt, v.get_mpz_t());
  }
};

template <>
struct Hashable<mpq_class> : detail::SaltedHashable<mpq_class> {
  [[nodiscard]] static std::int64_t hashWithSalt(std::int64_t salt, const mpq_class& q) {
    return hashIntegerWithSalt(hashIntegerWithSalt(salt, mpq_numref(q.get_mpq_t())), mpq_denref(q.get_mpq_t()));
  }
};

}  // namespace orlith
