#pragma once
#include "orlith/cxx20.hpp"
// Three-way comparison results.
#include <compare>
#include <concepts>
#include <cstddef>
#include <iosfwd>
#include <optional>  // declares std::hash, specialised below

namespace orlith {

template <class>
inline constexpr bool orderingNotBool = false;

// LT, EQ or GT. A class rather than an enumeration, so that no conversion, implicit
// or explicit, makes it a truth value: a comparison handed where a predicate is
// wanted (the `less` of std::sort, which converts its result with `bool(...)` and
// would read LT as false and EQ and GT as true) does not compile. It converts to
// its enumeration `Ordering::Value` implicitly, so it can be switched on with
// `case Ordering::LT:`; `value` is public so that it can be a template argument.
class Ordering {
 public:
  enum class Value : unsigned char { LT, EQ, GT };

  static const Ordering LT;
  static const Ordering EQ;
  static const Ordering GT;

  Value value{};

  constexpr Ordering() noexcept = default;
  constexpr explicit Ordering(Value v) noexcept : value(v) {}

  constexpr operator Value() const noexcept { return value; }

  // Every conversion to bool lands here and stops the build with the reason.
  template <class T>
    requires std::same_as<T, bool>
  constexpr explicit operator T() const noexcept {
    static_assert(orderingNotBool<T>,
                  "orlith::Ordering is not a truth value (LT, EQ, GT): compare it, as in "
                  "`cmp(a, b) == orlith::Ordering::LT`, to make a `less` for std::sort or std::ranges::sort");
    return false;
  }

  [[nodiscard]] friend constexpr bool operator==(const Ordering&, const Ordering&) noexcept = default;
  [[nodiscard]] friend constexpr std::strong_ordering operator<=>(const Ordering&, const Ordering&) noexcept = default;
};

inline constexpr Ordering Ordering::LT{Ordering::Value::LT};
inline constexpr Ordering Ordering::EQ{Ordering::Value::EQ};
inline constexpr Ordering Ordering::GT{Ordering::Value::GT};

template <class A>
[[nodiscard]] constexpr Ordering compare(const A& a, const A& b) {
  if constexpr (std::three_way_comparable<A>) {
    auto c = a <=> b;
    return c < 0 ? Ordering::LT : c > 0 ? Ordering::GT : Ordering::EQ;
  } else {
    return a < b ? Ordering::LT : b < a ? Ordering::GT : Ordering::EQ;
  }
}

// On any character stream; the stream's header is the caller's, as for any inserter.
template <class Char, class Traits>
std::basic_ostream<Char, Traits>& operator<<(std::basic_ostream<Char, Traits>& os, Ordering o) {
  return os << (o == Ordering::LT ? "LT" : o == Ordering::EQ ? "EQ" : "GT");
}

}  // namespace orlith

template <>
struct std::hash<orlith::Ordering> {
  [[nodiscard]] std::size_t operator()(orlith::Ordering o) const noexcept { return static_cast<std::size_t>(o.value); }
};
