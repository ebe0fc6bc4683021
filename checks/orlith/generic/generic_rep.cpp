// <orlith/generic/generic_rep.hpp> alone: a described class template to and from its
// representation, and mapping over the representation.
#include <orlith/generic/generic_rep.hpp>

#include <cstddef>
#include <tuple>
#include <utility>
#include <vector>

template <class A>
struct Shape {
  bool isPoint;
  A a;
  friend bool operator==(const Shape&, const Shape&) = default;
};
struct ShapeK {
  template <class A>
  using type = Shape<A>;
};
template <>
struct orlith::Describe1<ShapeK> {
  using Constructors = Cons<Con<ParField>, Con<>>;
  template <class A>
  static std::size_t which(const Shape<A>& s) {
    return s.isPoint ? 0 : 1;
  }
  template <std::size_t C, class A>
  static auto fields(const Shape<A>& s) {
    if constexpr (C == 0) return std::tie(s.a);
    else return std::tuple<>();
  }
  template <std::size_t C, class A, class... T>
  static Shape<A> make(T&&... f) {
    if constexpr (C == 0) return Shape<A>{true, std::forward<T>(f)...};
    else return Shape<A>{false, A{}};
  }
};

int main() {
  using namespace orlith;
  using R = Rep1<ShapeK>;
  const Shape<int> point{true, 7};
  const auto rep = from1<ShapeK, int>(point);
  const Shape<int> back = to1<ShapeK, int>(rep);
  const Shape<int> mapped = to1<ShapeK, int>(Functor<R>::fmap([](const int& x) { return x + 1; }, rep));
  const bool ok = back == point && mapped == Shape<int>{true, 8} && to1<ShapeK, int>(from1<ShapeK, int>(Shape<int>{false, 0})) == Shape<int>{false, 0};
  return ok ? 0 : 1;
}
