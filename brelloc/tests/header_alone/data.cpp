// Reflection with <brelloc/data.hpp> alone.
#include "brelloc/data.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using Map = brelloc::HashMap<std::int64_t, std::int64_t>;

// Reflects a map and a set, comparing data type descriptors by address, so each call must return
// the same object.
TEST(DataHeaderAlone, OneConstructorOverThePairList) {
  const Map m{{1, 2}, {3, 4}};
  EXPECT_EQ(orlith::constrIndex(orlith::toConstr(m)), 1);
  EXPECT_EQ(&orlith::dataTypeOf(m), &brelloc::hashMapDataType());
  // Child 0 of the constructor is the pair list, so two entries give 2.
  auto count = [](const auto& pairs) { return static_cast<std::int64_t>(pairs.toVector().size()); };
  EXPECT_EQ(orlith::gmapQi<std::int64_t>(0, count, m), 2);
  const brelloc::HashSet<std::int64_t> s = brelloc::setFromList({std::int64_t{1}});
  EXPECT_EQ(&orlith::dataTypeOf(s), &brelloc::hashSetDataType());
}

}  // namespace
