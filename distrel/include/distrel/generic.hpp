#pragma once
#include "orlith/cxx20.hpp"
// Distributive operations derived from a type's generic representation.
//
// `GDistributive<R>::gcollect<F>(h, x)` exists for exactly the representation
// shapes U1, Par1, Rec1 P, M1, Prod1 and Comp1 P R. `genericCollect<G, F>` and
// `genericDistribute<G, F>` turn it into G's own operations through
// `orlith::Generic1<G>` (from1, to1); `Generically<G>` is a ready provider:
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
#include "orlith/generic/generic_rep.hpp"

namespace distrel {

// What keeps a representation from being derived, if anything.
enum class Shape { Derivable, Sum, ConstantField, NoConstructor, NotARepresentation };

template <class R>
struct GenericShape : std::integral_constant<Shape, Shape::NotARepresentation> {};
template <>
struct GenericShape<orlith::U1K> : std::integral_constant<Shape, Shape::Derivable> {};
template <>
struct GenericShape<orlith::Par1K> : std::integral_constant<Shape, Shape::Derivable> {};
template <class P>
struct GenericShape<orlith::Rec1K<P>> : std::integral_constant<Shape, Shape::Derivable> {};
template <class I, class R>
struct GenericShape<orlith::M1K<I, R>> : GenericShape<R> {};
template <class R, class S>
struct GenericShape<orlith::Prod1K<R, S>>
    : std::integral_constant<Shape, GenericShape<R>::value != Shape::Derivable ? GenericShape<R>::value
                                                                               : GenericShape<S>::value> {};
template <class P, class R>
struct GenericShape<orlith::Comp1K<P, R>> : GenericShape<R> {};
template <class R, class S>
struct GenericShape<orlith::Sum1K<R, S>> : std::integral_constant<Shape, Shape::Sum> {};
template <class C>
struct GenericShape<orlith::K1K<C>> : std::integral_constant<Shape, Shape::ConstantField> {};
template <>
struct GenericShape<orlith::V1K> : std::integral_constant<Shape, Shape::NoConstructor> {};

template <class R>
inline constexpr bool derivable = GenericShape<R>::value == Shape::Derivable;

// One readable message for the first shape that cannot be derived.
template <class R>
constexpr void checkDerivable() {
  constexpr Shape s = GenericShape<R>::value;
  static_assert(s != Shape::Sum,
                "distrel: cannot derive Distributive: the representation holds a sum of constructors (two or more "
                "orlith::Con in the description's Constructors)");
  static_assert(s != Shape::ConstantField,
                "distrel: cannot derive Distributive: the representation holds a field that does not mention the "
                "parameter (an orlith::ConstField in the description)");
  static_assert(s != Shape::NoConstructor,
                "distrel: cannot derive Distributive: the type has no constructor (an empty orlith::Cons<> in the "
                "description)");
  static_assert(s != Shape::NotARepresentation, "distrel: cannot derive Distributive: not a representation type");
}

template <class R>
struct GDistributive;

template <class R, class F, class H, class X>
[[nodiscard]] auto gcollect(const H& h, const Lazy<X>& x) {
  return GDistributive<R>::template gcollect<F>(h, x);
}

template <>
struct GDistributive<orlith::U1K> {
  template <class F, class H, class X>
  [[nodiscard]] static auto gcollect(const H&, const Lazy<X>&) {
    return orlith::U1<Collected<F, H, X>>{};
  }
};

template <>
struct GDistributive<orlith::Par1K> {
  template <class F, class H, class X>
  [[nodiscard]] static auto gcollect(const H& h, const Lazy<X>& x) {
    return Distributive<orlith::Par1K>::template collect<F>(h, x);
  }
};

template <class P>
struct GDistributive<orlith::Rec1K<P>> {
  template <class F, class H, class X>
  [[nodiscard]] static auto gcollect(const H& h, const Lazy<X>& x) {
    using C = Collected<F, H, X>;
    return orlith::Rec1<P, C>{Ops<P>::template collect<F>(detail::unwrapped<orlith::Rec1K<P>>(h), x)};
  }
};

template <class I, class R>
struct GDistributive<orlith::M1K<I, R>> {
  template <class F, class H, class X>
  [[nodiscard]] static auto gcollect(const H& h, const Lazy<X>& x) {
    using C = Collected<F, H, X>;
    return orlith::M1<I, R, C>{
        GDistributive<R>::template gcollect<F>(detail::unwrapped<orlith::M1K<I, R>>(h), x)};
  }
};

// y = fmap_F h x once, shared by the two deferred halves.
template <class R, class S>
struct GDistributive<orlith::Prod1K<R, S>> {
  static constexpr auto left = [](const auto& p) -> const auto& { return p.left.force(); };
  static constexpr auto right = [](const auto& p) -> const auto& { return p.right.force(); };

  template <class F, class H, class X>
  [[nodiscard]] static auto gcollect(const H& h, const Lazy<X>& x) {
    using C = Collected<F, H, X>;
    using Y = decltype(orlith::Functor<F>::fmap(h, std::declval<const X&>()));
    auto y = Lazy<Y>::deferOn([h](const X& v) { return orlith::Functor<F>::fmap(h, v); }, x);
    using L = decltype(GDistributive<R>::template gcollect<F>(left, y));
    using RR = decltype(GDistributive<S>::template gcollect<F>(right, y));
    return orlith::Prod1<R, S, C>{Lazy<L>::defer([y] { return GDistributive<R>::template gcollect<F>(left, y); }),
                                    Lazy<RR>::defer([y] { return GDistributive<S>::template gcollect<F>(right, y); })};
  }
};

// P's collect, then R's generic distribute inside every P-element.
template <class P, class R>
struct GDistributive<orlith::Comp1K<P, R>> {
  template <class F, class H, class X>
  [[nodiscard]] static auto gcollect(const H& h, const Lazy<X>& x) {
    using C = Collected<F, H, X>;
    auto collected = Ops<P>::template collect<F>(detail::unwrapped<orlith::Comp1K<P, R>>(h), x);
    return orlith::Comp1<P, R, C>{orlith::Functor<P>::fmap(
        [](const auto& fr) {
          return GDistributive<R>::template gcollect<F>(Id{}, Lazy<std::decay_t<decltype(fr)>>::value(fr));
        },
        collected)};
  }
};

namespace detail {

// The platform's own functors: they cannot tell whether a mapping that is the
// identity at run time took place.
template <class F>
inline constexpr bool ownFunctor = std::is_same_v<F, orlith::VectorK> || std::is_same_v<F, orlith::OptionalK> ||
                                   std::is_same_v<F, orlith::IdentityK>;

template <class Field>
inline constexpr bool plainField = std::is_same_v<Field, orlith::ParField>;
template <class P>
inline constexpr bool plainField<orlith::RecField<P>> = true;

template <class Cs>
struct SelectorShape : std::false_type {};
template <class... Fs>
struct SelectorShape<orlith::Cons<orlith::Con<Fs...>>>
    : std::bool_constant<(sizeof...(Fs) > 0) && (plainField<Fs> && ...)> {};

// A described record of one constructor whose fields are the parameter or P of
// it: its representation is the record seen through its field selectors, so for
// the platform's own functors the conversions to and from it are skipped and
// each field is computed from y directly (each field once, as to1 would). A list
// of records of plain fields is split into its columns in one pass.
template <class G>
concept SelectorRecord = orlith::Described1<G> && SelectorShape<typename orlith::Describe1<G>::Constructors>::value;

template <class G, class Cs>
struct Selectors;
template <class G, class... Fs>
struct Selectors<G, orlith::Cons<orlith::Con<Fs...>>> {
  using D = orlith::Describe1<G>;

  template <std::size_t J, class F, class Field, class Y>
  [[nodiscard]] static auto field(const Lazy<Y>& y) {
    auto select = [](const auto& g) -> const auto& {
      return std::get<J>(D::template fields<0, Arg<decltype(g)>>(g));
    };
    if constexpr (std::is_same_v<Field, orlith::ParField>) {
      return orlith::Functor<F>::fmap(select, y.force());
    } else {
      return Ops<typename orlith::ArgOfRecField<Field>::type>::template collect<F>(select, y);
    }
  }
  template <class F, class C, class Y, std::size_t... J>
  [[nodiscard]] static Ap<G, C> build(const Lazy<Y>& y, std::index_sequence<J...>) {
    return D::template make<0, C>(field<J, F, Fs>(y)...);
  }
  // Lists of plain fields: every column filled in one pass over y.
  template <class C, class Y, std::size_t... J>
  [[nodiscard]] static Ap<G, C> columns(const Lazy<Y>& y, std::index_sequence<J...>) {
    const Y& v = y.force();
    using A = Arg<typename Y::value_type>;
    using Row = decltype(D::template fields<0, A>(std::declval<const typename Y::value_type&>()));
    std::tuple<std::vector<std::decay_t<std::tuple_element_t<J, Row>>>...> out;
    (std::get<J>(out).reserve(v.size()), ...);
    for (const auto& g : v) {
      Row row = D::template fields<0, A>(g);
      (std::get<J>(out).push_back(std::get<J>(row)), ...);
    }
    return D::template make<0, C>(std::move(std::get<J>(out))...);
  }
  template <class F, class C, class Y>
  [[nodiscard]] static Ap<G, C> run(const Lazy<Y>& y) {
    if constexpr (std::is_same_v<F, orlith::VectorK> && (std::is_same_v<Fs, orlith::ParField> && ...)) {
      return columns<C>(y, std::index_sequence_for<Fs...>{});
    } else {
      return build<F, C>(y, std::index_sequence_for<Fs...>{});
    }
  }
};

}  // namespace detail

// to1 (gcollect (from1 . h) x).
template <class G, class F, class H, class X>
[[nodiscard]] auto genericCollect(const H& h, X&& x) {
  using R = orlith::Rep1<G>;
  checkDerivable<R>();
  if constexpr (derivable<R>) {
    auto lx = detail::asLazy(std::forward<X>(x));
    using LX = typename decltype(lx)::value_type;
    using C = Collected<F, H, LX>;
    if constexpr (detail::ownFunctor<F> && detail::SelectorRecord<G>) {
      using Y = decltype(orlith::Functor<F>::fmap(h, std::declval<const LX&>()));
      auto y = Lazy<Y>::value(orlith::Functor<F>::fmap(h, lx.force()));
      return detail::Selectors<G, typename orlith::Describe1<G>::Constructors>::template run<F, C>(y);
    }
    auto toRep = [h](const auto& a) {
      auto g = h(a);
      return orlith::from1<G, Arg<decltype(g)>>(g);
    };
    return orlith::to1<G, C>(GDistributive<R>::template gcollect<F>(toRep, lx));
  }
}

// to1 (gcollect id (fmap_F from1 x)).
template <class G, class F, class X>
[[nodiscard]] auto genericDistribute(X&& x) {
  using R = orlith::Rep1<G>;
  checkDerivable<R>();
  if constexpr (derivable<R>) {
    auto lx = detail::asLazy(std::forward<X>(x));
    using LX = typename decltype(lx)::value_type;
    using C = Distributed<F, LX>;
    if constexpr (detail::ownFunctor<F> && detail::SelectorRecord<G>) {
      return detail::Selectors<G, typename orlith::Describe1<G>::Constructors>::template run<F, C>(lx);
    }
    auto toRep = [](const auto& g) { return orlith::from1<G, Arg<decltype(g)>>(g); };
    using Y = decltype(orlith::Functor<F>::fmap(toRep, std::declval<const LX&>()));
    auto reps = Lazy<Y>::deferOn([toRep](const LX& v) { return orlith::Functor<F>::fmap(toRep, v); }, lx);
    return orlith::to1<G, C>(GDistributive<R>::template gcollect<F>(Id{}, reps));
  }
}

// A provider whose collect and distribute are derived from G's representation.
template <class G>
struct Generically {
  template <class F, class X>
  [[nodiscard]] static auto distribute(const Lazy<X>& x) {
    return genericDistribute<G, F>(x);
  }
  template <class F, class H, class X>
  [[nodiscard]] static auto collect(const H& h, const Lazy<X>& x) {
    return genericCollect<G, F>(h, x);
  }
};

}  // namespace distrel
