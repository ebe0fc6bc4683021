#pragma once
#include "orlith/cxx20.hpp"
// Type constructors as parameters: a kind tag K names a type constructor
// (`Ap<K, A>` applies it), and the traits `Functor<K>` and `Applicative<K>` give
// its mapping and its applicative sequencing. Users add an effect type of their
// own by defining a tag and specialising the traits.
//
//   Functor<K>::fmap(f, fa)            -> Ap<K, f(a)>
//   Applicative<K>::pure(a)            -> Ap<K, A>
//   Applicative<K>::liftA2(f, fa, fb)  -> Ap<K, f(a, b)>, effects of fa before fb
//   liftA2Deferred<K>(f, fa, mb)       -> as liftA2 with fb = mb(), where mb is a
//                                         callable producing the second effect; an
//                                         effect type that can decide from fa alone
//                                         (std::optional: empty) defines
//                                         Applicative<K>::liftA2Deferred and never
//                                         calls mb then; the others get mb() at once.
//                                         mb is called, if at all, before
//                                         liftA2Deferred returns.
#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "orlith/capability/invoke.hpp"
#include "orlith/capability/monoid.hpp"

namespace orlith {

template <class K, class A>
using Ap = typename K::template type<A>;

template <class K>
struct Functor;
template <class K>
struct Applicative;

template <class F, class... A>
using ResultOf = std::decay_t<std::invoke_result_t<F, const A&...>>;

// Identity: no effect.
template <class A>
struct Identity {
  A value;
  [[nodiscard]] friend bool operator==(const Identity&, const Identity&) = default;
};
struct IdentityK {
  template <class A>
  using type = Identity<A>;
};
template <>
struct Functor<IdentityK> {
  template <class F, class A>
  [[nodiscard]] static Identity<ResultOf<F, A>> fmap(F&& f, const Identity<A>& x) {
    return {orlith::invoke(f, x.value)};
  }
};
template <>
struct Applicative<IdentityK> : Functor<IdentityK> {
  template <class A>
  [[nodiscard]] static Identity<A> pure(A a) {
    return {std::move(a)};
  }
  template <class F, class A, class B>
  [[nodiscard]] static Identity<ResultOf<F, A, B>> liftA2(F&& f, const Identity<A>& x, const Identity<B>& y) {
    return {orlith::invoke(f, x.value, y.value)};
  }
};

// Const: carries a monoid value and ignores the mapped one.
template <class M, class A>
struct Const {
  M value;
  [[nodiscard]] friend bool operator==(const Const&, const Const&) = default;
};
template <class M>
struct ConstK {
  template <class A>
  using type = Const<M, A>;
};
template <class M>
struct Functor<ConstK<M>> {
  template <class F, class A>
  [[nodiscard]] static Const<M, ResultOf<F, A>> fmap(F&&, const Const<M, A>& x) {
    return {x.value};
  }
};
template <class M>
struct Applicative<ConstK<M>> : Functor<ConstK<M>> {
  template <class A>
  [[nodiscard]] static Const<M, A> pure(A) {
    return {Monoid<M>::mempty()};
  }
  template <class F, class A, class B>
  [[nodiscard]] static Const<M, ResultOf<F, A, B>> liftA2(F&&, const Const<M, A>& x, const Const<M, B>& y) {
    return {Monoid<M>::mappend(x.value, y.value)};
  }
};

// Optional: a missing value ends the computation.
struct OptionalK {
  template <class A>
  using type = std::optional<A>;
};
template <>
struct Functor<OptionalK> {
  template <class F, class A>
  [[nodiscard]] static std::optional<ResultOf<F, A>> fmap(F&& f, const std::optional<A>& x) {
    if (!x) return std::nullopt;
    return orlith::invoke(f, *x);
  }
};
template <>
struct Applicative<OptionalK> : Functor<OptionalK> {
  template <class A>
  [[nodiscard]] static std::optional<A> pure(A a) {
    return std::optional<A>(std::move(a));
  }
  template <class F, class A, class B>
  [[nodiscard]] static std::optional<ResultOf<F, A, B>> liftA2(F&& f, const std::optional<A>& x, const std::optional<B>& y) {
    if (!x || !y) return std::nullopt;
    return orlith::invoke(f, *x, *y);
  }
  // An empty first result ends the computation before the second is produced.
  template <class F, class A, class G, class B = typename std::decay_t<std::invoke_result_t<G&>>::value_type>
  [[nodiscard]] static std::optional<ResultOf<F, A, B>> liftA2Deferred(F&& f, const std::optional<A>& x, G&& y) {
    if (!x) return std::nullopt;
    const std::optional<B> yv = orlith::invoke(y);
    if (!yv) return std::nullopt;
    return orlith::invoke(f, *x, *yv);
  }
};

// Vector: every combination, the left operand varying slowest.
struct VectorK {
  template <class A>
  using type = std::vector<A>;
};
template <>
struct Functor<VectorK> {
  template <class F, class A>
  [[nodiscard]] static std::vector<ResultOf<F, A>> fmap(F&& f, const std::vector<A>& xs) {
    std::vector<ResultOf<F, A>> out;
    out.reserve(xs.size());
    for (const A& x : xs) out.push_back(orlith::invoke(f, x));
    return out;
  }
};
template <>
struct Applicative<VectorK> : Functor<VectorK> {
  template <class A>
  [[nodiscard]] static std::vector<A> pure(A a) {
    std::vector<A> out;
    out.push_back(std::move(a));
    return out;
  }
  template <class F, class A, class B>
  [[nodiscard]] static std::vector<ResultOf<F, A, B>> liftA2(F&& f, const std::vector<A>& xs, const std::vector<B>& ys) {
    std::vector<ResultOf<F, A, B>> out;
    out.reserve(xs.size() * ys.size());
    for (const A& x : xs)
      for (const B& y : ys) out.push_back(orlith::invoke(f, x, y));
    return out;
  }
};

// liftA2 with a deferred second argument: y is a callable producing the second effect.
template <class K, class F, class FA, class G>
[[nodiscard]] auto liftA2Deferred(F&& f, const FA& x, G&& y) {
  if constexpr (requires { Applicative<K>::liftA2Deferred(f, x, y); }) {
    return Applicative<K>::liftA2Deferred(std::forward<F>(f), x, std::forward<G>(y));
  } else {
    return Applicative<K>::liftA2(std::forward<F>(f), x, orlith::invoke(y));
  }
}

}  // namespace orlith
