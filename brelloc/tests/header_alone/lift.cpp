// Source rendering with <brelloc/lift.hpp> alone.
#include "brelloc/lift.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using Map = brelloc::HashMap<std::uint64_t, std::int64_t>;

// Lifts a map to an expression and renders it as C++ text naming the raw leaf constructor; a set's
// expression must differ from the map's. Failures print the rendered text.
TEST(LiftHeaderAlone, RendersToTheRawConstructors) {
  const Map m{{3, 4}};
  const std::string cpp = orlith::toCpp(orlith::lift(m), brelloc::cppNames());
  EXPECT_NE(cpp.find("brelloc::raw::Leaf"), std::string::npos) << cpp;
  EXPECT_NE(orlith::lift(brelloc::setFromList({std::uint64_t{1}})), orlith::lift(m));
}

}  // namespace
