#pragma once
// Building blocks of the value-strict interface: evaluating what gets stored, calling
// the caller's functions on evaluated or stored values (internal/stored_call.hpp), the evaluating collision
// updates, the adjustment walk and the error values of the strict module.
#include <optional>
#include <type_traits>
#include <utility>

#include "brelloc/hash_map.hpp"
#include "brelloc/internal/errors.hpp"
#include "brelloc/internal/stored_call.hpp"

namespace brelloc::internal::strict {

// A function result as a stored value, evaluated now: a plain result is held
// inline, a Lazy or Value result is forced and stored as that same cell.
template <class V, class R>
Value<V> forced(R&& r) {
  Value<V> v = asStored<V>(std::forward<R>(r));
  (void)v.force();
  return v;
}

// An optional new value as stored, evaluated: std::optional of a plain value, a
// Lazy or a Value.
template <class V, class R>
std::optional<Value<V>> forcedOptional(R&& r) {
  if (!r) return std::nullopt;
  return forced<V>(std::move(*r));
}

// updateWith: the first pair whose key equals k (k on the left of ==) becomes
// (k, f(stored)), the result evaluated; a miss keeps every pair. Either way a new
// collision node: the caller rebuilds the node it came from.
// f: const Value<V>& -> Value<V> (evaluated).
template <class K, class V, class F>
Node<K, V>* updateWith(F& f, const K& k, const CollisionNode<K, V>* c) {
  const int i = indexOfKey(k, c->pairs(), c->count());
  if (i < 0) {
    const Pair<K, V>* p = c->pairs();
    return buildCollision<K, V>(c->hash, c->count(), [&](void* at, int j) { ::new (at) Pair<K, V>(p[j]); });
  }
  Value<V> r = f(c->pairs()[i].value);
  return collisionReplace<K, V>(c, c->hash, i, k, std::move(r));
}

// updateOrSnocWithKey: the first pair of k becomes (k, f(k, v, stored)), evaluated;
// with no such pair v is evaluated and (k, v) appended.
// f: (const K&, const Value<V>&, const Value<V>&) -> Value<V> (evaluated).
template <class K, class V, class F>
Node<K, V>* updateOrSnocWithKey(F& f, const K& k, const Value<V>& v, const CollisionNode<K, V>* c) {
  return internal::updateOrSnocWithKey<true>(f, k, v, c);
}

// adjust: copies every branch it passes through, also for an absent key, and
// always rebuilds a collision node of the key's hash. A branch without a child on
// the path, and a leaf or collision node of another key, come back themselves.
// f: const Value<V>& -> Value<V> (evaluated).
template <class K, class V, class F>
Node<K, V>* adjustPath(Hash h, const K& k, F& f, Shift s, Node<K, V>* t) {
  switch (kindOf(t)) {
    case Kind::Leaf: {
      Entry<K, V>* l = asLeaf(t);
      if (l->hash() != h || !(l->key == k)) return retain(t);
      Value<V> r = f(l->value);
      return newLeaf<K, V>(h, k, std::move(r));
    }
    case Kind::BitmapIndexed:
    case Kind::Full: {
      int i = 0;
      Node<K, V>* child = childOnPath(t, h, s, &i);
      if (!child) return retain(t);
      return copyBranchWith<K, V>(asBranch(t), i, strict::adjustPath<K, V>(h, k, f, s + bitsPerSubkey, child));
    }
    case Kind::Collision: {
      CollisionNode<K, V>* c = asCollision(t);
      if (c->hash != h) return retain(t);
      return updateWith(f, k, c);
    }
    case Kind::Empty:
      break;
  }
  return nullptr;
}

// The strict module's unused error values: their records name the strict module.
inline constexpr const char* strictModule = "Brelloc.HashMap.Internal.Strict";
inline constexpr const char* strictFile = "./Brelloc/HashMap/Internal/Strict";

inline orlith::ErrorCall testBottomError() {
  return orlith::errorAt("Brelloc.HashMap.alterF internal error: hit test_bottom", packageId, strictModule,
                           strictFile, 344, 15, 20);
}
inline orlith::ErrorCall bogusError() {
  return orlith::errorAt("Brelloc.HashMap.alterF internal error: hit bogus#", packageId, strictModule, strictFile,
                           347, 12, 17);
}
inline orlith::ErrorCall impossibleAdjustError() {
  return orlith::errorAt("Brelloc.HashMap.alterF internal error: impossible adjust", packageId, strictModule,
                           strictFile, 350, 20, 25);
}

}  // namespace brelloc::internal::strict
