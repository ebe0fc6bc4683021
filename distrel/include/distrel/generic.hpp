#pragma once
// Distributive operations derived from a type's generic representation.
//
// `GDistributive<R>::gcollect<F>(h, x)` exists for exactly the representation
// shapes U1, Par1, Rec1 P, M1, Prod1 and Comp1 P R. `genericCollect<G, F>` and
// `genericDistribute<G, F>` turn it into G's own operations through
// `platform::Generic1<G>` (from1, to1); `Generically<G>` is a ready provider:
//
//   template <> struct distrel::Distributive<V3K> : distrel::Generically<V3K> {};
//
// A type whose representation holds a sum of constructors, a field not
// mentioning the parameter, or no constructor at all is rejected with one
// message naming that shape.
#include <type_traits>
#include <utility>

#include "distrel/distributive.hpp"
#include "distrel/instances.hpp"
#include "platform/generic_rep.hpp"

namespace distrel {

// What keeps a representation from being derived, if anything.
enum class Shape { Derivable, Sum, ConstantField, NoConstructor, NotARepresentation };

template <class R>
struct GenericShape : std::integral_constant<Shape, Shape::NotARepresentation> {};
template <>
struct GenericShape<platform::U1K> : std::integral_constant<Shape, Shape::Derivable> {};
template <>
struct GenericShape<platform::Par1K> : std::integral_constant<Shape, Shape::Derivable> {};
template <class P>
struct GenericShape<platform::Rec1K<P>> : std::integral_constant<Shape, Shape::Derivable> {};
template <class I, class R>
struct GenericShape<platform::M1K<I, R>> : GenericShape<R> {};
template <class R, class S>
struct GenericShape<platform::Prod1K<R, S>>
    : std::integral_constant<Shape, GenericShape<R>::value != Shape::Derivable ? GenericShape<R>::value
                                                                               : GenericShape<S>::value> {};
template <class P, class R>
struct GenericShape<platform::Comp1K<P, R>> : GenericShape<R> {};
template <class R, class S>
struct GenericShape<platform::Sum1K<R, S>> : std::integral_constant<Shape, Shape::Sum> {};
template <class C>
struct GenericShape<platform::K1K<C>> : std::integral_constant<Shape, Shape::ConstantField> {};
template <>
struct GenericShape<platform::V1K> : std::integral_constant<Shape, Shape::NoConstructor> {};

template <class R>
inline constexpr bool derivable = GenericShape<R>::value == Shape::Derivable;

// One readable message for the first shape that cannot be derived.
template <class R>
constexpr void checkDerivable() {
  constexpr Shape s = GenericShape<R>::value;
  static_assert(s != Shape::Sum,
                "distrel: cannot derive Distributive: the representation holds a sum of constructors (Sum1)");
  static_assert(s != Shape::ConstantField,
                "distrel: cannot derive Distributive: the representation holds a field that does not mention the "
                "parameter (K1)");
  static_assert(s != Shape::NoConstructor, "distrel: cannot derive Distributive: the type has no constructor (V1)");
  static_assert(s != Shape::NotARepresentation, "distrel: cannot derive Distributive: not a representation type");
}

template <class R>
struct GDistributive;

template <class R, class F, class H, class X>
auto gcollect(const H& h, const Lazy<X>& x) {
  return GDistributive<R>::template gcollect<F>(h, x);
}

template <>
struct GDistributive<platform::U1K> {
  template <class F, class H, class X>
  static auto gcollect(const H&, const Lazy<X>&) {
    return platform::U1<Collected<F, H, X>>{};
  }
};

template <>
struct GDistributive<platform::Par1K> {
  template <class F, class H, class X>
  static auto gcollect(const H& h, const Lazy<X>& x) {
    return Distributive<platform::Par1K>::template collect<F>(h, x);
  }
};

template <class P>
struct GDistributive<platform::Rec1K<P>> {
  template <class F, class H, class X>
  static auto gcollect(const H& h, const Lazy<X>& x) {
    using C = Collected<F, H, X>;
    return platform::Rec1<P, C>{Ops<P>::template collect<F>(detail::unwrapped<platform::Rec1K<P>>(h), x)};
  }
};

template <class I, class R>
struct GDistributive<platform::M1K<I, R>> {
  template <class F, class H, class X>
  static auto gcollect(const H& h, const Lazy<X>& x) {
    using C = Collected<F, H, X>;
    return platform::M1<I, R, C>{
        GDistributive<R>::template gcollect<F>(detail::unwrapped<platform::M1K<I, R>>(h), x)};
  }
};

// y = fmap_F h x once, shared by the two deferred halves.
template <class R, class S>
struct GDistributive<platform::Prod1K<R, S>> {
  static constexpr auto left = [](const auto& p) -> const auto& { return p.left.force(); };
  static constexpr auto right = [](const auto& p) -> const auto& { return p.right.force(); };

  template <class F, class H, class X>
  static auto gcollect(const H& h, const Lazy<X>& x) {
    using C = Collected<F, H, X>;
    using Y = decltype(platform::Functor<F>::fmap(h, std::declval<const X&>()));
    auto y = Lazy<Y>::deferOn([h](const X& v) { return platform::Functor<F>::fmap(h, v); }, x);
    using L = decltype(GDistributive<R>::template gcollect<F>(left, y));
    using RR = decltype(GDistributive<S>::template gcollect<F>(right, y));
    return platform::Prod1<R, S, C>{Lazy<L>::defer([y] { return GDistributive<R>::template gcollect<F>(left, y); }),
                                    Lazy<RR>::defer([y] { return GDistributive<S>::template gcollect<F>(right, y); })};
  }
};

// P's collect, then R's generic distribute inside every P-element.
template <class P, class R>
struct GDistributive<platform::Comp1K<P, R>> {
  template <class F, class H, class X>
  static auto gcollect(const H& h, const Lazy<X>& x) {
    using C = Collected<F, H, X>;
    auto collected = Ops<P>::template collect<F>(detail::unwrapped<platform::Comp1K<P, R>>(h), x);
    return platform::Comp1<P, R, C>{platform::Functor<P>::fmap(
        [](const auto& fr) {
          return GDistributive<R>::template gcollect<F>(Identity{}, Lazy<std::decay_t<decltype(fr)>>::value(fr));
        },
        collected)};
  }
};

// to1 (gcollect (from1 . h) x).
template <class G, class F, class H, class X>
auto genericCollect(const H& h, X&& x) {
  using R = platform::Rep1<G>;
  checkDerivable<R>();
  if constexpr (derivable<R>) {
    auto lx = detail::asLazy(std::forward<X>(x));
    using LX = typename decltype(lx)::value_type;
    using C = Collected<F, H, LX>;
    auto toRep = [h](const auto& a) {
      auto g = h(a);
      return platform::from1<G, Arg<decltype(g)>>(g);
    };
    return platform::to1<G, C>(GDistributive<R>::template gcollect<F>(toRep, lx));
  }
}

// to1 (gcollect id (fmap_F from1 x)).
template <class G, class F, class X>
auto genericDistribute(X&& x) {
  using R = platform::Rep1<G>;
  checkDerivable<R>();
  if constexpr (derivable<R>) {
    auto lx = detail::asLazy(std::forward<X>(x));
    using LX = typename decltype(lx)::value_type;
    using C = Distributed<F, LX>;
    auto toRep = [](const auto& g) { return platform::from1<G, Arg<decltype(g)>>(g); };
    using Y = decltype(platform::Functor<F>::fmap(toRep, std::declval<const LX&>()));
    auto reps = Lazy<Y>::deferOn([toRep](const LX& v) { return platform::Functor<F>::fmap(toRep, v); }, lx);
    return platform::to1<G, C>(GDistributive<R>::template gcollect<F>(Identity{}, reps));
  }
}

// A provider whose collect and distribute are derived from G's representation.
template <class G>
struct Generically {
  template <class F, class X>
  static auto distribute(const Lazy<X>& x) {
    return genericDistribute<G, F>(x);
  }
  template <class F, class H, class X>
  static auto collect(const H& h, const Lazy<X>& x) {
    return genericCollect<G, F>(h, x);
  }
};

}  // namespace distrel
