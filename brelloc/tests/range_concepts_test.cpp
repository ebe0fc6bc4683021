// The containers as standard ranges: iterable forward ranges, but not sized ranges,
// since size() walks the whole trie.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ranges>
#include <vector>

#include "brelloc/hash_map.hpp"
#include "brelloc/hash_set.hpp"

static_assert(std::ranges::forward_range<brelloc::HashMap<int, int>>);
static_assert(std::ranges::forward_range<brelloc::HashSet<int>>);
static_assert(!std::ranges::sized_range<brelloc::HashMap<int, int>>);
static_assert(!std::ranges::sized_range<brelloc::HashSet<int>>);
static_assert(!std::ranges::sized_range<const brelloc::HashMap<std::int64_t, int>&>);

TEST(RangeConcepts, RangeAlgorithmsWalkTheEntries) {
  const auto s = brelloc::setFromList(std::vector<int>{3, 1, 2});
  EXPECT_EQ(std::ranges::distance(s), 3);
  EXPECT_EQ(std::ranges::count_if(s, [](int x) { return x > 1; }), 2);
  const auto m = brelloc::fromList<int, int>({{1, 10}, {2, 20}});
  EXPECT_EQ(std::ranges::distance(m), 2);
}
