// Map equality, ordering and whole-map hashing.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include "brelloc/hash_map.hpp"
#include "brelloc/internal/inspect.hpp"
#include "brelloc/internal/list.hpp"
#include "capabilities_support.hpp"
#include "support.hpp"

using brelloc::HashMap;
using brelloc_test::CKey;
using brelloc_test::key;
using brelloc_test::Map;
using orlith::Ordering;

namespace {

using CMap = HashMap<CKey, int>;

// Applies ops (key, value; value < 0 deletes) to a map and to a model.
CMap build(const std::vector<std::pair<int, int>>& ops, std::unordered_map<CKey, int>* model = nullptr) {
  CMap m;
  for (auto [k, v] : ops) {
    const CKey ck{k};
    if (v < 0) {
      m = brelloc::delete_(ck, m);
      if (model) model->erase(ck);
    } else {
      m = brelloc::insert(ck, v, m);
      if (model) (*model)[ck] = v;
    }
  }
  return m;
}

auto genOps() {
  return rc::gen::container<std::vector<std::pair<int, int>>>(
      rc::gen::pair(rc::gen::inRange(0, 40), rc::gen::inRange(-3, 4)));
}

auto eqInt = [](const int& a, const int& b) { return a == b; };
auto cmpInt = [](const int& a, const int& b) { return orlith::compare(a, b); };
auto cmpKey = [](const CKey& a, const CKey& b) { return orlith::compare(a, b); };

}  // namespace

// Maps of one content built by different histories are ==, cmp EQ and hash alike; ==
// agrees with the model's equality; liftEq2 and cmp are consistent with ==.
RC_GTEST_PROP(MapCapabilities, AgreeWithTheContentsWhateverTheHistory, ()) {
  const auto ops1 = *genOps();
  const auto ops2 = *genOps();
  std::unordered_map<CKey, int> model1, model2;
  const CMap a = build(ops1, &model1);
  const CMap b = build(ops2, &model2);

  // The same content as a, inserted in another order after inserting and deleting
  // other keys.
  std::vector<std::pair<CKey, int>> contents(model1.begin(), model1.end());
  std::shuffle(contents.begin(), contents.end(), std::mt19937(*rc::gen::arbitrary<unsigned>()));
  CMap a2;
  for (int k = 0; k < 40; k += 5) a2 = brelloc::insert(CKey{k + 100}, 0, a2);
  for (const auto& [k, v] : contents) a2 = brelloc::insert(k, v, a2);
  for (int k = 0; k < 40; k += 5) a2 = brelloc::delete_(CKey{k + 100}, a2);

  RC_ASSERT(a == a2);
  RC_ASSERT(!(a != a2));
  RC_ASSERT(brelloc::cmp(cmpKey, cmpInt, a, a2) == Ordering::EQ);
  RC_ASSERT(orlith::hash(a) == orlith::hash(a2));
  RC_ASSERT(orlith::hashWithSalt(7, a) == orlith::hashWithSalt(7, a2));
  RC_ASSERT(brelloc::liftHashWithSalt(orlith::hashWithSalt<int>, 7, a) ==
            brelloc::liftHashWithSalt(orlith::hashWithSalt<int>, 7, a2));

  const bool same = model1 == model2;
  RC_ASSERT((a == b) == same);
  RC_ASSERT(brelloc::liftEq2(std::equal_to<CKey>(), eqInt, a, b) == same);
  RC_ASSERT(brelloc::liftEq(eqInt, a, b) == same);
  std::unordered_map<CKey, bool> keys1, keys2;
  for (auto& [k, v] : model1) keys1[k] = true;
  for (auto& [k, v] : model2) keys2[k] = true;
  RC_ASSERT(brelloc::equalKeys(a, b) == (keys1 == keys2));
  RC_ASSERT(brelloc::equalKeys1(std::equal_to<CKey>(), a, b) == (keys1 == keys2));

  const Ordering ab = brelloc::cmp(cmpKey, cmpInt, a, b);
  const Ordering ba = brelloc::cmp(cmpKey, cmpInt, b, a);
  RC_ASSERT((ab == Ordering::EQ) == same);
  RC_ASSERT(ab == (ba == Ordering::LT ? Ordering::GT : ba == Ordering::GT ? Ordering::LT : Ordering::EQ));
  RC_ASSERT((a < b) == (ab == Ordering::LT));
  RC_ASSERT((a <=> b < 0) == (ab == Ordering::LT));

  // Maps as keys of a map.
  HashMap<CMap, int> outer;
  outer = brelloc::insert(a, 1, outer);
  outer = brelloc::insert(b, 2, outer);
  outer = brelloc::insert(a2, 3, outer);
  RC_ASSERT(brelloc::size(outer) == (same ? 1 : 2));
  RC_ASSERT(brelloc::lookup(a, outer) == std::optional<int>(3));
}

TEST(MapEquality, EmptyAndSingleMapsUnderAllFourComparisons) {
  const CMap e;
  const CMap one = brelloc::singleton(CKey{1}, 1);
  EXPECT_TRUE(e == CMap{});
  EXPECT_FALSE(e == one);
  EXPECT_FALSE(one == e);
  EXPECT_FALSE(brelloc::liftEq2(std::equal_to<CKey>(), eqInt, e, one));
  EXPECT_FALSE(brelloc::liftEq2(std::equal_to<CKey>(), eqInt, one, e));
  EXPECT_FALSE(brelloc::equalKeys(e, one));
  EXPECT_FALSE(brelloc::equalKeys1(std::equal_to<CKey>(), one, e));
  EXPECT_TRUE(brelloc::equalKeys1(std::equal_to<CKey>(), e, e));
  // Same keys, one value differs.
  const CMap m1{{CKey{1}, 1}, {CKey{13}, 2}, {CKey{2}, 3}};
  const CMap m2{{CKey{13}, 2}, {CKey{1}, 1}, {CKey{2}, 4}};
  EXPECT_FALSE(m1 == m2);
  EXPECT_FALSE(brelloc::liftEq2(std::equal_to<CKey>(), eqInt, m1, m2));
  EXPECT_TRUE(brelloc::equalKeys(m1, m2));
  EXPECT_TRUE(brelloc::equalKeys1(std::equal_to<CKey>(), m1, m2));
  // A value unequal to itself: the map is unequal to itself (shared nodes are compared).
  const HashMap<int, double> nan{{1, std::nan("")}};
  EXPECT_FALSE(nan == nan);
  // Values of different types under liftEq.
  const HashMap<CKey, std::string> strs{{CKey{1}, "1"}, {CKey{13}, "2"}, {CKey{2}, "3"}};
  EXPECT_TRUE(brelloc::liftEq([](const int& x, const std::string& s) { return std::to_string(x) == s; },
                              HashMap<CKey, int>{{CKey{1}, 1}, {CKey{13}, 2}, {CKey{2}, 3}}, strs));
}

TEST(MapEquality, ComparatorsSeeTheFirstMapFirstAndOnlyPastMatchingHashesAndKeys) {
  using brelloc_test::comparisons;
  // Keys with tags 1 (first map) and 2 (second map); leaves and a collision node.
  auto mk = [](int tag) {
    Map m;
    m = brelloc::insert(key(5, 1, tag), 10, m);
    m = brelloc::insert(key(7, 2, tag), 20, m);
    m = brelloc::insert(key(7, 3, tag), 30, m);
    return m;
  };
  const Map a = mk(1), b = mk(2);
  std::vector<std::pair<int, int>> valueCalls;
  comparisons().clear();
  EXPECT_TRUE(brelloc::equal1([&](const int& x, const int& y) { valueCalls.emplace_back(x, y); return x == y; }, a, b));
  ASSERT_FALSE(comparisons().empty());
  for (auto [l, r] : comparisons()) EXPECT_EQ(std::make_pair(l, r), std::make_pair(1, 2));
  comparisons().clear();
  EXPECT_TRUE(brelloc::liftEq2([](const brelloc_test::Key& x, const brelloc_test::Key& y) { return x.tag == 1 && y.tag == 2 && x.id == y.id; },
                               eqInt, a, b));
  EXPECT_TRUE(brelloc::equalKeys(a, b));
  for (auto [l, r] : comparisons()) EXPECT_EQ(std::make_pair(l, r), std::make_pair(1, 2));

  // Deferred values that fail when forced, and comparators that count: nothing runs
  // past a hash, bitmap, length or key mismatch.
  auto bottom = brelloc::test_bottom<int>();
  int calls = 0;
  auto counting = [&](const auto&, const auto&) {
    ++calls;
    return true;
  };
  struct Case {
    const char* name;
    Map x, y;
    bool structuralOnly = false;  // the sequence walks reach matching first leaves
    bool lengthOnly = false;      // only the sequence walks test lengths before comparing
  };
  auto leafAt = [&](std::uint64_t h, int id) { return brelloc::singleton(key(h, id), bottom); };
  Map coll2 = brelloc::insert(key(9, 2), bottom, leafAt(9, 1));
  Map coll3 = brelloc::insert(key(9, 3), bottom, coll2);
  const std::vector<Case> cases = {
      {"leaf hashes differ", leafAt(1, 1), leafAt(1 | (1ULL << 63), 1), false},
      {"bitmaps differ", brelloc::insert(key(2, 2), bottom, leafAt(1, 1)), brelloc::insert(key(3, 2), bottom, leafAt(1, 1)), true},
      {"collision lengths differ", coll2, coll3, false, true},
      {"leaf against collision", leafAt(9, 1), coll2, false},
  };
  for (const Case& c : cases) {
    calls = 0;
    if (!c.lengthOnly) {
      EXPECT_FALSE(brelloc::equal1(counting, c.x, c.y)) << c.name;
    }
    EXPECT_FALSE(brelloc::equalKeys(c.x, c.y)) << c.name;
    if (c.structuralOnly) {
      EXPECT_EQ(calls, 0) << c.name;
      continue;
    }
    EXPECT_FALSE(brelloc::liftEq2(counting, counting, c.x, c.y)) << c.name;
    EXPECT_FALSE(brelloc::equalKeys1(counting, c.x, c.y)) << c.name;
    EXPECT_NE(brelloc::cmp([&](const auto&, const auto&) { ++calls; return Ordering::EQ; },
                           [&](const auto&, const auto&) { ++calls; return Ordering::EQ; }, c.x, c.y),
              Ordering::EQ)
        << c.name;
    EXPECT_EQ(calls, 0) << c.name;
  }
  // Keys differ: the value (a failing deferred one) is never looked at.
  EXPECT_FALSE(leafAt(1, 1) == leafAt(1, 2));
  EXPECT_FALSE(brelloc::liftEq2(std::equal_to<brelloc_test::Key>(), eqInt, leafAt(1, 1), leafAt(1, 2)));
  EXPECT_NE(brelloc::cmp([](const brelloc_test::Key& x, const brelloc_test::Key& y) { return orlith::compare(x.id, y.id); },
                         cmpInt, leafAt(1, 1), leafAt(1, 2)),
            Ordering::EQ);
  // Keys agree: the value is forced and its failure propagates.
  EXPECT_THROW((void)(leafAt(1, 1) == leafAt(1, 1)), orlith::ErrorCall);
  // A coarser key comparison treats different keys with equal hashes as equal.
  EXPECT_TRUE(brelloc::equalKeys1([](const auto&, const auto&) { return true; }, leafAt(4, 1), leafAt(4, 2)));
  EXPECT_FALSE(brelloc::equalKeys(leafAt(4, 1), leafAt(4, 2)));
}

TEST(MapOrdering, OrderCases) {
  auto leaf = [](std::uint64_t h, int id, int v = 0) { return brelloc::singleton(key(h, id), v); };
  auto cmpK = [](const brelloc_test::Key& x, const brelloc_test::Key& y) { return orlith::compare(x.id, y.id); };
  auto c = [&](const Map& x, const Map& y) { return brelloc::cmp(cmpK, cmpInt, x, y); };
  const Map coll2 = brelloc::insert(key(9, 2), 0, leaf(9, 1));
  const Map coll3 = brelloc::insert(key(9, 3), 0, coll2);
  struct Case {
    const char* name;
    Map x, y;
    Ordering want;
  };
  const std::vector<Case> cases = {
      {"empty maps", Map{}, Map{}, Ordering::EQ},
      {"empty is less", Map{}, leaf(1, 1), Ordering::LT},
      {"hashes compare unsigned", leaf(1 | (1ULL << 63), 1), leaf(1, 1), Ordering::GT},
      {"then keys", leaf(1, 1), leaf(1, 2), Ordering::LT},
      {"then values", leaf(1, 1, 5), leaf(1, 1, 4), Ordering::GT},
      {"leaf before collision of the same hash", leaf(9, 1), coll2, Ordering::LT},
      {"fewer pairs is less", coll3, coll2, Ordering::GT},
      {"a prefix is less", leaf(1, 1), brelloc::insert(key(2, 2), 0, leaf(1, 1)), Ordering::LT},
      {"collision pairs in any order",
       brelloc::insert(key(9, 1), 0, brelloc::insert(key(9, 2), 0, leaf(9, 3))), coll3, Ordering::EQ},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(c(k.x, k.y), k.want) << k.name;
    EXPECT_EQ(brelloc::liftCompare2(cmpK, cmpInt, k.y, k.x),
              k.want == Ordering::LT ? Ordering::GT : k.want == Ordering::GT ? Ordering::LT : Ordering::EQ)
        << k.name;
  }
  // A reversed value order reverses the result only where a value decides.
  auto rev = [](const int& a, const int& b) { return orlith::compare(b, a); };
  EXPECT_EQ(brelloc::liftCompare(rev, HashMap<int, int>{{1, 5}}, HashMap<int, int>{{1, 4}}), Ordering::LT);
  EXPECT_EQ(brelloc::liftCompare(rev, HashMap<int, int>{{1, 5}}, HashMap<int, int>{{2, 4}}), Ordering::LT);
  EXPECT_EQ(brelloc::liftCompare(cmpInt, HashMap<int, int>{{1, 5}}, HashMap<int, int>{{2, 4}}), Ordering::LT);
}

namespace order_test {
// A value whose comparisons are logged as (left tag, right tag).
struct Tagged {
  int v;
  int tag;
  static std::vector<std::pair<int, int>>& log() {
    static std::vector<std::pair<int, int>> l;
    return l;
  }
  friend bool operator==(const Tagged& a, const Tagged& b) { return a.v == b.v; }
  friend std::strong_ordering operator<=>(const Tagged& a, const Tagged& b) {
    log().emplace_back(a.tag, b.tag);
    return a.v <=> b.v;
  }
};
}  // namespace order_test
using order_test::Tagged;

TEST(MapOrdering, DerivedOperatorsMakeOneCmpCallInTheirOrderAndMaxMinPickTheObject) {
  const HashMap<int, Tagged> x{{1, Tagged{1, 1}}}, y{{1, Tagged{2, 2}}}, y2{{1, Tagged{1, 2}}};
  struct Case {
    const char* name;
    bool got;
    bool want;
    std::pair<int, int> order;
  };
  auto run = [&](auto op) {
    Tagged::log().clear();
    bool r = op();
    return std::make_pair(r, Tagged::log());
  };
  struct Row {
    const char* name;
    std::pair<bool, std::vector<std::pair<int, int>>> got;
    bool want;
    std::pair<int, int> order;
  };
  const std::vector<Row> rows = {
      {"<", run([&] { return x < y; }), true, {2, 1}},
      {"<=", run([&] { return x <= y; }), true, {1, 2}},
      {">", run([&] { return x > y; }), false, {1, 2}},
      {">=", run([&] { return x >= y; }), false, {2, 1}},
      {"<=>", run([&] { return (x <=> y) < 0; }), true, {1, 2}},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.got.first, r.want) << r.name;
    ASSERT_EQ(r.got.second.size(), 1u) << r.name;
    EXPECT_EQ(r.got.second[0], r.order) << r.name;
  }
  using brelloc_test::rootId;
  EXPECT_EQ(&brelloc::max(x, y), &y);
  EXPECT_EQ(&brelloc::min(x, y), &x);
  EXPECT_EQ(&brelloc::max(y, x), &y);
  EXPECT_EQ(&brelloc::min(y, x), &x);
  // Equal maps: max gives the second, min the first.
  EXPECT_EQ(rootId(brelloc::max(x, y2)), rootId(y2));
  EXPECT_EQ(rootId(brelloc::min(x, y2)), rootId(x));
  EXPECT_EQ(orlith::compare(x, y), Ordering::LT);
}

TEST(MapOrdering, UnorderedCompareStaysInRangeUnderAnyComparison) {
  // A comparison whose answers change from call to call may give any result, but the
  // sort must stay within its vectors.
  std::mt19937 rng(3);
  const Ordering answers[] = {Ordering::LT, Ordering::EQ, Ordering::GT};
  auto random = [&](int, int) { return answers[rng() % 3]; };
  std::vector<int> xs(200), ys(200);
  for (int round = 0; round < 20; ++round) (void)brelloc::internal::unorderedCompare(random, xs, ys);
  // Through cmp, with collision nodes of 40 pairs.
  CMap a, b;
  for (int k = 0; k < 480; k += 12) {
    a = brelloc::insert(CKey{k}, k, a);
    b = brelloc::insert(CKey{480 - 12 - k}, 480 - 12 - k, b);
  }
  ASSERT_EQ(brelloc::internal::view(a).kind(), brelloc::internal::Kind::Collision);
  EXPECT_EQ(brelloc::cmp(cmpKey, cmpInt, a, b), Ordering::EQ);
  (void)brelloc::cmp([&](const CKey&, const CKey&) { return answers[rng() % 3]; }, cmpInt, a, b);
}

namespace {
int saltedHashCalls = 0;
struct HKey {
  std::uint64_t h;
  int id;
  friend bool operator==(const HKey& a, const HKey& b) { return a.id == b.id; }
};
}  // namespace

template <>
struct orlith::Hashable<HKey> {
  static std::int64_t hash(const HKey& k) { return static_cast<std::int64_t>(k.h); }
  static std::int64_t hashWithSalt(std::int64_t s, const HKey& k) {
    ++saltedHashCalls;
    return orlith::mixWord(s, k.h) ^ k.id;
  }
};

TEST(MapHashing, FormulasAndHasherCalls) {
  using orlith::mixWord;
  const std::int64_t s = 12345;
  using HM = HashMap<HKey, int>;
  EXPECT_EQ(orlith::hashWithSalt(s, HM{}), s);
  EXPECT_EQ(orlith::hash(HM{}), orlith::defaultSalt);
  EXPECT_EQ(brelloc::liftHashWithSalt(orlith::hashWithSalt<int>, s, HM{}), s);
  // One leaf: the value hashed from the salt mixed with the stored hash.
  const HM one = brelloc::singleton(HKey{77, 1}, 5);
  EXPECT_EQ(orlith::hashWithSalt(s, one), orlith::hashWithSalt(mixWord(s, 77), 5));
  EXPECT_EQ(orlith::hashWithSalt(s, one), orlith::hashWithSalt(s, brelloc::singleton(HKey{77, 2}, 5)));
  EXPECT_EQ(static_cast<std::uint64_t>(mixWord(s, 0)),
            static_cast<std::uint64_t>(s) * orlith::fnvPrime * orlith::fnvPrime * orlith::fnvPrime * orlith::fnvPrime);
  // Leaves in entry order thread the salt; a collision node sorts its entries.
  HM m = brelloc::insert(HKey{1, 1}, 10, HM{});
  m = brelloc::insert(HKey{2, 2}, 20, m);
  m = brelloc::insert(HKey{2, 3}, 30, m);
  auto hv = [](std::int64_t salt, const int& x) { return orlith::hashWithSalt(salt, x); };
  std::int64_t want = hv(mixWord(s, 1), 10);
  const std::int64_t s1 = mixWord(want, 2);
  std::vector<std::int64_t> es{hv(orlith::hashWithSalt(s1, HKey{2, 2}), 20), hv(orlith::hashWithSalt(s1, HKey{2, 3}), 30)};
  std::sort(es.begin(), es.end());
  want = s1;
  for (auto e : es) want = mixWord(want, static_cast<std::uint64_t>(e));
  saltedHashCalls = 0;
  EXPECT_EQ(orlith::hashWithSalt(s, m), want);
  EXPECT_EQ(saltedHashCalls, 2);  // only the collision keys
  // The lifted form hashes the leaf's key with hk instead of mixing the stored word.
  std::int64_t liftedWant = hv(orlith::hashWithSalt(s, HKey{1, 1}), 10);
  const std::int64_t t1 = mixWord(liftedWant, 2);
  std::vector<std::int64_t> fs{hv(orlith::hashWithSalt(t1, HKey{2, 2}), 20), hv(orlith::hashWithSalt(t1, HKey{2, 3}), 30)};
  std::sort(fs.begin(), fs.end());
  liftedWant = t1;
  for (auto f : fs) liftedWant = mixWord(liftedWant, static_cast<std::uint64_t>(f));
  saltedHashCalls = 0;
  EXPECT_EQ(brelloc::liftHashWithSalt(hv, s, m), liftedWant);
  EXPECT_EQ(saltedHashCalls, 3);
  int hkCalls = 0;
  (void)brelloc::liftHashWithSalt2([&](std::int64_t salt, const HKey& k) { ++hkCalls; return orlith::hashWithSalt(salt, k); },
                                   hv, s, m);
  EXPECT_EQ(hkCalls, 3);
  // Collision arrays in different orders hash alike.
  HM m2 = brelloc::insert(HKey{2, 3}, 30, HM{});
  m2 = brelloc::insert(HKey{2, 2}, 20, m2);
  m2 = brelloc::insert(HKey{1, 1}, 10, m2);
  EXPECT_EQ(orlith::hashWithSalt(s, m2), orlith::hashWithSalt(s, m));
  EXPECT_EQ(std::hash<HM>()(m2), std::hash<HM>()(m));
}

// Past one batch of gathered leaves: a thousand leaves in a row (no collision node to
// flush them), each mixed into the salt in entry order, whatever the insertion order.
TEST(MapHashing, ALargeMapMixesEveryLeafInEntryOrder) {
  using HM = HashMap<HKey, int>;
  HM up, down;
  for (int i = 0; i < 1000; ++i) {
    up = brelloc::insert(HKey{static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ULL, i}, i * 7, up);
    const int j = 999 - i;
    down = brelloc::insert(HKey{static_cast<std::uint64_t>(j) * 0x9E3779B97F4A7C15ULL, j}, j * 7, down);
  }
  const std::int64_t s = 99;
  std::int64_t want = s;
  for (auto e : up) want = orlith::hashWithSalt(orlith::mixWord(want, e.first.h), e.second);
  EXPECT_EQ(orlith::hashWithSalt(s, up), want);
  EXPECT_EQ(orlith::hashWithSalt(s, down), want);
  EXPECT_NE(orlith::hashWithSalt(s, brelloc::insert(HKey{0, 0}, 1, up)), want);
}
