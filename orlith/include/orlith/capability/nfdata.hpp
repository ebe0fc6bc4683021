#pragma once
#include "orlith/cxx20.hpp"
// Deep evaluation: `NFData<T>::rnf(x)` returns only after every part of x has been
// evaluated (every deferred cell inside it forced and its result deep-evaluated).
// `orlith::rnf(x)` calls it. The lifted forms take the element evaluators as
// callables: `liftRnf(re, xs)` for one-parameter containers, `liftRnf2(ra, rb, p)`
// for pairs. A failure propagates at once; what was evaluated before it stays so.
#include <concepts>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "orlith/value/lazy.hpp"
#include "orlith/value/unit.hpp"

namespace orlith {

template <class T>
struct NFData;  // specialise with static Unit rnf(const T&)

template <class T>
concept NFDataType = requires(const T& x) {
  { NFData<T>::rnf(x) } -> std::same_as<Unit>;
};

template <class T>
Unit rnf(const T& x) {
  return NFData<T>::rnf(x);
}

// The evaluator of T as a callable, for the lifted forms.
template <class T>
inline constexpr auto rnfOf = [](const T& x) -> Unit { return NFData<T>::rnf(x); };

// Plain values with nothing deferred inside: already deep-evaluated.
template <class T>
  requires(std::is_arithmetic_v<T> || std::same_as<T, Unit> || std::same_as<T, std::string>)
struct NFData<T> {
  static Unit rnf(const T&) { return {}; }
};

template <class A, class B, class RA, class RB>
Unit liftRnf2(RA&& ra, RB&& rb, const std::pair<A, B>& p) {
  std::invoke(ra, p.first);
  std::invoke(rb, p.second);
  return {};
}
template <class A, class B>
struct NFData<std::pair<A, B>> {
  static Unit rnf(const std::pair<A, B>& p) { return liftRnf2(rnfOf<A>, rnfOf<B>, p); }
};

template <class A, class R>
Unit liftRnf(R&& r, const std::vector<A>& xs) {
  for (const A& x : xs) std::invoke(r, x);
  return {};
}
template <class A>
struct NFData<std::vector<A>> {
  static Unit rnf(const std::vector<A>& xs) { return liftRnf(rnfOf<A>, xs); }
};

template <class A, class R>
Unit liftRnf(R&& r, const std::optional<A>& x) {
  if (x) std::invoke(r, *x);
  return {};
}
template <class A>
struct NFData<std::optional<A>> {
  static Unit rnf(const std::optional<A>& x) { return liftRnf(rnfOf<A>, x); }
};

// A deferred value: forced (at most once, whichever thread gets there first), then
// its result deep-evaluated.
template <class A, class R>
Unit liftRnf(R&& r, const Lazy<A>& x) {
  std::invoke(r, x.force());
  return {};
}
template <class A>
struct NFData<Lazy<A>> {
  static Unit rnf(const Lazy<A>& x) { return liftRnf(rnfOf<A>, x); }
};

}  // namespace orlith
