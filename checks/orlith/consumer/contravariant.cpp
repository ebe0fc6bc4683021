// <orlith/consumer/contravariant.hpp> alone: a user's consumer type with contravariant mapping.
#include <orlith/consumer/contravariant.hpp>

#include <functional>
#include <string>

template <class A>
struct Sink {
  std::function<int(const A&)> run;
};
struct SinkK {
  template <class A>
  using type = Sink<A>;
};
template <>
struct orlith::Contravariant<SinkK> {
  template <class B, class F, class A>
  static Sink<B> contramap(F f, const Sink<A>& s) {
    return {[f, s](const B& b) { return s.run(f(b)); }};
  }
  template <class B, class A>
  static Sink<B> contramapConst(A a, const Sink<A>& s) {
    return {[a, s](const B&) { return s.run(a); }};
  }
};

int main() {
  const Sink<int> twice{[](const int& x) { return 2 * x; }};
  const auto sized = orlith::contramap<SinkK, std::string>([](const std::string& s) { return static_cast<int>(s.size()); }, twice);
  const auto fixed = orlith::contramapConst<SinkK, double>(5, twice);
  return sized.run("abc") == 6 && fixed.run(1.5) == 10 ? 0 : 1;
}
