// <brelloc/hash_map.hpp> alone: building, single-key and whole-map operations, iteration,
// equality, ordering and hashing of a map.
#include <brelloc/hash_map.hpp>

#include <cstdint>
#include <optional>
#include <string>

int main() {
  using Map = brelloc::HashMap<std::string, int>;
  Map m{{"a", 1}, {"b", 2}};
  Map l = brelloc::fromList<std::string, int>({{"c", 3}, {"d", 4}});
  Map s = brelloc::singleton<std::string, int>("e", 5);
  Map i = brelloc::insert<std::string, int>("f", 6, m);
  // The function gets the new value first and the stored one second, so "a" becomes 10 + 1 = 11.
  Map w = brelloc::insertWith([](int added, int old) { return added + old; }, "a", 10, i);
  Map a = brelloc::adjust([](int v) { return v * 2; }, "b", w);
  // Alter removes a present key and adds 7 for an absent one; "g" is absent, so it is added.
  Map t = brelloc::alter([](std::optional<int> v) { return v ? std::optional<int>() : std::optional<int>(7); }, "g", a);
  Map d = brelloc::delete_("f", t);
  // The operands share no keys, so the subtraction is never applied. The result is a=11, b=4, c=3,
  // d=4, e=5 and g=7, which is the size of 6 checked below.
  Map u = brelloc::union_(brelloc::unionWith([](int x, int y) { return x - y; }, d, l), s);
  Map f = brelloc::filter([](int v) { return v % 2 == 1; }, u);
  Map g = brelloc::map([](int v) { return v + 1; }, f);
  Map k = brelloc::intersection(u, m);
  // Removing "a" and "b" leaves 3 + 4 + 5 + 7 = 19 as the first part of the sum.
  Map x = brelloc::difference(u, k);
  std::int64_t sum = brelloc::foldlStrict([](std::int64_t acc, int v) { return acc + v; }, std::int64_t{0}, x);
  sum += brelloc::foldrWithKey([](const std::string& key, int v, std::int64_t acc) {
    return acc + v + static_cast<std::int64_t>(key.size());
  }, std::int64_t{0}, g);
  for (auto e : u) sum += e.second + static_cast<std::int64_t>(e.first.size());
  for (const auto& [key, value] : brelloc::toList(u)) sum += value + static_cast<std::int64_t>(key.size());
  const std::optional<int> found = brelloc::lookup("a", u);
  const bool ok = found == 11 && brelloc::member("b", u) && brelloc::at(u, "b") == 4 &&
                  brelloc::findWithDefault(0, "zz", u) == 0 && brelloc::size(u) == 6 && !brelloc::null(u) &&
                  m == Map{{"b", 2}, {"a", 1}} && !(m < m) && orlith::hash(m) == orlith::hash(Map{{"a", 1}, {"b", 2}});
  // The exit code is the result: 0 when every check holds.
  return ok && sum > 0 ? 0 : 1;
}
