// <orlith/generic/generic.hpp> alone: described structs and variants viewed without copies.
#include <orlith/generic/generic.hpp>

#include <string>
#include <tuple>
#include <variant>

struct Point {
  int x;
  std::string label;
};
struct Dot {};
template <>
struct orlith::Describe<Point> {
  static constexpr auto fields = std::make_tuple(&Point::x, &Point::label);
};
template <>
struct orlith::Describe<Dot> {
  static constexpr auto fields = std::make_tuple();
};

int main() {
  const Point p{3, "p"};
  static_assert(orlith::fieldCount<Point>() == 2 && orlith::GenericType<Point> && orlith::GenericType<std::variant<Point, Dot>>);
  static_assert(orlith::alternativeCount<std::variant<Point, Dot>>() == 2);
  const auto view = orlith::from(p);
  const auto alts = orlith::from(std::variant<Point, Dot>(Dot{}));
  (void)view;
  (void)alts;
  return &orlith::field<Point, 1>(p) == &p.label && orlith::field<Point, 0>(p) == 3 ? 0 : 1;
}
