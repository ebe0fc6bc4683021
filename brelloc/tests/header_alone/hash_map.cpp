// The map's operations with <brelloc/hash_map.hpp> alone: every function the header
// declares must be defined by what it includes, so this program links.
#include "brelloc/hash_map.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Map = brelloc::HashMap<std::string, int>;

// Exercises the map from construction through lookup, update, folding, comparison and hashing.
// Updates return new maps, so later checks compare an updated map with the one it came from.
TEST(HashMapHeaderAlone, BracedListBuildsTheMapLaterPairsWinning) {
  const Map m{{"a", 1}, {"b", 2}, {"a", 3}};
  EXPECT_EQ(brelloc::size(m), 2);
  EXPECT_EQ(brelloc::lookup("a", m), std::optional<int>(3));
  EXPECT_EQ(brelloc::lookup("b", m), std::optional<int>(2));
  EXPECT_TRUE(Map{}.empty());
}

TEST(HashMapHeaderAlone, SingleKeyAndWholeMapOperations) {
  const Map m = brelloc::fromList<std::string, int>({{"x", 1}, {"y", 2}});
  // Adding "z" leaves m at two entries; the checks below rely on m and m2 differing by that key
  // alone.
  const Map m2 = brelloc::insert<std::string, int>("z", 3, m);
  EXPECT_TRUE(brelloc::member("z", m2));
  EXPECT_FALSE(brelloc::member("z", m));
  EXPECT_EQ(brelloc::at(m2, "y"), 2);
  EXPECT_EQ(brelloc::findWithDefault(0, "w", m2), 0);
  EXPECT_EQ(brelloc::size(brelloc::delete_("x", m2)), 2);
  // The key exists with value 1, so the function combines it with 10 and stores 11; an absent key
  // would store 10.
  const Map added = brelloc::insertWith([](int a, int b) { return a + b; }, "x", 10, m2);
  EXPECT_EQ(brelloc::lookup("x", added), std::optional<int>(11));
  EXPECT_EQ(brelloc::lookup("y", brelloc::adjust([](int v) { return v * 5; }, "y", m2)), std::optional<int>(10));
  // Returning an empty optional removes "z", which brings the map back to equality with m.
  const Map altered = brelloc::alter([](std::optional<int>) { return std::optional<int>(); }, "z", m2);
  EXPECT_EQ(altered, m);
  EXPECT_EQ(brelloc::union_(m, m2), m2);
  EXPECT_EQ(brelloc::size(brelloc::filter([](int v) { return v > 1; }, m2)), 2);
  EXPECT_EQ(brelloc::foldlStrict([](int acc, int v) { return acc + v; }, 0, m2), 6);
  std::vector<std::pair<std::string, int>> seen = brelloc::toList(m2);
  EXPECT_EQ(seen.size(), 3u);
  int sum = 0;
  for (auto e : m2) sum += e.second;
  EXPECT_EQ(sum, 6);
  // Only some strict order between unequal maps is required, not which one comes first.
  EXPECT_TRUE(m < m2 || m2 < m);
  // Equal maps must hash alike even when their pairs were listed in the opposite order.
  EXPECT_EQ(orlith::hash(m), orlith::hash(Map{{"y", 2}, {"x", 1}}));
  EXPECT_EQ(std::hash<Map>{}(m), std::hash<Map>{}(Map{{"y", 2}, {"x", 1}}));
}

}  // namespace
