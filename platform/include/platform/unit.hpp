#pragma once
// The unit value (one value, all copies equal) and the empty type (no values).
#include <compare>

namespace platform {

struct Unit {
  friend constexpr bool operator==(Unit, Unit) noexcept { return true; }
  friend constexpr std::strong_ordering operator<=>(Unit, Unit) noexcept { return std::strong_ordering::equal; }
};

inline constexpr Unit unit{};

struct Void {
  Void() = delete;
};

}  // namespace platform
