#pragma once
// Difference, difference with a combining function, key mapping and the submap
// test.
#include <bit>
#include <cassert>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

#include "brelloc/internal/bulk_common.hpp"

namespace brelloc {

namespace internal {

// Walks m1 in entry order, looks each key up in m2 (m1's key on the left of ==)
// and inserts what keep(key, value, value in m2 or null) returns into a private
// map built in place. keep returns std::optional<Value<V>>.
template <class K, class V, class V2, class Keep>
HashMap<K, V> differenceBy(const HashMap<K, V>& m1, const HashMap<K, V2>& m2, Keep keep) {
  HashMap<K, V> acc;
  if (m1.empty()) return acc;
  const Node<K, V2>* root2 = rootOf(m2);
  auto fn = [&](const K& k, const Value<V>& v) {
    std::int64_t pos = 0;
    const Value<V2>* w = root2 ? lookupNode(hash(k), k, root2, &pos) : nullptr;
    std::optional<Value<V>> r = keep(k, v, w);
    if (r) acc = unsafeInsert<K, V>(k, *r, std::move(acc));
  };
  forEachEntry(rootOf(m1), fn);
  return acc;
}

}  // namespace internal

// difference: the entries of m1 whose key is not in m2, built afresh (m1's key and
// value objects, no node of m1); only an empty m1 gives the empty map at once.
template <class K, class V, class V2>
[[nodiscard]] HashMap<K, V> difference(const HashMap<K, V>& m1, const HashMap<K, V2>& m2) {
  return internal::differenceBy(m1, m2, [](const K&, const Value<V>& v, const Value<V2>* w) -> std::optional<Value<V>> {
    if (w) return std::nullopt;
    return v;
  });
}

// differenceWith: a key in both maps keeps what f(m1 value, m2 value) returns:
// std::nullopt drops it, a value (plain, orlith::Lazy or Value) is stored as it is.
template <class K, class V, class V2, class F>
[[nodiscard]] HashMap<K, V> differenceWith(F f, const HashMap<K, V>& m1, const HashMap<K, V2>& m2) {
  return internal::differenceBy(m1, m2, [&f](const K&, const Value<V>& v, const Value<V2>* w) -> std::optional<Value<V>> {
    if (!w) return v;
    auto r = f(v.force(), w->force());
    if (!r) return std::nullopt;
    return internal::asStored<V>(std::move(*r));
  });
}

// mapKeys: the pairs (f(k), v) inserted in entry order into a new map, so among
// entries whose new keys are equal the later one wins, with its new key object
// (unless the stored leaf already holds the very same value object).
template <class K, class V, class F>
[[nodiscard]] auto mapKeys(F f, const HashMap<K, V>& m) {
  using K2 = std::decay_t<std::invoke_result_t<F&, const K&>>;
  HashMap<K2, V> acc;
  if (m.empty()) return acc;
  auto fn = [&](const K& k, const Value<V>& v) { acc = unsafeInsert<K2, V>(f(k), v, std::move(acc)); };
  internal::forEachEntry(internal::rootOf(m), fn);
  return acc;
}

// ---- submap test ----

namespace internal {

// b1 a subset of b2, and comp(a1 child, a2 child) for every common bit in ascending
// order, stopping at the first false. a1 and a2 hold popcount(b1) and popcount(b2)
// elements.
template <class T1, class T2, class Comp>
bool submapBits(Comp&& comp, Bitmap b1, const T1* a1, Bitmap b2, const T2* a2) {
  if ((b1 | b2) != b2) return false;
  int i = 0;
  int j = 0;
  for (Bitmap rest = b2; rest != 0; rest &= rest - 1) {
    const Bitmap m = rest & (~rest + 1);
    if (b1 & m) {
      if (!comp(a1[i], a2[j])) return false;
      ++i;
    }
    ++j;
  }
  return true;
}

// pred(m1 value, m2 value) -> bool; keys compared with m1's key on the left.
template <class K, class V1, class V2, class Pred>
struct SubmapWalk {
  Pred& pred;

  bool go(Shift s, const Node<K, V1>* t1, const Node<K, V2>* t2) {
    if (!t2) return false;
    if (isBranch(kindOf(t1))) {
      if (!isBranch(kindOf(t2))) return false;
      if (kindOf(t1) == Kind::Full && kindOf(t2) != Kind::Full) return false;
      Node<K, V1>* c1[maxChildren];
      Node<K, V2>* c2[maxChildren];
      asBranch(t1)->gather(c1);
      asBranch(t2)->gather(c2);
      return submapBits([&](const Node<K, V1>* a, const Node<K, V2>* b) { return go(s + bitsPerSubkey, a, b); },
                        Bitmap{asBranch(t1)->bitmap}, c1, Bitmap{asBranch(t2)->bitmap}, c2);
    }
    // A leaf-like node of m1 follows its hash down m2.
    const Hash h1 = leafLikeHash(t1);
    t2 = leafLikeOnPath(t2, h1, s);
    if (!t2) return false;
    if (kindOf(t1) == Kind::Leaf) {
      const Entry<K, V1>* l1 = asLeaf(t1);
      if (kindOf(t2) == Kind::Leaf) {
        const Entry<K, V2>* l2 = asLeaf(t2);
        return l1->hash() == l2->hash() && l1->key == l2->key && pred(l1->value, l2->value);
      }
      const CollisionNode<K, V2>* c2 = asCollision(t2);
      if (c2->hash != l1->hash()) return false;
      const int i = indexOfKey(l1->key, c2->pairs(), c2->count());
      return i >= 0 && pred(l1->value, c2->pairs()[i].value);
    }
    if (kindOf(t2) == Kind::Leaf) return false;
    const CollisionNode<K, V1>* c1 = asCollision(t1);
    const CollisionNode<K, V2>* c2 = asCollision(t2);
    return c1->hash == c2->hash && subsetArray(pred, c1, c2);
  }
};

}  // namespace internal

// submapBitmapIndexed: b1 is a subset of b2 and comp accepts each pair of elements
// under a common bit, tested in ascending bit order up to the first rejection.
// Contract: a1 has popcount(b1) elements and a2 popcount(b2) (checked in debug
// builds); a zero b2 accepts only a zero b1.
template <class T1, class T2, class Comp>
[[nodiscard]] bool submapBitmapIndexed(Comp comp, internal::Bitmap b1, std::span<const T1> a1, internal::Bitmap b2,
                         std::span<const T2> a2) {
  assert(a1.size() == static_cast<std::size_t>(std::popcount(b1)) &&
         a2.size() == static_cast<std::size_t>(std::popcount(b2)));
  return internal::submapBits(comp, b1, a1.data(), b2, a2.data());
}

// isSubmapOfBy: every key of m1 is in m2 and pred(m1 value, m2 value) holds for
// each; stops at the first failure.
template <class K, class V1, class V2, class P>
[[nodiscard]] bool isSubmapOfBy(P pred, const HashMap<K, V1>& m1, const HashMap<K, V2>& m2) {
  const internal::Node<K, V1>* t1 = internal::rootOf(m1);
  if (!t1) return true;
  auto p = [&pred](const Value<V1>& a, const Value<V2>& b) -> bool { return pred(a.force(), b.force()); };
  return internal::SubmapWalk<K, V1, V2, decltype(p)>{p}.go(0, t1, internal::rootOf(m2));
}

// isSubmapOf: isSubmapOfBy with the values' == (m1's value on the left).
template <class K, class V>
[[nodiscard]] bool isSubmapOf(const HashMap<K, V>& m1, const HashMap<K, V>& m2) {
  return isSubmapOfBy([](const V& a, const V& b) { return a == b; }, m1, m2);
}

}  // namespace brelloc
