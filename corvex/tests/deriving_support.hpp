#pragma once
// What the derivation tests share: the capability question "is this field type
// ordered?" and field consumers by the types' own comparison.
#include <concepts>

#include "corvex/generic.hpp"

namespace deriving_test {

struct Ord {
  template <class C>
  static constexpr bool has = std::totally_ordered<C>;
};

inline auto compareFields = [](auto tag) { return orlith::defaultComparison<typename decltype(tag)::type>(); };

}  // namespace deriving_test
