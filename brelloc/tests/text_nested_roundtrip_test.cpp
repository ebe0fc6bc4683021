// Reading the printed form of a map of maps gives an equal map.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "brelloc/hash_map.hpp"
#include "brelloc/text.hpp"
#include "capabilities_support.hpp"
#include "orlith/text/read.hpp"
#include "orlith/text/show.hpp"

using brelloc::HashMap;
using brelloc_test::CKey;

// Builds a map from random pairs, nests it beside an empty one, and requires that printing and
// then reading gives back an equal map.
RC_GTEST_PROP(MapText, ReadingThePrintedFormOfNestedMapsGivesAnEqualMap,
              (std::vector<std::pair<std::int64_t, std::string>> pairs)) {
  std::vector<std::pair<CKey, std::string>> ps;
  // At most 99 different keys remain, -49 to 49, so longer inputs repeat keys and fromList has to
  // merge them.
  for (auto& [k, s] : pairs) ps.emplace_back(CKey{k % 50}, orlith::encodeUtf8(orlith::decodeUtf8Lenient(s)));
  const auto m = brelloc::fromList(ps);
  HashMap<std::int32_t, HashMap<CKey, std::string>> outer{{-1, m}, {2, HashMap<CKey, std::string>{}}};
  RC_ASSERT((orlith::read<HashMap<std::int32_t, HashMap<CKey, std::string>>>(orlith::show(outer))) == outer);
}
