#pragma once
// Map equality. `equal1(eq, t1, t2)` walks both tries in lock step: node kinds, then
// bitmaps and child counts, then children in index order; leaves by hash, then key
// (t1's key on the left of ==), then eq on the values; collision nodes by hash, then
// as permutations of their pairs. Shared sub-tries are compared like any other, so a
// value unequal to itself (NaN) makes a map unequal to itself.
//
// `liftEq2` and `equalKeys1` instead walk the two maps' leaf and collision nodes in
// entry order (`leavesAndCollisions`) and test a collision node's length before any
// comparator. Every comparator receives t1's side first.
#include <vector>

#include "brelloc/internal/hash_map_type.hpp"
#include "brelloc/internal/node_view.hpp"
#include "brelloc/internal/list.hpp"
#include "brelloc/internal/node_list.hpp"
#include "orlith/capability/invoke.hpp"

namespace brelloc {

// The leaf and collision nodes of m in entry order, produced on demand (node views).
template <class K, class V>
[[nodiscard]] internal::LeavesAndCollisions<K, V> leavesAndCollisions(const HashMap<K, V>& m) {
  return internal::LeavesAndCollisions<K, V>(m);
}

namespace internal {

inline std::vector<int> indices(int n) {
  std::vector<int> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = i;
  return v;
}

// Compares the pairs of two collision nodes as permutations under rel(i, j) on pair
// positions (i in a, j in b).
template <class A, class B, class Rel>
bool pairsArePermutation(const A& a, const B& b, Rel&& rel) {
  return isPermutationBy(rel, indices(a.pairCount()), indices(b.pairCount()));
}

// The lock-step walk of equal1 and equalKeys; `leaf(a, i, b, j)` compares entry i of a
// with entry j of b once their hashes agree.
template <class K, class V1, class V2, class Entries>
bool equalNodes(const NodeView<K, V1>& a, const NodeView<K, V2>& b, Entries& entries) {
  const Kind ka = a.kind();
  if (ka != b.kind()) return false;
  switch (ka) {
    case Kind::Empty:
      return true;
    case Kind::BitmapIndexed:
      if (a.bitmap() != b.bitmap()) return false;
      [[fallthrough]];
    case Kind::Full: {
      const int n = a.childCount();
      if (n != b.childCount()) return false;
      // Start loading every child of both nodes before walking the first one: the
      // walk then waits for one round of loads per level instead of one per child.
      for (int i = 0; i < n; ++i) {
        __builtin_prefetch(a.child(i).id());
        __builtin_prefetch(b.child(i).id());
      }
      for (int i = 0; i < n; ++i)
        if (!equalNodes(a.child(i), b.child(i), entries)) return false;
      return true;
    }
    case Kind::Leaf:
      return a.hash() == b.hash() && entries(a, 0, b, 0);
    case Kind::Collision:
      return a.hash() == b.hash() && pairsArePermutation(a, b, [&](int i, int j) { return entries(a, i, b, j); });
  }
  return false;
}

// The walk of liftEq2 and equalKeys1 over the two leaf/collision sequences.
template <class K1, class V1, class K2, class V2, class Entries>
bool equalSequences(const HashMap<K1, V1>& t1, const HashMap<K2, V2>& t2, Entries& entries) {
  auto la = leavesAndCollisions(t1);
  auto lb = leavesAndCollisions(t2);
  auto ia = la.begin();
  auto ib = lb.begin();
  for (; ia != la.end(); ++ia, ++ib) {
    if (ib == lb.end()) return false;
    const auto& a = *ia;
    const auto& b = *ib;
    if (a.kind() == Kind::Leaf) {
      if (b.kind() != Kind::Leaf || a.hash() != b.hash() || !entries(a, 0, b, 0)) return false;
    } else {
      if (b.kind() != Kind::Collision || a.hash() != b.hash() || a.pairCount() != b.pairCount()) return false;
      if (!pairsArePermutation(a, b, [&](int i, int j) { return entries(a, i, b, j); })) return false;
    }
  }
  return ib == lb.end();
}

}  // namespace internal

// Same keys (K's ==, t1's key on the left) with values related by eq(t1's, t2's).
template <class K, class V1, class V2, class Eq>
[[nodiscard]] bool equal1(Eq&& eq, const HashMap<K, V1>& t1, const HashMap<K, V2>& t2) {
  auto entries = [&](const auto& a, int i, const auto& b, int j) {
    return a.key(i) == b.key(j) && static_cast<bool>(orlith::invoke(eq, a.value(i).force(), b.value(j).force()));
  };
  return internal::equalNodes(internal::view(t1), internal::view(t2), entries);
}

template <class K, class V>
  requires std::equality_comparable<V>
[[nodiscard]] bool operator==(const HashMap<K, V>& t1, const HashMap<K, V>& t2) {
  return equal1([](const V& x, const V& y) { return static_cast<bool>(x == y); }, t1, t2);
}

// equal1 under its capability's name: keys by K's ==, values by eq.
template <class K, class V1, class V2, class Eq>
[[nodiscard]] bool liftEq(Eq&& eq, const HashMap<K, V1>& t1, const HashMap<K, V2>& t2) {
  return equal1(std::forward<Eq>(eq), t1, t2);
}

// Keys by eqk, values by eqv, over the leaf/collision sequences.
template <class K1, class V1, class K2, class V2, class EqK, class EqV>
[[nodiscard]] bool liftEq2(EqK&& eqk, EqV&& eqv, const HashMap<K1, V1>& t1, const HashMap<K2, V2>& t2) {
  auto entries = [&](const auto& a, int i, const auto& b, int j) {
    return static_cast<bool>(orlith::invoke(eqk, a.key(i), b.key(j))) &&
           static_cast<bool>(orlith::invoke(eqv, a.value(i).force(), b.value(j).force()));
  };
  return internal::equalSequences(t1, t2, entries);
}

// The same keys, by K's ==; values are never read.
template <class K, class V1, class V2>
[[nodiscard]] bool equalKeys(const HashMap<K, V1>& t1, const HashMap<K, V2>& t2) {
  auto entries = [](const auto& a, int i, const auto& b, int j) { return static_cast<bool>(a.key(i) == b.key(j)); };
  return internal::equalNodes(internal::view(t1), internal::view(t2), entries);
}

// The same keys under eqk, over the leaf/collision sequences; values are never read.
template <class K1, class V1, class K2, class V2, class EqK>
[[nodiscard]] bool equalKeys1(EqK&& eqk, const HashMap<K1, V1>& t1, const HashMap<K2, V2>& t2) {
  auto entries = [&](const auto& a, int i, const auto& b, int j) {
    return static_cast<bool>(orlith::invoke(eqk, a.key(i), b.key(j)));
  };
  return internal::equalSequences(t1, t2, entries);
}

namespace internal {
// A stored pair: keys by K's ==, then (only when they agree) values by V's ==.
template <class K, class V>
  requires std::equality_comparable<V>
bool operator==(const Pair<K, V>& a, const Pair<K, V>& b) {
  return a.key == b.key && a.value.force() == b.value.force();
}
}  // namespace internal

}  // namespace brelloc
