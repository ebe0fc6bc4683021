#pragma once
// Intersection and its combining forms: one simultaneous descent of both tries.
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "brelloc/internal/bulk_common.hpp"

namespace brelloc {

namespace internal {

// The stored key and value of the entry of (h, k) in t, searched from shift s with
// k as the left operand of ==; false when absent. Builds nothing.
template <class K, class V>
bool findFrom(Hash h, const K& k, const Node<K, V>* t, Shift s, const K** key, const Value<V>** value) {
  t = leafLikeOnPath(t, h, s);
  if (!t) return false;
  if (kindOf(t) == Kind::Leaf) {
    const Entry<K, V>* l = asLeaf(t);
    if (l->hash() != h || !(k == l->key)) return false;
    *key = &l->key;
    *value = &l->value;
    return true;
  }
  const CollisionNode<K, V>* c = asCollision(t);
  if (c->hash != h) return false;
  const int i = indexOfKey(k, c->pairs(), c->count());
  if (i < 0) return false;
  *key = &c->pairs()[i].key;
  *value = &c->pairs()[i].value;
  return true;
}

// Fam supplies what a common key becomes:
//   firstHit(first map's leaf (borrowed), second value)  -> owned node (key and hash of the leaf)
//   secondHit(second map's leaf (borrowed), first value) -> owned node (key and hash of the leaf)
//   entry(first map's pair, second value)     -> Pair<K, W>
template <class K, class V1, class V2, class W, class Fam>
struct IntersectionWalk {
  Fam& fam;

  Node<K, W>* go(Shift s, const Node<K, V1>* t1, const Node<K, V2>* t2) {
    if (kindOf(t1) == Kind::Leaf) {
      const Entry<K, V1>* l1 = asLeaf(t1);
      const K* k = nullptr;
      const Value<V2>* y = nullptr;
      if (!findFrom(l1->hash(), l1->key, t2, s, &k, &y)) return nullptr;
      return fam.firstHit(t1, *y);
    }
    if (kindOf(t2) == Kind::Leaf) {
      const Entry<K, V2>* l2 = asLeaf(t2);
      const K* k = nullptr;
      const Value<V1>* x = nullptr;
      if (!findFrom(l2->hash(), l2->key, t1, s, &k, &x)) return nullptr;
      return fam.secondHit(t2, *x);
    }
    if (kindOf(t1) == Kind::Collision) {
      const CollisionNode<K, V1>* c1 = asCollision(t1);
      if (kindOf(t2) == Kind::Collision) {
        if (c1->hash != asCollision(t2)->hash) return nullptr;
        return collisions(c1, asCollision(t2));
      }
      int i = 0;
      const Node<K, V2>* child = childOnPath(t2, c1->hash, s, &i);
      return child ? go(s + bitsPerSubkey, t1, child) : nullptr;
    }
    if (kindOf(t2) == Kind::Collision) {
      int i = 0;
      const Node<K, V1>* child = childOnPath(t1, asCollision(t2)->hash, s, &i);
      return child ? go(s + bitsPerSubkey, child, t2) : nullptr;
    }
    return branches(s, asBranch(t1), asBranch(t2));
  }

  // Pairs of the first array in order, each matched against the unmatched part of
  // the second; stops once every pair of the second array is matched.
  Node<K, W>* collisions(const CollisionNode<K, V1>* c1, const CollisionNode<K, V2>* c2) {
    const int n1 = c1->count();
    const int n2 = c2->count();
    std::vector<const Pair<K, V2>*> w(static_cast<std::size_t>(n2));
    for (int p = 0; p < n2; ++p) w[static_cast<std::size_t>(p)] = &c2->pairs()[p];
    std::vector<Pair<K, W>> out;
    out.reserve(static_cast<std::size_t>(std::min(n1, n2)));
    std::size_t j = 0;
    for (int i = 0; i < n1 && j < w.size(); ++i) {
      const Pair<K, V1>& a = c1->pairs()[i];
      for (std::size_t p = j; p < w.size(); ++p) {
        if (a.key == w[p]->key) {
          const Pair<K, V2>* matched = w[p];
          w[p] = w[j];
          out.push_back(fam.entry(a, matched->value));
          ++j;
          break;
        }
      }
    }
    if (out.empty()) return nullptr;
    if (out.size() == 1) return newLeaf<K, W>(c1->hash, out[0].key, out[0].value);
    return makeCollision<K, W>(c1->hash, out);
  }

  // Children under common bits only, in ascending bit order.
  Node<K, W>* branches(Shift s, const BranchNode<K, V1>* t1, const BranchNode<K, V2>* t2) {
    const Bitmap b1 = t1->bitmap;
    const Bitmap b2 = t2->bitmap;
    Bitmap kept = b1 & b2;
    if (kept == 0) return nullptr;
    ChildBuffer<K, W> out;
    for (Bitmap both = kept; both != 0; both &= both - 1) {
      const Bitmap m = both & (~both + 1);
      Node<K, W>* r = go(s + bitsPerSubkey, t1->slot(m), t2->slot(m));
      if (r) {
        out.push(r);
      } else {
        kept &= ~m;
      }
    }
    return out.finishRebuilt(kept);
  }
};

template <class W, class K, class V1, class V2, class Fam>
HashMap<K, W> intersectionBy(Fam fam, const HashMap<K, V1>& m1, const HashMap<K, V2>& m2) {
  const Node<K, V2>* t2 = rootOf(m2);
  if (!t2) return HashMap<K, W>();
  const Node<K, V1>* t1 = rootOf(m1);
  if (!t1) return HashMap<K, W>();
  return adoptRoot(IntersectionWalk<K, V1, V2, W, Fam>{fam}.go(0, t1, t2));
}

// Keeps the first map's leaves and pairs; a second-side leaf gives its key with the
// first map's value.
template <class K, class V1, class V2>
struct KeepFirst {
  Node<K, V1>* firstHit(const Node<K, V1>* t1, const Value<V2>&) { return retain(const_cast<Node<K, V1>*>(t1)); }
  Node<K, V1>* secondHit(const Node<K, V2>* t2, const Value<V1>& x) {
    const Entry<K, V2>* l2 = asLeaf(t2);
    return newLeaf<K, V1>(l2->hash(), l2->key, x);
  }
  Pair<K, V1> entry(const Pair<K, V1>& a, const Value<V2>&) { return a; }
};

// Stores value(key, first value, second value), the key being the one stored.
template <class K, class V1, class V2, class W, class ValueFn>
struct CombineEntries {
  ValueFn value;
  Node<K, W>* firstHit(const Node<K, V1>* t1, const Value<V2>& y) {
    const Entry<K, V1>* l1 = asLeaf(t1);
    return newLeaf<K, W>(l1->hash(), l1->key, value(l1->key, l1->value, y));
  }
  Node<K, W>* secondHit(const Node<K, V2>* t2, const Value<V1>& x) {
    const Entry<K, V2>* l2 = asLeaf(t2);
    return newLeaf<K, W>(l2->hash(), l2->key, value(l2->key, x, l2->value));
  }
  Pair<K, W> entry(const Pair<K, V1>& a, const Value<V2>& y) { return Pair<K, W>{a.key, value(a.key, a.value, y)}; }
};

template <class W, class K, class V1, class V2, class ValueFn>
HashMap<K, W> intersectionCombining(ValueFn value, const HashMap<K, V1>& m1, const HashMap<K, V2>& m2) {
  return intersectionBy<W>(CombineEntries<K, V1, V2, W, ValueFn>{std::move(value)}, m1, m2);
}

}  // namespace internal

// intersection: the keys present in both maps with the first map's values. The
// first map's leaves and pairs are kept; where the second map holds a leaf against
// a branch or collision of the first, its key object is stored.
template <class K, class V1, class V2>
[[nodiscard]] HashMap<K, V1> intersection(const HashMap<K, V1>& m1, const HashMap<K, V2>& m2) {
  return internal::intersectionBy<V1>(internal::KeepFirst<K, V1, V2>{}, m1, m2);
}

// intersectionWith: a deferred f(first value, second value) per common key.
template <class K, class V1, class V2, class F>
[[nodiscard]] auto intersectionWith(F f, const HashMap<K, V1>& m1, const HashMap<K, V2>& m2) {
  using W = std::decay_t<std::invoke_result_t<F&, const V1&, const V2&>>;
  auto fp = std::make_shared<F>(std::move(f));
  return internal::intersectionCombining<W>(
      [fp](const K&, const Value<V1>& x, const Value<V2>& y) {
        return internal::deferCombine<W>([fp](const V1& a, const V2& b) -> W { return (*fp)(a, b); }, x, y);
      },
      m1, m2);
}

// intersectionWithKey: a deferred f(key, first value, second value).
template <class K, class V1, class V2, class F>
[[nodiscard]] auto intersectionWithKey(F f, const HashMap<K, V1>& m1, const HashMap<K, V2>& m2) {
  using W = std::decay_t<std::invoke_result_t<F&, const K&, const V1&, const V2&>>;
  auto fp = std::make_shared<F>(std::move(f));
  return internal::intersectionCombining<W>(
      [fp](const K& k, const Value<V1>& x, const Value<V2>& y) {
        return internal::deferCombine<W>([fp, k](const V1& a, const V2& b) -> W { return (*fp)(k, a, b); }, x, y);
      },
      m1, m2);
}

// intersectionWithKey#: f(key, first stored value, second stored value) is called
// at once, once per common key in the result's entry order, and what it returns (a
// plain W, a orlith::Lazy<W> or a Value<W>) is stored as it is.
template <class K, class V1, class V2, class F>
[[nodiscard]] auto intersectionWithKeyValue(F f, const HashMap<K, V1>& m1, const HashMap<K, V2>& m2) {
  using W = internal::StoredTypeOf<std::invoke_result_t<F&, const K&, const Value<V1>&, const Value<V2>&>>;
  return internal::intersectionCombining<W>(
      [&f](const K& k, const Value<V1>& x, const Value<V2>& y) { return internal::asStored<W>(f(k, x, y)); }, m1, m2);
}

}  // namespace brelloc
