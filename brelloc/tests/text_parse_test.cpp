// Parsed forms of maps: the accepted spellings, the rejected ones, the lifted readers.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "brelloc/hash_map.hpp"
#include "brelloc/text.hpp"
#include "capabilities_support.hpp"
#include "orlith/text/read.hpp"
#include "orlith/text/show.hpp"

using brelloc::HashMap;

namespace {

using IMap = HashMap<std::int64_t, std::int64_t>;

// Tells a failed parse from other errors by comparing the message, so an ErrorCall raised for a
// different reason counts as false.
template <class M>
bool noParse(std::string_view text) {
  try {
    (void)orlith::read<M>(text);
  } catch (const orlith::ErrorCall& e) {
    return e.message() == orlith::readNoParseMessage;
  }
  return false;
}

}  // namespace

TEST(MapText, ParsesAndNonParses) {
  const IMap one{{1, 2}};
  // prec is the precedence of the surrounding context, and want is the map expected from the whole
  // text, or nullopt when the text must be refused.
  struct Case {
    std::string text;
    int prec;
    std::optional<IMap> want;
  };
  // The accepted spellings vary the spacing and add redundant parentheses around the map or around
  // single numbers. The refused ones change one thing each, such as the case of a letter, an extra
  // letter on the keyword, a missing bracket or a trailing comma.
  const std::vector<Case> cases = {
      {"fromList [(1,2)]", 0, one},
      {"fromList [ ( 1 , 2 ) ]", 0, one},
      {" ((fromList [(1,2)])) ", 0, one},
      {"fromList[(1,2)]", 0, one},
      {"fromList [(1,2),(1,3)]", 0, IMap{{1, 3}}},
      {"fromList []", 0, IMap{}},
      {"fromList [(-1,-2)]", 0, IMap{{-1, -2}}},
      {"fromList [((1),(2))]", 0, one},
      {"(fromList [(1,2)])", 11, one},
      {"fromList [(1,2)]", 10, one},
      {"fromList [(1,2)]", 11, std::nullopt},
      {"fromlist [(1,2)]", 0, std::nullopt},
      {"fromListX [(1,2)]", 0, std::nullopt},
      {"fromList", 0, std::nullopt},
      {"fromList [(1,2)", 0, std::nullopt},
      {"fromList [(1,2),]", 0, std::nullopt},
      {"fromList [(1 2)]", 0, std::nullopt},
      {"(fromList [(1,2)]", 0, std::nullopt},
      {"fromList [(1,99999999999999999999)]", 0, std::nullopt},
  };
  for (const Case& c : cases) {
    // A result may stop early and leave text behind, so a refused case can still return entries
    // here. What counts is whether one of them reaches the end.
    auto rs = orlith::readsPrec<IMap>(c.prec, c.text);
    std::vector<IMap> whole;
    for (auto& [m, rest] : rs)
      if (orlith::dropSpaces(rest).empty()) whole.push_back(m);
    // Refused cases end here, since they have no map to compare.
    if (!c.want) {
      EXPECT_TRUE(whole.empty()) << c.text << " at " << c.prec;
      continue;
    }
    // Must come before whole[0] is read, because a failed ASSERT returns from the test.
    ASSERT_EQ(whole.size(), 1u) << c.text << " at " << c.prec;
    EXPECT_EQ(whole[0], *c.want) << c.text;
  }
  // Trailing text is no parse through read; trailing white space is fine.
  EXPECT_TRUE(noParse<IMap>("fromList [(1,2)] x"));
  // read has to consume the text up to white space, so the newline passes where the x above does
  // not.
  EXPECT_EQ(orlith::read<IMap>("fromList [(1,2)] \n"), one);
  EXPECT_EQ((orlith::readList<IMap>("[fromList [(1,2)],fromList []]").at(0).first), (std::vector<IMap>{one, IMap{}}));
  // The lifted readers, values by a given reader.
  auto rp = [](int d, std::string_view s) { return orlith::readsPrec<std::int64_t>(d, s); };
  // Matches the shape the lifted readers expect for a list reader; the precedence is ignored.
  auto rl = [](int, std::string_view s) { return orlith::readList<std::int64_t>(s); };
  auto lifted = brelloc::liftReadsPrec<std::int64_t, std::int64_t>(rp, rl, 11, "(fromList [(1,2)])");
  ASSERT_EQ(lifted.size(), 1u);
  EXPECT_EQ(lifted[0].first, one);
  // An unparenthesised map at 11 gives an empty result list, not an exception.
  EXPECT_TRUE((brelloc::liftReadsPrec<std::int64_t, std::int64_t>(rp, rl, 11, "fromList [(1,2)]").empty()));
  EXPECT_EQ((brelloc::liftReadsPrec<std::int64_t, std::int64_t>(rp, rl, 10, "fromList [(1,2)]").size()), 1u);
  auto lifted2 = brelloc::liftReadList<std::int64_t, std::int64_t>(rp, rl, "[fromList [(1,2)]]");
  ASSERT_EQ(lifted2.size(), 1u);
  EXPECT_EQ(lifted2[0].first, std::vector<IMap>{one});
  // readWith runs a parser over a complete text and returns the value itself, so there is no
  // leftover to check.
  auto viaParser = orlith::readWith(brelloc::liftReadPrec<std::int64_t, std::int64_t>(orlith::readPrec<std::int64_t>()),
                                      "fromList [(5,6)]");
  EXPECT_EQ(viaParser, (IMap{{5, 6}}));
  // An empty list is a valid parse and gives an empty vector.
  EXPECT_EQ(orlith::readWith(brelloc::liftReadListPrec<std::int64_t, std::int64_t>(orlith::readPrec<std::int64_t>()), "[]"),
            std::vector<IMap>{});
}
