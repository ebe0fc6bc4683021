#pragma once
#include "orlith/cxx20.hpp"
// The reader transformer: `ReaderT<E, P, A>` wraps a function from an environment E
// to a P<A> (field `runReaderT`); kind tag `ReaderTK<E, P>`. Mapping composes with
// P's mapping at every run.
#include <functional>
#include <utility>

#include "orlith/capability/function.hpp"
#include "orlith/capability/functor.hpp"

namespace orlith {

template <class E, class P, class A>
struct ReaderT {
  Fn<E, Ap<P, A>> runReaderT;
};

template <class E, class P>
struct ReaderTK {
  template <class A>
  using type = ReaderT<E, P, A>;
};

// Runs a reader at one environment.
template <class E, class P, class A>
[[nodiscard]] Ap<P, A> runReaderT(const ReaderT<E, P, A>& r, const E& e) {
  return r.runReaderT(e);
}

template <class E, class P>
struct Functor<ReaderTK<E, P>> {
  template <class F, class A>
  [[nodiscard]] static ReaderT<E, P, ResultOf<F, A>> fmap(F&& f, const ReaderT<E, P, A>& x) {
    return {[f = std::decay_t<F>(std::forward<F>(f)), g = x.runReaderT](const E& e) {
      return Functor<P>::fmap(f, g(e));
    }};
  }
};

}  // namespace orlith
