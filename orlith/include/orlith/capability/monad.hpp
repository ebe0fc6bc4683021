#pragma once
#include "orlith/cxx20.hpp"
// Effectful sequencing on kind tags. `Monad<K>` extends `Applicative<K>` (whose
// `pure` serves as return) with `bind`; `MonadPlus<K>` adds a failing computation
// and a choice between two. Users give their own effect types these capabilities by
// specialising the traits on their tag.
//
//   Monad<K>::bind(m, f)          -> f(a) for the a that m yields, effects of m first
//   MonadPlus<K>::mzero<A>()      -> the computation that yields nothing
//   MonadPlus<K>::mplus(a, b)     -> every result of a, then every result of b
//   liftM<K>(f, m)                -> bind(m, a -> pure(f(a)))
//
// `WrappedMonad<K, A>` (field `unwrapMonad`, kind tag `WrappedMonadK<K>`) presents a
// sequencing type as a functor whose mapping is `liftM`.
#include <concepts>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "orlith/capability/functor.hpp"

namespace orlith {

template <class K>
struct Monad;
template <class K>
struct MonadPlus;
// Failure with a message: `MonadFail<K>::fail<A>(message)`; success is `pure`.
template <class K>
struct MonadFail;

// A kind tag whose type constructor has the sequencing capability.
template <class K>
concept MonadTag = requires { typename Monad<K>; sizeof(Monad<K>); };

// Call these qualified (`orlith::bind<K>(m, f)`): unqualified, argument-dependent
// lookup also finds `std::bind` for standard argument types.
template <class K, class M, class F>
[[nodiscard]] auto bind(const M& m, F&& f) {
  return Monad<K>::bind(m, std::forward<F>(f));
}

template <class K, class F, class M>
[[nodiscard]] auto liftM(F f, const M& m) {
  return Monad<K>::bind(m, [f = std::move(f)](const auto& a) { return Monad<K>::pure(std::invoke(f, a)); });
}

template <>
struct Monad<IdentityK> : Applicative<IdentityK> {
  template <class A, class F>
  [[nodiscard]] static ResultOf<F, A> bind(const Identity<A>& m, F&& f) {
    return std::invoke(f, m.value);
  }
};

template <>
struct Monad<OptionalK> : Applicative<OptionalK> {
  template <class A, class F>
  [[nodiscard]] static ResultOf<F, A> bind(const std::optional<A>& m, F&& f) {
    if (!m) return std::nullopt;
    return std::invoke(f, *m);
  }
};
template <>
struct MonadPlus<OptionalK> {
  template <class A>
  [[nodiscard]] static std::optional<A> mzero() {
    return std::nullopt;
  }
  // Left-biased: the right operand only when the left yields nothing.
  template <class A>
  [[nodiscard]] static std::optional<A> mplus(const std::optional<A>& a, const std::optional<A>& b) {
    return a ? a : b;
  }
};

template <>
struct MonadFail<OptionalK> {
  template <class A>
  [[nodiscard]] static std::optional<A> fail(const std::string&) {
    return std::nullopt;
  }
};

template <>
struct Monad<VectorK> : Applicative<VectorK> {
  template <class A, class F>
  [[nodiscard]] static ResultOf<F, A> bind(const std::vector<A>& m, F&& f) {
    ResultOf<F, A> out;
    for (const A& a : m) {
      // push_back, not a range insert: elements such as closures need not be assignable.
      for (auto& x : std::invoke(f, a)) out.push_back(std::move(x));
    }
    return out;
  }
};
template <>
struct MonadPlus<VectorK> {
  template <class A>
  [[nodiscard]] static std::vector<A> mzero() {
    return {};
  }
  template <class A>
  [[nodiscard]] static std::vector<A> mplus(const std::vector<A>& a, const std::vector<A>& b) {
    std::vector<A> out;
    out.reserve(a.size() + b.size());
    for (const A& x : a) out.push_back(x);
    for (const A& x : b) out.push_back(x);
    return out;
  }
};

template <>
struct MonadFail<VectorK> {
  template <class A>
  [[nodiscard]] static std::vector<A> fail(const std::string&) {
    return {};
  }
};

template <class K, class A>
struct WrappedMonad {
  Ap<K, A> unwrapMonad;
  [[nodiscard]] friend bool operator==(const WrappedMonad&, const WrappedMonad&) = default;
};
template <class K>
struct WrappedMonadK {
  template <class A>
  using type = WrappedMonad<K, A>;
};
template <class K>
struct Functor<WrappedMonadK<K>> {
  template <class F, class A>
  [[nodiscard]] static WrappedMonad<K, ResultOf<F, A>> fmap(F&& f, const WrappedMonad<K, A>& x) {
    return {liftM<K>(std::decay_t<F>(std::forward<F>(f)), x.unwrapMonad)};
  }
};

}  // namespace orlith
