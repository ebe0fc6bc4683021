// The map's hashing with <brelloc/hashing.hpp> alone.
#include "brelloc/hashing.hpp"

#include <gtest/gtest.h>

namespace {

using Map = brelloc::HashMap<int, int>;

// Builds the same map from pairs in opposite orders and requires equal hashes, both directly and
// with a supplied value hasher starting from salt 7.
TEST(HashingHeaderAlone, OfMapsBuiltFromBracedLists) {
  const Map m{{1, 10}, {2, 20}};
  EXPECT_EQ(orlith::hash(m), orlith::hash(Map{{2, 20}, {1, 10}}));
  EXPECT_EQ(brelloc::liftHashWithSalt(orlith::hashWithSalt<int>, 7, m),
            brelloc::liftHashWithSalt(orlith::hashWithSalt<int>, 7, Map{{2, 20}, {1, 10}}));
}

}  // namespace
