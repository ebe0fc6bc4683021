#pragma once
#include "orlith/cxx20.hpp"
// Divisible and decidable consumer types.
//
// `Divisible<K>` (extends `orlith::Contravariant<K>`) splits one input into two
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
// views, or `Mapped`/`Thunk` deferrals of the operand's input type, handed on
// unevaluated and uncopied, or values of any type that converts to it, converted
// at most once, when the operand evaluates its input (`orlith::partNeed`). An operand
// may be given as a `Lazy` consumer, evaluated only where the operation runs it.
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "orlith/consumer/consumers.hpp"
#include "orlith/consumer/contravariant.hpp"
#include "orlith/value/either.hpp"
#include "orlith/value/lazy.hpp"
#include "orlith/value/need.hpp"
#include "orlith/value/need_parts.hpp"
#include "orlith/generic/type_record.hpp"
#include "orlith/value/unit.hpp"
#include "orlith/value/lifetime.hpp"

namespace corvex {

using orlith::Either;
using orlith::Lazy;
using orlith::Need;
using orlith::Unit;
using orlith::Void;

template <class K>
struct Divisible;
template <class K>
struct Decidable;

template <class K>
concept DivisibleTag = orlith::ContravariantTag<K> && requires { sizeof(Divisible<K>); };
template <class K>
concept DecidableTag = DivisibleTag<K> && requires { sizeof(Decidable<K>); };

// Operands: a consumer, or a `Lazy` of one evaluated where it is run.
template <class X>
[[nodiscard]] const auto& operand(const X& x) {
  if constexpr (orlith::IsLazy<X>::value) {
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
using OperandInput = orlith::InputOf<typename OperandType<std::decay_t<X>>::type>;

// The two sides of a router's answer, as views.
template <class B, class C, class E, class OnLeft, class OnRight>
decltype(auto) route(const E& e, OnLeft&& onLeft, OnRight&& onRight) {
  if (const auto* l = e.leftIf()) return onLeft(orlith::partNeed<B>(*l).need());
  return onRight(orlith::partNeed<C>(*e.rightIf()).need());
}

template <DivisibleTag K, class A, class H, class X, class Y>
[[nodiscard]] auto divide(H h, X x, Y y) {
  return Divisible<K>::template divide<A>(std::move(h), std::move(x), std::move(y));
}
template <DivisibleTag K, class A>
[[nodiscard]] auto conquer() {
  return Divisible<K>::template conquer<A>();
}
template <DecidableTag K, class A, class H>
[[nodiscard]] auto lose(H h) {
  return Decidable<K>::template lose<A>(std::move(h));
}
template <DecidableTag K, class A, class H, class X, class Y>
[[nodiscard]] auto choose(H h, X x, Y y) {
  return Decidable<K>::template choose<A>(std::move(h), std::move(x), std::move(y));
}

// The identity as splitter or router: hands the evaluated input on.
struct Identity {
  template <class T>
  [[nodiscard]] const T& operator()(const T& t) const noexcept {
    return t;
  }
};

// Consumer of pairs: the first component to x, the second to y.
template <DivisibleTag K, class X, class Y>
[[nodiscard]] auto divided(X x, Y y) {
  using P = std::pair<OperandInput<X>, OperandInput<Y>>;
  return Divisible<K>::template divide<P>(Identity{}, std::move(x), std::move(y));
}
template <DivisibleTag K>
[[nodiscard]] auto conquered() {
  return Divisible<K>::template conquer<Unit>();
}

// Contravariant mapping by divide and conquer: the splitter gives the unit value
// and g v deferred; the conquer consumer is the left operand, x the right one, so
// g runs only if x evaluates its input.
template <DivisibleTag K, class A, class G, class X>
[[nodiscard]] auto liftD(G g, X x) {
  using B = OperandInput<X>;
  auto unitConsumer = Lazy<decltype(Divisible<K>::template conquer<Unit>())>::defer(
      [] { return Divisible<K>::template conquer<Unit>(); });
  auto splitter = [g = std::move(g)](Need<A> v) {
    return std::pair<Unit, orlith::Mapped<B, A, G>>(std::piecewise_construct, std::forward_as_tuple(),
                                                       std::forward_as_tuple(g, v));
  };
  return Divisible<K>::template divide<A>(std::move(splitter), std::move(unitConsumer), std::move(x));
}

template <DecidableTag K>
[[nodiscard]] auto lost() {
  return Decidable<K>::template lose<Void>(Identity{});
}
template <DecidableTag K, class X, class Y>
[[nodiscard]] auto chosen(X x, Y y) {
  using E = Either<OperandInput<X>, OperandInput<Y>>;
  return Decidable<K>::template choose<E>(Identity{}, std::move(x), std::move(y));
}

// Pairs with deferred components, as the lazy transformers consume them.
using orlith::LazyPair;
using orlith::LazyTriple;

namespace detail {
// The value type of part I of what g gives for an A.
template <std::size_t I, class A, class G>
using FanoutPart = orlith::PartValueOf<std::tuple_element_t<I, std::remove_cvref_t<orlith::NeedResult<A, G>>>>;
}  // namespace detail

// ((b, s), (c, s)) from a deferred pair (a, s), evaluating nothing: s and
// t = g a are each one deferred computation shared by both halves, so g runs at most
// once however both halves are used. b and c are g's parts as B and C, by default
// the parts' own value types.
template <class A, class S, class G, class B = detail::FanoutPart<0, A, G>, class C = detail::FanoutPart<1, A, G>>
[[nodiscard]] auto lazyFanout(G g, Lazy<LazyPair<A, S>> p) {
  using T = std::remove_cvref_t<orlith::NeedResult<A, G>>;
  using PS = LazyPair<A, S>;
  Lazy<S> s = Lazy<S>::deferOn([](const PS& q) -> S { return q.second.force(); }, p);
  Lazy<T> t = Lazy<T>::deferOn(
      [g = std::move(g)](const PS& q) -> T {
        auto f = [&g](Need<A> a) -> T { return orlith::callNeed<A>(g, a); };
        return f(Need<A>(q.first));
      },
      p);
  Lazy<B> b = Lazy<B>::deferOn([](const T& r) -> B { return orlith::partNeed<B>(std::get<0>(r)).get(); }, t);
  Lazy<C> c = Lazy<C>::deferOn([](const T& r) -> C { return orlith::partNeed<C>(std::get<1>(r)).get(); }, t);
  return std::pair<LazyPair<B, S>, LazyPair<C, S>>({b, s}, {c, s});
}

// ((b, s), (c, s)) after evaluating the pair (a, s) and then g a; b and c are g's
// parts as B and C (by default the parts' own value types), s is copied.
template <class A, class S, class G, class B = detail::FanoutPart<0, A, G>, class C = detail::FanoutPart<1, A, G>>
[[nodiscard]] auto strictFanout(const G& g, const std::pair<A, S>& p) {
  auto&& r = orlith::callNeed<A>(g, Need<A>(p.first));
  return std::pair<std::pair<B, S>, std::pair<C, S>>({orlith::partNeed<B>(std::get<0>(r)).get(), p.second},
                                                      {orlith::partNeed<C>(std::get<1>(r)).get(), p.second});
}

// The first component, never the second.
template <class A, class B>
[[nodiscard]] const A& lazyFst(const LazyPair<A, B>& p) {
  return p.first.force();
}

namespace detail {
// The inner consumer type's conquer for inputs X in its erased form, computed once
// per table, at first use.
template <class M, class X>
[[nodiscard]] const orlith::Ap<M, X>& innerConquer() {
  static constinit orlith::BuiltOnce<orlith::Ap<M, X>> value;
  return value.get([] { return orlith::Ap<M, X>(Divisible<M>::template conquer<X>()); });
}
}  // namespace detail

// Capability records.
inline constexpr std::string_view package = "corvex";

}  // namespace corvex

template <class K>
struct orlith::TypeRecordOf<corvex::Divisible<K>> {
  static constexpr TypeRecord value{"Divisible", "Corvex.Divisible", corvex::package};
};
template <class K>
struct orlith::TypeRecordOf<corvex::Decidable<K>> {
  static constexpr TypeRecord value{"Decidable", "Corvex.Divisible", corvex::package};
};
