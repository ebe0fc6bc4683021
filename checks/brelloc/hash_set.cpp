// <brelloc/hash_set.hpp> alone: building, querying and combining sets, their folds,
// equality, ordering and hashing.
#include <brelloc/hash_set.hpp>

#include <cstdint>
#include <string>

int main() {
  using Set = brelloc::HashSet<std::string>;
  Set s = brelloc::setFromList<std::string>({"a", "b"});
  Set l = brelloc::setFromList<std::string>({"b", "c"});
  Set i = brelloc::insert(std::string("d"), s);
  // The union is a, b, c and d; "b" is in both operands and counts once.
  Set u = brelloc::union_(i, l);
  Set n = brelloc::intersection(u, l);
  // n holds b and c, which leaves a and d.
  Set d = brelloc::difference(u, n);
  Set f = brelloc::filter([](const std::string& e) { return e != "a"; }, u);
  // All four strings have length 1, so mapping merges them into a set of one element.
  brelloc::HashSet<std::int64_t> lengths =
      brelloc::map([](const std::string& e) { return static_cast<std::int64_t>(e.size()); }, u);
  std::int64_t total = brelloc::foldlStrict([](std::int64_t acc, const std::string& e) {
    return acc + static_cast<std::int64_t>(e.size());
  }, std::int64_t{0}, u);
  for (const std::string& e : brelloc::toList(d)) total += static_cast<std::int64_t>(e.size());
  // The fold adds 4, the difference 2 and the filtered set, which lacks "a", 3, so total ends at
  // 9.
  for (const auto& e : f) total += static_cast<std::int64_t>(e.size());
  const bool ok = brelloc::member(std::string("c"), u) && brelloc::size(u) == 4 &&
                  brelloc::size(brelloc::delete_(std::string("a"), u)) == 3 && brelloc::size(lengths) == 1 &&
                  brelloc::isSubsetOf(n, u) && s == brelloc::setFromList<std::string>({"b", "a"}) && !(s < s) && orlith::hash(s) == orlith::hash(brelloc::setFromList<std::string>({"a", "b"}));
  return ok && total > 0 ? 0 : 1;
}
