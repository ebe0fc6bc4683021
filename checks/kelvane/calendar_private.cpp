// <kelvane/calendar_private.hpp> alone: padding, two-digit fields and the division helpers.
#include <kelvane/calendar_private.hpp>

#include <cstdint>

// Tries padding and division on small and negative values, where rounding matters. mod100 and
// div100 round down, so -1 gives 99 and -1, while quotBy and remBy take the divisor first and
// round toward zero, so -7 by 3 gives -2 and -1.
int main() {
  using namespace kelvane;
  const bool ok = showPadded(Pad{3, U' '}, "7") == "  7" && show2(std::int64_t{-5}) == "-05" &&
                  show2Fixed(Fixed12::fromSeconds(5)) == "05" && mod100(std::int64_t{-1}) == 99 &&
                  div100(std::int64_t{-1}) == -1 && clip(1, 12, 13) == 12 && !clipValid(1, 12, 13) &&
                  quotBy<std::int64_t>(std::int64_t{3}, std::int64_t{-7}).force() == -2 &&
                  remBy(std::int64_t{3}, std::int64_t{-7}).force() == -1 && show4(std::int64_t{7}) == "0007";
  return ok ? 0 : 1;
}
