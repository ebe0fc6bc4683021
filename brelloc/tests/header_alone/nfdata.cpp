// Deep evaluation with <brelloc/nfdata.hpp> alone.
#include "brelloc/nfdata.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using Map = brelloc::HashMap<std::int64_t, std::int64_t>;

// Stores a deferred value beside a plain one, then forces the map deeply and counts evaluations.
TEST(NFDataHeaderAlone, EvaluatesEveryStoredValue) {
  int runs = 0;
  const Map m = brelloc::insert(std::int64_t{1}, orlith::Lazy<std::int64_t>::defer([&] {
                                  ++runs;
                                  return std::int64_t{2};
                                }),
                                Map{{3, 4}});
  // After forcing, the counter must read exactly 1: the deferred value was run, and not run twice.
  orlith::rnf(m);
  EXPECT_EQ(runs, 1);
  orlith::rnf(brelloc::setFromList({std::int64_t{5}}));
}

}  // namespace
