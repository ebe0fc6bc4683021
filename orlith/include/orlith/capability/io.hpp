#pragma once
#include "orlith/cxx20.hpp"
// Runnable actions: an `IO<A>` is a description of an effect that yields an A each
// time it is run. Building or copying one runs nothing; `run()` performs it.
// `IOK` is its kind tag, with mapping, applicative sequencing (left action first)
// and bind.
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "orlith/capability/functor.hpp"
#include "orlith/capability/monad.hpp"
#include "orlith/value/unit.hpp"

namespace orlith {

template <class A>
class IO {
 public:
  using value_type = A;

  IO() = delete;
  template <class F>
    requires(!std::is_same_v<std::decay_t<F>, IO> && std::is_invocable_r_v<A, const F&>)
  explicit IO(F f) : action_(std::make_shared<std::function<A()>>(std::move(f))) {}

  // Performs the action once more.
  A run() const { return (*action_)(); }
  A operator()() const { return run(); }

 private:
  std::shared_ptr<const std::function<A()>> action_;
};

// The action that does nothing and yields a.
template <class A>
[[nodiscard]] IO<A> returnIO(A a) {
  return IO<A>([a = std::move(a)] { return a; });
}

struct IOK {
  template <class A>
  using type = IO<A>;
};

template <>
struct Functor<IOK> {
  template <class F, class A>
  [[nodiscard]] static IO<ResultOf<F, A>> fmap(F f, const IO<A>& x) {
    return IO<ResultOf<F, A>>([f = std::move(f), x] { return std::invoke(f, x.run()); });
  }
};
template <>
struct Applicative<IOK> : Functor<IOK> {
  template <class A>
  [[nodiscard]] static IO<A> pure(A a) {
    return returnIO(std::move(a));
  }
  template <class F, class A, class B>
  [[nodiscard]] static IO<ResultOf<F, A, B>> liftA2(F f, const IO<A>& x, const IO<B>& y) {
    return IO<ResultOf<F, A, B>>([f = std::move(f), x, y] {
      A a = x.run();
      B b = y.run();
      return std::invoke(f, a, b);
    });
  }
};
template <>
struct Monad<IOK> : Applicative<IOK> {
  template <class A, class F>
  [[nodiscard]] static ResultOf<F, A> bind(const IO<A>& m, F f) {
    using R = ResultOf<F, A>;
    return R([m, f = std::move(f)] { return std::invoke(f, m.run()).run(); });
  }
};

}  // namespace orlith
