/*
 * Checks the generic-programming interface of the hash map, which presents a map as one
 * constructor, fromList, applied to one child, the list of its pairs. Queries read that list,
 * while transformations and unfolding produce a new list and build a fresh map from it, so
 * duplicate keys and entry order matter. A small record holding a map gets its own reflection
 * instance, and whole-structure traversals then run through the record, the map, its pairs and
 * their values. Results are sorted before comparison where entry order is irrelevant.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "reflect_support.hpp"

namespace {

using brelloc::HashMap;
using IntMap = HashMap<std::int64_t, std::int64_t>;
using Pairs = orlith::List<std::pair<std::int64_t, std::int64_t>>;

IntMap intMap(std::vector<std::pair<std::int64_t, std::int64_t>> ps) { return brelloc::fromList(ps); }

// Entry order comes from the trie rather than from the order of insertion, so equality checks on
// contents go through this sorted copy.
std::vector<std::pair<std::int64_t, std::int64_t>> sorted(const IntMap& m) {
  auto v = brelloc::toList(m);
  std::sort(v.begin(), v.end());
  return v;
}

TEST(MapReflection, DescriptorsAndTypeRepresentation) {
  // A map whose value raises when evaluated: the queries do not look at it.
  HashMap<std::int64_t, std::string> bad =
      brelloc::insert(std::int64_t{1}, orlith::Lazy<std::string>::defer([]() -> std::string { throw std::runtime_error("x"); }),
                      HashMap<std::int64_t, std::string>());
  // Evaluating the stored value would throw and fail the test, so reaching the checks below shows
  // that neither building the map nor describing it forces the value.
  orlith::Constr c = orlith::toConstr(bad);
  EXPECT_EQ(c.name(), "fromList");
  EXPECT_TRUE(c.fields().empty());
  EXPECT_EQ(c.fixity(), orlith::Fixity::Prefix);
  EXPECT_EQ(orlith::constrIndex(c), 1);
  const orlith::DataType& dt = orlith::dataTypeOf(bad);
  EXPECT_EQ(dt.name(), "Brelloc.HashMap.Internal.HashMap");
  ASSERT_EQ(dt.constrs().size(), 1u);
  EXPECT_EQ(dt.constrs()[0], c);
  // One shared descriptor for every map type.
  EXPECT_EQ(&orlith::dataTypeOf(IntMap()), &dt);
  EXPECT_EQ(&c.dataType(), &dt);

  orlith::TypeRep t = orlith::typeRep<HashMap<std::int64_t, std::optional<std::string>>>();
  EXPECT_EQ(t.show(), "HashMap Int64 (Maybe String)");
  EXPECT_EQ(t.con, (orlith::TyCon{"HashMap", "Brelloc.HashMap.Internal", brelloc::internal::packageId, 2}));
  // The order of the arguments counts: swapping key and value types gives a different
  // representation.
  EXPECT_NE(t, (orlith::typeRep<HashMap<std::optional<std::string>, std::int64_t>>()));
}

TEST(MapReflection, OneLevelMapsSeeThePairList) {
  IntMap m = intMap({{1, 2}, {3, 4}});
  auto count = [](const auto& ps) { return static_cast<std::int64_t>(ps.size()); };
  // The result has one element because the map has one child; the 2 is the length of that child,
  // not a count of children. Index 0 is therefore the only valid one, and index 1 throws.
  EXPECT_EQ(orlith::gmapQ<std::int64_t>(count, m), (std::vector<std::int64_t>{2}));
  EXPECT_EQ(orlith::gmapQi<std::int64_t>(0, count, m), 2);
  EXPECT_THROW((void)orlith::gmapQi<std::int64_t>(1, count, m), orlith::ErrorCall);
  // Joining with a bar keeps the operand order visible: the left fold puts the start value first,
  // the right fold puts it last.
  auto o = [](std::string a, std::string b) { return a + "|" + b; };
  auto f = [](const Pairs& ps) { return std::to_string(ps.size()); };
  EXPECT_EQ(orlith::gmapQl(o, std::string("r"), f, m), "r|2");
  EXPECT_EQ(orlith::gmapQr(o, std::string("r"), f, m), "2|r");

  // The child is the pair list in entry order.
  auto listed = orlith::gmapQ<std::vector<std::pair<std::int64_t, std::int64_t>>>([](const Pairs& ps) { return ps.toVector(); }, m);
  EXPECT_EQ(listed[0], brelloc::toList(m));

  // Rebuilding goes through fromList: reversing the list keeps the map; a later
  // duplicate wins; the rebuilt trie shares nothing with the old one.
  auto reverse = [](const Pairs& ps) {
    auto v = ps.toVector();
    std::reverse(v.begin(), v.end());
    return Pairs::fromVector(v);
  };
  IntMap r = orlith::gmapT(reverse, m);
  EXPECT_EQ(sorted(r), sorted(m));
  EXPECT_NE(brelloc_test::rootId(r), brelloc_test::rootId(m));
  // The tail drops the first pair in entry order, and the expected 8 relies on that pair being {1,
  // 2}. If {1, 2} stayed in the tail it would be the last duplicate of key 1, and the lookup would
  // give 2.
  auto dup = [](const Pairs& ps) { return Pairs::cons({1, 9}, Pairs::cons({1, 8}, ps.tail())); };
  EXPECT_EQ(brelloc::lookup(std::int64_t{1}, orlith::gmapT(dup, m)), std::optional<std::int64_t>(8));
}

TEST(MapReflection, Gunfold) {
  // The supplier receives the partly applied constructor and a tag naming the type of the next
  // argument; the assertion fixes that type as the pair list. Both pairs have key 1, so the
  // rebuilt map keeps only {1, 3}.
  auto supply = [](auto c, auto tag) {
    static_assert(std::is_same_v<typename decltype(tag)::type, Pairs>);
    return c(Pairs::fromVector({{1, 2}, {1, 3}}));
  };
  auto z = [](auto ctor) { return ctor; };
  IntMap m = orlith::Data<IntMap>::gunfold(supply, z, brelloc::fromListConstr());
  EXPECT_EQ(sorted(m), (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 3}}));
  try {
    orlith::Data<IntMap>::gunfold(supply, z, orlith::toConstr(std::optional<int>(1)));
    FAIL() << "an index other than 1";
  } catch (const orlith::ErrorCall& e) {
    // The whole error is compared, including its source position, so a change to the reported
    // module, path or position breaks this check.
    EXPECT_EQ(e, orlith::errorAt("gunfold", brelloc::internal::packageId, "Brelloc.HashMap.Internal",
                                   "./Brelloc/HashMap/Internal", 303, 14, 19));
  }
  EXPECT_THROW(orlith::Data<IntMap>::gunfold(supply, z, orlith::toConstr(std::int64_t{1})), orlith::ErrorCall);
}

TEST(MapReflection, EffectfulMaps) {
  IntMap m = intMap({{1, 2}, {3, 4}});
  std::vector<std::size_t> seen;
  auto bump = [](const Pairs& ps) {
    std::vector<std::pair<std::int64_t, std::int64_t>> v;
    for (auto [k, x] : ps) v.emplace_back(k, x + 1);
    return Pairs::fromVector(v);
  };
  // Logging the list size on each call shows that the action runs exactly once, on the full list
  // of two pairs.
  auto recordI = [&](const Pairs& ps) {
    seen.push_back(ps.size());
    return orlith::Identity<Pairs>{bump(ps)};
  };
  EXPECT_EQ(sorted(orlith::gmapM<orlith::IdentityK>(recordI, m).value), sorted(intMap({{1, 3}, {3, 5}})));
  EXPECT_EQ(seen, (std::vector<std::size_t>{2}));

  auto fail = [](const Pairs&) { return std::optional<Pairs>(); };
  auto ok = [&](const Pairs& ps) { return std::optional<Pairs>(bump(ps)); };
  // With a single child, the three variants agree: a failure of that child fails the whole, and a
  // success rebuilds the map.
  EXPECT_FALSE(orlith::gmapM<orlith::OptionalK>(fail, m));
  EXPECT_FALSE(orlith::gmapMp<orlith::OptionalK>(fail, m));
  EXPECT_FALSE(orlith::gmapMo<orlith::OptionalK>(fail, m));
  ASSERT_TRUE(orlith::gmapMp<orlith::OptionalK>(ok, m));
  EXPECT_EQ(sorted(*orlith::gmapMo<orlith::OptionalK>(ok, m)), sorted(intMap({{1, 3}, {3, 5}})));

  // Two outcomes for the one child give two maps, in the same order: first the unchanged one, then
  // the one with each value raised by 1. An empty vector of outcomes gives no maps at all.
  auto two = [&](const Pairs& ps) { return std::vector<Pairs>{ps, bump(ps)}; };
  for (const auto& results : {orlith::gmapM<orlith::VectorK>(two, m), orlith::gmapMp<orlith::VectorK>(two, m),
                              orlith::gmapMo<orlith::VectorK>(two, m)}) {
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(sorted(results[0]), sorted(m));
    EXPECT_EQ(sorted(results[1]), sorted(intMap({{1, 3}, {3, 5}})));
  }
  EXPECT_TRUE(orlith::gmapMp<orlith::VectorK>([](const Pairs&) { return std::vector<Pairs>{}; }, m).empty());
}

TEST(MapReflection, CastsReachEveryMapType) {
  // The key type is fixed to string and the value type left open, so maps with int or optional
  // values match while a map with integer keys falls to the default.
  auto kind = orlith::ext1Q<brelloc::HashMapK1<std::string>, std::string>(
      [](const auto&) { return std::string("other"); }, [](const auto& m) { return "by-text:" + std::to_string(m.size()); });
  EXPECT_EQ(kind(HashMap<std::string, int>()), "by-text:0");
  EXPECT_EQ(kind(brelloc::singleton(std::string("a"), std::optional<bool>())), "by-text:1");
  EXPECT_EQ(kind(IntMap()), "other");
  EXPECT_EQ(kind(std::optional<int>()), "other");
  auto any = orlith::ext2Q<brelloc::HashMapK2, std::int64_t>([](const auto&) { return std::int64_t{-1}; },
                                                               [](const auto& m) { return m.size(); });
  EXPECT_EQ(any(intMap({{1, 1}})), 1);
  EXPECT_EQ(any(HashMap<std::string, int>()), 0);
  // A pair also takes two type arguments but is not a map, so it gets the default.
  EXPECT_EQ(any(std::pair<int, int>()), -1);
}

// A record holding a map, described in a few lines.
struct Holder {
  std::string name;
  HashMap<std::string, std::vector<int>> table;
};

}  // namespace

// A specialization of a template from orlith cannot be declared inside the unnamed namespace,
// which is why that namespace closes before this and reopens after it. It must also precede the
// first use that would instantiate it for Holder.
template <>
struct orlith::Data<Holder> : DataDefaults<Holder> {
  static TypeRep typeRep() { return mkTyConApp(TyCon{"Holder", "Test", "brelloc-test", 0}); }
  static const DataType& dataTypeOf(const Holder&) {
    // The descriptor is static because it is returned by reference; the field names follow the
    // order in which the constructor takes its arguments.
    static const DataType dt("Test.Holder", {{"Holder", {"name", "table"}}});
    return dt;
  }
  static Constr toConstr(const Holder& h) { return dataTypeOf(h).indexConstr(1); }
  // Curried, since each folding step applies one argument: the name first, then the table.
  static auto ctor() {
    return [](const std::string& n) { return [n](const HashMap<std::string, std::vector<int>>& t) { return Holder{n, t}; }; };
  }
  template <class K, class Z>
  static auto gfoldl(K&& k, Z&& z, const Holder& h) {
    // The inner step handles the name and the outer one the table, so traversals that collect from
    // left to right meet the name before the map's contents.
    return k(k(z(ctor()), h.name), h.table);
  }
  template <class K, class Z>
  static auto gunfold(K&& k, Z&& z, const Constr&) {
    // No field values exist yet, so tags tell the supplier which type to produce at each step. The
    // constructor argument is ignored because the type has only one.
    return k(k(z(ctor()), Tag<std::string>{}), Tag<HashMap<std::string, std::vector<int>>>{});
  }
};

namespace {

TEST(MapReflection, GenericTraversalOfALargeMap) {
  constexpr int n = 100000;
  std::vector<std::pair<std::string, std::vector<int>>> ps;
  for (int i = 0; i < n; ++i) ps.emplace_back("k" + std::to_string(i), std::vector<int>{i, -i});
  Holder h{"holder", brelloc::fromList(ps)};

  // Only int values change, at whatever depth they sit: k7 goes from {7, -7} to {8, -6}. The
  // string keys stay as they are, so the rebuilt map keeps all its entries.
  Holder inc = orlith::everywhere(orlith::mkT<int>([](int i) { return i + 1; }), h);
  EXPECT_EQ(inc.table.size(), n);
  EXPECT_EQ(brelloc::lookup(std::string("k7"), inc.table), (std::optional<std::vector<int>>(std::vector<int>{8, -6})));
  EXPECT_FALSE(brelloc::internal::invariantViolation(inc.table));

  std::vector<std::string> strings = orlith::listify<std::string>([](const std::string&) { return true; }, h);
  // One string for each key plus the holder's own name: 100001 in total.
  ASSERT_EQ(strings.size(), static_cast<std::size_t>(n) + 1);
  EXPECT_EQ(strings[0], "holder");
  // The map's strings come in entry order.
  EXPECT_EQ(strings[1], brelloc::toList(h.table)[0].first);
  // Each int counts 1 and everything else 0; two ints per entry give 200000.
  std::int64_t ints = orlith::everything([](std::int64_t a, std::int64_t b) { return a + b; },
                                           orlith::mkQ<int, std::int64_t>(0, [](int) { return std::int64_t{1}; }), h);
  EXPECT_EQ(ints, 2 * n);
}

}  // namespace
