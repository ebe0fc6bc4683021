// Printed and parsed forms of maps.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cstdint>
#include <sstream>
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

using IMap = HashMap<std::int64_t, std::int64_t>;

std::string showAt(int d, const IMap& m) {
  std::string out;
  orlith::showsPrec(d, m, out);
  return out;
}

// True only when read throws an ErrorCall carrying the no-parse message. A successful read or an
// ErrorCall with another message gives false, and an exception of another type passes through to
// the test.
template <class M>
bool noParse(std::string_view text) {
  try {
    orlith::read<M>(text);
  } catch (const orlith::ErrorCall& e) {
    return e.message() == orlith::readNoParseMessage;
  }
  return false;
}

// Hands the precedence on unchanged, so the lifted printer decides how keys and values are
// bracketed.
auto showInt = [](int d, const std::int64_t& x, std::string& out) { orlith::showsPrec(d, x, out); };
// Appends nothing. If a lifted printer used it for a list, text would be missing and the
// comparison with the plain printer would fail.
auto noList = [](const auto&, std::string&) {};

}  // namespace

TEST(MapText, PrintsInEntryOrderWithParenthesesAbovePrecedenceTen) {
  const IMap e;
  EXPECT_EQ(showAt(0, e), "fromList []");
  // 10 and 11 are the two sides of the boundary: the parentheses first appear at 11, even for an
  // empty map.
  EXPECT_EQ(showAt(10, e), "fromList []");
  EXPECT_EQ(showAt(11, e), "(fromList [])");
  const IMap m{{1, 2}, {3, -4}};
  // Integers hash to themselves, so 1 comes before 3 in entry order.
  EXPECT_EQ(orlith::show(m), "fromList [(1,2),(3,-4)]");
  EXPECT_EQ(showAt(11, m), "(fromList [(1,2),(3,-4)])");
  // Inner maps and negative numbers unparenthesised.
  const HashMap<std::int64_t, IMap> mm{{-1, m}};
  EXPECT_EQ(orlith::show(mm), "fromList [(-1,fromList [(1,2),(3,-4)])]");
  std::ostringstream os;
  os << m;
  EXPECT_EQ(os.str(), "fromList [(1,2),(3,-4)]");
  std::string list;
  // List elements carry no parentheses of their own, unlike a map printed at precedence 11.
  orlith::showList(std::vector<IMap>{e, m}, list);
  EXPECT_EQ(list, "[fromList [],fromList [(1,2),(3,-4)]]");
  // The lifted printers give the same text and never call the list printers.
  for (int d : {0, 10, 11}) {
    std::string a, b;
    brelloc::liftShowsPrec2(showInt, noList, showInt, noList, d, mm.empty() ? IMap{} : m, a);
    EXPECT_EQ(a, showAt(d, m));
    // Here the value printer is itself a map printer, so this covers a map nested in a lifted one,
    // at the same three precedences.
    brelloc::liftShowsPrec([](int p, const IMap& x, std::string& o) { orlith::showsPrec(p, x, o); }, noList, d, mm, b);
    std::string want;
    orlith::showsPrec(d, mm, want);
    EXPECT_EQ(b, want);
  }
  std::string l1, l2;
  brelloc::liftShowList2(showInt, noList, showInt, noList, std::vector<IMap>{e, m}, l1);
  brelloc::liftShowList(showInt, noList, std::vector<IMap>{e, m}, l2);
  EXPECT_EQ(l1, list);
  EXPECT_EQ(l2, list);
  // Printing appends as it goes: a failing value leaves the text before it.
  HashMap<std::int64_t, std::int64_t> failing = brelloc::insert(std::int64_t{1}, std::int64_t{2}, IMap{});
  // Inserting must not evaluate the failing value, since this line stands outside EXPECT_THROW;
  // the error is expected when the value is printed. The explicit template arguments let the
  // literal 3 serve as a 64-bit key.
  failing = brelloc::insert<std::int64_t, std::int64_t>(3, brelloc::test_bottom<std::int64_t>(), failing);
  std::string partial = "<";
  EXPECT_THROW(orlith::showsPrec(0, failing, partial), orlith::ErrorCall);
  // Key 1 comes first in entry order, so its pair and the comma are already out. Nothing of the
  // second pair appears, not even its key, and the "<" that was there before stays.
  EXPECT_EQ(partial, "<fromList [(1,2),");
}

TEST(MapText, ParsesAndNonParses) {
  const IMap one{{1, 2}};
  // An empty want means that no parse may use up the whole text; otherwise exactly one must, and
  // it must equal want.
  struct Case {
    std::string text;
    int prec;
    std::optional<IMap> want;
  };
  // The same text is accepted at precedence 10 and refused at 11 unless it is parenthesised. For a
  // repeated key the later pair wins, so (1,2),(1,3) reads as 1 to 3. The last number is larger
  // than the 64-bit maximum 9223372036854775807 and gives no parse instead of a wrapped value.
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
    // The reader returns a list of results, each a map with the text left over. Partial parses are
    // allowed here, so the loop below keeps those followed by nothing but white space.
    auto rs = orlith::readsPrec<IMap>(c.prec, c.text);
    std::vector<IMap> whole;
    for (auto& [m, rest] : rs)
      if (orlith::dropSpaces(rest).empty()) whole.push_back(m);
    if (!c.want) {
      EXPECT_TRUE(whole.empty()) << c.text << " at " << c.prec;
      continue;
    }
    // ASSERT leaves the test at once, which protects whole[0] below from an empty vector. A count
    // above one would mean an ambiguous parse.
    ASSERT_EQ(whole.size(), 1u) << c.text << " at " << c.prec;
    EXPECT_EQ(whole[0], *c.want) << c.text;
  }
  // Trailing text is no parse through read; trailing white space is fine.
  EXPECT_TRUE(noParse<IMap>("fromList [(1,2)] x"));
  EXPECT_EQ(orlith::read<IMap>("fromList [(1,2)] \n"), one);
  // at(0) throws when there is no parse at all, where an unchecked index would be undefined
  // behaviour.
  EXPECT_EQ((orlith::readList<IMap>("[fromList [(1,2)],fromList []]").at(0).first), (std::vector<IMap>{one, IMap{}}));
  // The lifted readers, values by a given reader.
  auto rp = [](int d, std::string_view s) { return orlith::readsPrec<std::int64_t>(d, s); };
  // readList takes no precedence, so the one passed in is dropped.
  auto rl = [](int, std::string_view s) { return orlith::readList<std::int64_t>(s); };
  // The lifted reader follows the same precedence boundary as the plain one: at 11 it needs the
  // parentheses, at 10 it does not.
  auto lifted = brelloc::liftReadsPrec<std::int64_t, std::int64_t>(rp, rl, 11, "(fromList [(1,2)])");
  ASSERT_EQ(lifted.size(), 1u);
  EXPECT_EQ(lifted[0].first, one);
  EXPECT_TRUE((brelloc::liftReadsPrec<std::int64_t, std::int64_t>(rp, rl, 11, "fromList [(1,2)]").empty()));
  EXPECT_EQ((brelloc::liftReadsPrec<std::int64_t, std::int64_t>(rp, rl, 10, "fromList [(1,2)]").size()), 1u);
  auto lifted2 = brelloc::liftReadList<std::int64_t, std::int64_t>(rp, rl, "[fromList [(1,2)]]");
  ASSERT_EQ(lifted2.size(), 1u);
  EXPECT_EQ(lifted2[0].first, std::vector<IMap>{one});
  // The parser form takes a single value parser, without a separate list reader.
  auto viaParser = orlith::readWith(brelloc::liftReadPrec<std::int64_t, std::int64_t>(orlith::readPrec<std::int64_t>()),
                                      "fromList [(5,6)]");
  EXPECT_EQ(viaParser, (IMap{{5, 6}}));
  EXPECT_EQ(orlith::readWith(brelloc::liftReadListPrec<std::int64_t, std::int64_t>(orlith::readPrec<std::int64_t>()), "[]"),
            std::vector<IMap>{});
}

TEST(MapText, ListConversions) {
  const std::vector<std::pair<std::int64_t, std::int64_t>> xs{{1, 2}, {3, 4}, {1, 5}};
  // The count argument does not affect the result: -7 and 0 both work for three pairs. Key 1
  // occurs twice and keeps the later value 5.
  EXPECT_EQ(brelloc::fromListN(-7, xs), brelloc::fromList(xs));
  EXPECT_EQ(brelloc::fromListN(0, xs), (IMap{{1, 5}, {3, 4}}));
  // The list comes out in entry order, 1 before 3, although the map was written the other way
  // round.
  EXPECT_EQ(brelloc::toList(IMap{{3, 4}, {1, 5}}), (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 5}, {3, 4}}));
}

RC_GTEST_PROP(MapText, ReadingThePrintedFormGivesAnEqualMap,
              (std::vector<std::pair<std::int64_t, std::string>> pairs, std::vector<std::pair<std::int32_t, char32_t>> small)) {
  // Keys with many full-hash collisions and top-bit differences.
  std::vector<std::pair<CKey, std::string>> ps;
  // The remainder keeps the sign of k, so keys lie between -49 and 49: 120 becomes 20 and -73
  // becomes -23. The random bytes are decoded and encoded again first, so that the map holds
  // well-formed text before it is printed.
  for (auto& [k, s] : pairs) ps.emplace_back(CKey{k % 50}, orlith::encodeUtf8(orlith::decodeUtf8Lenient(s)));
  const auto m = brelloc::fromList(ps);
  RC_ASSERT((orlith::read<HashMap<CKey, std::string>>(orlith::show(m))) == m);
  std::vector<std::pair<std::int32_t, char32_t>> cs;
  // Brings the character into the range 0 to 0x10FFFF; 0x110041, for example, becomes 0x41.
  for (auto& [k, c] : small) cs.emplace_back(k, static_cast<char32_t>(static_cast<std::uint32_t>(c) % 0x110000));
  const auto mc = brelloc::fromList(cs);
  RC_ASSERT((orlith::read<HashMap<std::int32_t, char32_t>>(orlith::show(mc))) == mc);
  // Maps of maps.
  HashMap<std::int32_t, HashMap<CKey, std::string>> outer{{-1, m}, {2, HashMap<CKey, std::string>{}}};
  // The outer map adds a negative key and an empty inner map to the round trip.
  RC_ASSERT((orlith::read<HashMap<std::int32_t, HashMap<CKey, std::string>>>(orlith::show(outer))) == outer);
  // The lifted printer with the types' own printers gives the same text.
  std::string a;
  // Precedence 11 makes both printers add the outer parentheses.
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
  // Character 14 prints as \SO. Directly before an H it would read back as \SOH, which is
  // character 1, so \& separates them.
  EXPECT_NE(text.find("\\SO\\&H"), std::string::npos);
  EXPECT_NE(text.find("\\233\\&1"), std::string::npos);
}
