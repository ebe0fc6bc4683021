#pragma once
#include "orlith/cxx20.hpp"
// Three-way comparison results.
#include <compare>
#include <ostream>

namespace orlith {

enum class Ordering { LT, EQ, GT };

template <class A>
constexpr Ordering compare(const A& a, const A& b) {
  if constexpr (std::three_way_comparable<A>) {
    auto c = a <=> b;
    return c < 0 ? Ordering::LT : c > 0 ? Ordering::GT : Ordering::EQ;
  } else {
    return a < b ? Ordering::LT : b < a ? Ordering::GT : Ordering::EQ;
  }
}

inline std::ostream& operator<<(std::ostream& os, Ordering o) {
  return os << (o == Ordering::LT ? "LT" : o == Ordering::EQ ? "EQ" : "GT");
}

}  // namespace orlith
