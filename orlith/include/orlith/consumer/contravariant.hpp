#pragma once
#include "orlith/cxx20.hpp"
// Contravariant mapping on kind tags: `Contravariant<K>` turns a consumer of B into
// a consumer of A by applying a function from A to B to each input first. The input
// type A is named explicitly, since f may be generic.
//
//   Contravariant<K>::contramap<A>(f, x)       -> consumer of A
//   Contravariant<K>::contramapConst<A>(b, x)  -> consumer of A that hands b to x
#include <type_traits>
#include <utility>

namespace orlith {

template <class K>
struct Contravariant;

// A kind tag whose type constructor has the contravariant mapping.
template <class K>
concept ContravariantTag = requires { sizeof(Contravariant<K>); };

template <class K, class A, class F, class X>
[[nodiscard]] auto contramap(F&& f, X&& x) {
  return Contravariant<K>::template contramap<A>(std::forward<F>(f), std::forward<X>(x));
}

template <class K, class A, class B, class X>
[[nodiscard]] auto contramapConst(B b, X&& x) {
  return Contravariant<K>::template contramapConst<A>(std::move(b), std::forward<X>(x));
}

// A function that reads a part of an evaluated value and cannot fail (a field, a
// view): contravariant mapping applies it at once when the input is already
// evaluated, instead of deferring it.
template <class F>
struct Projection {
  F f;
  template <class A>
  decltype(auto) operator()(const A& a) const {
    return f(a);
  }
};
template <class F>
[[nodiscard]] Projection<F> projection(F f) {
  return {std::move(f)};
}
template <class F>
struct IsProjection : std::false_type {};
template <class F>
struct IsProjection<Projection<F>> : std::true_type {};

}  // namespace orlith
