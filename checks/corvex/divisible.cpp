// <corvex/divisible.hpp> alone: a consumer type of the user's own made divisible and
// decidable, used through the combinators.
#include <corvex/divisible.hpp>

#include <functional>
#include <string>
#include <utility>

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

int main() {
  Count<int> even{[](const int& v) { return v % 2 == 0 ? 1 : 0; }};
  auto digits = corvex::Divisible<CountK>::divide<int>([](const int& v) { return std::pair<int, int>(v / 10, v % 10); },
                                                       even, even);
  const int none = corvex::Divisible<CountK>::conquer<std::string>().run("x");
  auto routed = corvex::Decidable<CountK>::choose<int>(
      [](const int& v) { return v < 0 ? orlith::Either<int, int>::left(-v) : orlith::Either<int, int>::right(v + 1); }, even, even);
  auto sized = orlith::Contravariant<CountK>::contramap<std::string>([](const std::string& s) { return static_cast<int>(s.size()); }, even);
  return digits.run(24) == 2 && digits.run(13) == 0 && none == 0 && routed.run(-2) == 1 && routed.run(2) == 0 &&
                 sized.run("ab") == 1
             ? 0
             : 1;
}
