// <brelloc/hash_map_strict.hpp> alone: the value-strict operations over a map.
#include <brelloc/hash_map_strict.hpp>

#include <cstdint>
#include <optional>
#include <string>

int main() {
  namespace strict = brelloc::strict;
  using Map = brelloc::HashMap<std::string, std::int64_t>;
  Map m = strict::fromList<std::string, std::int64_t>({{"a", 1}, {"b", 2}});
  Map s = strict::singleton<std::string, std::int64_t>("c", 3);
  Map i = strict::insert<std::string, std::int64_t>("d", 4, m);
  Map w = strict::insertWith([](std::int64_t added, std::int64_t old) { return added + old; }, "a", 10, i);
  Map a = strict::adjust([](std::int64_t v) { return v * 2; }, "b", w);
  // An existing value would be kept; "e" is absent, so it is added with 7.
  Map t = strict::alter([](std::optional<std::int64_t> v) { return v ? v : std::optional<std::int64_t>(7); }, "e", a);
  // No key is in both maps, so "a" stays 11 and the union has five pairs.
  Map u = strict::unionWith([](std::int64_t x, std::int64_t y) { return x + y; }, t, s);
  Map g = strict::map([](std::int64_t v) { return v + 1; }, u);
  // After adding 1 the smallest value is 4, from "c", so all five pairs pass the test v > 3.
  Map f = strict::mapMaybe([](std::int64_t v) { return v > 3 ? std::optional<std::int64_t>(v) : std::nullopt; }, g);
  Map k = strict::intersectionWith([](std::int64_t x, std::int64_t y) { return x * y; }, g, f);
  // The function returns the left value for the shared keys "a" and "b", so nothing is dropped and
  // d keeps the size of k.
  Map d = strict::differenceWith([](std::int64_t x, std::int64_t) { return std::optional<std::int64_t>(x); }, k, m);
  const bool ok = strict::lookup("a", u) == 11 && strict::member("e", u) && strict::size(d) == strict::size(k) &&
                  brelloc::size(strict::delete_("a", u)) == 4;
  return ok ? 0 : 1;
}
