#pragma once
#include "orlith/cxx20.hpp"
// The unit value (one value, all copies equal) and the empty type (no values).
#include <compare>
#include <cstdlib>

namespace orlith {

struct Unit {
  [[nodiscard]] friend constexpr bool operator==(Unit, Unit) noexcept { return true; }
  [[nodiscard]] friend constexpr std::strong_ordering operator<=>(Unit, Unit) noexcept { return std::strong_ordering::equal; }
};

inline constexpr Unit unit{};

struct Void {
  Void() = delete;
};

// There is no value of the empty type, so this is never called.
[[noreturn]] inline void absurd(const Void&) noexcept { std::abort(); }

}  // namespace orlith
