// <orlith/generic/data.hpp> alone: reflection of a user's type and of the given ones,
// generic traversals and queries.
#include <orlith/generic/data.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct Point {
  std::int64_t x;
  std::string label;
  friend bool operator==(const Point&, const Point&) = default;
};
template <>
struct orlith::Data<Point> : DataDefaults<Point> {
  static TypeRep typeRep() { return mkTyConApp(TyCon{"Point", "Use.Point", "use", 0}); }
  static const DataType& dataTypeOf(const Point&) {
    static const DataType dt("Use.Point", {{"Point", {"x", "label"}}});
    return dt;
  }
  static Constr toConstr(const Point& p) { return dataTypeOf(p).indexConstr(1); }
  static auto ctor() {
    return [](std::int64_t x) { return [x](const std::string& l) { return Point{x, l}; }; };
  }
  template <class K, class Z>
  static auto gfoldl(K&& k, Z&& z, const Point& p) {
    return k(k(z(ctor()), p.x), p.label);
  }
  template <class K, class Z>
  static auto gunfold(K&& k, Z&& z, const Constr& c) {
    (void)constrIndex(c);
    return k(k(z(ctor()), Tag<std::int64_t>{}), Tag<std::string>{});
  }
};

int main() {
  using namespace orlith;
  const std::vector<std::pair<Point, std::optional<std::int64_t>>> xs{{Point{1, "a"}, 2}, {Point{3, "b"}, std::nullopt}};
  const auto inc = mkT<std::int64_t>([](std::int64_t i) { return i + 1; });
  const auto ys = everywhere(inc, xs);
  const std::vector<std::int64_t> ints = listify<std::int64_t>([](std::int64_t) { return true; }, ys);
  const Point p = gmapT(inc, Point{1, "z"});
  const std::vector<std::string> kinds = gmapQ<std::string>([](const auto& c) { return typeRep<std::decay_t<decltype(c)>>().show(); }, p);
  const bool ok = ints == std::vector<std::int64_t>{2, 3, 4} && p == Point{2, "z"} && kinds.size() == 2 &&
                  toConstr(std::optional<int>()).name() == "Nothing" && toConstr(Point{}).name() == "Point" &&
                  dataTypeOf(Point{}).indexConstr(1) == toConstr(Point{});
  return ok ? 0 : 1;
}
