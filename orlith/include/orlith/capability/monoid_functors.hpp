#pragma once
#include "orlith/cxx20.hpp"
// Single-value wrappers as functors, each with its kind tag and `Functor`:
//
//   Sum<A>, Product<A>   (monoid.hpp)              SumK, ProductK
//   Dual<A>   .value     the monoid with its operands swapped   DualK
//   Min<A>, Max<A>, First<A>, Last<A>   .value     MinK, MaxK, FirstK, LastK
//
// Min, Max, First and Last hold exactly one value (a non-empty combination keeps
// the least, greatest, first or last); `MinOf`/`MaxOf` in monoid.hpp are the
// monoids over an optional value instead.
#include <functional>
#include <utility>

#include "orlith/capability/functor.hpp"
#include "orlith/capability/monoid.hpp"

namespace orlith {

template <class A>
struct Dual {
  A value;
  [[nodiscard]] friend bool operator==(const Dual&, const Dual&) = default;
};
template <class A>
struct Monoid<Dual<A>> {
  [[nodiscard]] static Dual<A> mempty() { return {Monoid<A>::mempty()}; }
  [[nodiscard]] static Dual<A> mappend(const Dual<A>& a, const Dual<A>& b) { return {Monoid<A>::mappend(b.value, a.value)}; }
};

template <class A>
struct Min {
  A value;
  [[nodiscard]] friend bool operator==(const Min&, const Min&) = default;
};
template <class A>
struct Max {
  A value;
  [[nodiscard]] friend bool operator==(const Max&, const Max&) = default;
};
template <class A>
struct First {
  A value;
  [[nodiscard]] friend bool operator==(const First&, const First&) = default;
};
template <class A>
struct Last {
  A value;
  [[nodiscard]] friend bool operator==(const Last&, const Last&) = default;
};

// Combining two: the least (the left one on ties), the greatest (the right one on
// ties, as `MaxOf`), the left one, the right one.
template <class A>
[[nodiscard]] Min<A> sappend(const Min<A>& a, const Min<A>& b) {
  return b.value < a.value ? b : a;
}
template <class A>
[[nodiscard]] Max<A> sappend(const Max<A>& a, const Max<A>& b) {
  return b.value < a.value ? a : b;
}
template <class A>
[[nodiscard]] First<A> sappend(const First<A>& a, const First<A>&) {
  return a;
}
template <class A>
[[nodiscard]] Last<A> sappend(const Last<A>&, const Last<A>& b) {
  return b;
}

// The kind tag of a single-value wrapper W whose field is `value`.
template <template <class> class W>
struct ValueWrapperK {
  template <class A>
  using type = W<A>;
};
template <template <class> class W>
struct Functor<ValueWrapperK<W>> {
  template <class F, class A>
  [[nodiscard]] static W<ResultOf<F, A>> fmap(F&& f, const W<A>& x) {
    return {std::invoke(f, x.value)};
  }
};

using SumK = ValueWrapperK<Sum>;
using ProductK = ValueWrapperK<Product>;
using DualK = ValueWrapperK<Dual>;
using MinK = ValueWrapperK<Min>;
using MaxK = ValueWrapperK<Max>;
using FirstK = ValueWrapperK<First>;
using LastK = ValueWrapperK<Last>;

}  // namespace orlith
