// <kelvane/quarter.hpp> alone: quarters from their parts, and back.
#include <kelvane/quarter.hpp>

int main() {
  using namespace kelvane;
  const auto [year, q] = toYearQuarter(fromYearQuarter(2024, QuarterOfYear::Q3));
  return year == 2024 && q == QuarterOfYear::Q3 ? 0 : 1;
}
