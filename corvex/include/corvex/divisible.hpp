#pragma once
// Divisible and decidable consumer types.
//
// `Divisible<K>` (extends `platform::Contravariant<K>`) splits one input into two
// parts, each consumed by its own consumer, and has a consumer that accepts every
// input; `Decidable<K>` (extends `Divisible<K>`) routes each input to one of two
// consumers, and has a consumer for inputs of the empty type. Neither has default
// operations: every provider supplies all of them.
//
//   Divisible<K>::divide<A>(h, x, y)  h: A -> pair (b, c); x consumes b, y consumes c
//   Divisible<K>::conquer<A>()        accepts any A
//   Decidable<K>::lose<A>(h)          h: A -> Void
//   Decidable<K>::choose<A>(h, x, y)  h: A -> Either (b, c); Left to x, Right to y
//
// A splitter's or router's parts may be values, references, `Lazy` or `Need`
// views, or `Mapped`/`Thunk` deferrals; they are handed on unevaluated. An operand
// may be given as a `Lazy` consumer, evaluated only where the operation runs it.
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/consumers.hpp"
#include "platform/contravariant.hpp"
#include "platform/either.hpp"
#include "platform/lazy.hpp"
#include "platform/need.hpp"
#include "platform/type_record.hpp"
#include "platform/unit.hpp"

namespace corvex {

using platform::Either;
using platform::Lazy;
using platform::Need;
using platform::Unit;
using platform::Void;

template <class K>
struct Divisible;
template <class K>
struct Decidable;

template <class K>
concept DivisibleTag = platform::ContravariantTag<K> && requires { sizeof(Divisible<K>); };
template <class K>
concept DecidableTag = DivisibleTag<K> && requires { sizeof(Decidable<K>); };

// Operands: a consumer, or a `Lazy` of one evaluated where it is run.
template <class X>
const auto& operand(const X& x) {
  if constexpr (platform::IsLazy<X>::value) {
    return x.force();
  } else {
    return x;
  }
}
template <class X>
struct OperandType {
  using type = X;
};
template <class X>
struct OperandType<Lazy<X>> {
  using type = X;
};
template <class X>
using OperandInput = platform::InputOf<typename OperandType<std::decay_t<X>>::type>;

// The two sides of a router's answer, as views.
template <class B, class C, class E, class OnLeft, class OnRight>
decltype(auto) route(const E& e, OnLeft&& onLeft, OnRight&& onRight) {
  if (const auto* l = e.leftIf()) return onLeft(platform::needOf<B>(*l));
  return onRight(platform::needOf<C>(*e.rightIf()));
}

template <DivisibleTag K, class A, class H, class X, class Y>
auto divide(H h, X x, Y y) {
  return Divisible<K>::template divide<A>(std::move(h), std::move(x), std::move(y));
}
template <DivisibleTag K, class A>
auto conquer() {
  return Divisible<K>::template conquer<A>();
}
template <DecidableTag K, class A, class H>
auto lose(H h) {
  return Decidable<K>::template lose<A>(std::move(h));
}
template <DecidableTag K, class A, class H, class X, class Y>
auto choose(H h, X x, Y y) {
  return Decidable<K>::template choose<A>(std::move(h), std::move(x), std::move(y));
}

// The identity as splitter or router: hands the evaluated input on.
struct Identity {
  template <class T>
  const T& operator()(const T& t) const noexcept {
    return t;
  }
};

// Consumer of pairs: the first component to x, the second to y.
template <DivisibleTag K, class X, class Y>
auto divided(X x, Y y) {
  using P = std::pair<OperandInput<X>, OperandInput<Y>>;
  return Divisible<K>::template divide<P>(Identity{}, std::move(x), std::move(y));
}
template <DivisibleTag K>
auto conquered() {
  return Divisible<K>::template conquer<Unit>();
}

// Contravariant mapping by divide and conquer: the splitter gives the unit value
// and g v deferred; the conquer consumer is the left operand, x the right one, so
// g runs only if x evaluates its input.
template <DivisibleTag K, class A, class G, class X>
auto liftD(G g, X x) {
  using B = OperandInput<X>;
  auto unitConsumer = Lazy<decltype(Divisible<K>::template conquer<Unit>())>::defer(
      [] { return Divisible<K>::template conquer<Unit>(); });
  auto splitter = [g = std::move(g)](Need<A> v) {
    return std::pair<Unit, platform::Mapped<B, A, G>>(std::piecewise_construct, std::forward_as_tuple(),
                                                       std::forward_as_tuple(g, v));
  };
  return Divisible<K>::template divide<A>(std::move(splitter), std::move(unitConsumer), std::move(x));
}

template <DecidableTag K>
auto lost() {
  return Decidable<K>::template lose<Void>(Identity{});
}
template <DecidableTag K, class X, class Y>
auto chosen(X x, Y y) {
  using E = Either<OperandInput<X>, OperandInput<Y>>;
  return Decidable<K>::template choose<E>(Identity{}, std::move(x), std::move(y));
}

// Pairs with deferred components, as the lazy transformers consume them.
using platform::LazyPair;
using platform::LazyTriple;

// ((b, s), (c, s)) from a deferred pair (a, s), evaluating nothing: s and
// t = g a are each one deferred computation shared by both halves, so g runs at most
// once however both halves are used.
template <class A, class S, class G>
auto lazyFanout(G g, Lazy<LazyPair<A, S>> p) {
  using T = std::remove_cvref_t<platform::NeedResult<A, G>>;
  using B = platform::PartValueOf<std::tuple_element_t<0, T>>;
  using C = platform::PartValueOf<std::tuple_element_t<1, T>>;
  using PS = LazyPair<A, S>;
  Lazy<S> s = Lazy<S>::deferOn([](const PS& q) -> S { return q.second.force(); }, p);
  Lazy<T> t = Lazy<T>::deferOn(
      [g = std::move(g)](const PS& q) -> T {
        auto f = [&g](Need<A> a) -> T { return platform::callNeed<A>(g, a); };
        return f(Need<A>(q.first));
      },
      p);
  Lazy<B> b = Lazy<B>::deferOn([](const T& r) -> B { return platform::needOf<B>(std::get<0>(r)).get(); }, t);
  Lazy<C> c = Lazy<C>::deferOn([](const T& r) -> C { return platform::needOf<C>(std::get<1>(r)).get(); }, t);
  return std::pair<LazyPair<B, S>, LazyPair<C, S>>({b, s}, {c, s});
}

// ((b, s), (c, s)) after evaluating the pair (a, s) and then g a; b, c and s are
// copied as they are.
template <class A, class S, class G>
auto strictFanout(const G& g, const std::pair<A, S>& p) {
  auto&& r = platform::callNeed<A>(g, Need<A>(p.first));
  using T = std::remove_cvref_t<decltype(r)>;
  using B = platform::PartValueOf<std::tuple_element_t<0, T>>;
  using C = platform::PartValueOf<std::tuple_element_t<1, T>>;
  return std::pair<std::pair<B, S>, std::pair<C, S>>({platform::needOf<B>(std::get<0>(r)).get(), p.second},
                                                      {platform::needOf<C>(std::get<1>(r)).get(), p.second});
}

// The first component, never the second.
template <class A, class B>
const A& lazyFst(const LazyPair<A, B>& p) {
  return p.first.force();
}

namespace detail {
// The inner consumer type's conquer for inputs X in its erased form, computed once
// per table, at first use.
template <class M, class X>
const Lazy<platform::Ap<M, X>>& innerConquer() {
  static const Lazy<platform::Ap<M, X>> cell =
      Lazy<platform::Ap<M, X>>::defer([] { return platform::Ap<M, X>(Divisible<M>::template conquer<X>()); });
  return cell;
}
}  // namespace detail

// Capability records.
inline constexpr std::string_view package = "corvex";

}  // namespace corvex

template <class K>
struct platform::TypeRecordOf<corvex::Divisible<K>> {
  static constexpr TypeRecord value{"Divisible", "Corvex.Divisible", corvex::package};
};
template <class K>
struct platform::TypeRecordOf<corvex::Decidable<K>> {
  static constexpr TypeRecord value{"Decidable", "Corvex.Divisible", corvex::package};
};
