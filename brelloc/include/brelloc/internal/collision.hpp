#pragma once
// Helpers on the pair arrays of collision nodes. Every search runs from position 0
// and stops at the first key equal to the searched key, which is always the left
// operand of ==. New arrays keep the pairs' positions: a replaced pair takes the old
// pair's slot, a new pair goes at the end. Combining functions are called at once
// and their results stored as returned. The helpers accept arrays of any length.
#include <optional>
#include <vector>

#include "brelloc/internal/node.hpp"

namespace brelloc::internal {

// Position of the first pair whose key equals k (k == stored), or -1.
template <class K, class V>
int indexOfKey(const K& k, const Pair<K, V>* p, int n) {
  for (int i = 0; i < n; ++i) {
    if (k == p[i].key) return i;
  }
  return -1;
}

// A copy of collision c whose slot i holds (k, v), all other pairs shared by copy.
template <class K, class V>
Node<K, V>* collisionReplace(const CollisionNode<K, V>* c, Hash h, int i, const K& k, Value<V> v) {
  const Pair<K, V>* p = c->pairs();
  return buildCollision<K, V>(h, c->count(), [&](void* at, int j) {
    if (j == i) {
      ::new (at) Pair<K, V>{k, std::move(v)};
    } else {
      ::new (at) Pair<K, V>(p[j]);
    }
  });
}

// A copy of collision c with (k, v) appended after its last pair.
template <class K, class V>
Node<K, V>* collisionSnoc(const CollisionNode<K, V>* c, const K& k, Value<V> v) {
  const Pair<K, V>* p = c->pairs();
  const int n = c->count();
  return buildCollision<K, V>(c->hash, n + 1, [&](void* at, int j) {
    if (j == n) {
      ::new (at) Pair<K, V>{k, std::move(v)};
    } else {
      ::new (at) Pair<K, V>(p[j]);
    }
  });
}

// A copy of collision c without slot i: a Leaf when one pair remains.
template <class K, class V>
Node<K, V>* collisionRemove(const CollisionNode<K, V>* c, Hash h, int i) {
  const Pair<K, V>* p = c->pairs();
  const int n = c->count();
  if (n == 2) {
    const Pair<K, V>& other = p[i == 0 ? 1 : 0];
    return newLeaf<K, V>(h, other.key, other.value);
  }
  return buildCollision<K, V>(h, n - 1, [&](void* at, int j) { ::new (at) Pair<K, V>(p[j < i ? j : j + 1]); });
}


// A collision node of hash h holding the given pairs in order (any count, also 0 or 1).
template <class K, class V>
Node<K, V>* makeCollision(Hash h, const std::vector<Pair<K, V>>& pairs) {
  return buildCollision<K, V>(h, static_cast<int>(pairs.size()),
                              [&](void* at, int i) { ::new (at) Pair<K, V>(pairs[static_cast<std::size_t>(i)]); });
}

template <class K, class V>
std::optional<int> indexOf(const K& k, const CollisionNode<K, V>* a) {
  const int i = indexOfKey(k, a->pairs(), a->count());
  if (i < 0) return std::nullopt;
  return i;
}

// A new array: the first pair of k replaced in place by (k, f(k, v, stored)), or
// (k, v) appended. f: (const K&, const Value<V>& new, const Value<V>& stored) -> Value<V>.
// ForceAppended: v is evaluated before it is appended (and only then).
template <bool ForceAppended = false, class K, class V, class F>
Node<K, V>* updateOrSnocWithKey(F&& f, const K& k, const Value<V>& v, const CollisionNode<K, V>* a) {
  const int i = indexOfKey(k, a->pairs(), a->count());
  if (i < 0) {
    if constexpr (ForceAppended) (void)v.force();
    return collisionSnoc<K, V>(a, k, v);
  }
  return collisionReplace<K, V>(a, a->hash, i, k, f(k, v, a->pairs()[i].value));
}

// updateWith#: the very same array when k is absent or f returns the very same
// value; otherwise a copy holding (k, f(stored)). f: const Value<V>& -> Value<V>.
template <class K, class V, class F>
Node<K, V>* updateWithValue(F&& f, const K& k, CollisionNode<K, V>* a) {
  const int i = indexOfKey(k, a->pairs(), a->count());
  if (i < 0) return retain<K, V>(a);
  const Value<V>& y = a->pairs()[i].value;
  Value<V> r = f(y);
  if (r.sameObject(y)) return retain<K, V>(a);
  return collisionReplace<K, V>(a, a->hash, i, k, std::move(r));
}

// a's pairs in order, each key also in b holding (a's key, f(key, a value, b value)),
// then b's other pairs in their order; f is called in b's order.
// f: (const K&, const Value<V>&, const Value<V>&) -> Value<V>.
template <class K, class V, class F>
Node<K, V>* updateOrConcatWithKey(F&& f, const CollisionNode<K, V>* a, const CollisionNode<K, V>* b) {
  const int na = a->count();
  const int nb = b->count();
  const Pair<K, V>* pa = a->pairs();
  const Pair<K, V>* pb = b->pairs();
  std::vector<int> found(static_cast<std::size_t>(nb));
  int missing = 0;
  for (int j = 0; j < nb; ++j) {
    found[static_cast<std::size_t>(j)] = indexOfKey(pb[j].key, pa, na);
    if (found[static_cast<std::size_t>(j)] < 0) ++missing;
  }
  // Combined values, computed in b's order before the array is written.
  std::vector<std::optional<Value<V>>> combined(static_cast<std::size_t>(na));
  std::vector<int> extra;
  extra.reserve(static_cast<std::size_t>(missing));
  for (int j = 0; j < nb; ++j) {
    const int i = found[static_cast<std::size_t>(j)];
    if (i < 0) {
      extra.push_back(j);
    } else {
      combined[static_cast<std::size_t>(i)].emplace(f(pa[i].key, pa[i].value, pb[j].value));
    }
  }
  return buildCollision<K, V>(a->hash, na + missing, [&](void* at, int e) {
    if (e < na) {
      const auto& c = combined[static_cast<std::size_t>(e)];
      if (c) {
        ::new (at) Pair<K, V>{pa[e].key, *c};
      } else {
        ::new (at) Pair<K, V>(pa[e]);
      }
    } else {
      ::new (at) Pair<K, V>(pb[extra[static_cast<std::size_t>(e - na)]]);
    }
  });
}

// Every key of a is in b (a's key searched, so it is the left operand) and p(a value,
// b value) holds for each; false at once when a is longer than b.
template <class K, class V1, class V2, class P>
bool subsetArray(P&& p, const CollisionNode<K, V1>* a, const CollisionNode<K, V2>* b) {
  if (a->count() > b->count()) return false;
  for (int i = 0; i < a->count(); ++i) {
    const Pair<K, V1>& x = a->pairs()[i];
    const int j = indexOfKey(x.key, b->pairs(), b->count());
    if (j < 0 || !p(x.value, b->pairs()[j].value)) return false;
  }
  return true;
}

}  // namespace brelloc::internal
