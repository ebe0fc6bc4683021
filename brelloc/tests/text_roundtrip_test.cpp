// Reading the printed form of a map gives an equal map.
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

namespace {

// Takes the place of a list printer and appends nothing, so the lifted text can match only if the
// printer leaves the list printers' output out.
auto noList = [](const auto&, std::string&) {};

}  // namespace

RC_GTEST_PROP(MapText, ReadingThePrintedFormGivesAnEqualMap,
              (std::vector<std::pair<std::int64_t, std::string>> pairs, std::vector<std::pair<std::int32_t, char32_t>> small)) {
  // Keys with many full-hash collisions and top-bit differences.
  std::vector<std::pair<CKey, std::string>> ps;
  // The remainder keeps keys between -49 and 49, so longer inputs repeat keys. Arbitrary bytes
  // need not be UTF-8; decoding leniently and encoding again gives text that can survive the round
  // trip.
  for (auto& [k, s] : pairs) ps.emplace_back(CKey{k % 50}, orlith::encodeUtf8(orlith::decodeUtf8Lenient(s)));
  const auto m = brelloc::fromList(ps);
  RC_ASSERT((orlith::read<HashMap<CKey, std::string>>(orlith::show(m))) == m);
  std::vector<std::pair<std::int32_t, char32_t>> cs;
  // Wraps into the code point range 0 to 0x10FFFF; 0x110005 becomes 5.
  for (auto& [k, c] : small) cs.emplace_back(k, static_cast<char32_t>(static_cast<std::uint32_t>(c) % 0x110000));
  const auto mc = brelloc::fromList(cs);
  RC_ASSERT((orlith::read<HashMap<std::int32_t, char32_t>>(orlith::show(mc))) == mc);
  // The lifted printer with the types' own printers gives the same text.
  std::string a;
  brelloc::liftShowsPrec2([](int d, const CKey& k, std::string& o) { orlith::showsPrec(d, k, o); }, noList,
                          [](int d, const std::string& v, std::string& o) { orlith::showsPrec(d, v, o); }, noList, 11, m, a);
  std::string b;
  orlith::showsPrec(11, m, b);
  RC_ASSERT(a == b);
}

TEST(MapText, StringsWithEveryEscapeClassRoundTrip) {
  const HashMap<std::string, std::string> m{{"\x01\x0eH\x7f", "\"\\\t\n\u00e9\U0001F600"}, {"", "\x0e" "1"}, {"a b", "\u00e91"}};
  const std::string text = orlith::show(m);
  EXPECT_EQ((orlith::read<HashMap<std::string, std::string>>(text)), m);
  // Without the empty escape \& the text would read back as \SOH, a single character.
  EXPECT_NE(text.find("\\SO\\&H"), std::string::npos);
  // Likewise \233 followed by the digit 1 would read as \2331.
  EXPECT_NE(text.find("\\233\\&1"), std::string::npos);
}
