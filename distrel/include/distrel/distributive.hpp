#pragma once
#include "orlith/cxx20.hpp"
// The Distributive capability: a functor G whose G-values, held in any other
// functor F, turn inside out into one G of F-values.
//
// A provider specialises `distrel::Distributive<G>` on G's kind tag (G needs a
// `orlith::Functor<G>`) with `distribute`, `collect` or both, and optionally the
// sequencing forms; the missing ones are filled in from the others:
//
//   template <class F, class X>          static auto distribute(const Lazy<X>& x);        // X = F<G<A>>
//   template <class F, class H, class X> static auto collect(const H& h, const Lazy<X>& x);// X = F<A>, h: A -> G<B>
//   template <class M, class X>          static auto distributeM(const Lazy<X>& x);       // X = M<G<A>>
//   template <class M, class H, class X> static auto collectM(const H& h, const Lazy<X>& x);
//
// Callers use the free functions below, tables first, then the function, then the
// structure: `distrel::collect<G, F>(h, x)`. The structure is a plain value or a
// `orlith::Lazy` of one; it is only forced where the provider needs it. Given the
// tables (and function) alone, each operation returns a callable of the structure.
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

#include "orlith/capability/functor.hpp"
#include "orlith/value/lazy.hpp"
#include "orlith/capability/monad.hpp"

namespace distrel {

using orlith::Ap;
using orlith::Lazy;

// The primary template stands for "no provider": the operations refuse such a G
// with one message naming it. A provider is a specialisation (see above).
template <class G>
struct Distributive {
  using NoProvider = void;
};

// Whether G has a Distributive provider.
template <class G>
inline constexpr bool hasProvider = !requires { typename Distributive<G>::NoProvider; };

// ---- Type helpers ----

// The parameter of a type built by a kind tag: the last template argument, with
// the standard containers and functions handled. Specialise for a type whose
// parameter is elsewhere.
template <class T>
struct ArgOf;
template <template <class...> class T, class... As>
struct ArgOf<T<As...>> {
  using type = std::tuple_element_t<sizeof...(As) - 1, std::tuple<As...>>;
};
template <class A, class Alloc>
struct ArgOf<std::vector<A, Alloc>> {
  using type = A;
};
template <class R, class... As>
struct ArgOf<std::function<R(As...)>> {
  using type = R;
};
template <class T>
using Arg = typename ArgOf<std::remove_cvref_t<T>>::type;

namespace detail {


template <class X>
[[nodiscard]] auto asLazy(X&& x) {
  using T = std::remove_cvref_t<X>;
  if constexpr (orlith::IsLazy<T>::value) {
    return T(std::forward<X>(x));
  } else {
    return Lazy<T>::value(std::forward<X>(x));
  }
}

// A function object that is only ever named in unevaluated operands: mapping it
// over a structure gives the type of that structure's mapped form. It is never
// called.
template <template <class> class Meta>
struct Probe {
  template <class T>
  Meta<T> operator()(const T&) const {
    std::terminate();
  }
};

template <class H>
struct ResultArgOf {
  template <class Y>
  using type = Arg<std::invoke_result_t<const H&, const Y&>>;
};
template <class Y>
using OwnArg = Arg<Y>;

template <class>
inline constexpr bool dependentFalse = false;

// The refusals, each instantiated once per G so that every G gets one message
// however many operations ask for it; the compiler's note on the failed
// condition names G.
template <class G>
constexpr void requireProvider() {
  static_assert(hasProvider<G>,
                "distrel: the structure has no Distributive provider: specialise distrel::Distributive for its kind "
                "tag, or derive one with distrel::Generically");
}
template <class G>
constexpr void requireDistributeOrCollect() {
  static_assert(dependentFalse<G>,
                "distrel::Distributive<G> defines neither distribute nor collect: a provider must define at least "
                "one of the two");
}
// What a refused operation returns, so that nothing further fails.
struct Refused {};
// fmap_G h r, or the refusal handed on.
template <class G, class H, class R>
[[nodiscard]] auto mapUnlessRefused(const H& h, const R& r) {
  if constexpr (std::is_same_v<R, Refused>) {
    return r;
  } else {
    return orlith::Functor<G>::fmap(h, r);
  }
}

}  // namespace detail

// F<B> for a structure X = F<A> and a function h: A -> G<B>.
template <class F, class H, class X>
using Collected = decltype(orlith::Functor<F>::fmap(
    std::declval<detail::Probe<detail::ResultArgOf<H>::template type>>(), std::declval<const X&>()));
// F<A> for a structure X = F<G<A>>.
template <class F, class X>
using Distributed = decltype(orlith::Functor<F>::fmap(std::declval<detail::Probe<detail::OwnArg>>(),
                                                         std::declval<const X&>()));

// The identity function, handing on what it is given.
struct Id {
  template <class T>
  [[nodiscard]] const T& operator()(const T& t) const noexcept {
    return t;
  }
};

// ---- Filling in what a provider leaves out ----

template <class G, class F, class X>
concept OwnDistribute = requires(const Lazy<X>& x) { Distributive<G>::template distribute<F>(x); };
template <class G, class F, class H, class X>
concept OwnCollect = requires(const H& h, const Lazy<X>& x) { Distributive<G>::template collect<F>(h, x); };
template <class G, class M, class X>
concept OwnDistributeM = requires(const Lazy<X>& x) { Distributive<G>::template distributeM<M>(x); };
template <class G, class M, class H, class X>
concept OwnCollectM = requires(const H& h, const Lazy<X>& x) { Distributive<G>::template collectM<M>(h, x); };

// The four operations of G on deferred structures, each the provider's own or its default.
template <class G>
struct Ops {
  using D = Distributive<G>;

  template <class F, class X>
  [[nodiscard]] static auto distribute(const Lazy<X>& x) {
    if constexpr (!hasProvider<G>) {
      detail::requireProvider<G>();
      return detail::Refused{};
    } else if constexpr (OwnDistribute<G, F, X>) {
      return D::template distribute<F>(x);
    } else if constexpr (OwnCollect<G, F, Id, X>) {
      return D::template collect<F>(Id{}, x);
    } else {
      detail::requireDistributeOrCollect<G>();
      return detail::Refused{};
    }
  }

  template <class F, class H, class X>
  [[nodiscard]] static auto collect(const H& h, const Lazy<X>& x) {
    if constexpr (!hasProvider<G>) {
      detail::requireProvider<G>();
      return detail::Refused{};
    } else if constexpr (OwnCollect<G, F, H, X>) {
      return D::template collect<F>(h, x);
    } else {
      using Y = decltype(orlith::Functor<F>::fmap(h, std::declval<const X&>()));
      if constexpr (OwnDistribute<G, F, Y>) {
        auto y = Lazy<Y>::deferOn([h](const X& v) { return orlith::Functor<F>::fmap(h, v); }, x);
        return D::template distribute<F>(y);
      } else {
        detail::requireDistributeOrCollect<G>();
        return detail::Refused{};
      }
    }
  }

  template <class M, class X>
  [[nodiscard]] static auto distributeM(const Lazy<X>& x) {
    if constexpr (!hasProvider<G>) {
      detail::requireProvider<G>();
      return detail::Refused{};
    } else if constexpr (OwnDistributeM<G, M, X>) {
      return D::template distributeM<M>(x);
    } else {
      // x serves as the adapter structure; every action in the result runs x again.
      using W = orlith::WrappedMonad<M, Arg<X>>;
      auto wx = Lazy<W>::deferOn([](const X& m) { return W{m}; }, x);
      auto r = distribute<orlith::WrappedMonadK<M>>(wx);
      return detail::mapUnlessRefused<G>([](const auto& w) { return w.unwrapMonad; }, r);
    }
  }

  template <class M, class H, class X>
  [[nodiscard]] static auto collectM(const H& h, const Lazy<X>& x) {
    if constexpr (!hasProvider<G>) {
      detail::requireProvider<G>();
      return detail::Refused{};
    } else if constexpr (OwnCollectM<G, M, H, X>) {
      return D::template collectM<M>(h, x);
    } else {
      using Y = decltype(orlith::liftM<M>(h, std::declval<const X&>()));
      auto y = Lazy<Y>::deferOn([h](const X& v) { return orlith::liftM<M>(h, v); }, x);
      return distributeM<M>(y);
    }
  }
};

// ---- The operations ----

// F<G<A>> -> G<F<A>>.
template <class G, class F, class X>
[[nodiscard]] auto distribute(X&& x) {
  return Ops<G>::template distribute<F>(detail::asLazy(std::forward<X>(x)));
}
template <class G, class F>
[[nodiscard]] auto distribute() {
  return [](auto&& x) { return distrel::distribute<G, F>(std::forward<decltype(x)>(x)); };
}

// (A -> G<B>) and F<A> -> G<F<B>>.
template <class G, class F, class H, class X>
[[nodiscard]] auto collect(const H& h, X&& x) {
  return Ops<G>::template collect<F>(h, detail::asLazy(std::forward<X>(x)));
}
template <class G, class F, class H>
[[nodiscard]] auto collect(H h) {
  return [h = std::move(h)](auto&& x) { return distrel::collect<G, F>(h, std::forward<decltype(x)>(x)); };
}

// M<G<A>> -> G<M<A>> for a sequencing type M.
template <class G, class M, class X>
[[nodiscard]] auto distributeM(X&& x) {
  return Ops<G>::template distributeM<M>(detail::asLazy(std::forward<X>(x)));
}
template <class G, class M>
[[nodiscard]] auto distributeM() {
  return [](auto&& x) { return distrel::distributeM<G, M>(std::forward<decltype(x)>(x)); };
}

// (A -> G<B>) and M<A> -> G<M<B>>.
template <class G, class M, class H, class X>
[[nodiscard]] auto collectM(const H& h, X&& x) {
  return Ops<G>::template collectM<M>(h, detail::asLazy(std::forward<X>(x)));
}
template <class G, class M, class H>
[[nodiscard]] auto collectM(H h) {
  return [h = std::move(h)](auto&& x) { return distrel::collectM<G, M>(h, std::forward<decltype(x)>(x)); };
}

// (F<A> -> B) and F<G<A>> -> G<B>: h mapped over the distributed structure.
template <class G, class F, class H, class X>
[[nodiscard]] auto cotraverse(const H& h, X&& x) {
  return detail::mapUnlessRefused<G>(h, distrel::distribute<G, F>(std::forward<X>(x)));
}
template <class G, class F, class H>
[[nodiscard]] auto cotraverse(H h) {
  return [h = std::move(h)](auto&& x) { return distrel::cotraverse<G, F>(h, std::forward<decltype(x)>(x)); };
}

// (M<A> -> B) and M<G<A>> -> G<B>.
template <class G, class M, class H, class X>
[[nodiscard]] auto comapM(const H& h, X&& x) {
  return detail::mapUnlessRefused<G>(h, distrel::distributeM<G, M>(std::forward<X>(x)));
}
template <class G, class M, class H>
[[nodiscard]] auto comapM(H h) {
  return [h = std::move(h)](auto&& x) { return distrel::comapM<G, M>(h, std::forward<decltype(x)>(x)); };
}

}  // namespace distrel
