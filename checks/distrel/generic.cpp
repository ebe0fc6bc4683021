// <distrel/generic.hpp> alone: distributive operations derived from a described class template.
#include <distrel/generic.hpp>

#include <tuple>
#include <utility>
#include <vector>

// Transposes a vector of points into a point of vectors, with the operation derived from a
// description instead of written by hand. The description declares one constructor with two fields
// of the parameter type and gives functions to read and to rebuild them.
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
    // The tuple refers into p, so p must outlive it. The order x, y has to match the one that make
    // fills in.
    return std::tie(p.x, p.y);
  }
  template <std::size_t C, class A, class... T>
  static Point<A> make(T&&... f) {
    // A may differ from the element type read by fields, as when ints become vectors.
    return Point<A>{std::forward<T>(f)...};
  }
};
template <>
struct orlith::Functor<PointK> {
  template <class F, class A>
  static Point<ResultOf<F, A>> fmap(F&& f, const Point<A>& p) {
    return {f(p.x), f(p.y)};
  }
};
// Generically supplies the whole instance, so the body stays empty.
template <>
struct distrel::Distributive<PointK> : distrel::Generically<PointK> {};

int main() {
  using orlith::VectorK;
  const std::vector<Point<int>> points{{1, 2}, {3, 4}, {5, 6}};
  const auto columns = distrel::distribute<PointK, VectorK>(points);
  const auto direct = distrel::genericDistribute<PointK, VectorK>(points);
  return columns.x == std::vector<int>{1, 3, 5} && direct.y == std::vector<int>{2, 4, 6} ? 0 : 1;
}
