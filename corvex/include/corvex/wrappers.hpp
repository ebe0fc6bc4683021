/*
 * Builds each Divisible and Decidable specialization by inheriting from a small policy struct in
 * detail, which is handed the wrapper's type constructor or its field access. A call such as
 * divide<A>(h, x, y) turns x and y into operands, opens the wrapper, runs the inner type's own
 * operation and closes the wrapper again at A. Every Decidable here derives from the matching
 * Divisible and adds lose and choose, so it asks the inner consumer tags to be DecidableTag. The
 * one kind of shared state is the function-local BuiltOnce value behind conquer for products and
 * compositions.
 */
#pragma once
#include "orlith/cxx20.hpp"
// Divisible and Decidable for the shared wrapper and representation types:
// Proxy and U1 (nothing consumed, the splitter never called), Rec1, M1, Backwards
// and Reverse (delegating; nothing is reversed), the functor products FProduct and
// Prod1 (each side's result deferred), and the compositions Compose and Comp1 of an
// applicative outside and a consumer type inside.
#include <utility>

#include "corvex/consumers.hpp"
#include "corvex/divisible.hpp"
#include "orlith/consumer/contravariant_wrappers.hpp"
#include "orlith/generic/generic_rep.hpp"
#include "orlith/capability/wrappers.hpp"
#include "orlith/value/lifetime.hpp"

namespace corvex {

namespace detail {

// Proxy and U1: both operands evaluated, left first, then the single value.
template <template <class> class T>
struct NothingConsumed {
  // The result has no content, so the operand calls matter just for their effects: a left operand
  // that throws ends the call before the right one is looked at.
  template <class A, class H, class X, class Y>
  [[nodiscard]] static T<A> divide(H&&, const X& x, const Y& y) {
    (void)operand(x);
    (void)operand(y);
    return {};
  }
  template <class A>
  [[nodiscard]] static T<A> conquer() {
    return {};
  }
  template <class A, class H>
  [[nodiscard]] static T<A> lose(H&&) {
    return {};
  }
  // The choosing function is ignored just as the splitter is, so this reduces to divide and keeps
  // its left-first evaluation.
  template <class A, class H, class X, class Y>
  [[nodiscard]] static T<A> choose(H&& h, const X& x, const Y& y) {
    return divide<A>(std::forward<H>(h), x, y);
  }
};

// Single-field wrappers around an erased consumer of M: Wrap::wrap and Wrap::inner.
template <class M, class Wrap>
struct Delegating {
  // The splitter is used exactly once, so it is taken by value and moved into M's divide. Both
  // operand calls sit in one argument list, so C++ leaves their relative order open; code that
  // needs left before right must use separate statements, as ProductOps does.
  template <class A, class H, class X, class Y>
  [[nodiscard]] static auto divide(H h, const X& x, const Y& y) {
    return Wrap::template wrap<A>(
        Divisible<M>::template divide<A>(std::move(h), Wrap::inner(operand(x)), Wrap::inner(operand(y))));
  }
  // Wraps M's conquer anew on each call; unlike the products and compositions, no instance is kept
  // here.
  template <class A>
  [[nodiscard]] static auto conquer() {
    return Wrap::template wrap<A>(innerConquer<M, A>());
  }
};
// Kept apart from Delegating so that a wrapper around an M that is merely divisible still gets
// divide and conquer.
template <class M, class Wrap>
struct DelegatingChoice {
  template <class A, class H>
  [[nodiscard]] static auto lose(H h) {
    return Wrap::template wrap<A>(Decidable<M>::template lose<A>(std::move(h)));
  }
  template <class A, class H, class X, class Y>
  [[nodiscard]] static auto choose(H h, const X& x, const Y& y) {
    return Wrap::template wrap<A>(
        Decidable<M>::template choose<A>(std::move(h), Wrap::inner(operand(x)), Wrap::inner(operand(y))));
  }
};

// The input type A has to be named by the caller, since X, the type of the wrapped consumer, is
// deduced and need not reveal it. The inner function returns a reference into its argument, so the
// result must be used before that wrapper goes away; Delegating does so within a single return
// expression.
template <class P>
struct WrapRec1 {
  template <class A, class X>
  [[nodiscard]] static orlith::Rec1<P, A> wrap(X x) {
    return {std::move(x)};
  }
  template <class X>
  [[nodiscard]] static const auto& inner(const X& x) {
    return x.unRec1;
  }
};
template <class I, class R>
struct WrapM1 {
  template <class A, class X>
  [[nodiscard]] static orlith::M1<I, R, A> wrap(X x) {
    return {std::move(x)};
  }
  template <class X>
  [[nodiscard]] static const auto& inner(const X& x) {
    return x.unM1;
  }
};
template <class P>
struct WrapBackwards {
  template <class A, class X>
  [[nodiscard]] static orlith::Backwards<P, A> wrap(X x) {
    return {std::move(x)};
  }
  template <class X>
  [[nodiscard]] static const auto& inner(const X& x) {
    return x.forwards;
  }
};
template <class P>
struct WrapReverse {
  template <class A, class X>
  [[nodiscard]] static orlith::Reverse<P, A> wrap(X x) {
    return {std::move(x)};
  }
  template <class X>
  [[nodiscard]] static const auto& inner(const X& x) {
    return x.getReverse;
  }
};

// Products: both operands evaluated (left first); each side's result deferred.
template <template <class> class T, class P, class Q>
struct ProductOps {
  // Fields are paired by side, not by operand: the left result combines l.left with r.left, and
  // the right one combines l.right with r.right. Each lambda holds its own copy of h, because one
  // side may be forced long after this call returns while the other is never forced.
  template <class A, class H, class X, class Y>
  [[nodiscard]] static T<A> divide(H h, const X& x, const Y& y) {
    const auto& l = operand(x);
    const auto& r = operand(y);
    return {Lazy<orlith::Ap<P, A>>::deferOn(
                [h](const auto& xl, const auto& yl) -> orlith::Ap<P, A> {
                  return Divisible<P>::template divide<A>(h, xl, yl);
                },
                l.left, r.left),
            Lazy<orlith::Ap<Q, A>>::deferOn(
                [h](const auto& xr, const auto& yr) -> orlith::Ap<Q, A> {
                  return Divisible<Q>::template divide<A>(h, xr, yr);
                },
                l.right, r.right)};
  }
  // Takes no arguments, so one value per instantiation serves all callers. With constinit the
  // holder itself needs no dynamic initialization, and the value is built inside get.
  template <class A>
  [[nodiscard]] static T<A> conquer() {
    // The sides are settled before they are shared: forcing one never waits.
    static constinit orlith::BuiltOnce<T<A>> value;
    return value.get([] {
      return T<A>{Lazy<orlith::Ap<P, A>>::settledNow([] { return innerConquer<P, A>(); }),
                  Lazy<orlith::Ap<Q, A>>::settledNow([] { return innerConquer<Q, A>(); })};
    });
  }
};
template <template <class> class T, class P, class Q>
struct ProductChoice {
  // There are no operands to evaluate, so plain defer is enough. Each side calls lose of its own
  // consumer type with its own copy of h.
  template <class A, class H>
  [[nodiscard]] static T<A> lose(H h) {
    return {Lazy<orlith::Ap<P, A>>::defer([h]() -> orlith::Ap<P, A> { return Decidable<P>::template lose<A>(h); }),
            Lazy<orlith::Ap<Q, A>>::defer([h]() -> orlith::Ap<Q, A> { return Decidable<Q>::template lose<A>(h); })};
  }
  // Pairs the fields by side as divide does. The sides share no outcome of h: each hands its copy
  // to its own choose, so h must give the same answer for the same input if both sides are to take
  // the same branch.
  template <class A, class H, class X, class Y>
  [[nodiscard]] static T<A> choose(H h, const X& x, const Y& y) {
    const auto& l = operand(x);
    const auto& r = operand(y);
    return {Lazy<orlith::Ap<P, A>>::deferOn(
                [h](const auto& xl, const auto& yl) -> orlith::Ap<P, A> {
                  return Decidable<P>::template choose<A>(h, xl, yl);
                },
                l.left, r.left),
            Lazy<orlith::Ap<Q, A>>::deferOn(
                [h](const auto& xr, const auto& yr) -> orlith::Ap<Q, A> {
                  return Decidable<Q>::template choose<A>(h, xr, yr);
                },
                l.right, r.right)};
  }
};

// Compositions: g's operation lifted over f's applicative sequencing.
template <template <class> class T, class F, class G, class Field>
struct ComposeOps {
  // liftA2 combines the outer F layers, and the lambda divides the G consumers found inside. F
  // decides how often the lambda runs: with the usual list instance, 2 consumers in x and 3 in y
  // give 6 results. That is why h is captured and copied for each call, never moved out.
  template <class A, class H, class X, class Y>
  [[nodiscard]] static T<A> divide(H h, const X& x, const Y& y) {
    return {orlith::Applicative<F>::liftA2(
        [h](const auto& gx, const auto& gy) -> orlith::Ap<G, A> { return Divisible<G>::template divide<A>(h, gx, gy); },
        Field::get(operand(x)), Field::get(operand(y)))};
  }
  template <class A>
  [[nodiscard]] static T<A> conquer() {
    static constinit orlith::BuiltOnce<T<A>> value;
    return value.get([] { return T<A>{orlith::Applicative<F>::pure(innerConquer<G, A>())}; });
  }
};
template <template <class> class T, class F, class G, class Field>
struct ComposeChoice {
  template <class A, class H>
  [[nodiscard]] static T<A> lose(H h) {
    // Converting to Ap<G, A> before pure makes the F layer hold exactly that type, whatever
    // concrete type G's lose returns.
    return {orlith::Applicative<F>::pure(orlith::Ap<G, A>(Decidable<G>::template lose<A>(std::move(h))))};
  }
  template <class A, class H, class X, class Y>
  [[nodiscard]] static T<A> choose(H h, const X& x, const Y& y) {
    return {orlith::Applicative<F>::liftA2(
        [h](const auto& gx, const auto& gy) -> orlith::Ap<G, A> { return Decidable<G>::template choose<A>(h, gx, gy); },
        Field::get(operand(x)), Field::get(operand(y)))};
  }
};
// The two composition types name their field differently; this accessor and GetComp1 let
// ComposeOps and ComposeChoice serve both.
struct GetCompose {
  template <class X>
  static const auto& get(const X& x) {
    return x.getCompose;
  }
};
struct GetComp1 {
  template <class X>
  static const auto& get(const X& x) {
    return x.unComp1;
  }
};

// Fixes P and Q and leaves A open, since the policies expect a template of one parameter for T.
// The three structs below do the same for their types.
template <class P, class Q>
struct FProductOf {
  template <class A>
  using type = orlith::FProduct<P, Q, A>;
};
template <class P, class Q>
struct Prod1Of {
  template <class A>
  using type = orlith::Prod1<P, Q, A>;
};
template <class P, class Q>
struct ComposeOf {
  template <class A>
  using type = orlith::Compose<P, Q, A>;
};
template <class P, class Q>
struct Comp1Of {
  template <class A>
  using type = orlith::Comp1<P, Q, A>;
};

}  // namespace detail

template <>
struct Divisible<orlith::ProxyK> : orlith::Contravariant<orlith::ProxyK>,
                                     detail::NothingConsumed<orlith::Proxy> {
  using detail::NothingConsumed<orlith::Proxy>::divide;
  using detail::NothingConsumed<orlith::Proxy>::conquer;
};
// The policy already arrives through Divisible, so lose and choose are named from that base.
// Listing NothingConsumed as a direct base again would make it ambiguous.
template <>
struct Decidable<orlith::ProxyK> : Divisible<orlith::ProxyK> {
  using detail::NothingConsumed<orlith::Proxy>::lose;
  using detail::NothingConsumed<orlith::Proxy>::choose;
};
template <>
struct Divisible<orlith::U1K> : orlith::Contravariant<orlith::U1K>, detail::NothingConsumed<orlith::U1> {
  using detail::NothingConsumed<orlith::U1>::divide;
  using detail::NothingConsumed<orlith::U1>::conquer;
};
template <>
struct Decidable<orlith::U1K> : Divisible<orlith::U1K> {
  using detail::NothingConsumed<orlith::U1>::lose;
  using detail::NothingConsumed<orlith::U1>::choose;
};

template <DivisibleTag P>
struct Divisible<orlith::Rec1K<P>> : orlith::Contravariant<orlith::Rec1K<P>>,
                                       detail::Delegating<P, detail::WrapRec1<P>> {};
// DecidableTag has to imply DivisibleTag for P, because the base named here is the constrained
// Divisible specialization above. The wrappers below rely on the same implication.
template <DecidableTag P>
struct Decidable<orlith::Rec1K<P>> : Divisible<orlith::Rec1K<P>>, detail::DelegatingChoice<P, detail::WrapRec1<P>> {};
template <class I, DivisibleTag R>
struct Divisible<orlith::M1K<I, R>> : orlith::Contravariant<orlith::M1K<I, R>>,
                                        detail::Delegating<R, detail::WrapM1<I, R>> {};
template <class I, DecidableTag R>
struct Decidable<orlith::M1K<I, R>> : Divisible<orlith::M1K<I, R>>,
                                        detail::DelegatingChoice<R, detail::WrapM1<I, R>> {};
template <DivisibleTag P>
struct Divisible<orlith::BackwardsK<P>> : orlith::Contravariant<orlith::BackwardsK<P>>,
                                            detail::Delegating<P, detail::WrapBackwards<P>> {};
template <DecidableTag P>
struct Decidable<orlith::BackwardsK<P>> : Divisible<orlith::BackwardsK<P>>,
                                            detail::DelegatingChoice<P, detail::WrapBackwards<P>> {};
template <DivisibleTag P>
struct Divisible<orlith::ReverseK<P>> : orlith::Contravariant<orlith::ReverseK<P>>,
                                          detail::Delegating<P, detail::WrapReverse<P>> {};
template <DecidableTag P>
struct Decidable<orlith::ReverseK<P>> : Divisible<orlith::ReverseK<P>>,
                                          detail::DelegatingChoice<P, detail::WrapReverse<P>> {};

template <DivisibleTag P, DivisibleTag Q>
struct Divisible<orlith::FProductK<P, Q>> : orlith::Contravariant<orlith::FProductK<P, Q>>,
                                              detail::ProductOps<detail::FProductOf<P, Q>::template type, P, Q> {};
// Both sides must be decidable; if just one is, the product matches the Divisible specialization
// above but not this one.
template <DecidableTag P, DecidableTag Q>
struct Decidable<orlith::FProductK<P, Q>> : Divisible<orlith::FProductK<P, Q>>,
                                              detail::ProductChoice<detail::FProductOf<P, Q>::template type, P, Q> {};
template <DivisibleTag P, DivisibleTag Q>
struct Divisible<orlith::Prod1K<P, Q>> : orlith::Contravariant<orlith::Prod1K<P, Q>>,
                                           detail::ProductOps<detail::Prod1Of<P, Q>::template type, P, Q> {};
template <DecidableTag P, DecidableTag Q>
struct Decidable<orlith::Prod1K<P, Q>> : Divisible<orlith::Prod1K<P, Q>>,
                                           detail::ProductChoice<detail::Prod1Of<P, Q>::template type, P, Q> {};

// sizeof is ill-formed on an incomplete type, so this specialization drops out unless
// Applicative<F> is defined. F needs no consumer capability of its own, as divide runs on G.
template <class F, DivisibleTag G>
  requires requires { sizeof(orlith::Applicative<F>); }
struct Divisible<orlith::ComposeK<F, G>>
    : orlith::Contravariant<orlith::ComposeK<F, G>>,
      detail::ComposeOps<detail::ComposeOf<F, G>::template type, F, G, detail::GetCompose> {};
// A derived specialization does not inherit its base's constraints, so the Applicative requirement
// is repeated here.
template <class F, DecidableTag G>
  requires requires { sizeof(orlith::Applicative<F>); }
struct Decidable<orlith::ComposeK<F, G>>
    : Divisible<orlith::ComposeK<F, G>>,
      detail::ComposeChoice<detail::ComposeOf<F, G>::template type, F, G, detail::GetCompose> {};
template <class F, DivisibleTag G>
  requires requires { sizeof(orlith::Applicative<F>); }
struct Divisible<orlith::Comp1K<F, G>>
    : orlith::Contravariant<orlith::Comp1K<F, G>>,
      detail::ComposeOps<detail::Comp1Of<F, G>::template type, F, G, detail::GetComp1> {};
template <class F, DecidableTag G>
  requires requires { sizeof(orlith::Applicative<F>); }
struct Decidable<orlith::Comp1K<F, G>>
    : Divisible<orlith::Comp1K<F, G>>,
      detail::ComposeChoice<detail::Comp1Of<F, G>::template type, F, G, detail::GetComp1> {};

}  // namespace corvex
