// Intersection, difference, key mapping and the submap test: which nodes, keys and
// values the results keep, collision orders, operand order of ==, and when the
// caller's functions run.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <stdexcept>
#include <vector>

#include "bulk_support.hpp"

using namespace brelloc_test;
namespace bi = brelloc::internal;

namespace {

// Looks for the tag on either side of a logged key comparison. The log is shared and building a
// map can add to it, so clear it just before the operation under test.
bool tagCompared(int tag) {
  return std::any_of(comparisons().begin(), comparisons().end(),
                     [tag](const auto& c) { return c.first == tag || c.second == tag; });
}

// Hash, id and value are all i, so n = 32 fills every root slot. tagBase shifts the tags alone,
// which lets two maps with equal keys show whose key object a result holds.
Map denseMap(int n, int tagBase = 0) {
  Map m;
  for (int i = 0; i < n; ++i) m = brelloc::insert(key(std::uint64_t(i), i, tagBase + i), i, m);
  return m;
}

}  // namespace

TEST(Intersection, EmptyAndDisjointMaps) {
  const Map m = mapOf({{key(1, 1), 1}, {key(33, 2), 2}});
  EXPECT_TRUE(brelloc::intersection(m, Map()).empty());
  EXPECT_TRUE(brelloc::intersection(Map(), m).empty());
  // Bitmaps overlap at every level, keys do not.
  const Map other = mapOf({{key(1 + 64, 3), 1}, {key(33 + 64, 4), 2}});
  EXPECT_TRUE(brelloc::intersection(m, other).empty());
}

TEST(Intersection, SharesFirstMapLeavesAndPairs) {
  const Map one = mapOf({{key(5, 1, 10), 1}});
  // The leaf of the first map is reused although the second map's key has another tag and value.
  // intersectionWith must make a new leaf for its result, even when f returns its first argument.
  EXPECT_EQ(rootId(brelloc::intersection(one, mapOf({{key(5, 1, 20), 2}}))), rootId(one));
  EXPECT_NE(rootId(brelloc::intersectionWith([](int a, int) { return a; }, one, mapOf({{key(5, 1, 20), 2}}))),
            rootId(one));

  CountedValues counted;
  Map m;
  // Hashes are i % 4, so ids 0 and 4 collide in slot 0 and ids 1 and 5 in slot 1, while ids 2 and
  // 3 are plain leaves in slots 2 and 3.
  for (int i = 0; i < 6; ++i) m = brelloc::insert(key(std::uint64_t(i % 4), i), brelloc::Value<int>(counted.make(i)), m);
  const Map self = checked(brelloc::intersection(m, m));
  EXPECT_EQ(entriesOf(self), entriesOf(m));
  // Intersecting a map with itself takes no shortcut: the branch is rebuilt, and sharing starts at
  // the leaves and at the pairs inside collisions.
  EXPECT_NE(root(self).id(), root(m).id());
  EXPECT_TRUE(sameChild(root(self).child(2), root(m).child(2)));  // leaf of key 2
  EXPECT_NE(root(self).child(0).id(), root(m).child(0).id());      // collision of keys 0 and 4: new node
  EXPECT_TRUE(root(self).child(0).value(1).sameObject(root(m).child(0).value(1)));  // with the same pairs
}

// Equal keys with different tags show which object survives. The value comes from the first map in
// every case, but the key comes from the second when its single leaf meets a branch or a collision
// of the first: the second case gives id 1, tag 21, value 1.
TEST(Intersection, WhichKeyObjectIsKept) {
  const std::uint64_t h = 3;
  struct Case {
    const char* name;
    Map first, second;
    Seen expected;
  };
  const std::vector<Case> cases = {
      {"first leaf meets a branch", mapOf({{key(1, 1, 11), 1}}), mapOf({{key(1, 1, 21), 5}, {key(2, 2, 22), 6}}),
       Seen{{1, 11, 1}}},
      {"second leaf meets a branch", mapOf({{key(1, 1, 11), 1}, {key(2, 2, 12), 2}}), mapOf({{key(1, 1, 21), 5}}),
       Seen{{1, 21, 1}}},
      {"second leaf meets a collision", mapOf({{key(h, 1, 11), 1}, {key(h, 2, 12), 2}}), mapOf({{key(h, 2, 22), 5}}),
       Seen{{2, 22, 2}}},
      {"collision against collision", mapOf({{key(h, 1, 11), 1}, {key(h, 2, 12), 2}, {key(h, 3, 13), 3}}),
       mapOf({{key(h, 3, 23), 7}, {key(h, 1, 21), 8}}), Seen{{1, 11, 1}, {3, 13, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(entriesOf(checked(brelloc::intersection(c.first, c.second))), c.expected);
  }
}

TEST(Intersection, LiftsLoneSurvivorsAndBuildsFullOnlyWhenComplete) {
  // One surviving leaf two levels down replaces the branches above it.
  const Map deep = mapOf({{key(0x21, 1), 1}, {key(0x41, 2), 2}, {key(0x2, 3), 3}});
  // Only 0x41 is common. A leaf carries its full hash, so it is valid at any depth and can rise to
  // the root.
  const Map lone = checked(brelloc::intersection(deep, mapOf({{key(0x41, 2), 9}, {key(0x7, 4), 4}})));
  EXPECT_EQ(root(lone).kind(), Kind::Leaf);
  // One surviving branch stays under a one-child node.
  const Map branch = checked(brelloc::intersection(deep, mapOf({{key(0x21, 1), 9}, {key(0x41, 2), 9}, {key(0x3, 5), 5}})));
  EXPECT_EQ(root(branch).kind(), Kind::BitmapIndexed);
  EXPECT_EQ(root(branch).bitmap(), 0x2u);
  EXPECT_EQ(root(branch).child(0).bitmap(), 0x6u);

  const Map full = denseMap(32);
  EXPECT_EQ(root(checked(brelloc::intersection(full, denseMap(32, 100)))).kind(), Kind::Full);
  // Without hash 7 there are 31 survivors, so although the first map is full the result needs a
  // bitmap with bit 7 clear.
  const Map missing = checked(brelloc::intersection(full, brelloc::delete_(key(7, 7), denseMap(32, 100))));
  EXPECT_EQ(root(missing).kind(), Kind::BitmapIndexed);
  EXPECT_EQ(root(missing).bitmap(), 0xFFFFFFFFu & ~(1u << 7));
}

TEST(Intersection, CollisionSteps) {
  const std::uint64_t h = 12;
  const Map abc = mapOf({{key(h, 1, 1), 1}, {key(h, 2, 2), 2}, {key(h, 3, 3), 3}});
  const Map otherHash = mapOf({{key(h + 1, 1, 4), 1}, {key(h + 1, 2, 5), 2}});
  // Building the colliding maps has logged comparisons already. After the clear, an empty log
  // shows that the differing hashes 12 and 13 settle the result without comparing keys.
  comparisons().clear();
  EXPECT_TRUE(brelloc::intersection(abc, otherHash).empty());
  EXPECT_TRUE(comparisons().empty());
  EXPECT_TRUE(brelloc::intersection(abc, mapOf({{key(h, 7, 4), 1}, {key(h, 8, 5), 2}})).empty());
  // One surviving pair must become a leaf that keeps the hash; a collision node is for two or more
  // pairs.
  const Map one = checked(brelloc::intersection(abc, mapOf({{key(h, 7, 4), 1}, {key(h, 2, 5), 2}})));
  EXPECT_EQ(root(one).kind(), Kind::Leaf);
  EXPECT_EQ(root(one).hash(), h);
  // Survivors keep the first map's order, 1 then 3, although the second map holds them as 3 then
  // 1.
  EXPECT_EQ(entriesOf(checked(brelloc::intersection(abc, mapOf({{key(h, 3, 6), 0}, {key(h, 1, 7), 0}})))),
            (Seen{{1, 1, 1}, {3, 3, 3}}));

  // The loop ends when the second array is used up: x is neither compared nor read.
  const Map abx = mapOf({{key(h, 1, 1), 1}, {key(h, 2, 2), 2}, {key(h, 9, 99), 9}});
  const Map ba = mapOf({{key(h, 2, 5), 0}, {key(h, 1, 6), 0}});
  // Key 1 meets tag 5 first and misses, then matches tag 6; key 2 matches tag 5. Both pairs of the
  // second map are then used up, so tag 99 is not reached.
  comparisons().clear();
  EXPECT_EQ(entriesOf(checked(brelloc::intersection(abx, ba))),
            (Seen{{1, 1, 1}, {2, 2, 2}}));
  EXPECT_FALSE(tagCompared(99));
  EXPECT_EQ(comparisons().front(), std::make_pair(1, 5));  // first map's key on the left
}

TEST(Intersection, CombiningFunctionsArgumentsAndTiming) {
  const Map first = mapOf({{key(1, 1, 11), 10}, {key(2, 2, 12), 20}, {key(3, 3, 13), 30}});
  const Map second = mapOf({{key(1, 1, 21), 1}, {key(3, 3, 23), 3}});
  int calls = 0;
  const Map w = brelloc::intersectionWith(
      [&](int x, int y) {
        ++calls;
        return x - y;
      },
      first, second);
  // The combined values are deferred: f has not run until entriesOf reads them. The second read
  // leaves the count at 2, so each result is kept after its first evaluation.
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(entriesOf(w), (Seen{{1, 11, 9}, {3, 13, 27}}));
  entriesOf(w);
  EXPECT_EQ(calls, 2);

  // The key passed is the stored one: the second map's in the second-side case.
  std::vector<int> tags;
  // The second map is a single leaf meeting a branch, so f gets its key, tag 22. The value 20 + 2
  // is also 22, a coincidence of the numbers.
  const Map wk = brelloc::intersectionWithKey(
      [&](const Key& k, int x, int y) {
        tags.push_back(k.tag);
        return x + y;
      },
      first, mapOf({{key(2, 2, 22), 2}}));
  // Reading the entries is what runs f and fills tags, so this check must come before the one on
  // tags.
  EXPECT_EQ(entriesOf(wk), (Seen{{2, 22, 22}}));
  EXPECT_EQ(tags, std::vector<int>{22});

  // The eager form calls f once per common key, in the result's entry order.
  std::vector<int> order;
  const Map now = brelloc::intersectionWithKeyValue(
      [&](const Key& k, const brelloc::Value<int>& x, const brelloc::Value<int>& y) {
        order.push_back(k.id);
        // The deferred product runs after f has returned, so x and y are captured by copy rather
        // than by reference.
        return orlith::Lazy<int>::defer([x, y] { return x.force() * y.force(); });
      },
      first, second);
  // Order is already filled before any value is read: f itself runs while the map is built, and
  // only the products it returned wait.
  EXPECT_EQ(order, (std::vector<int>{1, 3}));
  EXPECT_FALSE(now.begin().stored().isEvaluated());
  EXPECT_EQ(entriesOf(now), (Seen{{1, 11, 10}, {3, 13, 90}}));
}

TEST(Difference, BuildsANewMapFromTheFirst) {
  const Map m = mapOf({{key(1, 1), 1}, {key(7, 2, 2), 2}, {key(7, 3, 3), 3}, {key(7, 4, 4), 4}});
  const Map copy = checked(brelloc::difference(m, Map()));
  // Even with nothing to remove, the first map is not handed back as it stands; the result has a
  // root of its own.
  EXPECT_NE(rootId(copy), rootId(m));
  EXPECT_EQ(entriesOf(copy), entriesOf(m));
  EXPECT_TRUE(brelloc::difference(Map(), m).empty());
  EXPECT_TRUE(brelloc::difference(m, m).empty());
  // Removing id 3 from the collision leaves 2 and 4 in their old order. The tag plays no part in
  // the match.
  EXPECT_EQ(entriesOf(checked(brelloc::difference(m, mapOf({{key(7, 3), 0}})))), (Seen{{1, 0, 1}, {2, 2, 2}, {4, 4, 4}}));

  comparisons().clear();
  (void)brelloc::difference(mapOf({{key(5, 5, 50), 1}}), mapOf({{key(5, 5, 60), 1}}));
  EXPECT_EQ(comparisons(), (std::vector<std::pair<int, int>>{{50, 60}}));

  CountedValues counted;
  Map lazy;
  for (int i = 0; i < 40; ++i) lazy = brelloc::insert(key(std::uint64_t(i * 7), i), brelloc::Value<int>(counted.make(i)), lazy);
  // filter evaluates the dense map's values, not those of lazy. Key 0 is in both maps and is
  // dropped, also without its value being read.
  checked(brelloc::difference(lazy, brelloc::filter([](int v) { return v % 2 == 0; }, denseMap(60))));
  EXPECT_EQ(counted.calls, 0);
}

TEST(Difference, WithAFunction) {
  const Map a = mapOf({{key(1, 1), 10}, {key(2, 2), 20}, {key(3, 3), 30}});
  const Map b = mapOf({{key(2, 2), 2}, {key(3, 3), 3}, {key(4, 4), 4}});
  // Returning nullopt drops the key, so a function that does so for every common key reduces to
  // plain difference.
  EXPECT_EQ(entriesOf(checked(brelloc::differenceWith([](int, int) -> std::optional<int> { return std::nullopt; }, a, b))),
            entriesOf(brelloc::difference(a, b)));
  // Common keys take f's result, 20 + 2 and 30 + 3. Key 1 has no partner, so it keeps 10 without a
  // call.
  EXPECT_EQ(entriesOf(checked(brelloc::differenceWith([](int x, int y) -> std::optional<int> { return x + y; }, a, b))),
            (Seen{{1, 0, 10}, {2, 0, 22}, {3, 0, 33}}));
  const Map failing = brelloc::differenceWith(
      [](int, int) -> std::optional<orlith::Lazy<int>> {
        return orlith::Lazy<int>::defer([]() -> int { throw std::runtime_error("later"); });
      },
      a, b);
  // Whether a key stays is decided while the map is built, but its value may be deferred. So all
  // three entries count, and the failure appears only when key 2 is read.
  EXPECT_EQ(brelloc::size(failing), 3);
  EXPECT_EQ(brelloc::lookup(key(1, 1), failing), 10);
  EXPECT_THROW((void)brelloc::lookup(key(2, 2), failing), std::runtime_error);
}

TEST(MapKeys, LaterEntriesWinAndValuesAreShared) {
  const Map m = mapOf({{key(1, 1), 1}, {key(2, 2), 2}, {key(3, 3), 3}});
  // All three keys map to id 100, with the old id as tag. The last entry replaces the key object
  // as well as the value, hence tag 3 and value 3.
  const Map one = checked(brelloc::mapKeys([](const Key& k) { return key(100, 100, k.id); }, m));
  EXPECT_EQ(entriesOf(one), (Seen{{100, 3, 3}}));  // key 3 is last in entry order
  EXPECT_TRUE(brelloc::mapKeys([](const Key& k) { return k; }, Map()).empty());

  CountedValues counted;
  Map lazy;
  for (int i = 0; i < 20; ++i) lazy = brelloc::insert(key(std::uint64_t(i), i), brelloc::Value<int>(counted.make(i)), lazy);
  const Map moved = checked(brelloc::mapKeys([](const Key& k) { return key(k.h * 33, k.id + 1000); }, lazy));
  EXPECT_EQ(brelloc::size(moved), 20);
  EXPECT_EQ(counted.calls, 0);
  for (auto it = lazy.begin(); it != lazy.end(); ++it) {
    const auto found = brelloc::lookupValue(key(it.key().h * 33, it.key().id + 1000), moved);
    ASSERT_TRUE(found.has_value());
    // The value is looked up under the new key and must be the same object, not an equal one, so a
    // deferred value stays shared between both maps.
    EXPECT_TRUE(found->sameObject(it.stored()));
  }
}

TEST(Submap, EmptyMapsAndSelf) {
  const Map m = mapOf({{key(1, 1), 1}, {key(7, 2), 2}, {key(7, 3), 3}, {key(40, 4), 4}});
  EXPECT_TRUE(brelloc::isSubmapOf(Map(), m));
  EXPECT_TRUE(brelloc::isSubmapOf(Map(), Map()));
  EXPECT_FALSE(brelloc::isSubmapOf(m, Map()));
  EXPECT_TRUE(brelloc::isSubmapOf(m, m));
}

TEST(Submap, PredicateAndOperandOrder) {
  const Map small = mapOf({{key(5, 5, 50), 1}});
  // The insertion replaces key 5 of the dense map, tag and value included, so the submap test has
  // to compare tag 50 with tag 60 and pass values 1 and 2 in that order.
  const Map big = brelloc::insert(key(5, 5, 60), 2, denseMap(40));
  std::vector<std::pair<int, int>> calls;
  comparisons().clear();
  EXPECT_TRUE(brelloc::isSubmapOfBy(
      [&](int a, int b) {
        calls.emplace_back(a, b);
        return true;
      },
      small, big));
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 2}}));
  EXPECT_EQ(comparisons(), (std::vector<std::pair<int, int>>{{50, 60}}));
  calls.clear();
  EXPECT_FALSE(brelloc::isSubmapOfBy(
      [&](int a, int b) {
        calls.emplace_back(a, b);
        return true;
      },
      small, brelloc::delete_(key(5, 5), big)));
  // A missing key decides the answer alone; the value predicate is not consulted.
  EXPECT_TRUE(calls.empty());
}

TEST(Submap, RejectionsByKindAndBitmap) {
  const Map full = denseMap(32);
  // Without hash 31 the root lacks that slot. The map has 39 entries against 32, so the rejection
  // rests on node kind rather than size.
  const Map sparse = brelloc::delete_(key(31, 31), denseMap(40));
  const Map m12 = mapOf({{key(1, 1), 1}, {key(2, 2), 2}});
  const Map m13 = mapOf({{key(1, 1), 1}, {key(3, 3), 3}});
  comparisons().clear();
  EXPECT_FALSE(brelloc::isSubmapOf(full, sparse));  // Full against BitmapIndexed
  EXPECT_FALSE(brelloc::isSubmapOf(m12, m13));      // bit 2 missing from the second bitmap
  EXPECT_TRUE(comparisons().empty());

  const std::uint64_t h = 9;
  const Map two = mapOf({{key(h, 1), 1}, {key(h, 2), 2}});
  // Pairs within a collision are matched whatever their order, and the larger side may hold extra
  // keys.
  EXPECT_TRUE(brelloc::isSubmapOf(two, mapOf({{key(h, 3), 3}, {key(h, 2), 2}, {key(h, 1), 1}})));
  EXPECT_FALSE(brelloc::isSubmapOf(two, mapOf({{key(h, 3), 3}, {key(h, 1), 1}})));

  // Children are tested in ascending order and the first failure ends the test.
  const Map m1 = mapOf({{key(1, 1), 1}, {key(2, 2), 2}, {key(3, 3), 3}});
  const Map m2 = mapOf({{key(1, 1), 1}, {key(2, 2), 0}, {key(3, 3), 3}, {key(4, 4), 4}});
  std::vector<int> seen;
  // Key 2 has value 2 against 0, so the predicate returns false there. If the walk went on to key
  // 3, the predicate would throw.
  EXPECT_FALSE(brelloc::isSubmapOfBy(
      [&](int a, int b) {
        seen.push_back(a);
        if (a == 3) throw std::runtime_error("never reached");
        return a == b;
      },
      m1, m2));
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

TEST(Submap, BitmapIndexedHelper) {
  const int a1[] = {1, 3};
  const int a2[] = {1, 2, 3};
  std::vector<std::pair<int, int>> calls;
  auto comp = [&](int x, int y) {
    calls.emplace_back(x, y);
    return x == y;
  };
  // Each array holds one child per set bit, in ascending bit order. Bit 2 is therefore index 1 in
  // a1 and index 2 in a2, giving the pairs (1, 1) and (3, 3); the child of bit 1 is skipped.
  EXPECT_TRUE(brelloc::submapBitmapIndexed(comp, 0b101, std::span<const int>(a1), 0b111, std::span<const int>(a2)));
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1, 1}, {3, 3}}));
  calls.clear();
  // Bit 3 is set only in the first bitmap, so the answer is false before comp sees any child.
  EXPECT_FALSE(brelloc::submapBitmapIndexed(comp, 0b1001, std::span<const int>(a1), 0b111, std::span<const int>(a2)));
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(brelloc::submapBitmapIndexed(comp, 0, std::span<const int>(), 0, std::span<const int>()));
}
