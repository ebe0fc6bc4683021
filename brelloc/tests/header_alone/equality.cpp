// The map's equality with <brelloc/equality.hpp> alone.
#include "brelloc/equality.hpp"

#include <gtest/gtest.h>

namespace {

using Map = brelloc::HashMap<int, int>;

TEST(EqualityHeaderAlone, OfMapsBuiltFromBracedLists) {
  const Map m{{1, 10}, {2, 20}};
  EXPECT_EQ(m, (Map{{2, 20}, {1, 10}}));
  EXPECT_NE(m, Map{});
}

}  // namespace
