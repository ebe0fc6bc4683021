// Printed and parsed forms with <brelloc/text.hpp> alone.
#include "brelloc/text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

namespace {

using Map = brelloc::HashMap<std::int64_t, std::string>;

// Checks a map's printed text against a literal, parses that literal back, and requires stream
// output to match show. A set is then round-tripped by equality, without fixing its exact text.
TEST(TextHeaderAlone, PrintsAndReadsMapsAndSets) {
  const Map m{{1, "one"}};
  EXPECT_EQ(orlith::show(m), "fromList [(1,\"one\")]");
  EXPECT_EQ(orlith::read<Map>("fromList [(1,\"one\")]"), m);
  std::ostringstream os;
  os << m;
  EXPECT_EQ(os.str(), orlith::show(m));
  const brelloc::HashSet<std::int64_t> s = brelloc::setFromList({std::int64_t{4}});
  EXPECT_EQ(orlith::read<brelloc::HashSet<std::int64_t>>(orlith::show(s)), s);
}

}  // namespace
