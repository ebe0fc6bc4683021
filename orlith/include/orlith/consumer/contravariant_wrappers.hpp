/*
 * Maps a wrapped consumer of B to the same wrapper round a consumer of A: the wrapper is taken
 * off, the function goes to the mapping of the tag inside, and the result is wrapped again. The
 * ConsumerInput specialisations name the input type of each wrapper. Apart from the empty types,
 * the constant form has no path of its own: it turns b into a function that ignores its input and
 * calls contramap. Because an inner tag must itself have a mapping, and these wrappers gain one in
 * turn, they can be nested.
 */
#pragma once
#include "orlith/cxx20.hpp"
// Contravariant mapping of the shared wrapper and representation types, when what
// they wrap has it: Proxy and U1 (nothing to map), Rec1, M1, Backwards and Reverse
// (the wrapped consumer mapped), the functor products FProduct and Prod1 (each half
// mapped when it is first forced), and the compositions Compose and Comp1 of a
// functor outside and a consumer type inside. IdentityT's is in transformers.hpp.
#include <utility>

#include "orlith/consumer/consumers.hpp"
#include "orlith/consumer/contravariant.hpp"
#include "orlith/capability/functor.hpp"
#include "orlith/generic/generic_rep.hpp"
#include "orlith/value/lazy.hpp"
#include "orlith/capability/wrappers.hpp"

namespace orlith {

// In these specialisations the input type is the wrapper's last argument, even where the value
// held has another shape: Compose<P, Q, A> holds a P of consumers, yet its input is A.
template <class A>
struct ConsumerInput<Proxy<A>> {
  using type = A;
};
template <class A>
struct ConsumerInput<U1<A>> {
  using type = A;
};
template <class P, class A>
struct ConsumerInput<Rec1<P, A>> {
  using type = A;
};
template <class I, class R, class A>
struct ConsumerInput<M1<I, R, A>> {
  using type = A;
};
template <class P, class A>
struct ConsumerInput<Backwards<P, A>> {
  using type = A;
};
template <class P, class A>
struct ConsumerInput<Reverse<P, A>> {
  using type = A;
};
template <class P, class Q, class A>
struct ConsumerInput<FProduct<P, Q, A>> {
  using type = A;
};
template <class R, class S, class A>
struct ConsumerInput<Prod1<R, S, A>> {
  using type = A;
};
template <class P, class Q, class A>
struct ConsumerInput<Compose<P, Q, A>> {
  using type = A;
};
template <class P, class R, class A>
struct ConsumerInput<Comp1<P, R, A>> {
  using type = A;
};

// The function is dropped without being called, as there is no consumer to feed; only the type
// argument changes from B to A.
template <>
struct Contravariant<ProxyK> {
  template <class A, class F, class B>
  [[nodiscard]] static Proxy<A> contramap(F&&, const Proxy<B>&) {
    return {};
  }
  // Both arguments deduce B, so the constant must have exactly the proxy's input type; the
  // wrappers further down take InputOf<X> and let the argument convert.
  template <class A, class B>
  [[nodiscard]] static Proxy<A> contramapConst(const B&, const Proxy<B>&) {
    return {};
  }
};
template <>
struct Contravariant<U1K> {
  template <class A, class F, class B>
  [[nodiscard]] static U1<A> contramap(F&&, const U1<B>&) {
    return {};
  }
  template <class A, class B>
  [[nodiscard]] static U1<A> contramapConst(const B&, const U1<B>&) {
    return {};
  }
};

namespace detail {
// The lambda never looks at its Need<A>, so nothing here evaluates that input. It returns a copy
// of b and keeps its own, so it can be called again for the next input.
template <class A, class B>
[[nodiscard]] auto constantInput(B b) {
  return [b = std::move(b)](Need<A>) { return b; };
}
}  // namespace detail

// Single-field wrappers: the wrapped consumer mapped, kept in its erased form.
template <ContravariantTag P>
struct Contravariant<Rec1K<P>> {
  template <class A, class F, class X>
  [[nodiscard]] static Rec1<P, A> contramap(F f, const X& x) {
    return {Contravariant<P>::template contramap<A>(std::move(f), x.unRec1)};
  }
  template <class A, class X>
  [[nodiscard]] static Rec1<P, A> contramapConst(InputOf<X> b, const X& x) {
    return contramap<A>(detail::constantInput<A>(std::move(b)), x);
  }
};
template <class I, ContravariantTag R>
struct Contravariant<M1K<I, R>> {
  template <class A, class F, class X>
  [[nodiscard]] static M1<I, R, A> contramap(F f, const X& x) {
    return {Contravariant<R>::template contramap<A>(std::move(f), x.unM1)};
  }
  template <class A, class X>
  [[nodiscard]] static M1<I, R, A> contramapConst(InputOf<X> b, const X& x) {
    return contramap<A>(detail::constantInput<A>(std::move(b)), x);
  }
};
template <ContravariantTag P>
struct Contravariant<BackwardsK<P>> {
  template <class A, class F, class X>
  [[nodiscard]] static Backwards<P, A> contramap(F f, const X& x) {
    return {Contravariant<P>::template contramap<A>(std::move(f), x.forwards)};
  }
  template <class A, class X>
  [[nodiscard]] static Backwards<P, A> contramapConst(InputOf<X> b, const X& x) {
    return contramap<A>(detail::constantInput<A>(std::move(b)), x);
  }
};
template <ContravariantTag P>
struct Contravariant<ReverseK<P>> {
  template <class A, class F, class X>
  [[nodiscard]] static Reverse<P, A> contramap(F f, const X& x) {
    return {Contravariant<P>::template contramap<A>(std::move(f), x.getReverse)};
  }
  template <class A, class X>
  [[nodiscard]] static Reverse<P, A> contramapConst(InputOf<X> b, const X& x) {
    return contramap<A>(detail::constantInput<A>(std::move(b)), x);
  }
};

// Products: each half mapped when it is first forced.
namespace detail {
// f is copied into both closures, since each half runs its mapping at its own time, perhaps after
// the caller's f is gone. The closures name their return types so that a mapped half is stored as
// Ap<P, A> or Ap<Q, A>.
template <class A, class P, class Q, class F, class X>
[[nodiscard]] auto mapHalves(const F& f, const X& x) {
  using B = InputOf<X>;
  auto l = Lazy<Ap<P, A>>::deferOn(
      [f](const Ap<P, B>& p) -> Ap<P, A> { return Contravariant<P>::template contramap<A>(f, p); }, x.left);
  auto r = Lazy<Ap<Q, A>>::deferOn(
      [f](const Ap<Q, B>& q) -> Ap<Q, A> { return Contravariant<Q>::template contramap<A>(f, q); }, x.right);
  return std::pair(std::move(l), std::move(r));
}
}  // namespace detail

template <ContravariantTag P, ContravariantTag Q>
struct Contravariant<FProductK<P, Q>> {
  template <class A, class F, class X>
  [[nodiscard]] static FProduct<P, Q, A> contramap(F f, const X& x) {
    // The halves now have names, and C++ does not move from a structured binding by itself;
    // without std::move below, both would be copied.
    auto [l, r] = detail::mapHalves<A, P, Q>(f, x);
    return {std::move(l), std::move(r)};
  }
  template <class A, class X>
  [[nodiscard]] static FProduct<P, Q, A> contramapConst(InputOf<X> b, const X& x) {
    return contramap<A>(detail::constantInput<A>(std::move(b)), x);
  }
};
template <ContravariantTag R, ContravariantTag S>
struct Contravariant<Prod1K<R, S>> {
  template <class A, class F, class X>
  [[nodiscard]] static Prod1<R, S, A> contramap(F f, const X& x) {
    auto [l, r] = detail::mapHalves<A, R, S>(f, x);
    return {std::move(l), std::move(r)};
  }
  template <class A, class X>
  [[nodiscard]] static Prod1<R, S, A> contramapConst(InputOf<X> b, const X& x) {
    return contramap<A>(detail::constantInput<A>(std::move(b)), x);
  }
};

// Compositions: a functor of consumers, each consumer mapped.
template <class P, ContravariantTag Q>
  requires requires { sizeof(Functor<P>); }
// P needs a Functor, not a contravariant mapping: it is mapped over in the ordinary direction, and
// only Q inside turns the direction round.
struct Contravariant<ComposeK<P, Q>> {
  template <class A, class F, class X>
  [[nodiscard]] static Compose<P, Q, A> contramap(F f, const X& x) {
    using B = InputOf<X>;
    // f is not moved on here, because P may hold several consumers: with three in a list, the
    // closure runs three times and needs f intact each time.
    return {Functor<P>::fmap(
        [f](const Ap<Q, B>& q) -> Ap<Q, A> { return Contravariant<Q>::template contramap<A>(f, q); }, x.getCompose)};
  }
  template <class A, class X>
  [[nodiscard]] static Compose<P, Q, A> contramapConst(InputOf<X> b, const X& x) {
    return contramap<A>(detail::constantInput<A>(std::move(b)), x);
  }
};
template <class P, ContravariantTag R>
  requires requires { sizeof(Functor<P>); }
struct Contravariant<Comp1K<P, R>> {
  template <class A, class F, class X>
  [[nodiscard]] static Comp1<P, R, A> contramap(F f, const X& x) {
    using B = InputOf<X>;
    return {Functor<P>::fmap(
        [f](const Ap<R, B>& q) -> Ap<R, A> { return Contravariant<R>::template contramap<A>(f, q); }, x.unComp1)};
  }
  template <class A, class X>
  [[nodiscard]] static Comp1<P, R, A> contramapConst(InputOf<X> b, const X& x) {
    return contramap<A>(detail::constantInput<A>(std::move(b)), x);
  }
};

}  // namespace orlith
