/*
 * Turns a structure F<G<A>> inside out into G<F<A>>, with one Distributive specialization per
 * supported functor G. Shared bases hold the algorithms, and specializations choose a base and get
 * at the wrapped value through detail::Field. Wrappers, readers, compositions and products recurse
 * through Ops<P>, so an inner functor needs a provider of its own. Their distributeM views the
 * action as a WrappedMonad functor, takes the ordinary functor path and strips the adapter at the
 * end. The structure arrives as a Lazy, and the moment it is forced differs: at once for single
 * values and complex numbers, on application for functions and readers, on use of a half for
 * products.
 */
#pragma once
#include "orlith/cxx20.hpp"
// Distributive providers for the platform's functors: single-value wrappers,
// proxies, functions, the reader and identity transformers, compositions,
// products, backwards and reversed wrappers, complex numbers, wrapped monads and
// the representation types U1, Par1, Rec1, M1, Prod1 and Comp1.
#include <functional>
#include <memory>
#include <utility>

#include "distrel/distributive.hpp"
#include "orlith/value/complex.hpp"
#include "orlith/capability/function.hpp"
#include "orlith/capability/functor.hpp"
#include "orlith/generic/generic_rep.hpp"
#include "orlith/value/lazy.hpp"
#include "orlith/capability/monad.hpp"
#include "orlith/capability/monoid_functors.hpp"
#include "orlith/consumer/transformers_reader.hpp"
#include "orlith/capability/wrappers.hpp"

namespace distrel {

using orlith::Functor;

// M<A> for a structure X = M<G<A>> of a sequencing type M.
template <class M, class X>
using DistributedM =
    decltype(orlith::liftM<M>(std::declval<detail::Probe<detail::OwnArg>>(), std::declval<const X&>()));

namespace detail {

// x, deferred, seen through the wrapped-monad adapter.
template <class M, class X>
[[nodiscard]] auto adapt(const Lazy<X>& x) {
  using W = orlith::WrappedMonad<M, Arg<X>>;
  // Wrapping is deferred together with x, so presenting an action as a functor does not force it.
  return Lazy<W>::deferOn([](const X& m) { return W{m}; }, x);
}

inline constexpr auto unwrapMonad = [](const auto& w) { return w.unwrapMonad; };

// Field access of the single-field wrappers: `get` unwraps, `wrap<C>` wraps.
template <class K>
struct Field;
// The tagged and value-wrapper cases inherit this access, so those templates must keep their
// payload in a member called value.
template <>
struct Field<orlith::IdentityK> {
  template <class W>
  [[nodiscard]] static auto get(W&& w) {
    // Plain auto returns the field by value, not a reference into the wrapper. Forwarding before
    // the member access lets a non-const rvalue wrapper give up its field by move, while an lvalue
    // is copied from.
    return std::forward<W>(w).value;
  }
};
template <class S>
struct Field<orlith::TaggedK<S>> : Field<orlith::IdentityK> {};
template <template <class> class W>
struct Field<orlith::ValueWrapperK<W>> : Field<orlith::IdentityK> {};
template <>
struct Field<orlith::Par1K> {
  template <class W>
  [[nodiscard]] static auto get(W&& w) {
    return std::forward<W>(w).unPar1;
  }
};
template <class P>
struct Field<orlith::BackwardsK<P>> {
  template <class W>
  [[nodiscard]] static auto get(W&& w) {
    return std::forward<W>(w).forwards;
  }
};
template <class P>
struct Field<orlith::ReverseK<P>> {
  template <class W>
  [[nodiscard]] static auto get(W&& w) {
    return std::forward<W>(w).getReverse;
  }
};
template <class P>
struct Field<orlith::IdentityTK<P>> {
  template <class W>
  [[nodiscard]] static auto get(W&& w) {
    return std::forward<W>(w).runIdentityT;
  }
};
template <class P>
struct Field<orlith::Rec1K<P>> {
  template <class W>
  [[nodiscard]] static auto get(W&& w) {
    return std::forward<W>(w).unRec1;
  }
};
template <class I, class R>
struct Field<orlith::M1K<I, R>> {
  template <class W>
  [[nodiscard]] static auto get(W&& w) {
    return std::forward<W>(w).unM1;
  }
};
template <class P>
struct Field<orlith::WrappedMonadK<P>> {
  template <class W>
  [[nodiscard]] static auto get(W&& w) {
    return std::forward<W>(w).unwrapMonad;
  }
};
template <class P, class Q>
struct Field<orlith::ComposeK<P, Q>> {
  template <class W>
  [[nodiscard]] static auto get(W&& w) {
    return std::forward<W>(w).getCompose;
  }
};
template <class P, class R>
struct Field<orlith::Comp1K<P, R>> {
  template <class W>
  [[nodiscard]] static auto get(W&& w) {
    return std::forward<W>(w).unComp1;
  }
};

// w is a const lvalue here, so the field is copied out and the source structure keeps its
// elements.
template <class K>
inline constexpr auto unwrap = [](const auto& w) { return Field<K>::get(w); };

// a -> unwrap (h a), the unwrap fused into the caller's function.
template <class K, class H>
[[nodiscard]] auto unwrapped(const H& h) {
  // h is captured by value because the returned function can outlive this call, for instance
  // inside a deferred product half. When h returns by value, h(a) is a temporary and get can move
  // the field out of it.
  return [h](const auto& a) { return Field<K>::get(h(a)); };
}

}  // namespace detail

// Single-value wrappers: collect is F's mapping itself, distribute maps the unwrap.
template <class K>
struct SingleValueDistributive {
  template <class F, class X>
  [[nodiscard]] static auto distribute(const Lazy<X>& x) {
    // Forcing happens here and not in the result, so a failing x throws from distribute itself.
    // Example: a vector of Identity{1} and Identity{2} becomes one Identity holding {1, 2}.
    auto r = Functor<F>::fmap(detail::unwrap<K>, x.force());
    return Ap<K, decltype(r)>{std::move(r)};
  }
  template <class F, class H, class X>
  [[nodiscard]] static auto collect(const H& h, const Lazy<X>& x) {
    // The fused function unwraps each h(a) during the one mapping, so no intermediate F of
    // wrappers is built.
    auto r = Functor<F>::fmap(detail::unwrapped<K>(h), x.force());
    return Ap<K, decltype(r)>{std::move(r)};
  }
  template <class M, class X>
  [[nodiscard]] static auto distributeM(const Lazy<X>& x) {
    auto r = orlith::liftM<M>(detail::unwrap<K>, x.force());
    return Ap<K, decltype(r)>{std::move(r)};
  }
  template <class M, class H, class X>
  [[nodiscard]] static auto collectM(const H& h, const Lazy<X>& x) {
    // Two lifts, unlike collect: the inner one turns the action's result into a wrapper through h,
    // the outer one opens that wrapper.
    auto r = orlith::liftM<M>(detail::unwrap<K>, orlith::liftM<M>(h, x.force()));
    return Ap<K, decltype(r)>{std::move(r)};
  }
};

// The key is repeated as the base's argument because the base uses it both to pick the Field and
// to rebuild the wrapper through Ap.
template <>
struct Distributive<orlith::IdentityK> : SingleValueDistributive<orlith::IdentityK> {};
template <class S>
struct Distributive<orlith::TaggedK<S>> : SingleValueDistributive<orlith::TaggedK<S>> {};
template <template <class> class W>
struct Distributive<orlith::ValueWrapperK<W>> : SingleValueDistributive<orlith::ValueWrapperK<W>> {};
template <>
struct Distributive<orlith::Par1K> : SingleValueDistributive<orlith::Par1K> {};

// No value: every operation is the constant, touching neither function nor structure.
template <template <class> class T>
struct ConstantDistributive {
  // Only the type of the argument matters, to work out T's element type. Since x is not forced, a
  // structure whose evaluation would throw still gives a result.
  template <class F, class X>
  [[nodiscard]] static auto distribute(const Lazy<X>&) {
    return T<Distributed<F, X>>{};
  }
  template <class F, class H, class X>
  [[nodiscard]] static auto collect(const H&, const Lazy<X>&) {
    return T<Collected<F, H, X>>{};
  }
  template <class M, class X>
  [[nodiscard]] static auto distributeM(const Lazy<X>&) {
    return T<DistributedM<M, X>>{};
  }
  template <class M, class H, class X>
  [[nodiscard]] static auto collectM(const H&, const Lazy<X>&) {
    using Y = decltype(orlith::liftM<M>(std::declval<const H&>(), std::declval<const X&>()));
    // Y is the structure's type after mapping h, found in an unevaluated decltype, so h is not
    // called.
    return T<DistributedM<M, Y>>{};
  }
};
template <>
struct Distributive<orlith::ProxyK> : ConstantDistributive<orlith::Proxy> {};
template <>
struct Distributive<orlith::U1K> : ConstantDistributive<orlith::U1> {};

// Functions from E: every application maps over the structure anew.
template <class E>
struct Distributive<orlith::FunctionK<E>> {
  // The result type is deduced by invoking f as an lvalue on a const E&, which spares callers from
  // spelling out the mapped structure's type.
  template <class Fun>
  [[nodiscard]] static auto asFn(Fun f) {
    return orlith::Fn<E, std::invoke_result_t<Fun&, const E&>>(std::move(f));
  }
  template <class F, class X>
  [[nodiscard]] static auto distribute(const Lazy<X>& x) {
    // x is forced inside the function, so distribute accepts a failing structure and the failure
    // appears at application. For the functions e + 1 and e * 10 applied to 3, the mapping gives
    // {4, 30}. e is copied into the inner function because F's fmap may keep that function beyond
    // this call.
    return asFn([x](const E& e) { return Functor<F>::fmap([e](const auto& k) { return k(e); }, x.force()); });
  }
  // h is shared by every application and by every mapping those applications return.
  template <class F, class H, class X>
  [[nodiscard]] static auto collect(const H& h, const Lazy<X>& x) {
    // The shared pointer keeps h alive for inner functions that outlast the Fn, without copying h
    // per application. The const pointee requires h to be callable as const.
    auto shared = std::make_shared<const H>(h);
    return asFn([shared, x](const E& e) {
      // Builds the function for a and applies it at once, so h is called again in every
      // application. With h(a) = e -> a - e, the elements {5, 7} at e = 1 give {4, 6}.
      return Functor<F>::fmap([shared, e](const auto& a) { return (*shared)(a)(e); }, x.force());
    });
  }
  template <class M, class X>
  [[nodiscard]] static auto distributeM(const Lazy<X>& x) {
    return asFn([x](const E& e) {
      // bind and pure spell out a mapping with M's own operations: take the function k the action
      // yields, apply it to e and return the value.
      return orlith::bind<M>(x.force(), [e](const auto& k) { return orlith::Monad<M>::pure(k(e)); });
    });
  }
  // The mapped action is formed once and shared by every application.
  template <class M, class H, class X>
  [[nodiscard]] static auto collectM(const H& h, const Lazy<X>& x) {
    using Y = decltype(orlith::liftM<M>(h, std::declval<const X&>()));
    // What is shared is the action, not its outcome: an IO action obtained for two arguments still
    // performs its effects once per run.
    auto action = Lazy<Y>::deferOn([h](const X& v) { return orlith::liftM<M>(h, v); }, x);
    return asFn([action](const E& e) {
      return orlith::bind<M>(action.force(), [e](const auto& k) { return orlith::Monad<M>::pure(k(e)); });
    });
  }
};

// ReaderT E P: the reader runs P's collect with every element's reader run at the same e.
template <class E, class P>
struct Distributive<orlith::ReaderTK<E, P>> {
  template <class F, class X>
  [[nodiscard]] static auto distribute(const Lazy<X>& x) {
    using C = Distributed<F, X>;
    // P's collect is started anew for each environment, because the element function depends on e.
    // That function owns a copy of e since P may defer its work: a product calls it only when a
    // half is used.
    return orlith::ReaderT<E, P, C>{[x](const E& e) {
      return Ops<P>::template collect<F>([e](const auto& m) { return m.runReaderT(e); }, x);
    }};
  }
  template <class F, class H, class X>
  [[nodiscard]] static auto collect(const H& h, const Lazy<X>& x) {
    using C = Collected<F, H, X>;
    return orlith::ReaderT<E, P, C>{[h, x](const E& e) {
      // h(a) is a reader that is run at e immediately, so no structure of readers is formed on the
      // way.
      return Ops<P>::template collect<F>([h, e](const auto& a) { return h(a).runReaderT(e); }, x);
    }};
  }
  template <class M, class X>
  [[nodiscard]] static auto distributeM(const Lazy<X>& x) {
    using C = DistributedM<M, X>;
    return orlith::ReaderT<E, P, C>{[x](const E& e) {
      // P's collect needs a functor, so M enters as WrappedMonadK<M>. Inner is then a P of
      // WrappedMonad values, and the last mapping strips them to reach the element type C.
      auto inner = Ops<P>::template collect<orlith::WrappedMonadK<M>>(
          [e](const auto& w) { return w.runReaderT(e); }, detail::adapt<M>(x));
      return Functor<P>::fmap(detail::unwrapMonad, inner);
    }};
  }
};

// Wrappers around one inner distributive P: everything is P's collect.
// Inner maps unwrapMonad over P for distributeM (P's fmap, or P's liftM).
template <class K, class P, template <class> class W>
struct DelegatingDistributive {
  template <class F, class X>
  [[nodiscard]] static auto distribute(const Lazy<X>& x) {
    // The element function opens W, P's collect yields P<F<A>>, and W is closed around it. x is
    // passed on unforced, so the evaluation time is decided by P's provider.
    return W<Distributed<F, X>>{Ops<P>::template collect<F>(detail::unwrap<K>, x)};
  }
  template <class F, class H, class X>
  [[nodiscard]] static auto collect(const H& h, const Lazy<X>& x) {
    return W<Collected<F, H, X>>{Ops<P>::template collect<F>(detail::unwrapped<K>(h), x)};
  }
  template <class M, class X>
  [[nodiscard]] static auto distributeM(const Lazy<X>& x) {
    // The adapter has to stay until P's structure is built, since P's collect works on
    // WrappedMonad elements; only then can unwrapMonad be mapped over the result.
    auto inner = Ops<P>::template collect<orlith::WrappedMonadK<M>>(detail::unwrap<K>, detail::adapt<M>(x));
    return W<DistributedM<M, X>>{Functor<P>::fmap(detail::unwrapMonad, inner)};
  }
};

// The three base arguments have to agree: the key selects the field to open, P supplies the
// operations, and the key's alias template rebuilds the wrapper.
template <class P>
struct Distributive<orlith::BackwardsK<P>>
    : DelegatingDistributive<orlith::BackwardsK<P>, P, orlith::BackwardsK<P>::template type> {};
template <class P>
struct Distributive<orlith::ReverseK<P>>
    : DelegatingDistributive<orlith::ReverseK<P>, P, orlith::ReverseK<P>::template type> {};
template <class P>
struct Distributive<orlith::IdentityTK<P>>
    : DelegatingDistributive<orlith::IdentityTK<P>, P, orlith::IdentityTK<P>::template type> {};
template <class P>
struct Distributive<orlith::Rec1K<P>>
    : DelegatingDistributive<orlith::Rec1K<P>, P, orlith::Rec1K<P>::template type> {};
template <class I, class R>
struct Distributive<orlith::M1K<I, R>>
    : DelegatingDistributive<orlith::M1K<I, R>, R, orlith::M1K<I, R>::template type> {};

// WrappedMonad P: as the wrappers above, but distributeM maps with P's own liftM.
template <class P>
struct Distributive<orlith::WrappedMonadK<P>>
    : DelegatingDistributive<orlith::WrappedMonadK<P>, P, orlith::WrappedMonadK<P>::template type> {
  template <class M, class X>
  [[nodiscard]] static auto distributeM(const Lazy<X>& x) {
    using K = orlith::WrappedMonadK<P>;
    // This definition hides the inherited one. Two wrapped monads meet here: K opens the outer
    // WrappedMonad over P, while WrappedMonadK<M> is the adapter around the action being
    // distributed.
    auto inner = Ops<P>::template collect<orlith::WrappedMonadK<M>>(detail::unwrap<K>, detail::adapt<M>(x));
    return orlith::WrappedMonad<P, DistributedM<M, X>>{orlith::liftM<P>(detail::unwrapMonad, inner)};
  }
};

// Compositions P<Q<A>>: P's collect, then Q's distribute inside every P-element.
template <class K, class P, class Q, template <class> class W>
struct ComposeDistributive {
  // collected has the shape P<F<Q<A>>>. Each fq is an F<Q<A>> that Q's distribute turns into
  // Q<F<A>>, giving P<Q<F<A>>> inside W. C is passed explicitly because it cannot be deduced from
  // the argument.
  template <class F, class C, class Y>
  [[nodiscard]] static W<C> inner(const Y& collected) {
    return W<C>{Functor<P>::fmap(
        [](const auto& fq) { return Ops<Q>::template distribute<F>(Lazy<std::decay_t<decltype(fq)>>::value(fq)); },
        collected)};
  }
  template <class F, class X>
  [[nodiscard]] static auto distribute(const Lazy<X>& x) {
    return inner<F, Distributed<F, X>>(Ops<P>::template collect<F>(detail::unwrap<K>, x));
  }
  template <class F, class H, class X>
  [[nodiscard]] static auto collect(const H& h, const Lazy<X>& x) {
    // Only the first stage differs from distribute: h is applied while P collects, and Q's stage
    // receives the same shape either way.
    return inner<F, Collected<F, H, X>>(Ops<P>::template collect<F>(detail::unwrapped<K>(h), x));
  }
  template <class M, class X>
  [[nodiscard]] static auto distributeM(const Lazy<X>& x) {
    // The adapter plays the part of F, so both levels use the ordinary distribute. Functor<K> then
    // reaches through P and Q in one mapping to strip it from the innermost values.
    auto r = distribute<orlith::WrappedMonadK<M>>(detail::adapt<M>(x));
    return Functor<K>::fmap(detail::unwrapMonad, r);
  }
};
template <class P, class Q>
struct Distributive<orlith::ComposeK<P, Q>>
    : ComposeDistributive<orlith::ComposeK<P, Q>, P, Q, orlith::ComposeK<P, Q>::template type> {};
template <class P, class R>
struct Distributive<orlith::Comp1K<P, R>>
    : ComposeDistributive<orlith::Comp1K<P, R>, P, R, orlith::Comp1K<P, R>::template type> {};

// Products: two deferred halves; collect maps h once into one shared structure.
template <class P, class Q, template <class> class W>
struct ProductDistributive {
  // The trailing return type makes the selectors return a reference; plain auto would return a
  // copy of the half for every element. Forcing one half leaves the other alone.
  static constexpr auto left = [](const auto& p) -> const auto& { return p.left.force(); };
  static constexpr auto right = [](const auto& p) -> const auto& { return p.right.force(); };

  template <class F, class C, class X>
  [[nodiscard]] static W<C> halves(const Lazy<X>& y) {
    using L = decltype(Ops<P>::template collect<F>(left, y));
    using R = decltype(Ops<Q>::template collect<F>(right, y));
    // Each closure owns its own y handle, so a half stays usable after this call and can be forced
    // without the other. L and R come from unevaluated expressions, so naming them runs neither
    // provider.
    return W<C>{Lazy<L>::defer([y] { return Ops<P>::template collect<F>(left, y); }),
                Lazy<R>::defer([y] { return Ops<Q>::template collect<F>(right, y); })};
  }
  template <class F, class X>
  [[nodiscard]] static auto distribute(const Lazy<X>& x) {
    return halves<F, Distributed<F, X>>(x);
  }
  template <class F, class H, class X>
  [[nodiscard]] static auto collect(const H& h, const Lazy<X>& x) {
    using Y = decltype(Functor<F>::fmap(h, std::declval<const X&>()));
    // Both halves select from y, so h need not be called separately for left and right. The
    // mapping is deferred, and h stays uncalled until a half needs y.
    auto y = Lazy<Y>::deferOn([h](const X& v) { return Functor<F>::fmap(h, v); }, x);
    return halves<F, Collected<F, H, X>>(y);
  }
  template <class M, class X>
  [[nodiscard]] static auto distributeM(const Lazy<X>& x) {
    using WM = orlith::WrappedMonadK<M>;
    using C = DistributedM<M, X>;
    auto wx = detail::adapt<M>(x);
    // Each half holds its own action made from wx. Running both therefore runs the caller's action
    // twice, and no outcome is carried from one to the other.
    return W<C>{Lazy<Ap<P, C>>::defer([wx] {
                  return Functor<P>::fmap(detail::unwrapMonad, Ops<P>::template collect<WM>(left, wx));
                }),
                Lazy<Ap<Q, C>>::defer([wx] {
                  return Functor<Q>::fmap(detail::unwrapMonad, Ops<Q>::template collect<WM>(right, wx));
                })};
  }
};
template <class P, class Q>
struct Distributive<orlith::FProductK<P, Q>>
    : ProductDistributive<P, Q, orlith::FProductK<P, Q>::template type> {};
template <class R, class S>
struct Distributive<orlith::Prod1K<R, S>> : ProductDistributive<R, S, orlith::Prod1K<R, S>::template type> {};

// Complex numbers: both parts computed when the number is, the real part first.
template <>
struct Distributive<orlith::ComplexK> {
  static constexpr auto real = [](const auto& c) { return c.real; };
  static constexpr auto imag = [](const auto& c) { return c.imag; };

  template <class F, class Y>
  [[nodiscard]] static auto parts(const Y& y) {
    // y is mapped twice, once per part, and separate statements fix the order. The result type is
    // taken from re, so both parts must map to the same type.
    auto re = Functor<F>::fmap(real, y);
    auto im = Functor<F>::fmap(imag, y);
    return orlith::Complex<decltype(re)>{std::move(re), std::move(im)};
  }
  template <class F, class X>
  [[nodiscard]] static auto distribute(const Lazy<X>& x) {
    return parts<F>(x.force());
  }
  template <class F, class H, class X>
  [[nodiscard]] static auto collect(const H& h, const Lazy<X>& x) {
    // h is mapped once and both parts read the result; with a vector, mapping per part would call
    // h twice per element. The temporary lives until parts returns.
    return parts<F>(Functor<F>::fmap(h, x.force()));
  }
  template <class M, class X>
  [[nodiscard]] static auto distributeM(const Lazy<X>& x) {
    // Both lifts start from the same action, so running both parts runs that action twice.
    auto re = orlith::liftM<M>(real, x.force());
    auto im = orlith::liftM<M>(imag, x.force());
    return orlith::Complex<decltype(re)>{std::move(re), std::move(im)};
  }
};

}  // namespace distrel
