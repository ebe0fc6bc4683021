#pragma once
// A consumer type of the user's own, made contravariant, divisible and decidable, for the
// uses of corvex's headers; included after the header under check, which declares the
// traits it specialises.
#include <functional>

// Counts how many leaves of a split input are even.
template <class A>
struct Count {
  std::function<int(const A&)> run;
};
struct CountK {
  template <class A>
  using type = Count<A>;
};
template <>
struct orlith::Contravariant<CountK> {
  template <class B, class F, class A>
  static Count<B> contramap(F f, const Count<A>& c) {
    return {[f, c](const B& b) { return c.run(f(b)); }};
  }
};
template <>
struct corvex::Divisible<CountK> : orlith::Contravariant<CountK> {
  template <class A, class H, class X, class Y>
  static Count<A> divide(H h, X x, Y y) {
    return {[h, x, y](const A& a) {
      auto p = h(a);
      return x.run(p.first) + y.run(p.second);
    }};
  }
  template <class A>
  static Count<A> conquer() {
    return {[](const A&) { return 0; }};
  }
};
template <>
struct corvex::Decidable<CountK> : corvex::Divisible<CountK> {
  template <class A, class H>
  static Count<A> lose(H h) {
    return {[h](const A& a) -> int { orlith::absurd(h(a)); }};
  }
  template <class A, class H, class X, class Y>
  static Count<A> choose(H h, X x, Y y) {
    return {[h, x, y](const A& a) {
      auto e = h(a);
      return e.isLeft() ? x.run(e.fromLeft()) : y.run(e.fromRight());
    }};
  }
};
