// <orlith/capability/hashable_gmp.hpp> alone: hashing GMP's big integers and rationals.
#include <orlith/capability/hashable_gmp.hpp>

#include <cstdint>

// Expects a GMP integer holding -5 to hash like the plain integer, and a larger one to differ from
// its negative.
int main() {
  const mpz_class small(-5);
  const mpz_class big("123456789012345678901234567890");
  const mpq_class half(1, 2);
  mpq_class twoFourths(2, 4);
  // GMP does not reduce 2/4 by itself, and equal hashes need equal parts.
  twoFourths.canonicalize();
  const bool ok = orlith::hash(small) == orlith::hash(std::int64_t{-5}) && orlith::hash(big) != orlith::hash(mpz_class(-big)) &&
                  orlith::hashWithSalt(1, half) == orlith::hashWithSalt(1, twoFourths);
  return ok ? 0 : 1;
}
