#pragma once
#include "orlith/cxx20.hpp"
// A value of one of two types, told apart by side even when both types are the
// same: `Either<L, R>::left(l)` or `Either<L, R>::right(r)`. `EitherK<L>` is the
// kind tag that fixes the left type; its mapping and sequencing act on the right
// value and pass a left value through unchanged.
#include <functional>
#include <string>
#include <utility>
#include <variant>

#include "orlith/capability/functor.hpp"
#include "orlith/capability/monad.hpp"

namespace orlith {

template <class L, class R>
class Either {
 public:
  [[nodiscard]] static Either left(L l) { return Either(std::in_place_index<0>, std::move(l)); }
  [[nodiscard]] static Either right(R r) { return Either(std::in_place_index<1>, std::move(r)); }

  [[nodiscard]] bool isLeft() const noexcept { return v_.index() == 0; }
  [[nodiscard]] bool isRight() const noexcept { return v_.index() == 1; }

  // The held value of that side; asking for the other side throws std::bad_variant_access.
  [[nodiscard]] const L& fromLeft() const { return std::get<0>(v_); }
  [[nodiscard]] const R& fromRight() const { return std::get<1>(v_); }
  L& fromLeft() { return std::get<0>(v_); }
  R& fromRight() { return std::get<1>(v_); }

  [[nodiscard]] const L* leftIf() const noexcept { return std::get_if<0>(&v_); }
  [[nodiscard]] const R* rightIf() const noexcept { return std::get_if<1>(&v_); }

  [[nodiscard]] friend bool operator==(const Either&, const Either&) = default;

 private:
  template <std::size_t I, class A>
  Either(std::in_place_index_t<I> i, A&& a) : v_(i, std::forward<A>(a)) {}
  std::variant<L, R> v_;
};

// Case analysis: f on a left value, g on a right one.
template <class F, class G, class L, class R>
[[nodiscard]] auto either(F&& f, G&& g, const Either<L, R>& e) {
  if (const L* l = e.leftIf()) return std::invoke(f, *l);
  return std::invoke(g, e.fromRight());
}

template <class L>
struct EitherK {
  template <class R>
  using type = Either<L, R>;
};

template <class L>
struct Functor<EitherK<L>> {
  template <class F, class A>
  [[nodiscard]] static Either<L, ResultOf<F, A>> fmap(F&& f, const Either<L, A>& x) {
    if (const L* l = x.leftIf()) return Either<L, ResultOf<F, A>>::left(*l);
    return Either<L, ResultOf<F, A>>::right(std::invoke(f, x.fromRight()));
  }
};
template <class L>
struct Applicative<EitherK<L>> : Functor<EitherK<L>> {
  template <class A>
  [[nodiscard]] static Either<L, A> pure(A a) {
    return Either<L, A>::right(std::move(a));
  }
  template <class F, class A, class B>
  [[nodiscard]] static Either<L, ResultOf<F, A, B>> liftA2(F&& f, const Either<L, A>& x, const Either<L, B>& y) {
    using C = ResultOf<F, A, B>;
    if (const L* l = x.leftIf()) return Either<L, C>::left(*l);
    if (const L* l = y.leftIf()) return Either<L, C>::left(*l);
    return Either<L, C>::right(std::invoke(f, x.fromRight(), y.fromRight()));
  }
};
template <class L>
struct Monad<EitherK<L>> : Applicative<EitherK<L>> {
  template <class A, class F>
  [[nodiscard]] static ResultOf<F, A> bind(const Either<L, A>& m, F&& f) {
    if (const L* l = m.leftIf()) return ResultOf<F, A>::left(*l);
    return std::invoke(f, m.fromRight());
  }
};

// An either-value with a text on the left fails with its message.
template <>
struct MonadFail<EitherK<std::string>> {
  template <class A>
  [[nodiscard]] static Either<std::string, A> fail(std::string message) {
    return Either<std::string, A>::left(std::move(message));
  }
};

}  // namespace orlith
