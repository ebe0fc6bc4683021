// The raw constructors with <brelloc/raw.hpp> alone.
#include "brelloc/raw.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using Map = brelloc::HashMap<std::int64_t, std::string>;

// Assembles a trie by hand and expects it to equal the map built from pairs.
TEST(RawHeaderAlone, BuildsTheTrieItIsGiven) {
  using namespace brelloc::raw;
  // Bitmap 6 is binary 110, marking slots 1 and 2, where keys 1 and 2 belong; the two leaves
  // follow in slot order.
  const Map m = BitmapIndexed(6, fromListStrict(2, list(Leaf(1, strictApply(L(1), std::string("a"))),
                                                        Leaf(2, strictApply(L(2), std::string("b"))))));
  EXPECT_EQ(m, (Map{{1, "a"}, {2, "b"}}));
  EXPECT_TRUE((build<std::int64_t, std::string>(Empty)).empty());
}

}  // namespace
