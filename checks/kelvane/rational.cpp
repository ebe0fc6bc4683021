// <kelvane/rational.hpp> alone: exact rationals, their integral parts and conversions.
#include <kelvane/rational.hpp>

#include <cstdint>

// Takes -7/2 through the integral conversions, where truncation gives -3 but floor gives -4, and
// expects a zero denominator to throw.
int main() {
  using namespace kelvane;
  const mpq_class q = makeRational(-7, 2);
  bool rejected = false;
  try {
    (void)makeRational(1, 0);
  } catch (const RatioZeroDenominator&) {
    rejected = true;
  }
  // The whole part is truncated, so the rest keeps the sign: -3 and -1/2 add back to -7/2.
  const auto [whole, part] = properFraction(q);
  const bool ok = rejected && truncateRational(q) == -3 && floorRational(q) == -4 && whole == -3 &&
                  part == mpq_class(-1, 2) && toRational(Fixed12::fromSeconds(2)) == 2 &&
                  fromRational<std::int64_t>(divideRational(q, 2)) == -1 && fromRational<double>(q) == -3.5;
  return ok ? 0 : 1;
}
