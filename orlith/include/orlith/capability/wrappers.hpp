#pragma once
#include "orlith/cxx20.hpp"
// Functor wrappers and combinations, each with its kind tag and `Functor`:
//
//   Proxy<A>                    no value at all                    ProxyK
//   Tagged<S, A>   .value       a value with a phantom tag S       TaggedK<S>
//   Compose<P, Q, A> .getCompose  P<Q<A>>                          ComposeK<P, Q>
//   FProduct<P, Q, A> .left .right  a P<A> beside a Q<A>, each half
//                               deferred on its own                FProductK<P, Q>
//   Backwards<P, A> .forwards   P<A> (effects run in reverse order
//                               where an Applicative is given)     BackwardsK<P>
//   Reverse<P, A>  .getReverse  P<A> (folded in reverse order)     ReverseK<P>
//   IdentityT<P, A> .runIdentityT  P<A>, no added effect           IdentityTK<P>
//
// Every mapping owns what it keeps: a deferred half captures the function by value.
#include <functional>
#include <utility>

#include "orlith/capability/functor.hpp"
#include "orlith/value/lazy.hpp"

namespace orlith {

template <class A>
struct Proxy {
  [[nodiscard]] friend constexpr bool operator==(Proxy, Proxy) noexcept { return true; }
};
struct ProxyK {
  template <class A>
  using type = Proxy<A>;
};
template <>
struct Functor<ProxyK> {
  template <class F, class A>
  [[nodiscard]] static Proxy<ResultOf<F, A>> fmap(F&&, const Proxy<A>&) {
    return {};
  }
};

template <class S, class A>
struct Tagged {
  A value;
  [[nodiscard]] friend bool operator==(const Tagged&, const Tagged&) = default;
};
template <class S>
struct TaggedK {
  template <class A>
  using type = Tagged<S, A>;
};
template <class S>
struct Functor<TaggedK<S>> {
  template <class F, class A>
  [[nodiscard]] static Tagged<S, ResultOf<F, A>> fmap(F&& f, const Tagged<S, A>& x) {
    return {std::invoke(f, x.value)};
  }
};

template <class P, class Q, class A>
struct Compose {
  Ap<P, Ap<Q, A>> getCompose;
  [[nodiscard]] friend bool operator==(const Compose&, const Compose&) = default;
};
template <class P, class Q>
struct ComposeK {
  template <class A>
  using type = Compose<P, Q, A>;
};
template <class P, class Q>
struct Functor<ComposeK<P, Q>> {
  template <class F, class A>
  [[nodiscard]] static Compose<P, Q, ResultOf<F, A>> fmap(F&& f, const Compose<P, Q, A>& x) {
    // The inner mapping keeps its own copy of f: P may keep it beyond this call.
    auto inner = [f = std::decay_t<F>(std::forward<F>(f))](const Ap<Q, A>& in) { return Functor<Q>::fmap(f, in); };
    return {Functor<P>::fmap(std::move(inner), x.getCompose)};
  }
};

// The product of two functors (the pair `Pair left right`); not the monoid `Product`.
template <class P, class Q, class A>
struct FProduct {
  Lazy<Ap<P, A>> left;
  Lazy<Ap<Q, A>> right;
  // Forces both halves.
  [[nodiscard]] friend bool operator==(const FProduct& a, const FProduct& b) {
    return a.left.force() == b.left.force() && a.right.force() == b.right.force();
  }
};
template <class P, class Q>
struct FProductK {
  template <class A>
  using type = FProduct<P, Q, A>;
};
// Two evaluated halves.
template <class P, class Q, class A>
[[nodiscard]] FProduct<P, Q, A> pair(Ap<P, A> l, Ap<Q, A> r) {
  return {Lazy<Ap<P, A>>::value(std::move(l)), Lazy<Ap<Q, A>>::value(std::move(r))};
}
template <class P, class Q>
struct Functor<FProductK<P, Q>> {
  // Each half is mapped when it is first forced.
  template <class F, class A>
  [[nodiscard]] static FProduct<P, Q, ResultOf<F, A>> fmap(F&& f, const FProduct<P, Q, A>& x) {
    using B = ResultOf<F, A>;
    std::decay_t<F> g(std::forward<F>(f));
    auto l = Lazy<Ap<P, B>>::deferOn([g](const Ap<P, A>& p) { return Functor<P>::fmap(g, p); }, x.left);
    auto r = Lazy<Ap<Q, B>>::deferOn([g](const Ap<Q, A>& q) { return Functor<Q>::fmap(g, q); }, x.right);
    return {std::move(l), std::move(r)};
  }
};

template <class P, class A>
struct Backwards {
  Ap<P, A> forwards;
  [[nodiscard]] friend bool operator==(const Backwards&, const Backwards&) = default;
};
template <class P>
struct BackwardsK {
  template <class A>
  using type = Backwards<P, A>;
};
template <class P>
struct Functor<BackwardsK<P>> {
  template <class F, class A>
  [[nodiscard]] static Backwards<P, ResultOf<F, A>> fmap(F&& f, const Backwards<P, A>& x) {
    return {Functor<P>::fmap(std::forward<F>(f), x.forwards)};
  }
};

template <class P, class A>
struct Reverse {
  Ap<P, A> getReverse;
  [[nodiscard]] friend bool operator==(const Reverse&, const Reverse&) = default;
};
template <class P>
struct ReverseK {
  template <class A>
  using type = Reverse<P, A>;
};
template <class P>
struct Functor<ReverseK<P>> {
  template <class F, class A>
  [[nodiscard]] static Reverse<P, ResultOf<F, A>> fmap(F&& f, const Reverse<P, A>& x) {
    return {Functor<P>::fmap(std::forward<F>(f), x.getReverse)};
  }
};

template <class P, class A>
struct IdentityT {
  Ap<P, A> runIdentityT;
  [[nodiscard]] friend bool operator==(const IdentityT&, const IdentityT&) = default;
};
template <class P>
struct IdentityTK {
  template <class A>
  using type = IdentityT<P, A>;
};
template <class P>
struct Functor<IdentityTK<P>> {
  template <class F, class A>
  [[nodiscard]] static IdentityT<P, ResultOf<F, A>> fmap(F&& f, const IdentityT<P, A>& x) {
    return {Functor<P>::fmap(std::forward<F>(f), x.runIdentityT)};
  }
};

}  // namespace orlith
