#pragma once
// Left-biased union and its combining forms, unions of many maps, and the map's
// semigroup and monoid operations.
#include <bit>
#include <cassert>
#include <memory>
#include <utility>
#include <vector>

#include "brelloc/internal/bulk_common.hpp"
#include "orlith/value/error.hpp"
#include "orlith/capability/monoid.hpp"

namespace brelloc {

namespace internal {

// The smallest sub-trie at shift s holding the two leaf-like nodes t1 and t2
// (borrowed, kept as the very same nodes) of different hashes h1 and h2: one-child
// branches while their indices agree, then a two-child branch; never Full.
template <class K, class V>
Node<K, V>* splitTwo(Shift s, Node<K, V>* t1, Hash h1, Node<K, V>* t2, Hash h2) {
  assert(h1 != h2);
  Shift bottom = s;
  while (index(h1, bottom) == index(h2, bottom)) bottom += bitsPerSubkey;
  Node<K, V>* r = twoChildren<K, V>(mask(h1, bottom), retain(t1), mask(h2, bottom), retain(t2));
  for (Shift lvl = bottom - bitsPerSubkey; lvl >= s; lvl -= bitsPerSubkey) r = oneChild<K, V>(mask(h1, lvl), r);
  return r;
}

// comb(key, left value, right value) -> Value<V> resolves a key present in both
// maps; KeepLeftLeaf: two leaves with equal keys give the left leaf itself;
// ForceAppended: a leaf's value appended to the other side's collision node is
// evaluated first.
template <class K, class V, class Comb, bool KeepLeftLeaf, bool ForceAppended = false>
struct UnionWalk {
  Comb& comb;

  Node<K, V>* go(Shift s, Node<K, V>* t1, Node<K, V>* t2) {
    const bool branch1 = isBranch(kindOf(t1));
    const bool branch2 = isBranch(kindOf(t2));
    if (!branch1 && !branch2) return leaves(s, t1, t2);
    if (branch1 && branch2) return merge(s, asBranch(t1), asBranch(t2));
    if (branch1) {
      BranchNode<K, V>* b = asBranch(t1);
      const Hash h2 = leafLikeHash(t2);
      if (kindOf(t1) == Kind::Full) {
        const int i = index(h2, s);
        return copyBranchWith<K, V>(b, i, go(s + bitsPerSubkey, b->childAt(i), t2));
      }
      const Bitmap m = mask(h2, s);
      const int i = sparseIndex(b->bitmap, m);
      if ((b->bitmap & m) == 0) return insertChild<K, V>(b, i, m, retain(t2));
      return copyBranchWith<K, V>(b, i, go(s + bitsPerSubkey, b->childAt(i), t2));
    }
    BranchNode<K, V>* b = asBranch(t2);
    const Hash h1 = leafLikeHash(t1);
    if (kindOf(t2) == Kind::Full) {
      const int i = index(h1, s);
      return copyBranchWith<K, V>(b, i, go(s + bitsPerSubkey, t1, b->childAt(i)));
    }
    const Bitmap m = mask(h1, s);
    const int i = sparseIndex(b->bitmap, m);
    if ((b->bitmap & m) == 0) return insertChild<K, V>(b, i, m, retain(t1));
    return copyBranchWith<K, V>(b, i, go(s + bitsPerSubkey, t1, b->childAt(i)));
  }

  // Two leaf-like nodes.
  Node<K, V>* leaves(Shift s, Node<K, V>* t1, Node<K, V>* t2) {
    const Hash h1 = leafLikeHash(t1);
    const Hash h2 = leafLikeHash(t2);
    if (h1 != h2) return splitTwo(s, t1, h1, t2, h2);
    if (kindOf(t1) == Kind::Leaf && kindOf(t2) == Kind::Leaf) {
      Entry<K, V>* l1 = asLeaf(t1);
      Entry<K, V>* l2 = asLeaf(t2);
      if (l1->key == l2->key) {
        if constexpr (KeepLeftLeaf) {
          return retain(t1);
        } else {
          return newLeaf<K, V>(h1, l1->key, comb(l1->key, l1->value, l2->value));
        }
      }
      return collision<K, V>(h1, Pair<K, V>{l1->key, l1->value}, Pair<K, V>{l2->key, l2->value});
    }
    if (kindOf(t1) == Kind::Leaf) {
      // The left key object is stored at the right pair's position, or appended.
      Entry<K, V>* l1 = asLeaf(t1);
      return updateOrSnocWithKey<ForceAppended>([this](const K& k, const Value<V>& left, const Value<V>& right) { return comb(k, left, right); },
                                 l1->key, l1->value, asCollision(t2));
    }
    if (kindOf(t2) == Kind::Leaf) {
      // The right key object is stored at the left pair's position, or appended.
      Entry<K, V>* l2 = asLeaf(t2);
      return updateOrSnocWithKey<ForceAppended>([this](const K& k, const Value<V>& right, const Value<V>& left) { return comb(k, left, right); },
                                 l2->key, l2->value, asCollision(t1));
    }
    return updateOrConcatWithKey(
        [this](const K& k, const Value<V>& left, const Value<V>& right) { return comb(k, left, right); },
        asCollision(t1), asCollision(t2));
  }

  // Two branches: one array of popcount(b1 | b2) slots, walked from the lowest bit.
  Node<K, V>* merge(Shift s, BranchNode<K, V>* t1, BranchNode<K, V>* t2) {
    const Bitmap b1 = t1->bitmap;
    const Bitmap b2 = t2->bitmap;
    const Bitmap b = b1 | b2;
    ChildBuffer<K, V> out;
    for (Bitmap rest = b; rest != 0; rest &= rest - 1) {
      const Bitmap m = rest & (~rest + 1);
      if ((b1 & m) && (b2 & m)) {
        out.push(go(s + bitsPerSubkey, t1->slot(m), t2->slot(m)));
      } else if (b1 & m) {
        out.push(retain(t1->slot(m)));
      } else {
        out.push(retain(t2->slot(m)));
      }
    }
    return out.finish(b == fullNodeMask ? Kind::Full : Kind::BitmapIndexed, b);
  }
};

template <bool KeepLeftLeaf, class K, class V, class Comb>
HashMap<K, V> unionBy(Comb comb, const HashMap<K, V>& m1, const HashMap<K, V>& m2) {
  Node<K, V>* t1 = rootOf(m1);
  Node<K, V>* t2 = rootOf(m2);
  if (!t2) return m1;
  if (!t1) return m2;
  return adoptRoot(UnionWalk<K, V, Comb, KeepLeftLeaf>{comb}.go(0, t1, t2));
}

struct KeepLeft {
  template <class K, class V>
  const Value<V>& operator()(const K&, const Value<V>& left, const Value<V>&) const noexcept {
    return left;
  }
};

}  // namespace internal

// union: every key of either map; where both hold a key, the left map's value.
// Subtrees present in one map only are shared; an empty side gives the other map.
template <class K, class V>
[[nodiscard]] HashMap<K, V> union_(const HashMap<K, V>& m1, const HashMap<K, V>& m2) {
  return internal::unionBy<true>(internal::KeepLeft{}, m1, m2);
}

// unionWith: a key in both maps stores a deferred f(left value, right value).
template <class K, class V, class F>
[[nodiscard]] HashMap<K, V> unionWith(F f, const HashMap<K, V>& m1, const HashMap<K, V>& m2) {
  auto fp = std::make_shared<F>(std::move(f));
  auto comb = [&fp](const K&, const Value<V>& a, const Value<V>& b) {
    return internal::deferCombine<V>([fp](const V& x, const V& y) -> V { return (*fp)(x, y); }, a, b);
  };
  return internal::unionBy<false>(comb, m1, m2);
}

// unionWithKey: a deferred f(key, left value, right value); the key is the one the
// result stores there.
template <class K, class V, class F>
[[nodiscard]] HashMap<K, V> unionWithKey(F f, const HashMap<K, V>& m1, const HashMap<K, V>& m2) {
  auto fp = std::make_shared<F>(std::move(f));
  auto comb = [&fp](const K& k, const Value<V>& a, const Value<V>& b) {
    return internal::deferCombine<V>([fp, k](const V& x, const V& y) -> V { return (*fp)(k, x, y); }, a, b);
  };
  return internal::unionBy<false>(comb, m1, m2);
}

// unions: a strict left fold from the empty map, the accumulated map on the left,
// so the first map of the list that holds a key wins.
template <class Range>
[[nodiscard]] auto unions(const Range& maps) {
  using M = std::decay_t<decltype(*std::begin(maps))>;
  M acc;
  for (const auto& m : maps) acc = union_(acc, m);
  return acc;
}

// <> and mappend: union.
template <class K, class V>
[[nodiscard]] HashMap<K, V> mappend(const HashMap<K, V>& m1, const HashMap<K, V>& m2) {
  return union_(m1, m2);
}

template <class K, class V>
[[nodiscard]] HashMap<K, V> mempty() {
  return HashMap<K, V>();
}

// mconcat [m1, ..., mn] = m1 <> (m2 <> ... (mn <> mempty)): the last two maps are
// united first.
template <class K, class V>
[[nodiscard]] HashMap<K, V> mconcat(const std::vector<HashMap<K, V>>& maps) {
  HashMap<K, V> acc;
  for (std::size_t i = maps.size(); i-- > 0;) acc = union_(maps[i], acc);
  return acc;
}

// sconcat (b, [c1, ..., cn]) = b <> (c1 <> (... <> cn)).
template <class K, class V>
[[nodiscard]] HashMap<K, V> sconcat(const HashMap<K, V>& b, const std::vector<HashMap<K, V>>& cs) {
  if (cs.empty()) return b;
  HashMap<K, V> acc = cs.back();
  for (std::size_t i = cs.size() - 1; i-- > 0;) acc = union_(cs[i], acc);
  return union_(b, acc);
}

// stimes: m itself for n > 0, the empty map for n == 0; a negative count raises
// ErrorCall "stimes: negative multiplier" (union is idempotent).
template <class N, class K, class V>
[[nodiscard]] HashMap<K, V> stimes(N n, const HashMap<K, V>& m) {
  if (n > N(0)) return m;
  if (n == N(0)) return HashMap<K, V>();
  throw orlith::ErrorCall("stimes: negative multiplier");
}

}  // namespace brelloc

// The map's monoid: union with the empty map as identity.
template <class K, class V>
struct orlith::Monoid<brelloc::HashMap<K, V>> {
  static brelloc::HashMap<K, V> mempty() { return brelloc::HashMap<K, V>(); }
  static brelloc::HashMap<K, V> mappend(const brelloc::HashMap<K, V>& a, const brelloc::HashMap<K, V>& b) {
    return brelloc::union_(a, b);
  }
};
