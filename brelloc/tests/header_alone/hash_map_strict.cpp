// The strict interface with <brelloc/hash_map_strict.hpp> alone: every function the
// header declares must be defined by what it includes, so this program links.
#include "brelloc/hash_map_strict.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace st = brelloc::strict;
using Map = brelloc::HashMap<std::string, int>;

TEST(StrictHeaderAlone, BracedListAndTheStrictOperations) {
  const Map m{{"a", 1}, {"b", 2}};
  EXPECT_EQ(st::size(m), 2);
  const Map counted = st::insertWith([](int a, int b) { return a + b; }, "a", 5, m);
  EXPECT_EQ(st::lookup("a", counted), std::optional<int>(6));
  EXPECT_EQ(st::lookup("c", st::insert<std::string, int>("c", 3, m)), std::optional<int>(3));
  EXPECT_EQ(st::lookup("b", st::adjust([](int v) { return v + 1; }, "b", m)), std::optional<int>(3));
  const Map built = st::fromListWith([](int a, int b) { return a * 10 + b; },
                                     std::vector<std::pair<std::string, int>>{{"k", 1}, {"k", 2}});
  EXPECT_EQ(st::lookup("k", built), std::optional<int>(21));
  EXPECT_EQ(st::map([](int v) { return v * 2; }, m), (Map{{"a", 2}, {"b", 4}}));
  EXPECT_EQ(st::unionWith([](int a, int b) { return a - b; }, m, m), (Map{{"a", 0}, {"b", 0}}));
}

}  // namespace
