/*
 * Defines transformer types round an inner consumer type M, and maps their input by changing what
 * M consumes. A function from A to B is first lifted to the shape M takes, such as a pair, triple,
 * optional or Either, and the lifted function then goes to M's own mapping through innerMap. Where
 * the transformer holds a function of an environment or state, this happens inside a new function
 * at each run; otherwise it happens at once. The lazy and strict forms differ in whether the
 * lifted function defers the call or makes it as the input passes through. Constant forms go
 * through contramap with a function that ignores its input.
 */
#pragma once
#include "orlith/cxx20.hpp"
// Transformers read as consumers when the inner type M is a consumer type, with
// their contravariant mapping (when M has one):
//
//   lazy::StateT<S, M, A>     .runStateT   S -> M (LazyPair<A, S>)      lazy::StateTK<S, M>
//   strict::StateT<S, M, A>   .runStateT   S -> M (pair<A, S>)          strict::StateTK<S, M>
//   lazy::WriterT<W, M, A>    .runWriterT  M (LazyPair<A, W>)           lazy::WriterTK<W, M>
//   strict::WriterT<W, M, A>  .runWriterT  M (pair<A, W>)               strict::WriterTK<W, M>
//   lazy::RWST<R, W, S, M, A> .runRWST     (R, S) -> M (LazyTriple<A, S, W>)
//   strict::RWST<R, W, S, M, A> .runRWST   (R, S) -> M (tuple<A, S, W>)
//   MaybeT<M, A>              .runMaybeT   M (optional<A>)              MaybeTK<M>
//   ExceptT<E, M, A>          .runExceptT  M (Either<E, A>)             ExceptTK<E, M>
//
// The lazy forms consume pairs and triples whose components are deferred; the
// strict forms consume evaluated ones. The reader and identity transformers are in
// transformers_reader.hpp and wrappers.hpp; their contravariant mapping is here.
#include <functional>
#include <optional>
#include <tuple>
#include <utility>

#include "orlith/consumer/consumers.hpp"
#include "orlith/consumer/contravariant.hpp"
#include "orlith/value/either.hpp"
#include "orlith/capability/functor.hpp"
#include "orlith/value/lazy.hpp"
#include "orlith/value/need.hpp"
#include "orlith/value/need_parts.hpp"
#include "orlith/consumer/transformers_reader.hpp"
#include "orlith/capability/wrappers.hpp"

namespace orlith {

namespace lazy {
// The components of the pair are deferred, so a consumer can use the state without evaluating the
// input, or the other way round.
template <class S, class M, class A>
struct StateT {
  using input_type = A;
  std::function<Ap<M, LazyPair<A, S>>(const S&)> runStateT;
};
template <class S, class M>
struct StateTK {
  template <class A>
  using type = StateT<S, M, A>;
};
template <class W, class M, class A>
struct WriterT {
  using input_type = A;
  Ap<M, LazyPair<A, W>> runWriterT;
};
template <class W, class M>
struct WriterTK {
  template <class A>
  using type = WriterT<W, M, A>;
};
template <class R, class W, class S, class M, class A>
struct RWST {
  using input_type = A;
  // The triple holds A, S, W in that order, although W comes before S in the template parameters;
  // code that builds or reads one must follow the triple.
  std::function<Ap<M, LazyTriple<A, S, W>>(const R&, const S&)> runRWST;
};
template <class R, class W, class S, class M>
struct RWSTK {
  template <class A>
  using type = RWST<R, W, S, M, A>;
};
}  // namespace lazy

namespace strict {
template <class S, class M, class A>
struct StateT {
  using input_type = A;
  std::function<Ap<M, std::pair<A, S>>(const S&)> runStateT;
};
template <class S, class M>
struct StateTK {
  template <class A>
  using type = StateT<S, M, A>;
};
template <class W, class M, class A>
struct WriterT {
  using input_type = A;
  Ap<M, std::pair<A, W>> runWriterT;
};
template <class W, class M>
struct WriterTK {
  template <class A>
  using type = WriterT<W, M, A>;
};
template <class R, class W, class S, class M, class A>
struct RWST {
  using input_type = A;
  std::function<Ap<M, std::tuple<A, S, W>>(const R&, const S&)> runRWST;
};
template <class R, class W, class S, class M>
struct RWSTK {
  template <class A>
  using type = RWST<R, W, S, M, A>;
};
}  // namespace strict

// The inner consumer receives the optional whole, so it decides itself what an empty one means.
template <class M, class A>
struct MaybeT {
  using input_type = A;
  Ap<M, std::optional<A>> runMaybeT;
};
template <class M>
struct MaybeTK {
  template <class A>
  using type = MaybeT<M, A>;
};

template <class E, class M, class A>
struct ExceptT {
  using input_type = A;
  Ap<M, Either<E, A>> runExceptT;
};
template <class E, class M>
struct ExceptTK {
  template <class A>
  using type = ExceptT<E, M, A>;
};

// ReaderT carries no input_type member as the structs above do, so its input type is given here
// from outside.
template <class E, class M, class A>
struct ConsumerInput<ReaderT<E, M, A>> {
  using type = A;
};
template <class M, class A>
struct ConsumerInput<IdentityT<M, A>> {
  using type = A;
};

namespace detail {

// f on a deferred input, itself deferred; the input is evaluated only if f does.
template <class A, class B, class F>
[[nodiscard]] Lazy<B> deferApply(const F& f, const Lazy<A>& a) {
  // f and a are captured by copy because the deferred call can run after both arguments are gone.
  // Passing a on still deferred lets a constant function finish without evaluating it.
  return Lazy<B>::defer([f, a]() -> B { return callNeed<A>(f, Need<A>(a)); });
}
template <class A, class B, class F>
[[nodiscard]] B applyNeed(const F& f, const A& a) {
  // f runs at once on an evaluated input; wrapping it in Need lets the same f serve the lazy and
  // the strict mappings.
  return callNeed<A>(f, Need<A>(a));
}

// The constant function of the constant forms: it never looks at its input.
template <class A, class B>
[[nodiscard]] auto constantOf(B b) {
  return [b = std::move(b)](Need<A>) { return b; };
}

// Contravariant mapping of the inner consumer, into its erased form.
template <class M, class A, class G, class X>
[[nodiscard]] Ap<M, A> innerMap(G g, const X& x) {
  // A is the whole type the inner consumer will take, such as a pair or optional round the outer
  // input, and not always that input alone. The declared return type converts the mapping's result
  // to Ap<M, A>.
  return Contravariant<M>::template contramap<A>(std::move(g), x);
}

}  // namespace detail

// The constraint lets transformers stack: when M is a ContravariantTag, so is ReaderTK<E, M>,
// which can then be the inner tag of another transformer.
template <ContravariantTag M, class E>
struct Contravariant<ReaderTK<E, M>> {
  template <class A, class F, class B>
  [[nodiscard]] static ReaderT<E, M, A> contramap(F f, const ReaderT<E, M, B>& x) {
    // The mapping is redone at each run, since each environment can give a different inner
    // consumer. f is copied into innerMap, not moved, so that later runs still have it.
    return {[f = std::move(f), run = x.runReaderT](const E& e) { return detail::innerMap<M, A>(f, run(e)); }};
  }
  // Both arguments deduce B, so they must agree exactly: a string literal does not match a
  // consumer of std::string.
  template <class A, class B>
  [[nodiscard]] static ReaderT<E, M, A> contramapConst(B b, const ReaderT<E, M, B>& x) {
    return contramap<A>(detail::constantOf<A>(std::move(b)), x);
  }
};

template <ContravariantTag M>
struct Contravariant<IdentityTK<M>> {
  template <class A, class F, class B>
  [[nodiscard]] static IdentityT<M, A> contramap(F f, const IdentityT<M, B>& x) {
    return {detail::innerMap<M, A>(std::move(f), x.runIdentityT)};
  }
  template <class A, class B>
  [[nodiscard]] static IdentityT<M, A> contramapConst(B b, const IdentityT<M, B>& x) {
    return contramap<A>(detail::constantOf<A>(std::move(b)), x);
  }
};

namespace detail {
// Contravariant mapping through the first component of the pair or triple.
template <class A, class B, class Z, class F>
[[nodiscard]] auto firstMapLazy(F f) {
  // The lifted function runs the same way as f, from A to B, because it prepares inputs for the
  // old consumer. Z is whatever travels beside the input and is passed on as it came.
  return [f = std::move(f)](const LazyPair<A, Z>& p) {
    return LazyPair<B, Z>(deferApply<A, B>(f, p.first), p.second);
  };
}
template <class A, class B, class Z, class F>
[[nodiscard]] auto firstMapStrict(F f) {
  // With f taking the length of a string, the pair ("abc", 7) becomes (3, 7): f is called as the
  // pair passes through, and the second component is copied.
  return [f = std::move(f)](const std::pair<A, Z>& p) { return std::pair<B, Z>(applyNeed<A, B>(f, p.first), p.second); };
}
template <class A, class B, class S, class W, class F>
[[nodiscard]] auto firstMapLazy3(F f) {
  // The triple is rebuilt because its type changes with the first component; the other two keep
  // positions 1 and 2.
  return [f = std::move(f)](const LazyTriple<A, S, W>& p) {
    return LazyTriple<B, S, W>(deferApply<A, B>(f, std::get<0>(p)), std::get<1>(p), std::get<2>(p));
  };
}
template <class A, class B, class S, class W, class F>
[[nodiscard]] auto firstMapStrict3(F f) {
  return [f = std::move(f)](const std::tuple<A, S, W>& p) {
    return std::tuple<B, S, W>(applyNeed<A, B>(f, std::get<0>(p)), std::get<1>(p), std::get<2>(p));
  };
}
}  // namespace detail

template <ContravariantTag M, class S>
struct Contravariant<lazy::StateTK<S, M>> {
  template <class A, class F, class B>
  [[nodiscard]] static lazy::StateT<S, M, A> contramap(F f, const lazy::StateT<S, M, B>& x) {
    auto g = detail::firstMapLazy<A, B, S>(std::move(f));
    // run is a copy, so the result does not depend on x staying alive. If runStateT is empty,
    // contramap still succeeds, and std::bad_function_call is thrown when the new function is run.
    return {[g, run = x.runStateT](const S& s) { return detail::innerMap<M, LazyPair<A, S>>(g, run(s)); }};
  }
  template <class A, class B>
  [[nodiscard]] static lazy::StateT<S, M, A> contramapConst(B b, const lazy::StateT<S, M, B>& x) {
    return contramap<A>(detail::constantOf<A>(std::move(b)), x);
  }
};
template <ContravariantTag M, class S>
struct Contravariant<strict::StateTK<S, M>> {
  template <class A, class F, class B>
  [[nodiscard]] static strict::StateT<S, M, A> contramap(F f, const strict::StateT<S, M, B>& x) {
    auto g = detail::firstMapStrict<A, B, S>(std::move(f));
    return {[g, run = x.runStateT](const S& s) { return detail::innerMap<M, std::pair<A, S>>(g, run(s)); }};
  }
  template <class A, class B>
  [[nodiscard]] static strict::StateT<S, M, A> contramapConst(B b, const strict::StateT<S, M, B>& x) {
    return contramap<A>(detail::constantOf<A>(std::move(b)), x);
  }
};
template <ContravariantTag M, class W>
struct Contravariant<lazy::WriterTK<W, M>> {
  template <class A, class F, class B>
  [[nodiscard]] static lazy::WriterT<W, M, A> contramap(F f, const lazy::WriterT<W, M, B>& x) {
    // There is no function to wait for, so the inner consumer is mapped right away and f can be
    // moved along instead of copied.
    return {detail::innerMap<M, LazyPair<A, W>>(detail::firstMapLazy<A, B, W>(std::move(f)), x.runWriterT)};
  }
  template <class A, class B>
  [[nodiscard]] static lazy::WriterT<W, M, A> contramapConst(B b, const lazy::WriterT<W, M, B>& x) {
    return contramap<A>(detail::constantOf<A>(std::move(b)), x);
  }
};
template <ContravariantTag M, class W>
struct Contravariant<strict::WriterTK<W, M>> {
  template <class A, class F, class B>
  [[nodiscard]] static strict::WriterT<W, M, A> contramap(F f, const strict::WriterT<W, M, B>& x) {
    return {detail::innerMap<M, std::pair<A, W>>(detail::firstMapStrict<A, B, W>(std::move(f)), x.runWriterT)};
  }
  template <class A, class B>
  [[nodiscard]] static strict::WriterT<W, M, A> contramapConst(B b, const strict::WriterT<W, M, B>& x) {
    return contramap<A>(detail::constantOf<A>(std::move(b)), x);
  }
};
template <ContravariantTag M, class R, class W, class S>
struct Contravariant<lazy::RWSTK<R, W, S, M>> {
  template <class A, class F, class B>
  [[nodiscard]] static lazy::RWST<R, W, S, M, A> contramap(F f, const lazy::RWST<R, W, S, M, B>& x) {
    auto g = detail::firstMapLazy3<A, B, S, W>(std::move(f));
    return {[g, run = x.runRWST](const R& e, const S& s) {
      return detail::innerMap<M, LazyTriple<A, S, W>>(g, run(e, s));
    }};
  }
  template <class A, class B>
  [[nodiscard]] static lazy::RWST<R, W, S, M, A> contramapConst(B b, const lazy::RWST<R, W, S, M, B>& x) {
    return contramap<A>(detail::constantOf<A>(std::move(b)), x);
  }
};
template <ContravariantTag M, class R, class W, class S>
struct Contravariant<strict::RWSTK<R, W, S, M>> {
  template <class A, class F, class B>
  [[nodiscard]] static strict::RWST<R, W, S, M, A> contramap(F f, const strict::RWST<R, W, S, M, B>& x) {
    // S and W are given in tuple order, not in the order of RWSTK's parameters.
    auto g = detail::firstMapStrict3<A, B, S, W>(std::move(f));
    return {[g, run = x.runRWST](const R& e, const S& s) {
      return detail::innerMap<M, std::tuple<A, S, W>>(g, run(e, s));
    }};
  }
  template <class A, class B>
  [[nodiscard]] static strict::RWST<R, W, S, M, A> contramapConst(B b, const strict::RWST<R, W, S, M, B>& x) {
    return contramap<A>(detail::constantOf<A>(std::move(b)), x);
  }
};

template <ContravariantTag M>
struct Contravariant<MaybeTK<M>> {
  template <class A, class F, class B>
  [[nodiscard]] static MaybeT<M, A> contramap(F f, const MaybeT<M, B>& x) {
    // The return type is spelled out because the two returns have different types, std::nullopt_t
    // and B.
    auto g = [f = std::move(f)](const std::optional<A>& o) -> std::optional<B> {
      // An absent input stays absent and f is not called, since there is no A to give it.
      if (!o) return std::nullopt;
      return detail::applyNeed<A, B>(f, *o);
    };
    return {detail::innerMap<M, std::optional<A>>(std::move(g), x.runMaybeT)};
  }
  template <class A, class B>
  [[nodiscard]] static MaybeT<M, A> contramapConst(B b, const MaybeT<M, B>& x) {
    // b replaces only inputs that are present: with b = 5, an optional holding a value becomes 5,
    // while an empty one reaches the inner consumer still empty.
    return contramap<A>(detail::constantOf<A>(std::move(b)), x);
  }
};
template <ContravariantTag M, class E>
struct Contravariant<ExceptTK<E, M>> {
  template <class A, class F, class B>
  [[nodiscard]] static ExceptT<E, M, A> contramap(F f, const ExceptT<E, M, B>& x) {
    auto g = [f = std::move(f)](const Either<E, A>& v) -> Either<E, B> {
      // An error skips f and is copied into a new Either, because Either<E, A> and Either<E, B>
      // are different types. Testing for it first leaves fromRight to inputs without an error.
      if (const E* e = v.leftIf()) return Either<E, B>::left(*e);
      return Either<E, B>::right(detail::applyNeed<A, B>(f, v.fromRight()));
    };
    return {detail::innerMap<M, Either<E, A>>(std::move(g), x.runExceptT)};
  }
  template <class A, class B>
  [[nodiscard]] static ExceptT<E, M, A> contramapConst(B b, const ExceptT<E, M, B>& x) {
    // Errors pass through unchanged here too: the constant stands in for a right value only.
    return contramap<A>(detail::constantOf<A>(std::move(b)), x);
  }
};

}  // namespace orlith
