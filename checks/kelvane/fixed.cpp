// <kelvane/fixed.hpp> alone: fixed-point seconds, their arithmetic and printed form.
#include <kelvane/fixed.hpp>

// Adds, subtracts and compares seconds counted in picoseconds, so 500'000'000'000 is half a
// second.
int main() {
  using kelvane::Fixed12;
  const Fixed12 a = Fixed12::fromSeconds(90);
  const Fixed12 b = Fixed12::fromPicoseconds(500'000'000'000);
  // This count does not fit in 64 bits, hence the GMP integer.
  const Fixed12 big(mpz_class("123456789012345678901234567890"));
  const bool ok = kelvane::showFixed(a + b) == "90.5" && (a - b) < a && -a < b && a.floorSeconds() == 90 &&
                  b.toRational() == mpq_class(1, 2) && big > a;
  return ok ? 0 : 1;
}
