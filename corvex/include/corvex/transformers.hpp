/*
 * Lifts `divide`, `conquer`, `lose` and `choose` from a consumer type M to the ReaderT, IdentityT,
 * StateT, WriterT, RWST, MaybeT and ExceptT wrappers around M. The caller's splitter or router h
 * works on a plain A, while the inner consumer may take A packed with a state or output, or inside
 * an optional or Either; the instances here rewrite h to that packed form and pass it to M's own
 * instance. StateT, WriterT and RWST share one body per operation, written against a Form policy
 * that picks the lazy or strict types and the matching splitters. Environments and states are
 * applied first, and the operands they yield reach M as deferred consumers.
 */
#pragma once
#include "orlith/cxx20.hpp"
// Divisible and Decidable for the transformers over a consumer type M. Both
// operands get the same environment and the same incoming state; nothing is
// threaded from the left operand to the right one. The lazy forms split and route
// without evaluating the pair or triple; the strict forms evaluate it, then the
// splitter or router, whenever the inner consumer evaluates a part.
//
// The transformers hold erased inner consumers; inner operands are handed over as
// deferred consumers where the environment or state is applied.
#include <functional>
#include <optional>
#include <tuple>
#include <utility>

#include "corvex/consumers.hpp"
#include "corvex/divisible.hpp"
#include "orlith/consumer/transformers.hpp"
#include "orlith/value/need_parts.hpp"

namespace corvex {

namespace detail {

// What h returns for an A, stripped of reference and const so that the result can be kept by value
// inside a `Lazy`.
template <class A, class H>
using SplitOf = std::remove_cvref_t<orlith::NeedResult<A, H>>;

// ---- Splitters and routers on pairs and triples ----

template <class A, class Z, class B, class C, class H>
[[nodiscard]] auto lazyPairSplit(H h) {
  // The input is handed on as a shared handle, not forced, because both resulting pairs draw on it
  // and may be read after this call has returned.
  return [h = std::move(h)](Need<LazyPair<A, Z>> v) { return lazyFanout<A, Z, H, B, C>(h, v.share()); };
}
template <class A, class Z, class B, class C, class H>
[[nodiscard]] auto strictPairSplit(H h) {
  // Taking a plain reference is what makes this form strict: the pair has to exist before the
  // splitter can be entered.
  return [h = std::move(h)](const std::pair<A, Z>& p) { return strictFanout<A, Z, H, B, C>(h, p); };
}

// A router must name its side at once, so h runs during the call, unlike in the split. The pair
// itself is forced here only if h reads its input: an h that answers Left without looking at it
// leaves the pair unevaluated.
template <class A, class Z, class B, class C, class H>
[[nodiscard]] auto lazyPairRoute(H h) {
  using Out = Either<LazyPair<B, Z>, LazyPair<C, Z>>;
  return [h = std::move(h)](Need<LazyPair<A, Z>> v) -> Out {
    // The by-need argument belongs to the caller, so a shared handle is taken for the two deferred
    // parts to capture by value; z leaves this call inside the result.
    Lazy<LazyPair<A, Z>> p = v.share();
    // Two forces in a row: the outer one evaluates the pair, the inner one its component. Both
    // stay inside the deferred body, so building a and z evaluates neither.
    Lazy<A> a = Lazy<A>::defer([p] { return p.force().first.force(); });
    Lazy<Z> z = Lazy<Z>::defer([p] { return p.force().second.force(); });
    // `auto&&` keeps h's answer alive whether it comes back as a reference or as a fresh value;
    // the pointer taken from it below depends on that.
    auto&& e = orlith::callNeed<A>(h, Need<A>(a));
    // `leftIf` gives null for a Right, so falling past this line is what makes dereferencing
    // `rightIf` valid. The second component travels along unevaluated on either side.
    if (const auto* l = e.leftIf()) return Out::left({orlith::lazyOf<B>(*l), z});
    return Out::right({orlith::lazyOf<C>(*e.rightIf()), z});
  };
}
// Same routing as the lazy form, but the result owns plain values: the chosen payload is evaluated
// with `get` and the second component is copied out of the const input.
template <class A, class Z, class B, class C, class H>
[[nodiscard]] auto strictPairRoute(H h) {
  using Out = Either<std::pair<B, Z>, std::pair<C, Z>>;
  return [h = std::move(h)](const std::pair<A, Z>& p) -> Out {
    auto&& e = orlith::callNeed<A>(h, Need<A>(p.first));
    if (const auto* l = e.leftIf()) return Out::left({orlith::partNeed<B>(*l).get(), p.second});
    return Out::right({orlith::partNeed<C>(*e.rightIf()).get(), p.second});
  };
}

// Splits the first component and gives both sides the same state and output. Nothing is evaluated
// while the two triples are being built, not even h.
template <class A, class S, class W, class B, class C, class H>
[[nodiscard]] auto lazyTripleSplit(H h) {
  using T = SplitOf<A, H>;
  using P = LazyTriple<A, S, W>;
  return [h = std::move(h)](Need<P> v) {
    Lazy<P> p = v.share();
    // The order inside a triple is value, state, output, so index 1 is S and index 2 is W. The
    // local names z and w follow that order.
    Lazy<S> z = Lazy<S>::defer([p] { return std::get<1>(p.force()).force(); });
    Lazy<W> w = Lazy<W>::defer([p] { return std::get<2>(p.force()).force(); });
    Lazy<A> a = Lazy<A>::defer([p] { return std::get<0>(p.force()).force(); });
    // h's result is held in one shared deferred value. Both b and c read from u, so forcing the
    // two of them does not run h twice.
    Lazy<T> u = Lazy<T>::defer([h, a]() -> T { return orlith::callNeed<A>(h, Need<A>(a)); });
    // Forcing b evaluates u and then part 0 alone; part 1 is left for c. Merging the two bodies
    // would make one side evaluate the other side's part.
    Lazy<B> b = Lazy<B>::deferOn([](const T& t) -> B { return orlith::partNeed<B>(std::get<0>(t)).get(); }, u);
    Lazy<C> c = Lazy<C>::deferOn([](const T& t) -> C { return orlith::partNeed<C>(std::get<1>(t)).get(); }, u);
    // z and w go into both triples as the same deferred values, so the state and output are not
    // computed separately for each side.
    return std::pair<LazyTriple<B, S, W>, LazyTriple<C, S, W>>({b, z, w}, {c, z, w});
  };
}
// One call of h feeds both triples, and both of its parts are evaluated before the result is
// returned. The input is const, so the state and output are copied twice, once per side.
template <class A, class S, class W, class B, class C, class H>
[[nodiscard]] auto strictTripleSplit(H h) {
  return [h = std::move(h)](const std::tuple<A, S, W>& p) {
    auto&& r = orlith::callNeed<A>(h, Need<A>(std::get<0>(p)));
    return std::pair<std::tuple<B, S, W>, std::tuple<C, S, W>>(
        {orlith::partNeed<B>(std::get<0>(r)).get(), std::get<1>(p), std::get<2>(p)},
        {orlith::partNeed<C>(std::get<1>(r)).get(), std::get<1>(p), std::get<2>(p)});
  };
}
// Chooses a side for the first component and carries state and output along unevaluated. As with
// pairs, h runs during the call because the side must be known.
template <class A, class S, class W, class B, class C, class H>
[[nodiscard]] auto lazyTripleRoute(H h) {
  using P = LazyTriple<A, S, W>;
  using Out = Either<LazyTriple<B, S, W>, LazyTriple<C, S, W>>;
  return [h = std::move(h)](Need<P> v) -> Out {
    Lazy<P> p = v.share();
    Lazy<A> a = Lazy<A>::defer([p] { return std::get<0>(p.force()).force(); });
    Lazy<S> z = Lazy<S>::defer([p] { return std::get<1>(p.force()).force(); });
    Lazy<W> w = Lazy<W>::defer([p] { return std::get<2>(p.force()).force(); });
    // From here on the first component may be forced, if h looks at it; z and w are still
    // untouched when the result is returned.
    auto&& e = orlith::callNeed<A>(h, Need<A>(a));
    if (const auto* l = e.leftIf()) return Out::left({orlith::lazyOf<B>(*l), z, w});
    return Out::right({orlith::lazyOf<C>(*e.rightIf()), z, w});
  };
}
template <class A, class S, class W, class B, class C, class H>
[[nodiscard]] auto strictTripleRoute(H h) {
  using Out = Either<std::tuple<B, S, W>, std::tuple<C, S, W>>;
  // The explicit return type is needed: both returns build the Either from braces, and neither
  // `left` nor `right` alone says what the other side holds.
  return [h = std::move(h)](const std::tuple<A, S, W>& p) -> Out {
    auto&& e = orlith::callNeed<A>(h, Need<A>(std::get<0>(p)));
    if (const auto* l = e.leftIf()) return Out::left({orlith::partNeed<B>(*l).get(), std::get<1>(p), std::get<2>(p)});
    return Out::right({orlith::partNeed<C>(*e.rightIf()).get(), std::get<1>(p), std::get<2>(p)});
  };
}

// The first component: of a lazy pair without its second, of a strict pair, of a triple.
struct FirstOfLazyPair {
  template <class A, class Z>
  [[nodiscard]] const A& operator()(const LazyPair<A, Z>& p) const {
    return lazyFst(p);
  }
};
// The strict counterpart of the projection above; both return a reference into the argument, so
// the pair must outlive its use.
struct FirstOfPair {
  template <class A, class Z>
  [[nodiscard]] const A& operator()(const std::pair<A, Z>& p) const {
    return p.first;
  }
};
// Overloaded for both triple forms, which is why `RWSDecide` can name it directly instead of
// asking its Form for a projection.
struct FirstOfTriple {
  template <class A, class S, class W>
  [[nodiscard]] const A& operator()(const LazyTriple<A, S, W>& p) const {
    // Forces the value component alone; the state and output of the triple stay unevaluated.
    return std::get<0>(p).force();
  }
  template <class A, class S, class W>
  [[nodiscard]] const A& operator()(const std::tuple<A, S, W>& p) const {
    return std::get<0>(p);
  }
};

// The inner consumer of one operand at one environment or state, deferred.
template <class M, class X, class F>
[[nodiscard]] Lazy<orlith::Ap<M, X>> deferInner(F f) {
  // f runs when the inner instance asks for the consumer, which may be after the lambda that
  // created f has returned. Whatever f needs must therefore be captured by value, as the callers
  // here do.
  return Lazy<orlith::Ap<M, X>>::defer(std::move(f));
}

}  // namespace detail

// ---- ReaderT ----

template <DivisibleTag M, class E>
struct Divisible<orlith::ReaderTK<E, M>> : orlith::Contravariant<orlith::ReaderTK<E, M>> {
  template <class A, class H, class X, class Y>
  [[nodiscard]] static orlith::ReaderT<E, M, A> divide(H h, const X& x, const Y& y) {
    using B = orlith::InputOf<X>;
    using C = orlith::InputOf<Y>;
    // The two reader functions are captured instead of the operands, so the result does not depend
    // on the lifetime of x and y.
    return {[h = std::move(h), rx = x.runReaderT, ry = y.runReaderT](const E& e) -> orlith::Ap<M, A> {
      // The environment arrives by reference but is copied into both deferred bodies, since they
      // may run after this call. h is passed as an lvalue and not moved, because the same reader
      // can be applied again to another environment.
      return Divisible<M>::template divide<A>(h, detail::deferInner<M, B>([rx, e] { return rx(e); }),
                                              detail::deferInner<M, C>([ry, e] { return ry(e); }));
    }};
  }
  template <class A>
  [[nodiscard]] static orlith::ReaderT<E, M, A> conquer() {
    // The environment is ignored: accepting any input does not depend on it.
    return {[](const E&) { return detail::innerConquer<M, A>(); }};
  }
};
// Deriving from the Divisible instance makes `divide` and `conquer` reachable through the
// Decidable one as well.
template <DecidableTag M, class E>
struct Decidable<orlith::ReaderTK<E, M>> : Divisible<orlith::ReaderTK<E, M>> {
  template <class A, class H>
  [[nodiscard]] static orlith::ReaderT<E, M, A> lose(H h) {
    return {[h = std::move(h)](const E&) -> orlith::Ap<M, A> { return Decidable<M>::template lose<A>(h); }};
  }
  template <class A, class H, class X, class Y>
  [[nodiscard]] static orlith::ReaderT<E, M, A> choose(H h, const X& x, const Y& y) {
    using B = orlith::InputOf<X>;
    using C = orlith::InputOf<Y>;
    return {[h = std::move(h), rx = x.runReaderT, ry = y.runReaderT](const E& e) -> orlith::Ap<M, A> {
      // Since both operands are deferred, an M that wants just the chosen side can leave the other
      // reader unapplied.
      return Decidable<M>::template choose<A>(h, detail::deferInner<M, B>([rx, e] { return rx(e); }),
                                              detail::deferInner<M, C>([ry, e] { return ry(e); }));
    }};
  }
};

// ---- IdentityT ----

template <DivisibleTag M>
struct Divisible<orlith::IdentityTK<M>> : orlith::Contravariant<orlith::IdentityTK<M>> {
  template <class A, class H, class X, class Y>
  [[nodiscard]] static orlith::IdentityT<M, A> divide(H h, const X& x, const Y& y) {
    // There is no environment to apply, so the inner consumers already exist and are passed on as
    // they are, without `deferInner`. h is used once and can be moved.
    return {Divisible<M>::template divide<A>(std::move(h), x.runIdentityT, y.runIdentityT)};
  }
  template <class A>
  [[nodiscard]] static orlith::IdentityT<M, A> conquer() {
    return {detail::innerConquer<M, A>()};
  }
};
template <DecidableTag M>
struct Decidable<orlith::IdentityTK<M>> : Divisible<orlith::IdentityTK<M>> {
  template <class A, class H>
  [[nodiscard]] static orlith::IdentityT<M, A> lose(H h) {
    return {Decidable<M>::template lose<A>(std::move(h))};
  }
  template <class A, class H, class X, class Y>
  [[nodiscard]] static orlith::IdentityT<M, A> choose(H h, const X& x, const Y& y) {
    // Wrapping and unwrapping is all that happens here; the routing is wholly that of M.
    return {Decidable<M>::template choose<A>(std::move(h), x.runIdentityT, y.runIdentityT)};
  }
};

// ---- StateT, WriterT and RWST, lazy and strict ----

namespace detail {

// Policy for the by-need variants. The Divide and Decide templates below reach types, splitters,
// routers and the first projection through these member names, so a name changed here must change
// in `StrictForm` too.
struct LazyForm {
  template <class A, class Z>
  using Pair = LazyPair<A, Z>;
  template <class A, class S, class W>
  using Triple = LazyTriple<A, S, W>;
  template <class S, class M, class A>
  using StateT = orlith::lazy::StateT<S, M, A>;
  template <class W, class M, class A>
  using WriterT = orlith::lazy::WriterT<W, M, A>;
  template <class R, class W, class S, class M, class A>
  using RWST = orlith::lazy::RWST<R, W, S, M, A>;
  // H stands last so that callers can spell out the first four types and leave the callable to be
  // deduced.
  template <class A, class Z, class B, class C, class H>
  [[nodiscard]] static auto pairSplit(H h) {
    return lazyPairSplit<A, Z, B, C>(std::move(h));
  }
  template <class A, class Z, class B, class C, class H>
  [[nodiscard]] static auto pairRoute(H h) {
    return lazyPairRoute<A, Z, B, C>(std::move(h));
  }
  template <class A, class S, class W, class B, class C, class H>
  [[nodiscard]] static auto tripleSplit(H h) {
    return lazyTripleSplit<A, S, W, B, C>(std::move(h));
  }
  template <class A, class S, class W, class B, class C, class H>
  [[nodiscard]] static auto tripleRoute(H h) {
    return lazyTripleRoute<A, S, W, B, C>(std::move(h));
  }
  using First = FirstOfLazyPair;
};
// Policy for the evaluated variants, with the same member names over `std::pair` and `std::tuple`.
struct StrictForm {
  template <class A, class Z>
  using Pair = std::pair<A, Z>;
  template <class A, class S, class W>
  using Triple = std::tuple<A, S, W>;
  template <class S, class M, class A>
  using StateT = orlith::strict::StateT<S, M, A>;
  template <class W, class M, class A>
  using WriterT = orlith::strict::WriterT<W, M, A>;
  template <class R, class W, class S, class M, class A>
  using RWST = orlith::strict::RWST<R, W, S, M, A>;
  template <class A, class Z, class B, class C, class H>
  [[nodiscard]] static auto pairSplit(H h) {
    return strictPairSplit<A, Z, B, C>(std::move(h));
  }
  template <class A, class Z, class B, class C, class H>
  [[nodiscard]] static auto pairRoute(H h) {
    return strictPairRoute<A, Z, B, C>(std::move(h));
  }
  template <class A, class S, class W, class B, class C, class H>
  [[nodiscard]] static auto tripleSplit(H h) {
    return strictTripleSplit<A, S, W, B, C>(std::move(h));
  }
  template <class A, class S, class W, class B, class C, class H>
  [[nodiscard]] static auto tripleRoute(H h) {
    return strictTripleRoute<A, S, W, B, C>(std::move(h));
  }
  using First = FirstOfPair;
};

// lose of the state-like transformers: the first component, then the inner lose.
template <class M, class In, class A, class Fst, class H>
[[nodiscard]] orlith::Ap<M, In> loseFirst(const H& h) {
  // The inner `lose` expects an A, whereas the wrapped consumer takes In, an A packed with a state
  // or output. Mapping through Fst bridges the two, so h is still stated for A alone.
  return orlith::Contravariant<M>::template contramap<In>(Fst{}, Decidable<M>::template lose<A>(h));
}

// Shared body of `divide` and `conquer` for both StateT forms; Form decides how the pair is taken
// apart.
template <class Form, class M, class S>
struct StateDivide {
  template <class A>
  using T = typename Form::template StateT<S, M, A>;
  // What the inner consumer takes: the input together with a state, in the pair type of the form.
  template <class A>
  using P = typename Form::template Pair<A, S>;

  template <class A, class H, class X, class Y>
  [[nodiscard]] static T<A> divide(H h, const X& x, const Y& y) {
    using B = orlith::InputOf<X>;
    using C = orlith::InputOf<Y>;
    // The pair splitter is built once, when the consumers are combined, and reused for each state
    // the result is applied to.
    return {[split = Form::template pairSplit<A, S, B, C>(std::move(h)), rx = x.runStateT,
             ry = y.runStateT](const S& s) -> orlith::Ap<M, P<A>> {
      // Two states are in play: the incoming s and the one inside the consumed pair. With s = 5,
      // an input (a, 7) and h splitting a into b and c, the left operand is rx(5) on (b, 7) and
      // the right one ry(5) on (c, 7).
      return Divisible<M>::template divide<P<A>>(split, deferInner<M, P<B>>([rx, s] { return rx(s); }),
                                                 deferInner<M, P<C>>([ry, s] { return ry(s); }));
    }};
  }
  template <class A>
  [[nodiscard]] static T<A> conquer() {
    return {[](const S&) { return innerConquer<M, P<A>>(); }};
  }
};
// Shared body of `lose` and `choose` for both StateT forms, kept apart from `StateDivide` because
// it needs the stronger Decidable M.
template <class Form, class M, class S>
struct StateDecide {
  template <class A>
  using T = typename Form::template StateT<S, M, A>;
  template <class A>
  using P = typename Form::template Pair<A, S>;

  template <class A, class H>
  [[nodiscard]] static T<A> lose(H h) {
    // The incoming state plays no part; h is kept in the closure and handed to the inner `lose` at
    // each application.
    return {[h = std::move(h)](const S&) { return loseFirst<M, P<A>, A, typename Form::First>(h); }};
  }
  template <class A, class H, class X, class Y>
  [[nodiscard]] static T<A> choose(H h, const X& x, const Y& y) {
    using B = orlith::InputOf<X>;
    using C = orlith::InputOf<Y>;
    return {[route = Form::template pairRoute<A, S, B, C>(std::move(h)), rx = x.runStateT,
             ry = y.runStateT](const S& s) -> orlith::Ap<M, P<A>> {
      // With s = 5 and an input (a, 7) that h sends Left as b, the route yields Left (b, 7), which
      // is meant for rx(5); ry(5) is merely offered as a deferred consumer.
      return Decidable<M>::template choose<P<A>>(route, deferInner<M, P<B>>([rx, s] { return rx(s); }),
                                                 deferInner<M, P<C>>([ry, s] { return ry(s); }));
    }};
  }
};

// A WriterT consumer is directly an inner consumer of (value, output), with no function around it.
// Hence there is nothing to apply and nothing to defer.
template <class Form, class M, class W>
struct WriterDivide {
  template <class A>
  using T = typename Form::template WriterT<W, M, A>;
  template <class A>
  using P = typename Form::template Pair<A, W>;

  template <class A, class H, class X, class Y>
  [[nodiscard]] static T<A> divide(H h, const X& x, const Y& y) {
    using B = orlith::InputOf<X>;
    using C = orlith::InputOf<Y>;
    // The output is duplicated, not divided: an input (a, w) becomes (b, w) for x and (c, w) for
    // y.
    return {Divisible<M>::template divide<P<A>>(Form::template pairSplit<A, W, B, C>(std::move(h)), x.runWriterT,
                                                y.runWriterT)};
  }
  template <class A>
  [[nodiscard]] static T<A> conquer() {
    return {innerConquer<M, P<A>>()};
  }
};
template <class Form, class M, class W>
struct WriterDecide {
  template <class A>
  using T = typename Form::template WriterT<W, M, A>;
  template <class A>
  using P = typename Form::template Pair<A, W>;

  template <class A, class H>
  [[nodiscard]] static T<A> lose(H h) {
    // Built at once, as no argument has to arrive first.
    return {loseFirst<M, P<A>, A, typename Form::First>(h)};
  }
  template <class A, class H, class X, class Y>
  [[nodiscard]] static T<A> choose(H h, const X& x, const Y& y) {
    using B = orlith::InputOf<X>;
    using C = orlith::InputOf<Y>;
    return {Decidable<M>::template choose<P<A>>(Form::template pairRoute<A, W, B, C>(std::move(h)), x.runWriterT,
                                                y.runWriterT)};
  }
};

// Beware of two parameter orders: the RWST type is written R, W, S, while the consumed triple is
// A, S, W. If S and W happen to be the same type, a swap would still compile and exchange state
// and output.
template <class Form, class M, class R, class W, class S>
struct RWSDivide {
  template <class A>
  using T = typename Form::template RWST<R, W, S, M, A>;
  template <class A>
  using P = typename Form::template Triple<A, S, W>;

  template <class A, class H, class X, class Y>
  [[nodiscard]] static T<A> divide(H h, const X& x, const Y& y) {
    using B = orlith::InputOf<X>;
    using C = orlith::InputOf<Y>;
    return {[split = Form::template tripleSplit<A, S, W, B, C>(std::move(h)), rx = x.runRWST,
             ry = y.runRWST](const R& e, const S& s) -> orlith::Ap<M, P<A>> {
      // Environment and state are both copied into each deferred body, for the same lifetime
      // reason as in ReaderT. The triple's own state and output come from the splitter, not from e
      // and s.
      return Divisible<M>::template divide<P<A>>(split, deferInner<M, P<B>>([rx, e, s] { return rx(e, s); }),
                                                 deferInner<M, P<C>>([ry, e, s] { return ry(e, s); }));
    }};
  }
  template <class A>
  [[nodiscard]] static T<A> conquer() {
    return {[](const R&, const S&) { return innerConquer<M, P<A>>(); }};
  }
};
template <class Form, class M, class R, class W, class S>
struct RWSDecide {
  template <class A>
  using T = typename Form::template RWST<R, W, S, M, A>;
  template <class A>
  using P = typename Form::template Triple<A, S, W>;

  template <class A, class H>
  [[nodiscard]] static T<A> lose(H h) {
    // `FirstOfTriple` serves both forms here, so Form::First, which is meant for pairs, is not
    // used.
    return {[h = std::move(h)](const R&, const S&) { return loseFirst<M, P<A>, A, FirstOfTriple>(h); }};
  }
  template <class A, class H, class X, class Y>
  [[nodiscard]] static T<A> choose(H h, const X& x, const Y& y) {
    using B = orlith::InputOf<X>;
    using C = orlith::InputOf<Y>;
    return {[route = Form::template tripleRoute<A, S, W, B, C>(std::move(h)), rx = x.runRWST,
             ry = y.runRWST](const R& e, const S& s) -> orlith::Ap<M, P<A>> {
      // The chosen side receives its payload with the triple's state and output unchanged; both
      // operands are offered at the same e and s.
      return Decidable<M>::template choose<P<A>>(route, deferInner<M, P<B>>([rx, e, s] { return rx(e, s); }),
                                                 deferInner<M, P<C>>([ry, e, s] { return ry(e, s); }));
    }};
  }
};

}  // namespace detail

// The body is empty because the static operations are inherited: `divide` and `conquer` from
// `StateDivide`, the rest from the Contravariant base. The other instances in this group are put
// together the same way, differing in Form and shape.
template <DivisibleTag M, class S>
struct Divisible<orlith::lazy::StateTK<S, M>> : orlith::Contravariant<orlith::lazy::StateTK<S, M>>,
                                                  detail::StateDivide<detail::LazyForm, M, S> {};
// Takes `divide` and `conquer` by way of the Divisible instance and adds `lose` and `choose`; the
// Form must be the same as in that instance, or the pair types would not match.
template <DecidableTag M, class S>
struct Decidable<orlith::lazy::StateTK<S, M>> : Divisible<orlith::lazy::StateTK<S, M>>,
                                                  detail::StateDecide<detail::LazyForm, M, S> {};
template <DivisibleTag M, class S>
struct Divisible<orlith::strict::StateTK<S, M>> : orlith::Contravariant<orlith::strict::StateTK<S, M>>,
                                                    detail::StateDivide<detail::StrictForm, M, S> {};
template <DecidableTag M, class S>
struct Decidable<orlith::strict::StateTK<S, M>> : Divisible<orlith::strict::StateTK<S, M>>,
                                                    detail::StateDecide<detail::StrictForm, M, S> {};

// No function layer exists for WriterT, so these instances combine inner consumers directly.
template <DivisibleTag M, class W>
struct Divisible<orlith::lazy::WriterTK<W, M>> : orlith::Contravariant<orlith::lazy::WriterTK<W, M>>,
                                                   detail::WriterDivide<detail::LazyForm, M, W> {};
template <DecidableTag M, class W>
struct Decidable<orlith::lazy::WriterTK<W, M>> : Divisible<orlith::lazy::WriterTK<W, M>>,
                                                   detail::WriterDecide<detail::LazyForm, M, W> {};
template <DivisibleTag M, class W>
struct Divisible<orlith::strict::WriterTK<W, M>> : orlith::Contravariant<orlith::strict::WriterTK<W, M>>,
                                                     detail::WriterDivide<detail::StrictForm, M, W> {};
template <DecidableTag M, class W>
struct Decidable<orlith::strict::WriterTK<W, M>> : Divisible<orlith::strict::WriterTK<W, M>>,
                                                     detail::WriterDecide<detail::StrictForm, M, W> {};

// The tag lists R, W, S, M, while the detail templates take M first; the arguments are reordered
// here.
template <DivisibleTag M, class R, class W, class S>
struct Divisible<orlith::lazy::RWSTK<R, W, S, M>> : orlith::Contravariant<orlith::lazy::RWSTK<R, W, S, M>>,
                                                      detail::RWSDivide<detail::LazyForm, M, R, W, S> {};
template <DecidableTag M, class R, class W, class S>
struct Decidable<orlith::lazy::RWSTK<R, W, S, M>> : Divisible<orlith::lazy::RWSTK<R, W, S, M>>,
                                                      detail::RWSDecide<detail::LazyForm, M, R, W, S> {};
template <DivisibleTag M, class R, class W, class S>
struct Divisible<orlith::strict::RWSTK<R, W, S, M>>
    : orlith::Contravariant<orlith::strict::RWSTK<R, W, S, M>>, detail::RWSDivide<detail::StrictForm, M, R, W, S> {};
template <DecidableTag M, class R, class W, class S>
struct Decidable<orlith::strict::RWSTK<R, W, S, M>> : Divisible<orlith::strict::RWSTK<R, W, S, M>>,
                                                        detail::RWSDecide<detail::StrictForm, M, R, W, S> {};

// ---- MaybeT: Decidable needs only the inner Divisible ----

template <DivisibleTag M>
struct Divisible<orlith::MaybeTK<M>> : orlith::Contravariant<orlith::MaybeTK<M>> {
  // (first, second) from one shared deferred evaluation of the input and of h.
  template <class A, class H, class X, class Y>
  [[nodiscard]] static orlith::MaybeT<M, A> divide(H h, const X& x, const Y& y) {
    using T = detail::SplitOf<A, H>;
    using B = orlith::InputOf<X>;
    using C = orlith::InputOf<Y>;
    using OA = std::optional<A>;
    // Returns two deferred optionals without looking at the input. For an h that maps n to (n, n +
    // 1), a present 3 gives 3 and 4 once forced; an empty input gives empty on both sides.
    auto split = [h = std::move(h)](Need<OA> v) {
      Lazy<OA> o = v.share();
      auto u = Lazy<std::optional<T>>::defer([h, o]() -> std::optional<T> {
        const OA& in = o.force();
        // An empty input has no A to split, so h is skipped and the emptiness itself is passed on
        // through u.
        if (!in) return std::nullopt;
        // The Need refers into the optional held by o, which the closure keeps alive while h runs.
        return orlith::callNeed<A>(h, Need<A>(*in));
      });
      // Forcing this side reveals whether the input was present and evaluates part 0, leaving part
      // 1 alone.
      auto first = Lazy<std::optional<B>>::deferOn(
          [](const std::optional<T>& t) -> std::optional<B> {
            if (!t) return std::nullopt;
            return orlith::partNeed<B>(std::get<0>(*t)).get();
          },
          u);
      auto second = Lazy<std::optional<C>>::deferOn(
          [](const std::optional<T>& t) -> std::optional<C> {
            if (!t) return std::nullopt;
            return orlith::partNeed<C>(std::get<1>(*t)).get();
          },
          u);
      // A pair of deferred values, so an inner consumer that ignores one side does not cause that
      // side to be evaluated.
      return std::pair(first, second);
    };
    return {Divisible<M>::template divide<OA>(std::move(split), x.runMaybeT, y.runMaybeT)};
  }
  template <class A>
  [[nodiscard]] static orlith::MaybeT<M, A> conquer() {
    return {detail::innerConquer<M, std::optional<A>>()};
  }
};
template <DivisibleTag M>
struct Decidable<orlith::MaybeTK<M>> : Divisible<orlith::MaybeTK<M>> {
  // Every input is accepted as the inner conquer accepts it; h is never called.
  template <class A, class H>
  [[nodiscard]] static orlith::MaybeT<M, A> lose(H&&) {
    return {detail::innerConquer<M, std::optional<A>>()};
  }
  // Routed with the inner divide: both inner consumers always get an optional value.
  template <class A, class H, class X, class Y>
  [[nodiscard]] static orlith::MaybeT<M, A> choose(H h, const X& x, const Y& y) {
    using B = orlith::InputOf<X>;
    using C = orlith::InputOf<Y>;
    using OA = std::optional<A>;
    using Out = std::pair<std::optional<B>, std::optional<C>>;
    // Encodes the choice as two optionals: Left b becomes (b, empty) and Right c becomes (empty,
    // c). An operand cannot tell an input that was empty from one that went to the other side;
    // both reach it as empty.
    auto route = [h = std::move(h)](const OA& o) -> Out {
      // h needs an actual A, so the empty input is answered before it is called.
      if (!o) return Out(std::nullopt, std::nullopt);
      auto&& e = orlith::callNeed<A>(h, Need<A>(*o));
      // Just the payload of the chosen side is evaluated; the other side gets a plain empty value.
      if (const auto* l = e.leftIf()) return Out(orlith::partNeed<B>(*l).get(), std::nullopt);
      return Out(std::nullopt, orlith::partNeed<C>(*e.rightIf()).get());
    };
    // The inner call is `divide`, not `choose`, which is why M need only be Divisible. Both
    // operands therefore take part in the combined result, whichever side was chosen.
    return {Divisible<M>::template divide<OA>(std::move(route), x.runMaybeT, y.runMaybeT)};
  }
};

// ---- ExceptT: no Decidable ----

template <DivisibleTag M, class E>
struct Divisible<orlith::ExceptTK<E, M>> : orlith::Contravariant<orlith::ExceptTK<E, M>> {
  // A Left input goes to both sides as that same Left value (copied into each side's
  // type); a Right input is split by h at most once.
  template <class A, class H, class X, class Y>
  [[nodiscard]] static orlith::ExceptT<E, M, A> divide(H h, const X& x, const Y& y) {
    using T = detail::SplitOf<A, H>;
    using B = orlith::InputOf<X>;
    using C = orlith::InputOf<Y>;
    using EA = Either<E, A>;
    // Follows the MaybeT split, with Left in the place of the empty value but carrying its E
    // along.
    auto split = [h = std::move(h)](Need<EA> v) {
      Lazy<EA> in = v.share();
      auto u = Lazy<Either<E, T>>::defer([h, in]() -> Either<E, T> {
        const EA& e = in.force();
        // A Left bypasses h altogether. The check also guards the `fromRight` below, which is
        // reached just when the input is a Right.
        if (const E* l = e.leftIf()) return Either<E, T>::left(*l);
        return Either<E, T>::right(orlith::callNeed<A>(h, Need<A>(e.fromRight())));
      });
      // The Left has to be rebuilt, since Either<E, T> and Either<E, B> are different types even
      // when both hold the same E. For a Right, part 0 alone is evaluated.
      auto first = Lazy<Either<E, B>>::deferOn(
          [](const Either<E, T>& t) {
            if (const E* l = t.leftIf()) return Either<E, B>::left(*l);
            return Either<E, B>::right(orlith::partNeed<B>(std::get<0>(t.fromRight())).get());
          },
          u);
      auto second = Lazy<Either<E, C>>::deferOn(
          [](const Either<E, T>& t) {
            if (const E* l = t.leftIf()) return Either<E, C>::left(*l);
            return Either<E, C>::right(orlith::partNeed<C>(std::get<1>(t.fromRight())).get());
          },
          u);
      // Neither side has been evaluated yet; both hold on to u, which in turn holds the input and
      // h.
      return std::pair(first, second);
    };
    return {Divisible<M>::template divide<EA>(std::move(split), x.runExceptT, y.runExceptT)};
  }
  template <class A>
  [[nodiscard]] static orlith::ExceptT<E, M, A> conquer() {
    // The inner consumer takes the whole Either, so Left and Right inputs are treated alike here.
    return {detail::innerConquer<M, Either<E, A>>()};
  }
};

}  // namespace corvex
