/*
 * Makes a nested value F (G A) act as one consumer or functor, by handing an operation on the
 * inner G to the matching operation of the outer F as an ordinary function. The tag structs bind F
 * and G so that the capability templates can be specialised on the pair, while the value structs
 * hold just the nested value. Two contravariant layers reverse direction twice, hence the Functor
 * for Compose; a single one reverses it once. Division works inside F when G is the consumer, and
 * splits the G-value itself when F is.
 */
#pragma once
#include "orlith/cxx20.hpp"
// Compositions with at least one contravariant side:
//
//   Compose<F, G, A>    .getCompose    F (G A), F and G contravariant   Functor
//   ComposeFC<F, G, A>  .getComposeFC  F (G A), F covariant, G contravariant
//                       Contravariant, Functor, Divisible, Decidable
//   ComposeCF<F, G, A>  .getComposeCF  F (G A), F contravariant, G covariant
//                       Contravariant, Functor, Divisible (no Decidable)
//
// This Compose (both sides contravariant) is not the platform's covariant one.
#include <utility>

#include "corvex/divisible.hpp"
#include "orlith/consumer/contravariant.hpp"
#include "orlith/capability/functor.hpp"
#include "orlith/generic/type_record.hpp"
#include "orlith/value/need_parts.hpp"
#include "orlith/value/lifetime.hpp"

namespace corvex {

template <class F, class G, class A>
struct Compose {
  using input_type = A;
  orlith::Ap<F, orlith::Ap<G, A>> getCompose;
};
template <class F, class G, class A>
struct ComposeFC {
  using input_type = A;
  orlith::Ap<F, orlith::Ap<G, A>> getComposeFC;
};
template <class F, class G, class A>
struct ComposeCF {
  using input_type = A;
  orlith::Ap<F, orlith::Ap<G, A>> getComposeCF;
};

template <class F, class G>
struct ComposeK {
  template <class A>
  using type = Compose<F, G, A>;
};
template <class F, class G>
struct ComposeFCK {
  template <class A>
  using type = ComposeFC<F, G, A>;
};
template <class F, class G>
struct ComposeCFK {
  template <class A>
  using type = ComposeCF<F, G, A>;
};

namespace detail {
template <class B>
[[nodiscard]] auto constantFn(B b) {
  return [b = std::move(b)](const auto&) { return b; };
}
template <class B>
[[nodiscard]] auto constantNeed(B b) {
  // Takes the input as a Need view and never reads it, so replacing an input by b does not
  // evaluate that input.
  return [b = std::move(b)]<class In>(Need<In>) { return b; };
}
}  // namespace detail

}  // namespace corvex

namespace orlith {

// Compose: mapping h turns F (G a) into F (G b) through G's contramap of h inside
// F's contramap.
template <ContravariantTag F, ContravariantTag G>
struct Functor<corvex::ComposeK<F, G>> {
  template <class H, class A>
  [[nodiscard]] static auto fmap(H h, const corvex::Compose<F, G, A>& x) {
    using B = ResultOf<H, A>;
    // Turns a consumer of B into a consumer of A that applies h first. If x tests predicates on
    // strings and h is length, the result takes a predicate p on numbers and gives x the predicate
    // that answers p(length(s)).
    auto inner = [h](const Ap<G, B>& gb) -> Ap<G, A> { return Contravariant<G>::template contramap<A>(h, gb); };
    return corvex::Compose<F, G, B>{Contravariant<F>::template contramap<Ap<G, B>>(inner, x.getCompose)};
  }
  template <class B, class A>
  [[nodiscard]] static corvex::Compose<F, G, B> replace(B b, const corvex::Compose<F, G, A>& x) {
    // b is copied, not moved, into each consumer, because inner may be called more than once and
    // its captures are const.
    auto inner = [b](const Ap<G, B>& gb) -> Ap<G, A> {
      return Contravariant<G>::template contramap<A>(corvex::detail::constantFn(b), gb);
    };
    return {Contravariant<F>::template contramap<Ap<G, B>>(inner, x.getCompose)};
  }
};

// ComposeFC: F's fmap of G's contramap.
template <class F, ContravariantTag G>
  requires requires { sizeof(Functor<F>); }
// sizeof compiles only for a complete type, so the requires clause leaves this specialisation out
// when Functor<F> is declared but not defined.
struct Contravariant<corvex::ComposeFCK<F, G>> {
  template <class A, class H, class X>
  [[nodiscard]] static corvex::ComposeFC<F, G, A> contramap(H h, const X& x) {
    using B = InputOf<X>;
    // The return type is spelled out so that F ends up holding Ap<G, A>, the type of the member,
    // and not the concrete consumer that contramap returns.
    return {Functor<F>::fmap([h](const Ap<G, B>& g) -> Ap<G, A> { return Contravariant<G>::template contramap<A>(h, g); },
                             x.getComposeFC)};
  }
  template <class A, class X>
  [[nodiscard]] static corvex::ComposeFC<F, G, A> contramapConst(InputOf<X> b, const X& x) {
    return contramap<A>(corvex::detail::constantNeed(std::move(b)), x);
  }
};
template <class F, class G>
  requires requires {
    sizeof(Functor<F>);
    sizeof(Functor<G>);
  }
// G needs a Functor here, so a G that is only contravariant gets contramap from the specialisation
// above but no fmap.
struct Functor<corvex::ComposeFCK<F, G>> {
  template <class H, class A>
  [[nodiscard]] static auto fmap(H h, const corvex::ComposeFC<F, G, A>& x) {
    using B = ResultOf<H, A>;
    return corvex::ComposeFC<F, G, B>{
        Functor<F>::fmap([h](const Ap<G, A>& g) -> Ap<G, B> { return Functor<G>::fmap(h, g); }, x.getComposeFC)};
  }
  template <class B, class A>
  [[nodiscard]] static corvex::ComposeFC<F, G, B> replace(B b, const corvex::ComposeFC<F, G, A>& x) {
    return fmap(corvex::detail::constantFn(std::move(b)), x);
  }
};

// ComposeCF: F's contramap of G's fmap.
template <ContravariantTag F, class G>
  requires requires { sizeof(Functor<G>); }
struct Contravariant<corvex::ComposeCFK<F, G>> {
  template <class A, class H, class X>
  [[nodiscard]] static corvex::ComposeCF<F, G, A> contramap(H h, const X& x) {
    using B = InputOf<X>;
    // The incoming G A is mapped forward to G B before x consumes it, so h goes through G's fmap.
    // With a list for G, a predicate for F and an h that doubles, [1, 2] becomes [2, 4] and x
    // tests that.
    auto inner = [h](const Ap<G, A>& ga) -> Ap<G, B> { return Functor<G>::fmap(h, ga); };
    return {Contravariant<F>::template contramap<Ap<G, A>>(inner, x.getComposeCF)};
  }
  template <class A, class X>
  [[nodiscard]] static corvex::ComposeCF<F, G, A> contramapConst(InputOf<X> b, const X& x) {
    // constantFn rather than constantNeed, since this function ends up in G's fmap and not in a
    // contramap.
    return contramap<A>(corvex::detail::constantFn(std::move(b)), x);
  }
};
template <class F, class G>
  requires requires {
    sizeof(Functor<F>);
    sizeof(Functor<G>);
  }
// Both layers are mapped forward here, so F needs a Functor even though it is the consuming side
// elsewhere.
struct Functor<corvex::ComposeCFK<F, G>> {
  template <class H, class A>
  [[nodiscard]] static auto fmap(H h, const corvex::ComposeCF<F, G, A>& x) {
    using B = ResultOf<H, A>;
    return corvex::ComposeCF<F, G, B>{
        Functor<F>::fmap([h](const Ap<G, A>& g) -> Ap<G, B> { return Functor<G>::fmap(h, g); }, x.getComposeCF)};
  }
  template <class B, class A>
  [[nodiscard]] static corvex::ComposeCF<F, G, B> replace(B b, const corvex::ComposeCF<F, G, A>& x) {
    return fmap(corvex::detail::constantFn(std::move(b)), x);
  }
};

template <class F, class G, class A>
struct TypeRecordOf<corvex::Compose<F, G, A>> {
  static constexpr TypeRecord value{"Compose", "Corvex.Compose", "corvex"};
};
template <class F, class G, class A>
struct ConstructorRecordOf<corvex::Compose<F, G, A>> {
  // The leading quote tells the constructor's record from that of the type with the same name.
  static constexpr TypeRecord value{"'Compose", "Corvex.Compose", "corvex"};
};
template <class F, class G, class A>
struct TypeRecordOf<corvex::ComposeFC<F, G, A>> {
  static constexpr TypeRecord value{"ComposeFC", "Corvex.Compose", "corvex"};
};
template <class F, class G, class A>
struct ConstructorRecordOf<corvex::ComposeFC<F, G, A>> {
  static constexpr TypeRecord value{"'ComposeFC", "Corvex.Compose", "corvex"};
};
template <class F, class G, class A>
struct TypeRecordOf<corvex::ComposeCF<F, G, A>> {
  static constexpr TypeRecord value{"ComposeCF", "Corvex.Compose", "corvex"};
};
template <class F, class G, class A>
struct ConstructorRecordOf<corvex::ComposeCF<F, G, A>> {
  static constexpr TypeRecord value{"'ComposeCF", "Corvex.Compose", "corvex"};
};

}  // namespace orlith

namespace corvex {

// ComposeFC: G's operation lifted over F's applicative sequencing.
template <class F, DivisibleTag G>
  requires requires { sizeof(orlith::Applicative<F>); }
struct Divisible<ComposeFCK<F, G>> : orlith::Contravariant<ComposeFCK<F, G>> {
  template <class A, class H, class X, class Y>
  [[nodiscard]] static ComposeFC<F, G, A> divide(H h, const X& x, const Y& y) {
    // The F layers of x and y are combined before any A is consumed; the lambda only builds a G
    // consumer. It copies h on each call because F may hold several consumers: a list-like F with
    // two in x and three in y would call it six times.
    return {orlith::Applicative<F>::liftA2(
        [h](const auto& gx, const auto& gy) -> orlith::Ap<G, A> { return Divisible<G>::template divide<A>(h, gx, gy); },
        operand(x).getComposeFC, operand(y).getComposeFC)};
  }
  template <class A>
  [[nodiscard]] static ComposeFC<F, G, A> conquer() {
    // One value for each F, G and A, which later calls copy instead of building it again.
    static constinit orlith::BuiltOnce<ComposeFC<F, G, A>> value;
    return value.get([] { return ComposeFC<F, G, A>{orlith::Applicative<F>::pure(detail::innerConquer<G, A>())}; });
  }
};
template <class F, DecidableTag G>
  requires requires { sizeof(orlith::Applicative<F>); }
struct Decidable<ComposeFCK<F, G>> : Divisible<ComposeFCK<F, G>> {
  template <class A, class H>
  [[nodiscard]] static ComposeFC<F, G, A> lose(H h) {
    // Converted to Ap<G, A> before pure, because pure of the concrete consumer would give an F of
    // another type than the member's.
    return {orlith::Applicative<F>::pure(orlith::Ap<G, A>(Decidable<G>::template lose<A>(std::move(h))))};
  }
  template <class A, class H, class X, class Y>
  [[nodiscard]] static ComposeFC<F, G, A> choose(H h, const X& x, const Y& y) {
    // Both F layers are combined whatever h will answer; the choice between the operands falls
    // later, for each A, inside G's choose.
    return {orlith::Applicative<F>::liftA2(
        [h](const auto& gx, const auto& gy) -> orlith::Ap<G, A> { return Decidable<G>::template choose<A>(h, gx, gy); },
        operand(x).getComposeFC, operand(y).getComposeFC)};
  }
};

// ComposeCF: F divides G-values; h is mapped over each input once, shared by both
// halves. conquer is F's and never looks at G.
template <DivisibleTag F, class G>
  requires requires { sizeof(orlith::Applicative<G>); }
struct Divisible<ComposeCFK<F, G>> : orlith::Contravariant<ComposeCFK<F, G>> {
  template <class A, class H, class X, class Y>
  [[nodiscard]] static ComposeCF<F, G, A> divide(H h, const X& x, const Y& y) {
    using B = OperandInput<X>;
    using C = OperandInput<Y>;
    using GA = orlith::Ap<G, A>;
    using GBC = orlith::Ap<G, std::pair<B, C>>;
    using GB = orlith::Ap<G, B>;
    using GC = orlith::Ap<G, C>;
    // Evaluates both parts and stores them as B and C, so the pair does not depend on r, which
    // ends with this call.
    auto pairOf = [h](const A& a) {
      auto&& r = orlith::callNeed<A>(h, Need<A>(a));
      return std::pair<B, C>(orlith::partNeed<B>(std::get<0>(r)).get(), orlith::partNeed<C>(std::get<1>(r)).get());
    };
    auto split = [pairOf](Need<GA> ga) {
      // The deferred computations below can outlive this call, so they hold the shared input and
      // not the view ga.
      Lazy<GA> in = ga.share();
      // Nothing is evaluated yet. Both halves draw on this one deferred pairing, so h is mapped
      // over the input at most once: for [1, 2] and h(n) = (n, n * n) it is [(1, 1), (2, 4)],
      // which gives gb = [1, 2] and gc = [1, 4].
      auto gbc = Lazy<GBC>::defer([pairOf, in] { return orlith::Functor<G>::fmap(pairOf, in.force()); });
      auto gb = Lazy<GB>::deferOn(
          [](const GBC& g) { return orlith::Functor<G>::fmap([](const std::pair<B, C>& p) { return p.first; }, g); },
          gbc);
      // Stays unevaluated if F stops after its first operand, as a predicate does when that
      // operand answers false.
      auto gc = Lazy<GC>::deferOn(
          [](const GBC& g) { return orlith::Functor<G>::fmap([](const std::pair<B, C>& p) { return p.second; }, g); },
          gbc);
      return std::pair(gb, gc);
    };
    return {Divisible<F>::template divide<GA>(std::move(split), operand(x).getComposeCF, operand(y).getComposeCF)};
  }
  template <class A>
  [[nodiscard]] static ComposeCF<F, G, A> conquer() {
    return {detail::innerConquer<F, orlith::Ap<G, A>>()};
  }
};

}  // namespace corvex
