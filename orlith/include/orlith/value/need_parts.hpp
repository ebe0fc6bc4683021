#pragma once
#include "orlith/cxx20.hpp"
// The parts of a splitter's or router's result as by-need inputs: a part may be the
// value itself, a reference to it (`std::reference_wrapper`), a
// `Lazy`, a `Need` or a deferred computation; `needOf` views it, `lazyOf` owns it,
// `PartValueOf` names its value type.
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "orlith/value/lazy.hpp"
#include "orlith/value/need.hpp"

namespace orlith {

template <class T>
struct IsNeed : std::false_type {};
template <class T>
struct IsNeed<Need<T>> : std::true_type {};

// A view of one part of a splitter's or router's result: the part may be the value
// itself, a reference to it, a `Lazy` or a `Need`. The part must outlive the view.
template <class B, class T>
[[nodiscard]] ORLITH_FLATTEN inline Need<B> needOf(const T& part) {
  if constexpr (std::is_same_v<T, Need<B>>) {
    return part;
  } else if constexpr (std::is_same_v<T, Lazy<B>>) {
    return Need<B>(part);
  } else if constexpr (std::is_same_v<T, std::reference_wrapper<const B>> || std::is_same_v<T, std::reference_wrapper<B>>) {
    return Need<B>(part.get());
  } else if constexpr (std::is_base_of_v<detail::NeedSource<B>, T>) {
    return Need<B>(static_cast<const detail::NeedSource<B>&>(part));
  } else {
    return Need<B>(static_cast<const B&>(part));
  }
}

// The value type of such a part.
template <class T>
struct PartValue {
  using type = T;
};
template <class T>
struct PartValue<Lazy<T>> {
  using type = T;
};
template <class T>
struct PartValue<Need<T>> {
  using type = T;
};
template <class T>
struct PartValue<std::reference_wrapper<T>> {
  using type = std::remove_const_t<T>;
};
template <class T, class F>
struct PartValue<Thunk<T, F>> {
  using type = T;
};
template <class B, class A, class F>
struct PartValue<Mapped<B, A, F>> {
  using type = B;
};
template <class T>
using PartValueOf = typename PartValue<std::remove_cvref_t<T>>::type;

// Pairs and triples whose components are deferred each on its own.
template <class A, class B>
using LazyPair = std::pair<Lazy<A>, Lazy<B>>;
template <class A, class B, class C>
using LazyTriple = std::tuple<Lazy<A>, Lazy<B>, Lazy<C>>;

// A part as an owning deferred value: a `Lazy` is kept, a view shared, a value wrapped.
template <class B, class T>
[[nodiscard]] Lazy<B> lazyOf(const T& part) {
  if constexpr (std::is_same_v<T, Lazy<B>>) {
    return part;
  } else {
    return needOf<B>(part).share();
  }
}

}  // namespace orlith
