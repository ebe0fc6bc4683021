#pragma once
// The set as a semigroup and monoid (union, left operand left) and its folding
// operations: walks over the elements that never read a stored value.
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "brelloc/internal/set_type.hpp"
#include "orlith/capability/invoke.hpp"
#include "orlith/value/error.hpp"
#include "orlith/capability/monoid.hpp"

namespace brelloc {

// ---- semigroup and monoid ----

template <class T>
[[nodiscard]] HashSet<T> mappend(const HashSet<T>& a, const HashSet<T>& b) {
  return union_(a, b);
}

template <class T>
[[nodiscard]] HashSet<T> mempty() {
  return HashSet<T>();
}

// a, [b, c, ...] gives a <> (b <> (c <> ...)): the rest is united first.
template <class T>
[[nodiscard]] HashSet<T> sconcat(const HashSet<T>& a, const std::vector<HashSet<T>>& rest) {
  if (rest.empty()) return a;
  HashSet<T> acc = rest.back();
  for (std::size_t i = rest.size() - 1; i-- > 0;) acc = union_(rest[i], acc);
  return union_(a, acc);
}

// s1 <> (s2 <> ... (sn <> mempty)); the innermost union gives sn itself.
template <class T>
[[nodiscard]] HashSet<T> mconcat(const std::vector<HashSet<T>>& sets) {
  HashSet<T> acc;
  for (std::size_t i = sets.size(); i-- > 0;) acc = union_(sets[i], acc);
  return acc;
}

// The set itself for n > 0, the empty set for n == 0 (s is not looked at); a
// negative count raises ErrorCall "stimes: negative multiplier" (union is idempotent).
template <class N, class T>
[[nodiscard]] HashSet<T> stimes(N n, const HashSet<T>& s) {
  if (n > N(0)) return s;
  if (n == N(0)) return HashSet<T>();
  throw orlith::ErrorCall("stimes: negative multiplier");
}

// ---- folding ----

// f of each element, each node's array combined right-nested (a <> (b <> c)), a lone
// part alone; mempty only for the empty set. Both operands of each combination go
// to the monoid's by-need mappendNeed, so a monoid that ignores its right operand
// stops the walk.
template <class T, class F>
[[nodiscard]] auto foldMap(F f, const HashSet<T>& s) {
  using M = std::decay_t<std::invoke_result_t<F&, const T&>>;
  return internal::foldMapWith<M>(s.asMap(),
                                  [&f](const T& x, const Value<orlith::Unit>&) -> M { return orlith::invoke(f, x); });
}

// The elements themselves, combined as foldMap does.
template <class T>
[[nodiscard]] T fold(const HashSet<T>& s) {
  return internal::foldMapWith<T>(s.asMap(), [](const T& x, const Value<orlith::Unit>&) -> T { return x; });
}

// ((mempty <> f(e1)) <> f(e2)) <> ... in entry order.
template <class T, class F>
[[nodiscard]] auto foldMapStrict(F f, const HashSet<T>& s) {
  using M = std::decay_t<std::invoke_result_t<F&, const T&>>;
  M acc = orlith::Monoid<M>::mempty();
  if (s.empty()) return acc;
  auto step = [&](const T& x, const Value<orlith::Unit>&) {
    acc = orlith::Monoid<M>::mappend(acc, orlith::invoke(f, x));
  };
  internal::forEachEntry(internal::rootOf(s.asMap()), step);
  return acc;
}

// f(e1, f(e2, ... f(e(n-1), en))); "foldr1: empty structure" for the empty set.
// f may take its right operand as a orlith::Lazy<T>, computed only when forced, so
// a function that ignores it stops the walk.
template <class T, class F>
[[nodiscard]] T foldr1(F f, const HashSet<T>& s) {
  return internal::foldr1Entries<T>(std::move(f), s.asMap(), internal::KeyProj{}, "foldr1");
}

// f(... f(f(e1, e2), e3) ..., en); "foldl1: empty structure" for the empty set.
// f may take its left operand as a orlith::Lazy<T> (a function that ignores it
// visits the last element only).
template <class T, class F>
[[nodiscard]] T foldl1(F f, const HashSet<T>& s) {
  return internal::foldl1Entries<T>(std::move(f), s.asMap(), internal::KeyProj{}, "foldl1");
}

template <class T>
[[nodiscard]] std::int64_t length(const HashSet<T>& s) {
  return s.asMap().size();
}

// A linear scan with x == e (x on the left) up to the first match; no hashing.
template <class T>
[[nodiscard]] bool elem(const internal::Id<T>& x, const HashSet<T>& s) {
  if (s.empty()) return false;
  auto test = [&](const T& e, const Value<orlith::Unit>&) { return x == e; };
  return internal::visitEntries<false>(internal::rootOf(s.asMap()), test);
}

// ((0 + e1) + e2) ... in entry order.
template <class T>
[[nodiscard]] T sum(const HashSet<T>& s) {
  return foldMapStrict([](const T& x) { return orlith::Sum<T>{x}; }, s).value;
}

// ((1 * e1) * e2) ... in entry order.
template <class T>
[[nodiscard]] T product(const HashSet<T>& s) {
  return foldMapStrict([](const T& x) { return orlith::Product<T>{x}; }, s).value;
}

// "maximum: empty structure" for the empty set.
template <class T>
[[nodiscard]] T maximum(const HashSet<T>& s) {
  auto r = foldMapStrict([](const T& x) { return orlith::MaxOf<T>{x}; }, s).value;
  if (!r) throw internal::emptyStructure("maximum");
  return std::move(*r);
}

// "minimum: empty structure" for the empty set.
template <class T>
[[nodiscard]] T minimum(const HashSet<T>& s) {
  auto r = foldMapStrict([](const T& x) { return orlith::MinOf<T>{x}; }, s).value;
  if (!r) throw internal::emptyStructure("minimum");
  return std::move(*r);
}

// setFromList; the count is ignored.
template <class N, class Range>
[[nodiscard]] auto setFromListN(const N&, const Range& xs) {
  return setFromList(xs);
}

}  // namespace brelloc

// The set's monoid: union with the empty set as identity.
template <class T>
struct orlith::Monoid<brelloc::HashSet<T>> {
  static brelloc::HashSet<T> mempty() { return brelloc::HashSet<T>(); }
  static brelloc::HashSet<T> mappend(const brelloc::HashSet<T>& a, const brelloc::HashSet<T>& b) {
    return brelloc::union_(a, b);
  }
};
