// <corvex/compose.hpp> alone: compositions of a covariant and a contravariant type.
#include <corvex/compose.hpp>

#include <functional>
#include <optional>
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
  using namespace orlith;
  using K = corvex::ComposeFCK<OptionalK, CountK>;
  using C = corvex::ComposeFC<OptionalK, CountK, int>;
  auto split = [](const int& v) { return std::pair<int, int>(v / 10, v % 10); };
  auto route = [](const int& v) { return v < 0 ? Either<int, int>::left(-v) : Either<int, int>::right(v); };
  Count<int> even{[](const int& v) { return v % 2 == 0 ? 1 : 0; }};
  auto both = corvex::Divisible<K>::divide<int>(split, C{even}, C{even});
  auto routed = corvex::Decidable<K>::choose<int>(route, C{even}, C{std::nullopt});
  auto sized = Contravariant<K>::contramap<std::string>([](const std::string& s) { return static_cast<int>(s.size()); }, C{even});

  const bool ok = both.getComposeFC && both.getComposeFC->run(24) == 2 && !routed.getComposeFC &&
                  sized.getComposeFC->run(std::string("ab")) == 1;
  return ok ? 0 : 1;
}
