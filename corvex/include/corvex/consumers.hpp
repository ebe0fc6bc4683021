/*
 * Gives the consumer types their operations for splitting an input between two consumers or
 * routing it to one. Apart from the constant consumers, which combine their held values at once,
 * the result is a new consumer that owns h and its operands and works when applied: split calls h,
 * the parts go on as Need views, and the operands answer. The types differ in how two answers
 * join: a short-circuit "and" for predicates, the first unequal answer for equivalences and
 * comparisons, the monoid for output functions, and one action after the other for setters.
 */
#pragma once
#include "orlith/cxx20.hpp"
// Divisible and Decidable for the consumer types: predicates, equivalences,
// comparisons, output functions into a monoid, settable state variables and the
// constant consumers.
#include <functional>
#include <type_traits>
#include <utility>

#include "corvex/divisible.hpp"
#include "orlith/consumer/consumers.hpp"
#include "orlith/capability/functor.hpp"
#include "orlith/capability/io.hpp"
#include "orlith/capability/monoid.hpp"
#include "orlith/value/ordering.hpp"
#include "orlith/value/need_parts.hpp"
#include "orlith/value/lifetime.hpp"

namespace corvex {

using orlith::Ordering;

namespace detail {

template <class A, class H>
ORLITH_FLATTEN inline decltype(auto) split(const H& h, Need<A> v) {
  // decltype(auto) passes on a reference or a value just as h gave it; callers bind it with auto&&
  // so that a temporary result lives as long as the views into it.
  return orlith::callNeed<A>(h, v);
}

// The parts of a splitter's result, each held for the consumer of B or C: keep the
// holder while its `need()` is in use.
template <class B, class P>
[[nodiscard]] ORLITH_FLATTEN inline auto firstOf(const P& p) {
  return orlith::partNeed<B>(std::get<0>(p));
}
template <class C, class P>
[[nodiscard]] ORLITH_FLATTEN inline auto secondOf(const P& p) {
  return orlith::partNeed<C>(std::get<1>(p));
}

// Applies a function into the empty type; it never returns.
template <class A, class H>
[[noreturn]] void loseWith(const H& h, Need<A> v) {
  // Since this function is marked as never returning, the lose lambdas can declare a result type
  // and have no return statement.
  const Void& nothing = orlith::callNeed<A>(h, v);
  orlith::absurd(nothing);
}

// The monoid's identity, one per monoid type, computed at its first use.
template <class M>
[[nodiscard]] const M& sharedMempty() {
  // constinit readies the holder before any dynamic initialisation, so the first use may come from
  // the initialiser of another static.
  static constinit orlith::BuiltOnce<M> value;
  return value.get([] { return orlith::Monoid<M>::mempty(); });
}

}  // namespace detail

template <>
struct Divisible<orlith::PredicateK> : orlith::Contravariant<orlith::PredicateK> {
  template <class A, class H, class X, class Y>
  [[nodiscard]] static auto divide(H h, X x, Y y) {
    using B = OperandInput<X>;
    using C = OperandInput<Y>;
    return orlith::predicate<A>([h = std::move(h), x = std::move(x), y = std::move(y)](Need<A> v) ORLITH_FLATTEN -> bool {
      auto&& p = detail::split<A>(h, v);
      // A false answer ends the test before the second part is taken, so x can guard y. If h gives
      // n and a deferred 100 / n, and x tests n > 0, an input of 0 never divides.
      if (!operand(x)(detail::firstOf<B>(p).need())) return false;
      return operand(y)(detail::secondOf<C>(p).need());
    });
  }
  template <class A>
  [[nodiscard]] static auto conquer() {
    // True is neutral for the "and" in divide, so dividing with this consumer leaves the other
    // operand's answer unchanged. The input is not evaluated.
    return orlith::predicate<A>([](Need<A>) { return true; });
  }
};
template <>
struct Decidable<orlith::PredicateK> : Divisible<orlith::PredicateK> {
  template <class A, class H>
  [[nodiscard]] static auto lose(H h) {
    return orlith::predicate<A>([h = std::move(h)](Need<A> v) -> bool { detail::loseWith<A>(h, v); });
  }
  template <class A, class H, class X, class Y>
  [[nodiscard]] static auto choose(H h, X x, Y y) {
    using B = OperandInput<X>;
    using C = OperandInput<Y>;
    return orlith::predicate<A>([h = std::move(h), x = std::move(x), y = std::move(y)](Need<A> v) ORLITH_FLATTEN -> bool {
      auto&& e = detail::split<A>(h, v);
      // Capturing by reference is enough, as route calls one of the two lambdas before it returns;
      // the other operand never runs.
      return route<B, C>(e, [&](Need<B> b) { return operand(x)(b); }, [&](Need<C> c) { return operand(y)(c); });
    });
  }
};

// Equivalence and Comparison: the splitter is applied to both inputs before either
// operand runs; the left test decides unless it answers equal.
namespace detail {
// One body for both two-input consumers. R is the answer type, Equal the answer that lets the next
// operand decide, and Make wraps the finished lambda in its consumer type. With bool and true,
// divide is an "and" of two tests; with Ordering and EQ, it is a field-by-field order.
template <class R, R Equal, class Make>
struct Lexicographic {
  template <class A, class H, class X, class Y>
  [[nodiscard]] static auto divide(H h, X x, Y y) {
    using B = OperandInput<X>;
    using C = OperandInput<Y>;
    return Make::template make<A>([h = std::move(h), x = std::move(x), y = std::move(y)](Need<A> u, Need<A> w) ORLITH_FLATTEN -> R {
      auto&& p = split<A>(h, u);
      auto&& q = split<A>(h, w);
      // The holders from firstOf are temporaries that last until the end of this statement, so the
      // operand has to be called within it. Comparing (1, 5) with (1, 3) gives EQ here and GT from
      // the second parts; (1, 9) with (2, 0) gives LT here and stops.
      R r = operand(x)(firstOf<B>(p).need(), firstOf<B>(q).need());
      if (r != Equal) return r;
      return operand(y)(secondOf<C>(p).need(), secondOf<C>(q).need());
    });
  }
  template <class A>
  [[nodiscard]] static auto conquer() {
    // Equal passes the decision on in divide, which makes this consumer neutral on either side.
    return Make::template make<A>([](Need<A>, Need<A>) { return Equal; });
  }
  template <class A, class H>
  [[nodiscard]] static auto lose(H h) {
    // One value of the empty type is enough to end in loseWith, so the second input is never given
    // to h.
    return Make::template make<A>([h = std::move(h)](Need<A> u, Need<A>) -> R { loseWith<A>(h, u); });
  }
  // Inputs on different sides: `Unequal` (Left against Right) or `Reversed` (Right against Left).
  template <class A, R LeftRight, R RightLeft, class H, class X, class Y>
  [[nodiscard]] static auto chooseWith(H h, X x, Y y) {
    using B = OperandInput<X>;
    using C = OperandInput<Y>;
    return Make::template make<A>([h = std::move(h), x = std::move(x), y = std::move(y)](Need<A> u, Need<A> w) ORLITH_FLATTEN -> R {
      auto&& e1 = split<A>(h, u);
      auto&& e2 = split<A>(h, w);
      // leftIf is null for a Right, so each pointer is both the test for the side and the access
      // to the part.
      const auto* l1 = e1.leftIf();
      const auto* l2 = e2.leftIf();
      if (l1 && l2) return operand(x)(orlith::partNeed<B>(*l1).need(), orlith::partNeed<B>(*l2).need());
      if (!l1 && !l2) {
        return operand(y)(orlith::partNeed<C>(*e1.rightIf()).need(), orlith::partNeed<C>(*e2.rightIf()).need());
      }
      // Exactly one input is a Left here, so no operand can compare the two and the fixed answers
      // decide.
      return l1 ? LeftRight : RightLeft;
    });
  }
};
// Wrapped in a struct because a function template cannot itself be passed as a template argument.
struct MakeEquivalence {
  template <class A, class F>
  [[nodiscard]] static auto make(F f) {
    return orlith::equivalence<A>(std::move(f));
  }
};
struct MakeComparison {
  template <class A, class F>
  [[nodiscard]] static auto make(F f) {
    return orlith::comparison<A>(std::move(f));
  }
};
using EquivalenceOps = Lexicographic<bool, true, MakeEquivalence>;
using ComparisonOps = Lexicographic<Ordering, Ordering::EQ, MakeComparison>;
}  // namespace detail

template <>
struct Divisible<orlith::EquivalenceK> : orlith::Contravariant<orlith::EquivalenceK> {
  template <class A, class H, class X, class Y>
  [[nodiscard]] static auto divide(H h, X x, Y y) {
    return detail::EquivalenceOps::divide<A>(std::move(h), std::move(x), std::move(y));
  }
  template <class A>
  [[nodiscard]] static auto conquer() {
    return detail::EquivalenceOps::conquer<A>();
  }
};
template <>
struct Decidable<orlith::EquivalenceK> : Divisible<orlith::EquivalenceK> {
  template <class A, class H>
  [[nodiscard]] static auto lose(H h) {
    return detail::EquivalenceOps::lose<A>(std::move(h));
  }
  template <class A, class H, class X, class Y>
  [[nodiscard]] static auto choose(H h, X x, Y y) {
    // A Left and a Right are never equivalent, so both mixed cases answer false.
    return detail::EquivalenceOps::chooseWith<A, false, false>(std::move(h), std::move(x), std::move(y));
  }
};

template <>
struct Divisible<orlith::ComparisonK> : orlith::Contravariant<orlith::ComparisonK> {
  template <class A, class H, class X, class Y>
  [[nodiscard]] static auto divide(H h, X x, Y y) {
    return detail::ComparisonOps::divide<A>(std::move(h), std::move(x), std::move(y));
  }
  template <class A>
  [[nodiscard]] static auto conquer() {
    return detail::ComparisonOps::conquer<A>();
  }
};
template <>
struct Decidable<orlith::ComparisonK> : Divisible<orlith::ComparisonK> {
  template <class A, class H>
  [[nodiscard]] static auto lose(H h) {
    return detail::ComparisonOps::lose<A>(std::move(h));
  }
  template <class A, class H, class X, class Y>
  [[nodiscard]] static auto choose(H h, X x, Y y) {
    // Puts each Left before each Right: LT when the first input is the Left, GT when the second
    // is.
    return detail::ComparisonOps::chooseWith<A, Ordering::LT, Ordering::GT>(std::move(h), std::move(x),
                                                                            std::move(y));
  }
};

// Output functions into a monoid: the two outputs combined by the by-need
// `mappendNeed`, left output first; both are computed only if the monoid asks.
template <orlith::MonoidType R>
struct Divisible<orlith::OpK<R>> : orlith::Contravariant<orlith::OpK<R>> {
  template <class A, class H, class X, class Y>
  [[nodiscard]] static auto divide(H h, X x, Y y) {
    using B = OperandInput<X>;
    using C = OperandInput<Y>;
    return orlith::op<R, A>([h = std::move(h), x = std::move(x), y = std::move(y)](Need<A> v) -> R {
      auto&& p = detail::split<A>(h, v);
      // Binding to a const reference keeps a returned holder alive to the end of the lambda, which
      // the views b and c need.
      const auto& heldB = detail::firstOf<B>(p);
      const auto& heldC = detail::secondOf<C>(p);
      Need<B> b = heldB.need();
      Need<C> c = heldC.need();
      auto left = [&x, b]() -> R { return operand(x)(b); };
      auto right = [&y, c]() -> R { return operand(y)(c); };
      // The thunks delay the operands until mappendNeed asks. A monoid that keeps the first
      // non-empty output, for instance, can answer from the left one and leave y unrun. They are
      // locals, so their views are valid only during the call below.
      orlith::Thunk<R, decltype(left)> l(left);
      orlith::Thunk<R, decltype(right)> r(right);
      return orlith::mappendNeed<R>(l.need(), r.need());
    });
  }
  template <class A>
  [[nodiscard]] static auto conquer() {
    // Returns a copy of the shared identity, which leaves the other operand's output unchanged
    // when the two are combined in divide.
    return orlith::op<R, A>([](Need<A>) -> R { return detail::sharedMempty<R>(); });
  }
};
template <orlith::MonoidType R>
struct Decidable<orlith::OpK<R>> : Divisible<orlith::OpK<R>> {
  template <class A, class H>
  [[nodiscard]] static auto lose(H h) {
    return orlith::op<R, A>([h = std::move(h)](Need<A> v) -> R { detail::loseWith<A>(h, v); });
  }
  template <class A, class H, class X, class Y>
  [[nodiscard]] static auto choose(H h, X x, Y y) {
    using B = OperandInput<X>;
    using C = OperandInput<Y>;
    return orlith::op<R, A>([h = std::move(h), x = std::move(x), y = std::move(y)](Need<A> v) -> R {
      auto&& e = detail::split<A>(h, v);
      // The output is that of the chosen operand alone; the monoid takes no part in routing.
      return route<B, C>(e, [&](Need<B> b) -> R { return operand(x)(b); },
                         [&](Need<C> c) -> R { return operand(y)(c); });
    });
  }
};

// Setters: applying one runs nothing. The divided setter's action, when run,
// splits the input, runs the left action, then the right one, and gives the right
// one's result.
template <>
struct Divisible<orlith::SettableStateVarK> : orlith::Contravariant<orlith::SettableStateVarK> {
  using Action = orlith::IO<Unit>;
  template <class A, class H, class X, class Y>
  [[nodiscard]] static auto divide(H h, X x, Y y) {
    using B = OperandInput<X>;
    using C = OperandInput<Y>;
    // An action can outlive the setter that made it, so h and both operands sit in a shared tuple,
    // and each action copies one pointer instead of three objects.
    auto parts = std::make_shared<const std::tuple<H, X, Y>>(std::move(h), std::move(x), std::move(y));
    return orlith::settableStateVar<A>([parts](Need<A> v) {
      // v is only a view for the length of this call, so the action keeps a shared hold on the
      // input for when it is run.
      return Action([parts, in = v.share()]() -> Unit {
        const auto& [splitter, left, right] = *parts;
        // h is called inside the action, so it is called again each time the same action is run. p
        // stays in scope across both operands, whose views may point into it.
        auto&& p = detail::split<A>(splitter, Need<A>(in));
        // The left action's result is dropped; if it throws, the right one is not run.
        operand(left)(detail::firstOf<B>(p).need()).run();
        return operand(right)(detail::secondOf<C>(p).need()).run();
      });
    });
  }
  template <class A>
  [[nodiscard]] static auto conquer() {
    // Gives an action without effect, so dividing with it leaves just the other operand's effects.
    return orlith::settableStateVar<A>([](Need<A>) { return orlith::returnIO(Unit{}); });
  }
};
template <>
struct Decidable<orlith::SettableStateVarK> : Divisible<orlith::SettableStateVarK> {
  using Action = orlith::IO<Unit>;
  template <class A, class H>
  [[nodiscard]] static auto lose(H h) {
    return orlith::settableStateVar<A>([h = std::move(h)](Need<A> v) -> Action { detail::loseWith<A>(h, v); });
  }
  template <class A, class H, class X, class Y>
  [[nodiscard]] static auto choose(H h, X x, Y y) {
    using B = OperandInput<X>;
    using C = OperandInput<Y>;
    return orlith::settableStateVar<A>([h = std::move(h), x = std::move(x), y = std::move(y)](Need<A> v) -> Action {
      // Unlike the split in divide, h is called when the setter is applied, since its answer
      // decides which operand supplies the action. That action is returned without being run.
      auto&& e = detail::split<A>(h, v);
      return route<B, C>(e, [&](Need<B> b) -> Action { return operand(x)(b); },
                         [&](Need<C> c) -> Action { return operand(y)(c); });
    });
  }
};

// The constant consumers: the held values combined, the splitter never called.
// They have no Decidable.
template <orlith::MonoidType R>
struct Divisible<orlith::ConstantK<R>> : orlith::Contravariant<orlith::ConstantK<R>> {
  template <class A, class H, class X, class Y>
  [[nodiscard]] static orlith::Constant<R, A> divide(H&&, const X& x, const Y& y) {
    // The left value goes first, which matters for a monoid such as string joining, where "ab" and
    // "c" give "abc" and not "cab".
    return {orlith::Monoid<R>::mappend(operand(x).value, operand(y).value)};
  }
  template <class A>
  [[nodiscard]] static orlith::Constant<R, A> conquer() {
    return {detail::sharedMempty<R>()};
  }
};
template <orlith::MonoidType R>
struct Divisible<orlith::ConstK<R>> : orlith::Contravariant<orlith::ConstK<R>> {
  template <class A, class H, class X, class Y>
  [[nodiscard]] static orlith::Const<R, A> divide(H&&, const X& x, const Y& y) {
    return {orlith::Monoid<R>::mappend(operand(x).value, operand(y).value)};
  }
  template <class A>
  [[nodiscard]] static orlith::Const<R, A> conquer() {
    return {detail::sharedMempty<R>()};
  }
};

// Alt delegates to the wrapped consumer type.
template <DivisibleTag K>
struct Divisible<orlith::AltK<K>> : orlith::Contravariant<orlith::AltK<K>> {
  template <class A, class H, class X, class Y>
  [[nodiscard]] static auto divide(H h, const X& x, const Y& y) {
    auto inner = Divisible<K>::template divide<A>(std::move(h), operand(x).getAlt, operand(y).getAlt);
    // The inner consumer's concrete type becomes the third argument of Alt, so wrapping does not
    // erase it.
    return orlith::Alt<K, A, decltype(inner)>{std::move(inner)};
  }
  template <class A>
  [[nodiscard]] static auto conquer() {
    using Inner = decltype(Divisible<K>::template conquer<A>());
    // One inner consumer for each K and A, built at the first call and copied into each Alt
    // returned.
    static constinit orlith::BuiltOnce<Inner> inner;
    return orlith::Alt<K, A, Inner>{inner.get([] { return Divisible<K>::template conquer<A>(); })};
  }
};
template <DecidableTag K>
struct Decidable<orlith::AltK<K>> : Divisible<orlith::AltK<K>> {
  template <class A, class H>
  [[nodiscard]] static auto lose(H h) {
    auto inner = Decidable<K>::template lose<A>(std::move(h));
    return orlith::Alt<K, A, decltype(inner)>{std::move(inner)};
  }
  template <class A, class H, class X, class Y>
  [[nodiscard]] static auto choose(H h, const X& x, const Y& y) {
    // The operands are unwrapped before K's choose sees them, and a Lazy operand is therefore
    // evaluated here, when the consumer is built.
    auto inner = Decidable<K>::template choose<A>(std::move(h), operand(x).getAlt, operand(y).getAlt);
    return orlith::Alt<K, A, decltype(inner)>{std::move(inner)};
  }
};

}  // namespace corvex
