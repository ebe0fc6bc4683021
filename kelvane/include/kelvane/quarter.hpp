#pragma once
#include "orlith/cxx20.hpp"
// Quarters from a year and a quarter of the year, and back (splitting divides
// toward minus infinity). A count that would leave the machine range throws
// std::out_of_range.
#include <cstdint>
#include <utility>

#include "kelvane/time.hpp"

namespace kelvane {

[[nodiscard]] Quarter fromYearQuarter(std::int64_t year, QuarterOfYear q);
[[nodiscard]] std::pair<std::int64_t, QuarterOfYear> toYearQuarter(Quarter q);

}  // namespace kelvane
