// The map's ordering with <brelloc/ordering.hpp> alone.
#include "brelloc/ordering.hpp"

#include <gtest/gtest.h>

namespace {

using Map = brelloc::HashMap<int, int>;

TEST(OrderingHeaderAlone, OfMapsBuiltFromBracedLists) {
  const Map m{{1, 10}, {2, 20}};
  EXPECT_LT(Map{}, m);
  EXPECT_EQ(brelloc::compare(m, m), orlith::Ordering::EQ);
}

}  // namespace
