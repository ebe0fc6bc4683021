// <brelloc/data.hpp> alone: generic reflection of maps and sets.
#include <brelloc/data.hpp>

#include <cstdint>
#include <string>

int main() {
  using Map = brelloc::HashMap<std::string, int>;
  const Map m = brelloc::fromList<std::string, int>({{"a", 1}, {"b", 2}});
  const orlith::Constr c = orlith::toConstr(m);
  const orlith::DataType& t = orlith::dataTypeOf(m);
  // The query answers 1 for each immediate child, so the result's length is the number of
  // children: one for a map, however many pairs it has.
  const std::vector<std::int64_t> children = orlith::gmapQ<std::int64_t>([](const auto&) { return std::int64_t{1}; }, m);
  const brelloc::HashSet<int> s = brelloc::setFromList<int>({1, 2});
  const orlith::Constr sc = orlith::toConstr(s);
  // Comparing addresses requires one shared type description for all maps of this type.
  return &orlith::dataTypeOf(Map{}) == &t && children.size() == 1 && c.name() == sc.name() ? 0 : 1;
}
