#pragma once
#include "orlith/cxx20.hpp"
// brelloc::HashSet: a persistent hash set, a HashMap from element to unit.
//
// Every value the set's own operations write is an evaluated unit, which the map
// treats as the one shared unit object: re-inserting an element stored in a leaf
// gives back the very same set and keeps the stored element. A map handed in
// through fromMap keeps its values (deferred units included); the set's walks read
// keys only, so such a value is never evaluated here.
//
// This header gives the set, its operations, folds, equality, ordering and hashing;
// the set's printed and parsed forms, reflection, deep evaluation and source
// rendering come with the map's, from brelloc/text.hpp, brelloc/data.hpp,
// brelloc/nfdata.hpp and brelloc/lift.hpp.
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

#include "brelloc/hash_map.hpp"
#include "brelloc/internal/set_type.hpp"
#include "orlith/capability/invoke.hpp"

namespace brelloc {

// ---- construction ----

template <class T>
[[nodiscard]] HashSet<T> empty() {
  return HashSet<T>();
}

template <class T>
[[nodiscard]] HashSet<T> singleton(T x) {
  const Hash h = internal::hash(x);
  return HashSet<T>(internal::adoptRoot(internal::newLeaf<T, orlith::Unit>(h, std::move(x), internal::setUnit())));
}

// fromList of a list of elements (the map's fromList takes pairs): a strict left
// fold of insertions into a private trie, so the first of equal elements meeting in
// a leaf stays and a later one meeting it in a collision node takes its slot.
template <class Range>
[[nodiscard]] auto setFromList(const Range& xs) {
  using T = std::decay_t<decltype(*std::begin(xs))>;
  HashMap<T, orlith::Unit> acc;
  for (const auto& x : xs) acc = unsafeInsert<T, orlith::Unit>(x, internal::setUnit(), std::move(acc));
  return HashSet<T>(std::move(acc));
}
template <class T>
[[nodiscard]] HashSet<T> setFromList(std::initializer_list<T> xs) {
  return setFromList<std::initializer_list<T>>(xs);
}

// ---- queries ----

template <class T>
[[nodiscard]] bool null(const HashSet<T>& s) noexcept {
  return s.asMap().empty();
}

template <class T>
[[nodiscard]] std::int64_t size(const HashSet<T>& s) {
  return s.asMap().size();
}

// x is the left operand of == against the stored elements.
template <class T>
[[nodiscard]] bool member(const internal::Id<T>& x, const HashSet<T>& s) {
  return internal::findValue(internal::hash(x), x, s.asMap()) != nullptr;
}

// ---- single-element updates ----

template <class T>
[[nodiscard]] HashSet<T> insert(const internal::Id<T>& x, const HashSet<T>& s) {
  return HashSet<T>(insertHashed<T, orlith::Unit>(internal::hash(x), x, internal::setUnit(), s.asMap()));
}

// A non-member gives back the very same set.
template <class T>
[[nodiscard]] HashSet<T> delete_(const internal::Id<T>& x, const HashSet<T>& s) {
  return HashSet<T>(deleteHashed<T, orlith::Unit>(internal::hash(x), x, s.asMap()));
}

// ---- combining sets ----

// An element on both sides keeps a's object, except a's collision against b's leaf
// (b's object in a's slot).
template <class T>
[[nodiscard]] HashSet<T> union_(const HashSet<T>& a, const HashSet<T>& b) {
  return HashSet<T>(union_(a.asMap(), b.asMap()));
}

// A strict left fold from the empty set, the accumulated set on the left.
template <class Range>
  requires internal::IsHashSet<std::decay_t<decltype(*std::begin(std::declval<const Range&>()))>>
[[nodiscard]] auto unions(const Range& sets) {
  using S = std::decay_t<decltype(*std::begin(sets))>;
  S acc;
  for (const auto& s : sets) acc = union_(acc, s);
  return acc;
}
template <class T>
[[nodiscard]] HashSet<T> unions(std::initializer_list<HashSet<T>> sets) {
  return unions<std::initializer_list<HashSet<T>>>(sets);
}

// The elements of a not in b.
template <class T>
[[nodiscard]] HashSet<T> difference(const HashSet<T>& a, const HashSet<T>& b) {
  return HashSet<T>(difference(a.asMap(), b.asMap()));
}

template <class T>
[[nodiscard]] HashSet<T> intersection(const HashSet<T>& a, const HashSet<T>& b) {
  return HashSet<T>(intersection(a.asMap(), b.asMap()));
}

// Every element of a is in b.
template <class T>
[[nodiscard]] bool isSubsetOf(const HashSet<T>& a, const HashSet<T>& b) {
  const auto* t1 = internal::rootOf(a.asMap());
  if (!t1) return true;
  auto any = [](const Value<orlith::Unit>&, const Value<orlith::Unit>&) { return true; };
  return internal::SubmapWalk<T, orlith::Unit, orlith::Unit, decltype(any)>{any}.go(0, t1,
                                                                                       internal::rootOf(b.asMap()));
}

// ---- rebuilding ----

// The elements satisfying p (called in entry order); kept leaves are shared, every
// branch and collision node is new.
template <class T, class P>
[[nodiscard]] HashSet<T> filter(P p, const HashSet<T>& s) {
  auto pred = [&p](const T& x, const Value<orlith::Unit>&) -> bool { return orlith::invoke(p, x); };
  return HashSet<T>(internal::filterEntries(s.asMap(), pred));
}

// The images of f in entry order, inserted as setFromList inserts.
template <class T, class F>
[[nodiscard]] auto map(F f, const HashSet<T>& s) {
  using U = std::decay_t<std::invoke_result_t<F&, const T&>>;
  HashMap<U, orlith::Unit> acc;
  auto step = [&](const T& x, const Value<orlith::Unit>&) {
    U y = orlith::invoke(f, x);
    acc = unsafeInsert<U, orlith::Unit>(y, internal::setUnit(), std::move(acc));
  };
  if (const auto* root = internal::rootOf(s.asMap())) internal::forEachEntry(root, step);
  return HashSet<U>(std::move(acc));
}

// ---- folds ----

// f(acc, x) in entry order.
template <class T, class A, class F>
[[nodiscard]] A foldlStrict(F f, A z, const HashSet<T>& s) {
  if (null(s)) return z;
  auto step = [&](const T& x, const Value<orlith::Unit>&) { z = orlith::invoke(f, std::move(z), x); };
  internal::forEachEntry(internal::rootOf(s.asMap()), step);
  return z;
}

// f(x, acc) from the last element in entry order back to the first.
template <class T, class A, class F>
[[nodiscard]] A foldrStrict(F f, A z, const HashSet<T>& s) {
  if (null(s)) return z;
  auto step = [&](const T& x, const Value<orlith::Unit>&) { z = orlith::invoke(f, x, std::move(z)); };
  internal::forEachEntryReverse(internal::rootOf(s.asMap()), step);
  return z;
}

// f(x1, rest) where rest, the fold of the remaining elements, is a orlith::Lazy<A>
// computed only when forced (f may also take a const A&, which forces it).
template <class T, class A, class F>
[[nodiscard]] A foldr(F f, A z, const HashSet<T>& s) {
  auto step = [f = std::move(f)](const T& x, const Value<orlith::Unit>&, const orlith::Lazy<A>& rest) mutable -> A {
    return internal::callWithRest<A>(f, rest, x);
  };
  return internal::lazyFoldr<A>(std::move(step), std::move(z), s.asMap());
}

// f(p, xn) where p, the fold of the elements before the last, is a orlith::Lazy<A>
// (or a const A&, which forces it).
template <class T, class A, class F>
[[nodiscard]] A foldl(F f, A z, const HashSet<T>& s) {
  auto step = [f = std::move(f)](const orlith::Lazy<A>& acc, const T& x, const Value<orlith::Unit>&) mutable -> A {
    return internal::callWithAcc<A>(f, acc, x);
  };
  return internal::lazyFoldl<A>(std::move(step), std::move(z), s.asMap());
}

// The stored element objects in entry order (iterate the set to walk them lazily).
template <class T>
[[nodiscard]] std::vector<T> toList(const HashSet<T>& s) {
  return std::vector<T>(s.begin(), s.end());
}

// ---- the map underneath ----

template <class T>
[[nodiscard]] const HashMap<T, orlith::Unit>& asMap(const HashSet<T>& s) noexcept {
  return s.asMap();
}
template <class T>
[[nodiscard]] const HashMap<T, orlith::Unit>& toMap(const HashSet<T>& s) noexcept {
  return s.asMap();
}
// The set of m's keys with m's own values (deferred units included).
template <class T>
[[nodiscard]] HashSet<T> fromMap(HashMap<T, orlith::Unit> m) noexcept {
  return HashSet<T>(std::move(m));
}

// The keys of m, every value the shared unit.
template <class K, class V>
[[nodiscard]] HashSet<K> keysSet(const HashMap<K, V>& m) {
  return HashSet<K>(internal::fillValues(internal::setUnit(), m));
}

}  // namespace brelloc
#include "brelloc/internal/set_fold.hpp"
#include "brelloc/internal/set_compare.hpp"
