// Each fixture map, rendered to C++ at build time and compiled back, is the same
// trie: kinds, bitmaps, hashes, keys, values and collision order.
#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace rendered {
#define DECLARE(name) decltype(roundtrip::name()) name();
BRELLOC_ROUNDTRIP_FIXTURES(DECLARE)
#undef DECLARE
}  // namespace rendered

namespace {

#define CHECK_FIXTURE(name)                                                          \
  TEST(RoundTrip, name) {                                                            \
    auto original = roundtrip::name();                                               \
    auto rebuilt = rendered::name();                                                 \
    auto bad = brelloc::internal::invariantViolation(rebuilt);                       \
    EXPECT_FALSE(bad) << *bad;                                                       \
    auto diff = brelloc_test::trieDifference(original, rebuilt);                     \
    EXPECT_FALSE(diff) << *diff;                                                     \
    EXPECT_EQ(brelloc::size(rebuilt), brelloc::size(original));                      \
  }
BRELLOC_ROUNDTRIP_FIXTURES(CHECK_FIXTURE)
#undef CHECK_FIXTURE

}  // namespace
