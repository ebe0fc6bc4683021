// Printed forms of maps, and the list conversions they are built on.
#include <gtest/gtest.h>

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

namespace {

using IMap = HashMap<std::int64_t, std::int64_t>;

std::string showAt(int d, const IMap& m) {
  std::string out;
  orlith::showsPrec(d, m, out);
  return out;
}

auto showInt = [](int d, const std::int64_t& x, std::string& out) { orlith::showsPrec(d, x, out); };
auto noList = [](const auto&, std::string&) {};

}  // namespace

TEST(MapText, PrintsInEntryOrderWithParenthesesAbovePrecedenceTen) {
  const IMap e;
  EXPECT_EQ(showAt(0, e), "fromList []");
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
  orlith::showList(std::vector<IMap>{e, m}, list);
  EXPECT_EQ(list, "[fromList [],fromList [(1,2),(3,-4)]]");
  // The lifted printers give the same text and never call the list printers.
  for (int d : {0, 10, 11}) {
    std::string a, b;
    brelloc::liftShowsPrec2(showInt, noList, showInt, noList, d, mm.empty() ? IMap{} : m, a);
    EXPECT_EQ(a, showAt(d, m));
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
  failing = brelloc::insert<std::int64_t, std::int64_t>(3, brelloc::test_bottom<std::int64_t>(), failing);
  std::string partial = "<";
  EXPECT_THROW(orlith::showsPrec(0, failing, partial), orlith::ErrorCall);
  EXPECT_EQ(partial, "<fromList [(1,2),");
}

TEST(MapText, ListConversions) {
  const std::vector<std::pair<std::int64_t, std::int64_t>> xs{{1, 2}, {3, 4}, {1, 5}};
  EXPECT_EQ(brelloc::fromListN(-7, xs), brelloc::fromList(xs));
  EXPECT_EQ(brelloc::fromListN(0, xs), (IMap{{1, 5}, {3, 4}}));
  EXPECT_EQ(brelloc::toList(IMap{{3, 4}, {1, 5}}), (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 5}, {3, 4}}));
}
