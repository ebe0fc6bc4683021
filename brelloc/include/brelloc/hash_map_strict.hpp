#pragma once
#include "orlith/cxx20.hpp"
// brelloc::strict: the value-strict interface over the same brelloc::HashMap.
//
// Every value an operation stores that came from the caller, and every result of a
// caller's combining or mapping function, is evaluated before the operation
// returns: a plain value is stored inline, a orlith::Lazy<V> is forced and stored
// as that very cell (so identity keeps its meaning), a function's Lazy or Value
// result likewise. No stored value is a new deferred cell. Caller functions run at
// once; a failing result fails the whole operation and no map is returned. Values
// carried over from an argument map are left as they are, except where an
// operation says otherwise (differenceWith, and a leaf's value appended to a
// collision node by the unions).
//
// Functions whose value parameters are `const V&` receive evaluated values. A
// parameter declared as `const Value<V>&` (in a function or a lambda whose call
// operator is not a template) receives the stored value as it is, so a function
// that ignores it never evaluates it; this holds for every function that is handed
// stored values (the insertions, unions, adjust, update, differenceWith, the
// intersections, the mappings and traverseWithKey).
//
// Argument-dependent lookup finds the lazy functions of namespace brelloc for an
// unqualified call on a HashMap: always call these qualified, `strict::insert(...)`.
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "brelloc/hash_map.hpp"
#include "brelloc/internal/strict.hpp"
#include "orlith/value/lifetime.hpp"

namespace brelloc::strict {

using brelloc::HashMap;
using brelloc::LookupRes;
using brelloc::Value;

// The operations that store no new value are the lazy ones.
using brelloc::at;
using brelloc::atMaybe;
using brelloc::delete_;
using brelloc::deleteHashed;
using brelloc::difference;
using brelloc::elems;
using brelloc::empty;
using brelloc::filter;
using brelloc::filterWithKey;
using brelloc::findWithDefault;
using brelloc::foldl;
using brelloc::foldlStrict;
using brelloc::foldlWithKey;
using brelloc::foldlWithKeyStrict;
using brelloc::foldMapWithKey;
using brelloc::foldr;
using brelloc::foldrStrict;
using brelloc::foldrWithKey;
using brelloc::foldrWithKeyStrict;
using brelloc::intersection;
using brelloc::isSubmapOf;
using brelloc::isSubmapOfBy;
using brelloc::keys;
using brelloc::lookup;
using brelloc::lookupDefault;
using brelloc::lookupHashed;
using brelloc::lookupValue;
using brelloc::member;
using brelloc::null;
using brelloc::size;
using brelloc::toList;
using brelloc::union_;
using brelloc::unions;

namespace detail {
using internal::Id;
namespace is = internal::strict;

// The caller's value, evaluated, as it will be stored.
template <class V>
const Value<V>& evaluated(const Value<V>& v) {
  (void)v.force();
  return v;
}
}  // namespace detail

// ---- construction and insertion ----

// The value is evaluated before the key is hashed.
template <class K, class V>
[[nodiscard]] HashMap<K, V> singleton(K k, V v) {
  const Hash h = internal::hash(k);
  return internal::adoptRoot(internal::newLeaf<K, V>(h, std::move(k), Value<V>(std::move(v))));
}
template <class K, class V>
[[nodiscard]] HashMap<K, V> singleton(K k, orlith::Lazy<V> v) {
  (void)v.force();
  const Hash h = internal::hash(k);
  return internal::adoptRoot(internal::newLeaf<K, V>(h, std::move(k), Value<V>(std::move(v))));
}

// Evaluates v, then inserts as the lazy insert does (a leaf holding the very same
// value keeps the map).
template <class K, class V>
[[nodiscard]] HashMap<K, V> insert(const detail::Id<K>& k, const detail::Id<Value<V>>& v, const HashMap<K, V>& m) {
  detail::evaluated(v);
  return brelloc::insertHashed<K, V>(internal::hash(k), k, v, m);
}

// v when k is absent (evaluated only where it is stored itself), otherwise
// f(v, stored) evaluated, always in a new leaf or pair with the caller's key; every
// branch on the path is copied. f: (const V&, const V&) -> V, Lazy<V> or Value<V>;
// or (const Value<V>&, const Value<V>&) -> ... for unevaluated arguments.
template <class K, class V, class F>
[[nodiscard]] HashMap<K, V> insertWith(F f, const detail::Id<K>& k, const detail::Id<Value<V>>& v, const HashMap<K, V>& m) {
  const Hash h = internal::hash(k);
  auto fn = [&](const Value<V>& y) -> Value<V> { return detail::is::forced<V>(internal::callStored(f, internal::stored(v), internal::stored(y))); };
  return internal::adoptRoot(
      internal::Upsert<K, V, internal::Present::Combine, false, decltype(fn), true>{h, k, v, fn}.run(
          internal::rootOf(m), false));
}

// As insertWith with f(k, v, stored), written into the nodes that m alone holds
// (pass m by moving it in) after the descent below each has returned. m is emptied
// only on success: when f, an allocation or a key's == throws, m is as it was.
template <class K, class V, class F>
[[nodiscard]] HashMap<K, V> unsafeInsertWithKey(F f, const detail::Id<K>& k, const detail::Id<Value<V>>& v, HashMap<K, V>&& m) {
  const Hash h = internal::hash(k);
  auto fn = [&](const Value<V>& y) -> Value<V> {
    return detail::is::forced<V>(internal::callStored(f, k, internal::stored(v), internal::stored(y)));
  };
  HashMap<K, V> r = internal::adoptRoot(
      internal::Upsert<K, V, internal::Present::Combine, true, decltype(fn), true>{h, k, v, fn}.run(
          internal::rootOf(m), true));
  m = HashMap<K, V>();
  return r;
}
// A map the caller keeps: nothing is written in place above the first shared node.
template <class K, class V, class F>
[[nodiscard]] HashMap<K, V> unsafeInsertWithKey(F f, const detail::Id<K>& k, const detail::Id<Value<V>>& v, const HashMap<K, V>& m) {
  return strict::unsafeInsertWithKey<K, V>(std::move(f), k, v, HashMap<K, V>(m));
}

namespace detail {
template <class K, class V, class Range>
HashMap<K, V> fromPairs(const Range& pairs) {
  HashMap<K, V> acc;
  for (const auto& p : pairs) {
    Value<V> v(p.second);
    (void)v.force();
    acc = brelloc::unsafeInsert<K, V>(p.first, v, std::move(acc));
  }
  return acc;
}
}  // namespace detail

// Each value evaluated before its key is hashed; later pairs win with their key,
// unless the very same value object already sits in the key's leaf.
template <class K, class V>
[[nodiscard]] HashMap<K, V> fromList(const std::vector<std::pair<K, V>>& pairs) {
  return detail::fromPairs<K, V>(pairs);
}
template <class K, class V>
[[nodiscard]] HashMap<K, V> fromList(const std::vector<std::pair<K, orlith::Lazy<V>>>& pairs) {
  return detail::fromPairs<K, V>(pairs);
}

// Equal keys store f(later, earlier), evaluated: for a, b, c that is f(c, f(b, a)).
template <class K, class V, class F>
[[nodiscard]] HashMap<K, V> fromListWith(F f, const std::vector<std::pair<K, V>>& pairs) {
  HashMap<K, V> acc;
  auto g = [&f](const K&, const Value<V>& nv, const Value<V>& old) { return internal::callStored(f, internal::stored(nv), internal::stored(old)); };
  for (const auto& p : pairs) acc = strict::unsafeInsertWithKey<K, V>(g, p.first, Value<V>(p.second), std::move(acc));
  return acc;
}

// Equal keys store f(later key, later value, earlier value), evaluated, under the
// later key.
template <class K, class V, class F>
[[nodiscard]] HashMap<K, V> fromListWithKey(F f, const std::vector<std::pair<K, V>>& pairs) {
  HashMap<K, V> acc;
  for (const auto& p : pairs) acc = strict::unsafeInsertWithKey<K, V>(f, p.first, Value<V>(p.second), std::move(acc));
  return acc;
}

// ---- adjustment and alteration ----

// f(stored), evaluated, under the caller's key. The key is hashed first (also for
// the empty map); every branch on the path is copied, also for an absent key.
template <class K, class V, class F>
[[nodiscard]] HashMap<K, V> adjust(F f, const detail::Id<K>& k, const HashMap<K, V>& m) {
  const Hash h = internal::hash(k);
  internal::Node<K, V>* root = internal::rootOf(m);
  if (!root) return m;
  auto fn = [&f](const Value<V>& y) -> Value<V> { return detail::is::forced<V>(internal::callStored(f, internal::stored(y))); };
  return internal::adoptRoot(internal::strict::adjustPath<K, V>(h, k, fn, 0, root));
}

// f: std::optional<V> -> optional new value (plain, Lazy or Value), or the raw form
// const Entry<V>& -> ...; the lookup runs only if f uses it. Nothing: delete_;
// a new value: strict insert.
template <class K, class V, class F>
[[nodiscard]] HashMap<K, V> alter(F f, const detail::Id<K>& k, const HashMap<K, V>& m) {
  Entry<V> entry = Entry<V>::defer([k = K(k), m] { return brelloc::lookupValue<K, V>(k, m); });
  auto r = internal::callAlter<V>(f, entry);
  if (!r) return brelloc::delete_<K, V>(k, m);
  Value<V> v = detail::is::forced<V>(std::move(*r));
  return brelloc::insertHashed<K, V>(internal::hash(k), k, v, m);
}

// f runs only for a present key. f: const V& -> optional new value, or
// const Value<V>& -> ... for the stored value as it is.
template <class K, class V, class F>
[[nodiscard]] HashMap<K, V> update(F f, const detail::Id<K>& k, const HashMap<K, V>& m) {
  return strict::alter<K, V>(
      [&f](const Entry<V>& e) -> std::optional<Value<V>> {
        const std::optional<Value<V>>& cur = e.force();
        if (!cur) return std::nullopt;
        return detail::is::forcedOptional<V>(internal::callStored(f, internal::stored(*cur)));
      },
      k, m);
}

// The effectful alteration with effect kind tag T. The key is hashed once; the
// lookup and the deletion are each computed at most once, however often the
// effect runs the finishing step. A new value is evaluated and inserted with the
// hash (the lazy insertion's identity rule applies); Nothing for an absent key
// gives the map itself.
template <class T, class K, class V, class F>
[[nodiscard]] auto alterF(F f, const detail::Id<K>& k, const HashMap<K, V>& m) {
  const Hash h = internal::hash(k);
  Entry<V> entry = Entry<V>::defer([h, k = K(k), m] { return internal::lookupEntry(h, k, m); });
  auto removed = orlith::Lazy<HashMap<K, V>>::defer([h, k = K(k), m] { return brelloc::deleteHashed<K, V>(h, k, m); });
  auto fa = internal::callAlter<V>(f, entry);
  auto finish = [h, k = K(k), m, entry, removed](const auto& r) -> HashMap<K, V> {
    if (!r) {
      if (!entry.force()) return m;
      return removed.force();
    }
    Value<V> v = detail::is::forced<V>(*r);
    return brelloc::insertHashed<K, V>(h, k, v, m);
  };
  return orlith::Functor<T>::fmap(finish, fa);
}

// One lookup before f; the finishing step follows the hash and position without
// comparing keys again, and gives the map itself for the very same stored value.
template <class T, class K, class V, class F>
[[nodiscard]] auto alterFEager(F f, const detail::Id<K>& k, const HashMap<K, V>& m) {
  const Hash h = internal::hash(k);
  LookupRes<V> found = brelloc::lookupRecordCollision<K, V>(h, k, m);
  auto fa = internal::callAlter<V>(f, Entry<V>::value(found.value));
  auto finish = [h, k = K(k), m, found](const auto& r) -> HashMap<K, V> {
    if (!found.isPresent()) {
      if (!r) return m;
      return brelloc::insertNewKey<K, V>(h, k, detail::is::forced<V>(*r), m);
    }
    if (!r) return brelloc::deleteKeyExists<K, V>(found.position, h, k, m);
    Value<V> v = detail::is::forced<V>(*r);
    if (v.sameObject(*found.value)) return m;
    return brelloc::insertKeyExists<K, V>(found.position, h, k, v, m);
  };
  return orlith::Functor<T>::fmap(finish, fa);
}

// alterFEager; the two probe arguments are never looked at.
template <class T, class K, class V, class A, class B, class F>
[[nodiscard]] auto alterFWeird(const A&, const B&, F f, const detail::Id<K>& k, const HashMap<K, V>& m) {
  return strict::alterFEager<T, K, V>(std::move(f), k, m);
}

// Unused error values kept for the probes above: each raises when evaluated. The cells
// (one per T) are failed when they are made, so that forcing them never waits
// (Lazy::settledNow).
template <class T>
[[nodiscard]] const orlith::Lazy<T>& test_bottom() {
  static constinit orlith::BuiltOnce<orlith::Lazy<T>> cell;
  return cell.get(
      [] { return orlith::Lazy<T>::settledNow([]() -> T { throw internal::strict::testBottomError(); }); });
}
[[noreturn]] inline void bogus(orlith::Unit) { throw internal::strict::bogusError(); }
template <class T>
[[nodiscard]] const orlith::Lazy<T>& impossibleAdjust() {
  static constinit orlith::BuiltOnce<orlith::Lazy<T>> cell;
  return cell.get(
      [] { return orlith::Lazy<T>::settledNow([]() -> T { throw internal::strict::impossibleAdjustError(); }); });
}

// ---- union ----

// Where both maps hold a key: f(key, left, right), evaluated. An empty side gives
// the other map itself; a leaf's value appended to the other side's collision node
// is evaluated.
template <class K, class V, class F>
[[nodiscard]] HashMap<K, V> unionWithKey(F f, const HashMap<K, V>& m1, const HashMap<K, V>& m2) {
  internal::Node<K, V>* t1 = internal::rootOf(m1);
  internal::Node<K, V>* t2 = internal::rootOf(m2);
  if (!t2) return m1;
  if (!t1) return m2;
  auto comb = [&f](const K& k, const Value<V>& a, const Value<V>& b) -> Value<V> {
    return detail::is::forced<V>(internal::callStored(f, k, internal::stored(a), internal::stored(b)));
  };
  return internal::adoptRoot(internal::UnionWalk<K, V, decltype(comb), false, true>{comb}.go(0, t1, t2));
}

template <class K, class V, class F>
[[nodiscard]] HashMap<K, V> unionWith(F f, const HashMap<K, V>& m1, const HashMap<K, V>& m2) {
  auto g = [&f](const K&, const Value<V>& a, const Value<V>& b) { return internal::callStored(f, internal::stored(a), internal::stored(b)); };
  return strict::unionWithKey<K, V>(g, m1, m2);
}

// ---- difference and intersection ----

// m1's entries in entry order: a key absent from m2 keeps its value, evaluated;
// a present one stores f(value, m2's value) when it gives a value, evaluated. A
// fresh trie with m1's keys.
template <class K, class V, class V2, class F>
[[nodiscard]] HashMap<K, V> differenceWith(F f, const HashMap<K, V>& m1, const HashMap<K, V2>& m2) {
  return internal::differenceBy(m1, m2, [&f](const K&, const Value<V>& x, const Value<V2>* w) -> std::optional<Value<V>> {
    if (!w) return detail::evaluated(x);
    return detail::is::forcedOptional<V>(internal::callStored(f, internal::stored(x), internal::stored(*w)));
  });
}

// f(key, left value, right value), evaluated in traversal order; the key stored is
// the one the lazy intersection keeps.
template <class K, class V1, class V2, class F>
[[nodiscard]] auto intersectionWithKey(F f, const HashMap<K, V1>& m1, const HashMap<K, V2>& m2) {
  using W = internal::StoredTypeOf<internal::CallStoredResult<F, K, internal::Stored<V1>, internal::Stored<V2>>>;
  return internal::intersectionCombining<W>(
      [&f](const K& k, const Value<V1>& x, const Value<V2>& y) {
        return detail::is::forced<W>(internal::callStored(f, k, internal::stored(x), internal::stored(y)));
      },
      m1, m2);
}

template <class K, class V1, class V2, class F>
[[nodiscard]] auto intersectionWith(F f, const HashMap<K, V1>& m1, const HashMap<K, V2>& m2) {
  using W = internal::StoredTypeOf<internal::CallStoredResult<F, internal::Stored<V1>, internal::Stored<V2>>>;
  return internal::intersectionCombining<W>(
      [&f](const K&, const Value<V1>& x, const Value<V2>& y) {
        return detail::is::forced<W>(internal::callStored(f, internal::stored(x), internal::stored(y)));
      },
      m1, m2);
}

// ---- mapping, filtering and traversal ----

// Every node rebuilt with the same shape, keys and collision order; f runs once per
// entry in entry order and its result is evaluated before the next entry.
template <class K, class V, class F>
[[nodiscard]] auto mapWithKey(F f, const HashMap<K, V>& m) {
  using W = internal::StoredTypeOf<internal::CallStoredResult<F, K, internal::Stored<V>>>;
  return internal::mapValues<W>(m, [&f](const K& k, const Value<V>& v) {
    return detail::is::forced<W>(internal::callStored(f, k, internal::stored(v)));
  });
}

template <class K, class V, class F>
[[nodiscard]] auto map(F f, const HashMap<K, V>& m) {
  using W = internal::StoredTypeOf<internal::CallStoredResult<F, internal::Stored<V>>>;
  return internal::mapValues<W>(
      m, [&f](const K&, const Value<V>& v) { return detail::is::forced<W>(internal::callStored(f, internal::stored(v))); });
}

// f gives an optional new value; every node is rebuilt from the survivors (a lone
// leaf-like survivor takes its branch's place, Full only with all 32 children).
template <class K, class V, class F>
[[nodiscard]] auto mapMaybeWithKey(F f, const HashMap<K, V>& m) {
  using R = std::decay_t<internal::CallStoredResult<F, K, internal::Stored<V>>>;
  using W = internal::StoredTypeOf<typename R::value_type>;
  auto g = [&f](const K& k, const Value<V>& v) {
    return detail::is::forcedOptional<W>(internal::callStored(f, k, internal::stored(v)));
  };
  return internal::mapMaybeEntries<W>(m, g);
}

template <class K, class V, class F>
[[nodiscard]] auto mapMaybe(F f, const HashMap<K, V>& m) {
  using R = std::decay_t<internal::CallStoredResult<F, internal::Stored<V>>>;
  using W = internal::StoredTypeOf<typename R::value_type>;
  auto g = [&f](const K&, const Value<V>& v) {
    return detail::is::forcedOptional<W>(internal::callStored(f, internal::stored(v)));
  };
  return internal::mapMaybeEntries<W>(m, g);
}

// f(key, value) gives an effect of kind tag T; effects run in entry order (one
// liftA2 per element) and each new value is stored evaluated, inline, when its node
// is built. The empty map gives pure of the empty map.
template <class T, class W = internal::DeduceFromEffect, class K, class V, class F>
[[nodiscard]] auto traverseWithKey(F f, const HashMap<K, V>& m) {
  return brelloc::traverseWithKey<T, W>(std::move(f), m);
}

}  // namespace brelloc::strict
