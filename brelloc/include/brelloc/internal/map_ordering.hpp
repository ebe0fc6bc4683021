#pragma once
// A total order on maps that does not depend on insertion order: `cmp` compares the two
// maps' leaf and collision nodes in entry order, lexicographically. Two leaves compare by
// hash (unsigned), then key, then value; a leaf is less than a collision node; two
// collision nodes compare by hash, then number of pairs, then their pairs regardless of
// order. A sequence that ends first is less. Every comparator gets t1's side first.
#include <compare>
#include <cstdint>
#include <vector>

#include "brelloc/internal/map_equality.hpp"
#include "brelloc/internal/list.hpp"
#include "orlith/capability/invoke.hpp"
#include "orlith/value/ordering.hpp"

namespace brelloc {

template <class K1, class V1, class K2, class V2, class CmpK, class CmpV>
[[nodiscard]] orlith::Ordering cmp(CmpK&& cmpk, CmpV&& cmpv, const HashMap<K1, V1>& t1, const HashMap<K2, V2>& t2) {
  using orlith::Ordering;
  using internal::Kind;
  auto lb = leavesAndCollisions(t2);
  auto la = leavesAndCollisions(t1);
  auto ib = lb.begin();
  auto ia = la.begin();
  auto entries = [&](const auto& a, int i, const auto& b, int j) {
    const Ordering o = orlith::invoke(cmpk, a.key(i), b.key(j));
    if (o != Ordering::EQ) return o;
    return static_cast<Ordering>(orlith::invoke(cmpv, a.value(i).force(), b.value(j).force()));
  };
  for (;; ++ia, ++ib) {
    const bool endA = ia == la.end();
    const bool endB = ib == lb.end();
    if (endA) return endB ? Ordering::EQ : Ordering::LT;
    if (endB) return Ordering::GT;
    const auto& a = *ia;
    const auto& b = *ib;
    const bool leafA = a.kind() == Kind::Leaf;
    const bool leafB = b.kind() == Kind::Leaf;
    if (leafA != leafB) return leafA ? Ordering::LT : Ordering::GT;
    const internal::Hash ha = a.hash(), hb = b.hash();
    if (ha != hb) return ha < hb ? Ordering::LT : Ordering::GT;
    Ordering o;
    if (leafA) {
      o = entries(a, 0, b, 0);
    } else {
      const std::int64_t na = a.pairCount(), nb = b.pairCount();
      if (na != nb) return na < nb ? Ordering::LT : Ordering::GT;
      o = internal::unorderedCompare([&](int i, int j) { return entries(a, i, b, j); },
                                     internal::indices(a.pairCount()), internal::indices(b.pairCount()));
    }
    if (o != Ordering::EQ) return o;
  }
}

namespace internal {
struct CompareWith {
  template <class A>
  orlith::Ordering operator()(const A& x, const A& y) const {
    return orlith::compare(x, y);
  }
};
}  // namespace internal

// cmp with K's order and cmpv.
template <class K, class V1, class V2, class CmpV>
[[nodiscard]] orlith::Ordering liftCompare(CmpV&& cmpv, const HashMap<K, V1>& t1, const HashMap<K, V2>& t2) {
  return cmp(internal::CompareWith{}, std::forward<CmpV>(cmpv), t1, t2);
}

// The comparison of two-parameter maps: cmp itself.
template <class K1, class V1, class K2, class V2, class CmpK, class CmpV>
[[nodiscard]] orlith::Ordering liftCompare2(CmpK&& cmpk, CmpV&& cmpv, const HashMap<K1, V1>& t1, const HashMap<K2, V2>& t2) {
  return cmp(std::forward<CmpK>(cmpk), std::forward<CmpV>(cmpv), t1, t2);
}

// cmp with K's and V's own orders.
template <class K, class V>
[[nodiscard]] orlith::Ordering compare(const HashMap<K, V>& x, const HashMap<K, V>& y) {
  return cmp(internal::CompareWith{}, internal::CompareWith{}, x, y);
}

// Each operator makes one cmp call; < and >= pass the maps swapped.
template <class K, class V>
[[nodiscard]] bool operator<(const HashMap<K, V>& x, const HashMap<K, V>& y) {
  return brelloc::compare(y, x) == orlith::Ordering::GT;
}
template <class K, class V>
[[nodiscard]] bool operator<=(const HashMap<K, V>& x, const HashMap<K, V>& y) {
  return brelloc::compare(x, y) != orlith::Ordering::GT;
}
template <class K, class V>
[[nodiscard]] bool operator>(const HashMap<K, V>& x, const HashMap<K, V>& y) {
  return brelloc::compare(x, y) == orlith::Ordering::GT;
}
template <class K, class V>
[[nodiscard]] bool operator>=(const HashMap<K, V>& x, const HashMap<K, V>& y) {
  return brelloc::compare(y, x) != orlith::Ordering::GT;
}
template <class K, class V>
[[nodiscard]] std::weak_ordering operator<=>(const HashMap<K, V>& x, const HashMap<K, V>& y) {
  switch (compare(x, y)) {
    case orlith::Ordering::LT:
      return std::weak_ordering::less;
    case orlith::Ordering::GT:
      return std::weak_ordering::greater;
    case orlith::Ordering::EQ:
      break;
  }
  return std::weak_ordering::equivalent;
}

// The greater map (y when they are equal) and the lesser one (x when equal), as the
// very argument objects.
template <class K, class V>
[[nodiscard]] const HashMap<K, V>& max(const HashMap<K, V>& x, const HashMap<K, V>& y) {
  return brelloc::compare(x, y) == orlith::Ordering::GT ? x : y;
}
template <class K, class V>
[[nodiscard]] const HashMap<K, V>& min(const HashMap<K, V>& x, const HashMap<K, V>& y) {
  return brelloc::compare(x, y) == orlith::Ordering::GT ? y : x;
}

}  // namespace brelloc
