#pragma once
#include "orlith/cxx20.hpp"
// Months from a year and a month of the year, days from a month and a day of
// the month, and back. Building clips (the month of year to 1-12, the day to
// the month's length); splitting divides toward minus infinity. A count that
// would leave the machine range throws std::out_of_range.
#include <cstdint>
#include <utility>

#include "kelvane/time.hpp"

namespace kelvane {

[[nodiscard]] Month fromYearMonth(std::int64_t year, int monthOfYear);
[[nodiscard]] std::pair<std::int64_t, int> toYearMonth(Month m);
[[nodiscard]] Day fromMonthDay(Month m, int dayOfMonth);
[[nodiscard]] std::pair<Month, int> toMonthDay(Day d);

}  // namespace kelvane
