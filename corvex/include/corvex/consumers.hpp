#pragma once
// Divisible and Decidable for the consumer types: predicates, equivalences,
// comparisons, output functions into a monoid, settable state variables and the
// constant consumers.
#include <functional>
#include <type_traits>
#include <utility>

#include "corvex/divisible.hpp"
#include "platform/consumers.hpp"
#include "platform/functor.hpp"
#include "platform/io.hpp"
#include "platform/monoid.hpp"
#include "platform/ordering.hpp"

namespace corvex {

using platform::Ordering;

namespace detail {

template <class A, class H>
PLATFORM_FLATTEN inline decltype(auto) split(const H& h, Need<A> v) {
  return platform::callNeed<A>(h, v);
}

template <class B, class P>
PLATFORM_FLATTEN inline Need<B> firstOf(const P& p) {
  return platform::needOf<B>(std::get<0>(p));
}
template <class C, class P>
PLATFORM_FLATTEN inline Need<C> secondOf(const P& p) {
  return platform::needOf<C>(std::get<1>(p));
}

// Applies a function into the empty type; it never returns.
template <class A, class H>
[[noreturn]] void loseWith(const H& h, Need<A> v) {
  const Void& nothing = platform::callNeed<A>(h, v);
  platform::absurd(nothing);
}

// The monoid's identity, deferred, one per monoid type.
template <class M>
const Lazy<M>& memptyCell() {
  static const Lazy<M> cell = Lazy<M>::defer([] { return platform::Monoid<M>::mempty(); });
  return cell;
}

}  // namespace detail

template <>
struct Divisible<platform::PredicateK> : platform::Contravariant<platform::PredicateK> {
  template <class A, class H, class X, class Y>
  static auto divide(H h, X x, Y y) {
    using B = OperandInput<X>;
    using C = OperandInput<Y>;
    return platform::predicate<A>([h = std::move(h), x = std::move(x), y = std::move(y)](Need<A> v) PLATFORM_FLATTEN -> bool {
      auto&& p = detail::split<A>(h, v);
      if (!operand(x)(detail::firstOf<B>(p))) return false;
      return operand(y)(detail::secondOf<C>(p));
    });
  }
  template <class A>
  static auto conquer() {
    return platform::predicate<A>([](Need<A>) { return true; });
  }
};
template <>
struct Decidable<platform::PredicateK> : Divisible<platform::PredicateK> {
  template <class A, class H>
  static auto lose(H h) {
    return platform::predicate<A>([h = std::move(h)](Need<A> v) -> bool { detail::loseWith<A>(h, v); });
  }
  template <class A, class H, class X, class Y>
  static auto choose(H h, X x, Y y) {
    using B = OperandInput<X>;
    using C = OperandInput<Y>;
    return platform::predicate<A>([h = std::move(h), x = std::move(x), y = std::move(y)](Need<A> v) PLATFORM_FLATTEN -> bool {
      auto&& e = detail::split<A>(h, v);
      return route<B, C>(e, [&](Need<B> b) { return operand(x)(b); }, [&](Need<C> c) { return operand(y)(c); });
    });
  }
};

// Equivalence and Comparison: the splitter is applied to both inputs before either
// operand runs; the left test decides unless it answers equal.
namespace detail {
template <class R, R Equal, class Make>
struct Lexicographic {
  template <class A, class H, class X, class Y>
  static auto divide(H h, X x, Y y) {
    using B = OperandInput<X>;
    using C = OperandInput<Y>;
    return Make::template make<A>([h = std::move(h), x = std::move(x), y = std::move(y)](Need<A> u, Need<A> w) PLATFORM_FLATTEN -> R {
      auto&& p = split<A>(h, u);
      auto&& q = split<A>(h, w);
      R r = operand(x)(firstOf<B>(p), firstOf<B>(q));
      if (r != Equal) return r;
      return operand(y)(secondOf<C>(p), secondOf<C>(q));
    });
  }
  template <class A>
  static auto conquer() {
    return Make::template make<A>([](Need<A>, Need<A>) { return Equal; });
  }
  template <class A, class H>
  static auto lose(H h) {
    return Make::template make<A>([h = std::move(h)](Need<A> u, Need<A>) -> R { loseWith<A>(h, u); });
  }
  // Inputs on different sides: `Unequal` (Left against Right) or `Reversed` (Right against Left).
  template <class A, R LeftRight, R RightLeft, class H, class X, class Y>
  static auto chooseWith(H h, X x, Y y) {
    using B = OperandInput<X>;
    using C = OperandInput<Y>;
    return Make::template make<A>([h = std::move(h), x = std::move(x), y = std::move(y)](Need<A> u, Need<A> w) PLATFORM_FLATTEN -> R {
      auto&& e1 = split<A>(h, u);
      auto&& e2 = split<A>(h, w);
      const auto* l1 = e1.leftIf();
      const auto* l2 = e2.leftIf();
      if (l1 && l2) return operand(x)(platform::needOf<B>(*l1), platform::needOf<B>(*l2));
      if (!l1 && !l2) return operand(y)(platform::needOf<C>(*e1.rightIf()), platform::needOf<C>(*e2.rightIf()));
      return l1 ? LeftRight : RightLeft;
    });
  }
};
struct MakeEquivalence {
  template <class A, class F>
  static auto make(F f) {
    return platform::equivalence<A>(std::move(f));
  }
};
struct MakeComparison {
  template <class A, class F>
  static auto make(F f) {
    return platform::comparison<A>(std::move(f));
  }
};
using EquivalenceOps = Lexicographic<bool, true, MakeEquivalence>;
using ComparisonOps = Lexicographic<Ordering, Ordering::EQ, MakeComparison>;
}  // namespace detail

template <>
struct Divisible<platform::EquivalenceK> : platform::Contravariant<platform::EquivalenceK> {
  template <class A, class H, class X, class Y>
  static auto divide(H h, X x, Y y) {
    return detail::EquivalenceOps::divide<A>(std::move(h), std::move(x), std::move(y));
  }
  template <class A>
  static auto conquer() {
    return detail::EquivalenceOps::conquer<A>();
  }
};
template <>
struct Decidable<platform::EquivalenceK> : Divisible<platform::EquivalenceK> {
  template <class A, class H>
  static auto lose(H h) {
    return detail::EquivalenceOps::lose<A>(std::move(h));
  }
  template <class A, class H, class X, class Y>
  static auto choose(H h, X x, Y y) {
    return detail::EquivalenceOps::chooseWith<A, false, false>(std::move(h), std::move(x), std::move(y));
  }
};

template <>
struct Divisible<platform::ComparisonK> : platform::Contravariant<platform::ComparisonK> {
  template <class A, class H, class X, class Y>
  static auto divide(H h, X x, Y y) {
    return detail::ComparisonOps::divide<A>(std::move(h), std::move(x), std::move(y));
  }
  template <class A>
  static auto conquer() {
    return detail::ComparisonOps::conquer<A>();
  }
};
template <>
struct Decidable<platform::ComparisonK> : Divisible<platform::ComparisonK> {
  template <class A, class H>
  static auto lose(H h) {
    return detail::ComparisonOps::lose<A>(std::move(h));
  }
  template <class A, class H, class X, class Y>
  static auto choose(H h, X x, Y y) {
    return detail::ComparisonOps::chooseWith<A, Ordering::LT, Ordering::GT>(std::move(h), std::move(x),
                                                                            std::move(y));
  }
};

// Output functions into a monoid: the two outputs combined by the by-need
// `mappendNeed`, left output first; both are computed only if the monoid asks.
template <platform::MonoidType R>
struct Divisible<platform::OpK<R>> : platform::Contravariant<platform::OpK<R>> {
  template <class A, class H, class X, class Y>
  static auto divide(H h, X x, Y y) {
    using B = OperandInput<X>;
    using C = OperandInput<Y>;
    return platform::op<R, A>([h = std::move(h), x = std::move(x), y = std::move(y)](Need<A> v) -> R {
      auto&& p = detail::split<A>(h, v);
      Need<B> b = detail::firstOf<B>(p);
      Need<C> c = detail::secondOf<C>(p);
      auto left = [&x, b]() -> R { return operand(x)(b); };
      auto right = [&y, c]() -> R { return operand(y)(c); };
      platform::Thunk<R, decltype(left)> l(left);
      platform::Thunk<R, decltype(right)> r(right);
      return platform::mappendNeed<R>(l.need(), r.need());
    });
  }
  template <class A>
  static auto conquer() {
    return platform::op<R, A>([](Need<A>) -> R { return detail::memptyCell<R>().force(); });
  }
};
template <platform::MonoidType R>
struct Decidable<platform::OpK<R>> : Divisible<platform::OpK<R>> {
  template <class A, class H>
  static auto lose(H h) {
    return platform::op<R, A>([h = std::move(h)](Need<A> v) -> R { detail::loseWith<A>(h, v); });
  }
  template <class A, class H, class X, class Y>
  static auto choose(H h, X x, Y y) {
    using B = OperandInput<X>;
    using C = OperandInput<Y>;
    return platform::op<R, A>([h = std::move(h), x = std::move(x), y = std::move(y)](Need<A> v) -> R {
      auto&& e = detail::split<A>(h, v);
      return route<B, C>(e, [&](Need<B> b) -> R { return operand(x)(b); },
                         [&](Need<C> c) -> R { return operand(y)(c); });
    });
  }
};

// Setters: applying one runs nothing. The divided setter's action, when run,
// splits the input, runs the left action, then the right one, and gives the right
// one's result.
template <>
struct Divisible<platform::SettableStateVarK> : platform::Contravariant<platform::SettableStateVarK> {
  using Action = platform::IO<Unit>;
  template <class A, class H, class X, class Y>
  static auto divide(H h, X x, Y y) {
    using B = OperandInput<X>;
    using C = OperandInput<Y>;
    auto parts = std::make_shared<const std::tuple<H, X, Y>>(std::move(h), std::move(x), std::move(y));
    return platform::settableStateVar<A>([parts](Need<A> v) {
      return Action([parts, in = v.share()]() -> Unit {
        const auto& [h, x, y] = *parts;
        auto&& p = detail::split<A>(h, Need<A>(in));
        operand(x)(detail::firstOf<B>(p)).run();
        return operand(y)(detail::secondOf<C>(p)).run();
      });
    });
  }
  template <class A>
  static auto conquer() {
    return platform::settableStateVar<A>([](Need<A>) { return platform::returnIO(Unit{}); });
  }
};
template <>
struct Decidable<platform::SettableStateVarK> : Divisible<platform::SettableStateVarK> {
  using Action = platform::IO<Unit>;
  template <class A, class H>
  static auto lose(H h) {
    return platform::settableStateVar<A>([h = std::move(h)](Need<A> v) -> Action { detail::loseWith<A>(h, v); });
  }
  template <class A, class H, class X, class Y>
  static auto choose(H h, X x, Y y) {
    using B = OperandInput<X>;
    using C = OperandInput<Y>;
    return platform::settableStateVar<A>([h = std::move(h), x = std::move(x), y = std::move(y)](Need<A> v) -> Action {
      auto&& e = detail::split<A>(h, v);
      return route<B, C>(e, [&](Need<B> b) -> Action { return operand(x)(b); },
                         [&](Need<C> c) -> Action { return operand(y)(c); });
    });
  }
};

// The constant consumers: the held values combined, the splitter never called.
// They have no Decidable.
template <platform::MonoidType R>
struct Divisible<platform::ConstantK<R>> : platform::Contravariant<platform::ConstantK<R>> {
  template <class A, class H, class X, class Y>
  static platform::Constant<R, A> divide(H&&, const X& x, const Y& y) {
    return {platform::Monoid<R>::mappend(operand(x).value, operand(y).value)};
  }
  template <class A>
  static platform::Constant<R, A> conquer() {
    return {detail::memptyCell<R>().force()};
  }
};
template <platform::MonoidType R>
struct Divisible<platform::ConstK<R>> : platform::Contravariant<platform::ConstK<R>> {
  template <class A, class H, class X, class Y>
  static platform::Const<R, A> divide(H&&, const X& x, const Y& y) {
    return {platform::Monoid<R>::mappend(operand(x).value, operand(y).value)};
  }
  template <class A>
  static platform::Const<R, A> conquer() {
    return {detail::memptyCell<R>().force()};
  }
};

// Alt delegates to the wrapped consumer type.
template <DivisibleTag K>
struct Divisible<platform::AltK<K>> : platform::Contravariant<platform::AltK<K>> {
  template <class A, class H, class X, class Y>
  static auto divide(H h, const X& x, const Y& y) {
    auto inner = Divisible<K>::template divide<A>(std::move(h), operand(x).getAlt, operand(y).getAlt);
    return platform::Alt<K, A, decltype(inner)>{std::move(inner)};
  }
  template <class A>
  static auto conquer() {
    static const auto inner = Divisible<K>::template conquer<A>();
    return platform::Alt<K, A, std::remove_const_t<decltype(inner)>>{inner};
  }
};
template <DecidableTag K>
struct Decidable<platform::AltK<K>> : Divisible<platform::AltK<K>> {
  template <class A, class H>
  static auto lose(H h) {
    auto inner = Decidable<K>::template lose<A>(std::move(h));
    return platform::Alt<K, A, decltype(inner)>{std::move(inner)};
  }
  template <class A, class H, class X, class Y>
  static auto choose(H h, const X& x, const Y& y) {
    auto inner = Decidable<K>::template choose<A>(std::move(h), operand(x).getAlt, operand(y).getAlt);
    return platform::Alt<K, A, decltype(inner)>{std::move(inner)};
  }
};

}  // namespace corvex
