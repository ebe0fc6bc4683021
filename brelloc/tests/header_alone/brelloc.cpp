// Everything with <brelloc/brelloc.hpp> alone.
#include "brelloc/brelloc.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

using Map = brelloc::HashMap<std::int64_t, std::string>;

// Round-trips a one-entry map through text, replaces its value with a strict insert that returns a
// new map, and counts the keys of the original, which still has one.
TEST(BrellocHeaderAlone, MapsSetsAndTheirForms) {
  const Map m{{1, "a"}};
  EXPECT_EQ(orlith::read<Map>(orlith::show(m)), m);
  const auto updated = brelloc::strict::insert<std::int64_t, std::string>(1, "b", m);
  EXPECT_EQ(brelloc::strict::lookup(1, updated), std::optional<std::string>("b"));
  EXPECT_EQ(brelloc::size(brelloc::keysSet(m)), 1);
}

}  // namespace
