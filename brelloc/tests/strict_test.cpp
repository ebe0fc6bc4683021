// The strict interface's own rules: what gets evaluated and when, which failure is
// seen first, call order of f, hash and ==, which key object is kept, the sharing
// and identity cases, and the error values.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "brelloc/hash_map_strict.hpp"
#include "support.hpp"

using namespace brelloc_test;
namespace bi = brelloc::internal;
namespace st = brelloc::strict;
using orlith::Lazy;
using V = brelloc::Value<int>;

namespace {

Lazy<int> failing(const char* what = "value") {
  return Lazy<int>::defer([what]() -> int { throw std::runtime_error(what); });
}
Lazy<int> deferred(int v) {
  return Lazy<int>::defer([v] { return v; });
}

Map mapOf(std::vector<std::pair<Key, Lazy<int>>> es) {
  Map m;
  for (auto& [k, v] : es) m = brelloc::insert(k, v, m);
  return m;
}
Map mapOf(std::vector<std::pair<Key, int>> es) {
  Map m;
  for (auto& [k, v] : es) m = brelloc::insert(k, v, m);
  return m;
}

using Seen = std::vector<std::tuple<int, int, int>>;  // id, tag, value
Seen entriesOf(const Map& m) {
  Seen out;
  for (auto it = m.begin(); it != m.end(); ++it) out.emplace_back(it.key().id, it.key().tag, it->second);
  return out;
}

void resetLogs() {
  hashCalls() = 0;
  comparisons().clear();
}

}  // namespace

TEST(StrictInsert, EvaluatesTheValueBeforeHashingTheKey) {
  const Map m = mapOf({{key(1, 1), 1}});
  resetLogs();
  EXPECT_EQ(failureOf([&] { (void)st::singleton(key(2, 2), failing()); }), "value");
  EXPECT_EQ(failureOf([&] { (void)st::insert(key(2, 2), V(failing()), m); }), "value");
  EXPECT_EQ(failureOf([&] { (void)st::fromList(std::vector<std::pair<Key, Lazy<int>>>{{key(2, 2), failing()}}); }), "value");
  EXPECT_EQ(hashCalls(), 0);

  // A caller's cell is forced and stored as that very cell.
  const Lazy<int> cell = deferred(7);
  const Map r = st::insert(key(2, 2), V(cell), m);
  EXPECT_TRUE(cell.isEvaluated());
  EXPECT_TRUE(brelloc::lookupValue(key(2, 2), r)->sameObject(V(cell)));
  // The same cell again in its leaf keeps the map.
  EXPECT_EQ(rootId(st::insert(key(2, 2, 5), V(cell), r)), rootId(r));
}

TEST(StrictInsertWith, ForcesTheNewValueOnlyWhereItIsStored) {
  const Map leaf = mapOf({{key(1, 1, 1), 10}});
  const Map coll = mapOf({{key(1, 1, 1), 10}, {key(1, 2, 2), 20}});
  auto takeOld = [](const V&, const V& old) { return old; };
  auto add = [](int a, int b) { return a + b; };
  struct Case {
    const char* what;
    Key k;
    const Map* m;
    std::string failure;  // with a failing new value and f ignoring it
  };
  const Map branch = mapOf({{key(1, 1), 1}, {key(2, 2), 2}});
  for (const Case& c : {Case{"empty map", key(3, 3), nullptr, "value"},
                        Case{"present in leaf", key(1, 1, 9), &leaf, ""},
                        Case{"present in collision", key(1, 2, 9), &coll, ""},
                        Case{"new collision pair", key(1, 3, 9), &leaf, "value"},
                        Case{"appended to collision", key(1, 3, 9), &coll, "value"},
                        Case{"clear bit", key(4, 4), &branch, "value"},
                        Case{"split", key(33, 33), &leaf, "value"}}) {
    const Map m = c.m ? *c.m : Map();
    EXPECT_EQ(failureOf([&] { (void)st::insertWith(takeOld, c.k, V(failing()), m); }), c.failure) << c.what;
  }
  // A failing result fails the insertion.
  EXPECT_EQ(failureOf([&] { (void)st::insertWith([](int, int) { return failing("f"); }, key(1, 1), 5, leaf); }), "f");
  // The stored value handed back still gives a new leaf with the caller's key, and
  // the branches on the way are copied.
  const Map r = st::insertWith(takeOld, key(1, 1, 9), 5, leaf);
  EXPECT_NE(rootId(r), rootId(leaf));
  EXPECT_EQ(entriesOf(r), (Seen{{1, 9, 10}}));
  const Map rb = st::insertWith(takeOld, key(1, 1, 9), 5, branch);
  EXPECT_NE(rootId(rb), rootId(branch));
  EXPECT_EQ(st::insertWith(add, key(1, 2, 9), 5, coll).begin() == coll.begin(), false);
  EXPECT_EQ(entriesOf(st::insertWith(add, key(1, 2, 9), 5, coll)), (Seen{{1, 1, 10}, {2, 9, 25}}));
}

// An equal key gets a new leaf or pair with the caller's key even when f hands back
// the very stored value object (a cell here), wherever the old entry sits.
TEST(StrictInsertWith, TheCallersKeyIsKeptAlsoWhenFHandsBackTheStoredValue) {
  const Lazy<int> cell = deferred(10);
  struct Place {
    const char* what;
    std::function<Map()> make;  // the entry of id 1 (tag 1) holds `cell`
  };
  const std::vector<Place> places = {
      {"root leaf", [&] { return mapOf({{key(1, 1, 1), cell}}); }},
      {"inline in a branch", [&] { return mapOf({{key(1, 1, 1), cell}, {key(2, 2, 2), deferred(2)}}); }},
      {"collision node", [&] { return mapOf({{key(1, 1, 1), cell}, {key(1, 2, 2), deferred(2)}}); }},
  };
  auto takeOld = [](const V&, const V& old) { return old; };
  auto takeOldWithKey = [](const Key&, const V&, const V& old) { return old; };
  const std::vector<std::pair<const char*, std::function<Map(Map)>>> ops = {
      {"strict insertWith", [&](Map m) { return st::insertWith(takeOld, key(1, 1, 9), 5, m); }},
      {"strict unsafeInsertWithKey, held elsewhere",
       [&](Map m) { return st::unsafeInsertWithKey(takeOldWithKey, key(1, 1, 9), 5, m); }},
      {"strict unsafeInsertWithKey, moved in",
       [&](Map m) { return st::unsafeInsertWithKey(takeOldWithKey, key(1, 1, 9), 5, std::move(m)); }},
      {"lazy unsafeInsertWithKey, moved in",
       [&](Map m) { return brelloc::unsafeInsertWithKey(takeOldWithKey, key(1, 1, 9), 5, std::move(m)); }},
  };
  ASSERT_TRUE(bi::view(places[1].make()).child(0).isInline());
  for (const Place& p : places) {
    for (const auto& [name, op] : ops) {
      const Map r = op(p.make());
      const Seen es = entriesOf(checked(r));
      const auto e = std::find_if(es.begin(), es.end(), [](const auto& t) { return std::get<0>(t) == 1; });
      ASSERT_NE(e, es.end()) << p.what << ", " << name;
      EXPECT_EQ(*e, std::make_tuple(1, 9, 10)) << p.what << ", " << name;
      EXPECT_EQ(es.size(), p.what == places[0].what ? 1u : 2u) << p.what << ", " << name;
      EXPECT_TRUE(brelloc::lookupValue(key(1, 1), r)->sameObject(V(cell))) << p.what << ", " << name;
    }
  }
  // Units: every evaluated unit is the very same object, so a plain f meets the same case.
  using UnitMap = brelloc::HashMap<Key, orlith::Unit>;
  const UnitMap u = st::fromListWith([](orlith::Unit, orlith::Unit) { return orlith::unit; },
                                     std::vector<std::pair<Key, orlith::Unit>>{
                                         {key(1, 1, 1), orlith::unit}, {key(2, 2, 2), orlith::unit}, {key(1, 1, 3), orlith::unit}});
  std::vector<int> tags;
  for (auto it = u.begin(); it != u.end(); ++it) tags.push_back(it.key().tag);
  EXPECT_EQ(tags, (std::vector<int>{3, 2}));
}

TEST(StrictInsertWith, CallsHashThenComparesWithTheDocumentedOperands) {
  const Map leaf = mapOf({{key(1, 1, 1), 10}});
  const Map coll = mapOf({{key(1, 1, 1), 10}, {key(1, 2, 2), 20}});
  resetLogs();
  (void)st::insertWith([](int a, int b) { return a + b; }, key(1, 1, 9), 5, leaf);
  EXPECT_EQ(hashCalls(), 1);
  EXPECT_EQ(comparisons(), (std::vector<std::pair<int, int>>{{1, 9}}));  // stored == caller in a leaf
  resetLogs();
  (void)st::insertWith([](int a, int b) { return a + b; }, key(1, 2, 9), 5, coll);
  EXPECT_EQ(comparisons(), (std::vector<std::pair<int, int>>{{9, 1}, {9, 2}}));  // caller == stored in a collision
}

TEST(StrictFromList, CombinesLaterWithEarlierAndKeepsTheLastKey) {
  std::vector<std::pair<Key, int>> ps = {{key(1, 1, 1), 1}, {key(1, 1, 2), 2}, {key(1, 1, 3), 3}};
  const Map m = st::fromListWith([](int a, int b) { return a * 10 + b; }, ps);
  EXPECT_EQ(entriesOf(m), (Seen{{1, 3, 51}}));
  std::vector<int> seenTags;
  const Map mk = st::fromListWithKey(
      [&](const Key& k, int a, int b) {
        seenTags.push_back(k.tag);
        return a - b;
      },
      ps);
  EXPECT_EQ(seenTags, (std::vector<int>{2, 3}));
  EXPECT_EQ(entriesOf(mk), (Seen{{1, 3, 3 - (2 - 1)}}));
  // f may leave a failing earlier value alone when it takes stored values.
  std::vector<std::pair<Key, Lazy<int>>> lazy = {{key(1, 1), failing()}};
  EXPECT_EQ(failureOf([&] { (void)st::fromList(lazy); }), "value");
  const Map keepNew = st::fromListWith([](const V& a, const V&) { return a; },
                                       std::vector<std::pair<Key, int>>{{key(1, 1), 1}, {key(1, 1), 2}});
  EXPECT_EQ(entriesOf(keepNew), (Seen{{1, 0, 2}}));
}

TEST(StrictAdjust, CopiesThePathAndEvaluatesTheResult) {
  const Map branch = mapOf({{key(1, 1), 1}, {key(2, 2), 2}, {key(33, 33, 3), 33}});
  resetLogs();
  EXPECT_TRUE(st::adjust([](int v) { return v; }, key(1, 1), Map()).empty());
  EXPECT_EQ(hashCalls(), 1);  // hashed also for the empty map

  const Map absent = st::adjust([](int v) { return v + 1; }, key(65, 65), branch);
  EXPECT_NE(rootId(absent), rootId(branch));
  EXPECT_EQ(entriesOf(absent), entriesOf(branch));
  checked(absent);

  const Map present = st::adjust([](int v) { return v + 1; }, key(33, 33, 9), branch);
  EXPECT_EQ(brelloc::lookup(key(33, 33), present), 34);
  EXPECT_EQ(bi::view(present).child(0).child(1).key().tag, 9);  // the caller's key

  // A collision of the key's hash is rebuilt even when the key is absent.
  const Map coll = mapOf({{key(1, 1), 1}, {key(1, 2), 2}});
  const Map r = st::adjust([](int v) { return v; }, key(1, 3), coll);
  EXPECT_NE(rootId(r), rootId(coll));
  EXPECT_EQ(entriesOf(r), entriesOf(coll));
  // Another hash's leaf comes back itself.
  const Map leaf = mapOf({{key(1, 1), 1}});
  EXPECT_EQ(rootId(st::adjust([](int v) { return v; }, key(2, 2), leaf)), rootId(leaf));

  EXPECT_EQ(failureOf([&] { (void)st::adjust([](int) { return failing("f"); }, key(1, 1), branch); }), "f");
  EXPECT_EQ(failureOf([&] { (void)st::adjust([](int) { return failing("f"); }, key(1, 2), coll); }), "f");
}

TEST(StrictAlter, LooksUpOnlyWhenAskedAndEvaluatesTheNewValue) {
  const Map m = mapOf({{key(1, 1), 1}, {key(2, 2), 2}});
  resetLogs();
  const Map r = st::alter([](const brelloc::Entry<int>&) -> std::optional<V> { return std::nullopt; }, key(1, 1), m);
  EXPECT_EQ(hashCalls(), 1);  // the deletion's hash only
  EXPECT_FALSE(brelloc::member(key(1, 1), r));

  EXPECT_EQ(failureOf([&] { (void)st::alter([](std::optional<int>) { return std::optional<Lazy<int>>(failing()); }, key(1, 1), m); }),
            "value");
  EXPECT_EQ(failureOf([&] { (void)st::update([](int) { return std::optional<Lazy<int>>(failing()); }, key(1, 1), m); }),
            "value");
  int calls = 0;
  EXPECT_EQ(rootId(st::update(
                [&](int v) {
                  ++calls;
                  return std::optional<int>(v);
                },
                key(3, 3), m)),
            rootId(m));
  EXPECT_EQ(calls, 0);
}

TEST(StrictAlterF, IdentityAndSharingRules) {
  using IdK = orlith::IdentityK;
  using Opt = std::optional<int>;
  const Map leaf = mapOf({{key(1, 1), 1}, {key(2, 2), 2}});
  const Map coll = mapOf({{key(1, 1), 1}, {key(1, 2), 2}});
  auto none = [](Opt) { return orlith::Identity<Opt>{std::nullopt}; };
  auto same = [](Opt v) { return orlith::Identity<Opt>{v}; };

  EXPECT_EQ(rootId(st::alterF<IdK>(none, key(3, 3), leaf).value), rootId(leaf));
  EXPECT_FALSE(brelloc::member(key(1, 1), st::alterF<IdK>(none, key(1, 1), leaf).value));
  // Handing back the stored value: alterF goes through the insertion's identity rule
  // (same map at a leaf, a new one in a collision); alterFEager keeps the map for
  // the very same value object, which a stored plain int is not; a stored cell is.
  const Map cells = mapOf({{key(1, 1), deferred(1)}, {key(1, 2), deferred(2)}});
  const Map leafCells = mapOf({{key(1, 1), deferred(1)}, {key(2, 2), deferred(2)}});
  auto sameStored = [](const brelloc::Entry<int>& e) { return orlith::Identity<std::optional<V>>{e.force()}; };
  EXPECT_EQ(rootId(st::alterF<IdK>(sameStored, key(1, 1), leafCells).value), rootId(leafCells));
  EXPECT_NE(rootId(st::alterF<IdK>(sameStored, key(1, 1), cells).value), rootId(cells));
  // A plain value has no identity of its own: handing it back builds a new leaf.
  EXPECT_EQ(entriesOf(st::alterF<IdK>(same, key(1, 1, 4), leaf).value), (Seen{{1, 4, 1}, {2, 0, 2}}));
  EXPECT_EQ(rootId(st::alterFEager<IdK>(sameStored, key(1, 2), cells).value), rootId(cells));
  EXPECT_EQ(rootId(st::alterFWeird<IdK>(failing(), failing(), sameStored, key(1, 2), cells).value), rootId(cells));
  EXPECT_EQ(entriesOf(st::alterFEager<IdK>(none, key(1, 2), cells).value), (Seen{{1, 0, 1}}));

  // A failing new value fails when the handler runs.
  auto bad = [](Opt) { return orlith::Identity<std::optional<Lazy<int>>>{failing()}; };
  EXPECT_EQ(failureOf([&] { (void)st::alterF<IdK>(bad, key(1, 1), leaf); }), "value");
  EXPECT_EQ(failureOf([&] { (void)st::alterFEager<IdK>(bad, key(3, 3), leaf); }), "value");

  // Only reading: the handler never runs, the key is hashed once.
  resetLogs();
  const auto c = st::alterF<orlith::ConstK<std::string>>(
      [](Opt v) { return orlith::Const<std::string, Opt>{v ? "hit" : "miss"}; }, key(1, 1), leaf);
  EXPECT_EQ(c.value, "hit");
  EXPECT_EQ(hashCalls(), 1);
}

TEST(StrictAlterF, SharesTheLookupAndTheDeletionBetweenHandlerRuns) {
  const Map m = mapOf({{key(1, 1, 1), 1}, {key(2, 2, 2), 2}});
  resetLogs();
  const auto rs = st::alterF<orlith::VectorK>(
      [](std::optional<int>) { return std::vector<std::optional<int>>{std::nullopt, std::nullopt, std::nullopt}; },
      key(1, 1, 9), m);
  ASSERT_EQ(rs.size(), 3u);
  for (const Map& r : rs) EXPECT_EQ(entriesOf(r), (Seen{{2, 2, 2}}));
  EXPECT_EQ(hashCalls(), 1);
  EXPECT_EQ(comparisons().size(), 2u);  // one lookup, one deletion, for three handler runs
}

TEST(StrictUnion, CallsFInTheRightArraysOrderWithLeftValuesFirst) {
  const Map l = mapOf({{key(1, 1, 1), 1}, {key(1, 2, 1), 2}, {key(1, 3, 1), 3}});
  const Map r = mapOf({{key(1, 3, 2), 30}, {key(1, 1, 2), 10}});
  std::vector<std::pair<int, int>> calls;
  const Map u = st::unionWithKey(
      [&](const Key& k, int a, int b) {
        calls.emplace_back(a, b);
        return k.tag * 1000 + a + b;
      },
      l, r);
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{3, 30}, {1, 10}}));
  EXPECT_EQ(entriesOf(u), (Seen{{1, 1, 1011}, {2, 1, 2}, {3, 1, 1033}}));
}

TEST(StrictUnion, KeyObjectsOrderAndWhatGetsForced) {
  auto add = [](int a, int b) { return a + b; };
  const Map lazyMap = mapOf({{key(1, 1), failing()}, {key(2, 2), failing()}});
  EXPECT_EQ(rootId(st::unionWith(add, lazyMap, Map())), rootId(lazyMap));
  EXPECT_EQ(rootId(st::unionWith(add, Map(), lazyMap)), rootId(lazyMap));

  const Map l1 = mapOf({{key(1, 1, 1), 1}});
  const Map r1 = mapOf({{key(1, 1, 2), 2}});
  EXPECT_EQ(entriesOf(st::unionWith(add, l1, r1)), (Seen{{1, 1, 3}}));
  const Map lc = mapOf({{key(1, 1, 1), 10}, {key(1, 2, 1), 20}});
  const Map rl = mapOf({{key(1, 2, 2), 3}});
  EXPECT_EQ(entriesOf(st::unionWith([](int a, int b) { return a - b; }, lc, rl)), (Seen{{1, 1, 10}, {2, 2, 17}}));
  // A leaf absent from the other side's collision goes last, evaluated.
  const Lazy<int> cell = deferred(5);
  const Map ll = mapOf({{key(1, 3, 1), cell}});
  const Map u = st::unionWith(add, ll, lc);
  EXPECT_TRUE(cell.isEvaluated());
  EXPECT_EQ(entriesOf(u), (Seen{{1, 1, 10}, {2, 1, 20}, {3, 1, 5}}));
  const Map failingLeaf = mapOf({{key(1, 3), failing()}});
  EXPECT_EQ(failureOf([&] { (void)st::unionWith(add, failingLeaf, lc); }), "value");
  EXPECT_EQ(failureOf([&] { (void)st::unionWith(add, lc, failingLeaf); }), "value");
  // Collisions: left order with left keys, then the right-only pairs as stored.
  const Map ab = mapOf({{key(1, 1, 1), 1}, {key(1, 2, 1), 2}});
  const Map bc = mapOf({{key(1, 2, 2), deferred(20)}, {key(1, 3, 2), failing()}});
  const Map abc = st::unionWith(add, ab, bc);
  EXPECT_EQ(bi::view(abc).key(2).id, 3);
  EXPECT_FALSE(bi::view(abc).value(2).isEvaluated());
  EXPECT_EQ(brelloc::lookup(key(1, 2), abc), 22);
  // A failing result fails the union.
  EXPECT_EQ(failureOf([&] { (void)st::unionWith([](int, int) { return failing("f"); }, l1, r1); }), "f");
  // Bitmaps covering all 32 bits give a Full node.
  Map lo, hi;
  for (int i = 0; i < 16; ++i) lo = brelloc::insert(key(i, i), i, lo);
  for (int i = 16; i < 32; ++i) hi = brelloc::insert(key(i, i), i, hi);
  EXPECT_EQ(bi::view(st::unionWith(add, lo, hi)).kind(), Kind::Full);
}

TEST(StrictDifference, ForcesEveryKeptValue) {
  const Lazy<int> cell = deferred(4);
  const Map a = mapOf({{key(1, 1), cell}, {key(2, 2), deferred(9)}});
  const Map r = st::differenceWith([](int x, int w) -> std::optional<int> { return x - w; }, a, Map());
  EXPECT_TRUE(cell.isEvaluated());
  EXPECT_EQ(entriesOf(r), (Seen{{1, 0, 4}, {2, 0, 9}}));
  const Map b = mapOf({{key(2, 2), 3}});
  EXPECT_EQ(entriesOf(st::differenceWith([](int x, int w) -> std::optional<int> { return x - w; }, a, b)),
            (Seen{{1, 0, 4}, {2, 0, 6}}));
  EXPECT_TRUE(st::differenceWith([](int, int) -> std::optional<int> { return std::nullopt; }, b, b).empty());
  const Map bad = mapOf({{key(1, 1), failing()}});
  EXPECT_EQ(failureOf([&] { (void)st::differenceWith([](int, int) -> std::optional<int> { return 0; }, bad, b); }), "value");
}

TEST(StrictIntersection, KeyObjectsAndCollisionResults) {
  auto add = [](int a, int b) { return a + b; };
  const Map leftLeaf = mapOf({{key(1, 1, 1), 1}});
  const Map rightBig = mapOf({{key(1, 1, 2), 2}, {key(2, 2, 2), 5}});
  EXPECT_EQ(entriesOf(st::intersectionWith(add, leftLeaf, rightBig)), (Seen{{1, 1, 3}}));
  EXPECT_EQ(entriesOf(st::intersectionWith(add, rightBig, leftLeaf)), (Seen{{1, 1, 3}}));  // the right leaf's key

  const Map abc = mapOf({{key(1, 1, 1), 1}, {key(1, 2, 1), 2}, {key(1, 3, 1), 3}});
  const Map cb = mapOf({{key(1, 3, 2), 30}, {key(1, 2, 2), 20}});
  const Map r = st::intersectionWith(add, abc, cb);
  EXPECT_EQ(bi::view(r).kind(), Kind::Collision);
  EXPECT_EQ(entriesOf(r), (Seen{{2, 1, 22}, {3, 1, 33}}));
  const Map justB = mapOf({{key(1, 2, 2), 20}, {key(1, 9, 2), 0}});
  EXPECT_EQ(bi::view(st::intersectionWith(add, abc, justB)).kind(), Kind::Leaf);

  EXPECT_EQ(failureOf([&] { (void)st::intersectionWith([](int, int) { return failing("f"); }, abc, cb); }), "f");
  // An empty right map: the left map is not looked at.
  EXPECT_TRUE(st::intersectionWith(add, mapOf({{key(1, 1), failing()}}), Map()).empty());
}

TEST(StrictMap, RebuildsEveryNodeAndFailsOnAFailingResult) {
  const Map m = mapOf({{key(1, 1), 1}, {key(1, 2), 2}, {key(2, 3), 3}});
  std::vector<int> order;
  const Map r = st::mapWithKey(
      [&](const Key& k, int v) {
        order.push_back(k.id);
        return v * 2;
      },
      m);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(entriesOf(r), (Seen{{1, 0, 2}, {2, 0, 4}, {3, 0, 6}}));
  EXPECT_EQ(failureOf([&] { (void)st::map([](int v) { return v == 3 ? failing("f") : deferred(v); }, m); }), "f");
  EXPECT_EQ(failureOf([&] {
              (void)st::mapMaybe([](int v) { return v == 2 ? std::optional<Lazy<int>>(failing("f")) : std::nullopt; }, m);
            }),
            "f");
}

TEST(StrictMapMaybe, ShrinksNodesByTheRebuildRules) {
  // One collision pair survives: a leaf of the collision's hash, lifted out of its branch.
  const Map coll = mapOf({{key(1, 1), 1}, {key(1, 2), 2}, {key(2, 3), 3}});
  const Map one = st::mapMaybe([](int v) { return v == 2 ? std::optional<int>(v) : std::nullopt; }, coll);
  EXPECT_EQ(bi::view(one).kind(), Kind::Leaf);
  EXPECT_EQ(bi::view(one).hash(), 1u);
  // A lone branch child stays under a one-child branch.
  const Map deep = mapOf({{key(1, 1), 1}, {key(33, 2), 2}, {key(2, 3), 3}});
  const Map kept = st::mapMaybe([](int v) { return v == 3 ? std::nullopt : std::optional<int>(v); }, deep);
  EXPECT_EQ(bi::view(kept).kind(), Kind::BitmapIndexed);
  EXPECT_EQ(bi::view(kept).childCount(), 1);
  EXPECT_EQ(bi::view(kept).child(0).kind(), Kind::BitmapIndexed);
  // A Full node keeps its kind with every entry, and loses it with one dropped.
  Map full;
  for (int i = 0; i < 32; ++i) full = brelloc::insert(key(i, i), i, full);
  EXPECT_EQ(bi::view(st::mapMaybe([](int v) { return std::optional<int>(v); }, full)).kind(), Kind::Full);
  const Map less = st::mapMaybe([](int v) { return v == 7 ? std::nullopt : std::optional<int>(v); }, full);
  EXPECT_EQ(bi::view(less).kind(), Kind::BitmapIndexed);
  EXPECT_EQ(bi::view(less).childCount(), 31);
  EXPECT_FALSE(bi::invariantViolation(less).has_value());
}

TEST(StrictTraverse, EffectsInEntryOrder) {
  const Map m = mapOf({{key(33, 1), 1}, {key(1, 2), 2}, {key(1, 3), 3}, {key(2, 4), 4}});
  std::vector<int> order;
  for (auto it = m.begin(); it != m.end(); ++it) order.push_back(it.key().id);
  const auto c = st::traverseWithKey<orlith::ConstK<std::vector<int>>, int>(
      [](const Key& k, int) { return orlith::Const<std::vector<int>, int>{{k.id}}; }, m);
  EXPECT_EQ(c.value, order);
  const auto id = st::traverseWithKey<orlith::IdentityK>([](const Key&, int v) { return orlith::Identity<int>{v + 1}; }, m);
  EXPECT_EQ(bi::shape(id.value), bi::shape(m));
  EXPECT_EQ(brelloc::lookup(key(2, 4), id.value), 5);
  EXPECT_TRUE(st::traverseWithKey<orlith::IdentityK>([](const Key&, int v) { return orlith::Identity<int>{v}; }, Map())
                  .value.empty());
}

// The error cells are failed as they are handed out (here, the first use of each for its
// type), so forcing one never waits for a computation another thread started, which a
// child forked meanwhile would wait for ever.
TEST(StrictErrors, CellsAreFailedWhenHandedOut) {
  struct Probe {
    int x;
  };
  EXPECT_TRUE(st::test_bottom<Probe>().isFailed());
  EXPECT_TRUE(st::impossibleAdjust<Probe>().isFailed());
  EXPECT_TRUE(brelloc::test_bottom<Probe>().isFailed());
  EXPECT_TRUE(brelloc::test_bottom<Probe>().sameCell(brelloc::test_bottom<Probe>()));
}

TEST(StrictErrors, TextsAndRecords) {
  struct Case {
    std::function<void()> run;
    std::string text;
    int line, startCol, endCol;
  };
  for (const Case& c : {Case{[] { st::test_bottom<int>().force(); },
                             "Brelloc.HashMap.alterF internal error: hit test_bottom", 344, 15, 20},
                        Case{[] { st::bogus(orlith::unit); }, "Brelloc.HashMap.alterF internal error: hit bogus#", 347,
                             12, 17},
                        Case{[] { st::impossibleAdjust<int>().force(); },
                             "Brelloc.HashMap.alterF internal error: impossible adjust", 350, 20, 25}}) {
    try {
      c.run();
      FAIL() << "no error";
    } catch (const orlith::ErrorCall& e) {
      EXPECT_EQ(e.message(), c.text);
      ASSERT_TRUE(e.callStack());
      EXPECT_EQ(e.callStack()->entries,
                std::vector<orlith::SrcLoc>({{"error", "brelloc-0.1.0", "Brelloc.HashMap.Internal.Strict",
                                                "./Brelloc/HashMap/Internal/Strict", c.line, c.startCol, c.line,
                                                c.endCol}}));
    }
  }
}
