// Turns structures inside out: a list of records into a record of lists, a list
// of functions into a function giving a list, and a list of products into a
// product of lists.
#include <iostream>
#include <vector>

#include <distrel/distrel.hpp>

// Point gets its transposition from three specializations: Describe1 takes it apart and rebuilds
// it, Functor maps it, and Distributive inherits from Generically. main then transposes a list of
// points and a list of functions, and its exit status reports whether the results match the
// expected ones.
template <class A>
struct Point {
  A x, y;
};
struct PointK {
  template <class A>
  using type = Point<A>;
};

template <>
struct orlith::Describe1<PointK> {
  using Constructors = Cons<Con<ParField, ParField>>;
  template <std::size_t C, class A>
  static auto fields(const Point<A>& p) {
    // The tuple holds references into p, so p must outlive it; the order x, y has to agree with
    // the order in which make fills the fields.
    return std::tie(p.x, p.y);
  }
  template <std::size_t C, class A, class... T>
  static Point<A> make(T&&... f) {
    return Point<A>{std::forward<T>(f)...};
  }
};
template <>
struct orlith::Functor<PointK> {
  template <class F, class A>
  static Point<ResultOf<F, A>> fmap(F&& f, const Point<A>& p) {
    return {std::invoke(f, p.x), std::invoke(f, p.y)};
  }
};
template <>
struct distrel::Distributive<PointK> : distrel::Generically<PointK> {};

int main() {
  using namespace orlith;
  const std::vector<Point<int>> points{{1, 2}, {3, 4}, {5, 6}};
  auto columns = distrel::distribute<PointK, VectorK>(points);
  std::cout << "xs:";
  for (int x : columns.x) std::cout << ' ' << x;
  std::cout << "\nys:";
  for (int y : columns.y) std::cout << ' ' << y;

  std::vector<Fn<int, int>> fs{[](const int& e) { return e + 1; }, [](const int& e) { return e * e; }};
  auto both = distrel::distribute<FunctionK<int>, VectorK>(fs);
  std::cout << "\nat 7:";
  for (int v : both(7)) std::cout << ' ' << v;

  // At 3 the functions give 3 + 1 = 4 and 3 * 3 = 9, so the sum is 13.
  auto total = distrel::cotraverse<FunctionK<int>, VectorK>(
      [](const std::vector<int>& v) { return v[0] + v[1]; }, fs);
  std::cout << "\nsum at 3: " << total(3) << '\n';

  const bool ok = columns.x == std::vector<int>{1, 3, 5} && columns.y == std::vector<int>{2, 4, 6} &&
                  both(7) == std::vector<int>{8, 49} && total(3) == 13;
  return ok ? 0 : 1;
}
