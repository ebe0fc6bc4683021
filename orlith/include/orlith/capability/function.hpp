#pragma once
#include "orlith/cxx20.hpp"
// Functions from a fixed argument type E as a functor: `FunctionK<E>` applies to A
// as `std::function<A(const E&)>`; mapping composes (the mapped function runs the
// original at every call, nothing is cached).
#include <functional>
#include <utility>

#include "orlith/capability/functor.hpp"

namespace orlith {

template <class E, class A>
using Fn = std::function<A(const E&)>;

template <class E>
struct FunctionK {
  template <class A>
  using type = Fn<E, A>;
};

template <class E>
struct Functor<FunctionK<E>> {
  template <class F, class A>
  [[nodiscard]] static Fn<E, ResultOf<F, A>> fmap(F&& f, const Fn<E, A>& g) {
    return [f = std::decay_t<F>(std::forward<F>(f)), g](const E& e) { return std::invoke(f, g(e)); };
  }
};

}  // namespace orlith
