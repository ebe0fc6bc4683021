// Union, its combining forms, unions of many maps and the semigroup and monoid
// operations: which nodes, keys and values are kept, collision orders, and when
// the combining functions run.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "brelloc/internal/array_union.hpp"
#include "bulk_support.hpp"

using namespace brelloc_test;
namespace bi = brelloc::internal;

// Root identity is compared rather than contents, so a union that rebuilt the root for an empty
// side would fail here even with equal entries. The combining form takes the same shortcut.
TEST(Union, EmptySidesGiveTheOtherMapItself) {
  const Map m = mapOf({{key(1, 1), 10}, {key(2, 2), 20}});
  const Map e;
  EXPECT_EQ(rootId(brelloc::union_(m, e)), rootId(m));
  EXPECT_EQ(rootId(brelloc::union_(e, m)), rootId(m));
  EXPECT_TRUE(brelloc::union_(e, e).empty());
  EXPECT_EQ(rootId(brelloc::unionWith([](int a, int) { return a; }, e, m)), rootId(m));
}

// Hashes 1 and 33 agree in their low five bits, so those keys share root slot 1 and part one level
// down, where 1 >> 5 is 0 and 33 >> 5 is 1. Key 2 has root slot 2. Children are indexed by
// occupied slot, so child(0) is slot 1 and child(1) is slot 2.
TEST(Union, WithItselfKeepsLeavesAndBuildsNewBranches) {
  const Map m = mapOf({{key(1, 1), 10}, {key(2, 2), 20}, {key(33, 3), 30}});
  const Map u = checked(brelloc::union_(m, m));
  EXPECT_EQ(entriesOf(u), entriesOf(m));
  // Two identical roots get no shortcut: the union descends both sides and allocates the branches
  // anew, reusing only the leaves it meets.
  EXPECT_NE(root(u).id(), root(m).id());
  EXPECT_TRUE(sameChild(root(u).child(1), root(m).child(1)));  // the leaf of key 2
  EXPECT_NE(root(u).child(0).id(), root(m).child(0).id());  // the branch of keys 1 and 33
  EXPECT_TRUE(sameChild(root(u).child(0).child(0), root(m).child(0).child(0)));
}

TEST(Union, EqualKeysInTwoLeaves) {
  const Map left = mapOf({{key(5, 1, 100), 1}});
  const Map right = mapOf({{key(5, 1, 200), 2}});
  // The comparison log outlives single calls, so it is emptied right before the union whose one
  // comparison is counted.
  comparisons().clear();
  EXPECT_EQ(rootId(brelloc::union_(left, right)), rootId(left));
  ASSERT_EQ(comparisons().size(), 1u);
  EXPECT_EQ(comparisons()[0], std::make_pair(100, 200));  // the left key is the left operand

  int calls = 0;
  const Map w = brelloc::unionWith(
      [&](int a, int b) {
        ++calls;
        return a * 10 + b;
      },
      left, right);
  // Even with equal keys the left leaf can't be reused here, because the result has to hold a
  // combined value. That value is stored as a deferred application, so the count is still zero
  // after the union.
  EXPECT_NE(rootId(w), rootId(left));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(entriesOf(w), (Seen{{1, 100, 12}}));
  // The repeated read checks that the result is kept: 1 * 10 + 2 = 12 is computed by the first
  // read, and the second leaves the count at one.
  EXPECT_EQ(entriesOf(w), (Seen{{1, 100, 12}}));
  EXPECT_EQ(calls, 1);

  int seenTag = 0;
  const Map wk = brelloc::unionWithKey(
      [&](const Key& k, int a, int b) {
        seenTag = k.tag;
        return a - b;
      },
      left, right);
  // Reading the entries is what runs the function, so this line has to precede the check of
  // seenTag. The key handed over is the left one, the same object that the new leaf stores.
  EXPECT_EQ(entriesOf(wk), (Seen{{1, 100, -1}}));
  EXPECT_EQ(seenTag, 100);
}

TEST(Union, CollisionArrayOrders) {
  const std::uint64_t h = 7;
  struct Case {
    const char* name;
    Map left, right;
    Seen expected;  // union_
    Seen expectedWith;  // unionWith (a * 10 + b)
  };
  // Multiplying the left value by ten makes the operand order visible: left 5 and right 2 give 52,
  // not 25. Tags tell which side supplied the key object. When a collision meets a leaf with a key
  // it holds, the leaf's key is stored but the left value stays the first operand, so 1 and 9 give
  // 19 under tag 21.
  const std::vector<Case> cases = {
      {"leaf vs leaf, unequal keys", mapOf({{key(h, 1, 11), 1}}), mapOf({{key(h, 2, 21), 2}}),
       Seen{{1, 11, 1}, {2, 21, 2}}, Seen{{1, 11, 1}, {2, 21, 2}}},
      {"leaf vs collision, key absent: appended", mapOf({{key(h, 3, 11), 3}}),
       mapOf({{key(h, 1, 21), 1}, {key(h, 2, 22), 2}}), Seen{{1, 21, 1}, {2, 22, 2}, {3, 11, 3}},
       Seen{{1, 21, 1}, {2, 22, 2}, {3, 11, 3}}},
      {"leaf vs collision, key present: left key at the right position", mapOf({{key(h, 2, 11), 5}}),
       mapOf({{key(h, 1, 21), 1}, {key(h, 2, 22), 2}}), Seen{{1, 21, 1}, {2, 11, 5}}, Seen{{1, 21, 1}, {2, 11, 52}}},
      {"collision vs leaf, key absent: appended", mapOf({{key(h, 1, 11), 1}, {key(h, 2, 12), 2}}),
       mapOf({{key(h, 3, 21), 3}}), Seen{{1, 11, 1}, {2, 12, 2}, {3, 21, 3}}, Seen{{1, 11, 1}, {2, 12, 2}, {3, 21, 3}}},
      {"collision vs leaf, key present: right key, left value", mapOf({{key(h, 1, 11), 1}, {key(h, 2, 12), 2}}),
       mapOf({{key(h, 1, 21), 9}}), Seen{{1, 21, 1}, {2, 12, 2}}, Seen{{1, 21, 19}, {2, 12, 2}}},
      {"collision vs collision: left order, then right-only pairs",
       mapOf({{key(h, 1, 11), 1}, {key(h, 2, 12), 2}, {key(h, 3, 13), 3}}),
       mapOf({{key(h, 4, 24), 4}, {key(h, 3, 23), 7}, {key(h, 5, 25), 5}, {key(h, 1, 21), 8}}),
       Seen{{1, 11, 1}, {2, 12, 2}, {3, 13, 3}, {4, 24, 4}, {5, 25, 5}},
       Seen{{1, 11, 18}, {2, 12, 2}, {3, 13, 37}, {4, 24, 4}, {5, 25, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Map u = checked(brelloc::union_(c.left, c.right));
    // Both sides hold only hash 7, so they meet at the root and the collision node becomes the
    // root itself, with no branch above it.
    EXPECT_EQ(root(u).kind(), Kind::Collision);
    EXPECT_EQ(entriesOf(u), c.expected);
    EXPECT_EQ(entriesOf(checked(brelloc::unionWith([](int a, int b) { return a * 10 + b; }, c.left, c.right))),
              c.expectedWith);
  }
}

TEST(Union, KeyPassedToUnionWithKeyIsTheStoredOne) {
  const Map left = mapOf({{key(7, 1, 11), 1}, {key(7, 2, 12), 2}});
  const Map right = mapOf({{key(7, 1, 21), 9}});
  std::vector<int> tags;
  // A collision on the left and a leaf on the right store the right key, and the function must see
  // that same object, hence tag 21 although its first value comes from the left. The tags are
  // recorded only once entriesOf forces 1 + 9.
  const Map u = brelloc::unionWithKey(
      [&](const Key& k, int a, int b) {
        tags.push_back(k.tag);
        return a + b;
      },
      left, right);
  EXPECT_EQ(entriesOf(u), (Seen{{1, 21, 10}, {2, 12, 2}}));
  EXPECT_EQ(tags, std::vector<int>{21});
}

TEST(Union, ShapesOfSplitsAndMerges) {
  // Hashes equal in bits 0-9, different in bits 10-14.
  const Map split = checked(brelloc::union_(mapOf({{key(0x0C21, 1), 1}}), mapOf({{key(0x0421, 2), 2}})));
  // The slots of 0x0C21 are 1, 1, 3 from the lowest five bits up, and those of 0x0421 are 1, 1, 1.
  // Two single-child branches therefore lead to the level where the keys part. Slot order, not
  // operand order, places the leaves there, so the right map's key 2 comes first.
  EXPECT_EQ(root(split).kind(), Kind::BitmapIndexed);
  EXPECT_EQ(root(split).bitmap(), 1u << 1);
  EXPECT_EQ(root(split).child(0).bitmap(), 1u << 1);
  EXPECT_EQ(root(split).child(0).child(0).bitmap(), (1u << 1) | (1u << 3));
  EXPECT_EQ(root(split).child(0).child(0).child(0).key().id, 2);

  Map low, high, thirtyOne;
  for (int i = 0; i < 16; ++i) low = brelloc::insert(key(std::uint64_t(i), i), i, low);
  for (int i = 16; i < 32; ++i) high = brelloc::insert(key(std::uint64_t(i), i), i, high);
  for (int i = 0; i < 31; ++i) thirtyOne = brelloc::insert(key(std::uint64_t(i), i), i, thirtyOne);
  // Slots 0-15 and 16-31 together occupy all 32, so the merged bitmap node has to turn into a Full
  // one.
  const Map full = checked(brelloc::union_(low, high));
  EXPECT_EQ(root(full).kind(), Kind::Full);
  EXPECT_EQ(root(checked(brelloc::union_(thirtyOne, mapOf({{key(31, 31), 31}})))).kind(), Kind::Full);
  // Hash 94 has 30 in its low five bits, a slot that is already taken. The new key goes below it
  // and slot 31 stays empty, so adding an entry to 31 others must not produce a Full root.
  const Map same = checked(brelloc::union_(thirtyOne, mapOf({{key(30 + 64, 99), 1}})));
  EXPECT_EQ(root(same).kind(), Kind::BitmapIndexed);
  EXPECT_EQ(root(same).bitmap(), 0x7FFFFFFFu);
  EXPECT_EQ(root(checked(brelloc::union_(mapOf({{key(3, 3), 3}, {key(4, 4), 4}}), full))).kind(), Kind::Full);
}

TEST(Union, CombiningFunctionFailsOnlyWhenRead) {
  const Map left = mapOf({{key(1, 1), 1}, {key(2, 2), 2}});
  const Map right = mapOf({{key(1, 1), 3}});
  // The union itself must return normally although key 1 is on both sides. The exception belongs
  // to that entry's deferred value, and key 2 stays readable.
  const Map u = brelloc::unionWith([](int, int) -> int { throw std::runtime_error("boom"); }, left, right);
  EXPECT_EQ(brelloc::lookup(key(2, 2), u), 2);
  EXPECT_THROW((void)brelloc::lookup(key(1, 1), u), std::runtime_error);
}

TEST(Union, DeferredValuesAreNotEvaluated) {
  // Each deferred value captures the address of this object, so it is declared before the maps and
  // outlives them.
  CountedValues counted;
  Map left, right;
  // Hashes that are multiples of 15 occur on both sides, as with i = 5 here and i = 3 below. The
  // ids differ by the offset of 100, so such pairs form collisions instead of replacing each
  // other. Equal keys come from passing left twice to unions.
  for (int i = 0; i < 50; ++i) left = brelloc::insert(key(std::uint64_t(i * 3), i), brelloc::Value<int>(counted.make(i)), left);
  for (int i = 0; i < 50; ++i) right = brelloc::insert(key(std::uint64_t(i * 5), i + 100), brelloc::Value<int>(counted.make(i)), right);
  checked(brelloc::union_(left, right));
  checked(brelloc::unions(std::vector<Map>{left, right, left}));
  EXPECT_EQ(counted.calls, 0);
}

TEST(UnionArrayBy, MergesByBitmapsAndEvaluatesCombinedSlots) {
  namespace ar = bi::array;
  const ar::Array<int> a1 = ar::pair<int>(ar::Elem<int>::value(1), ar::Elem<int>::value(2));  // bits 0, 3
  const ar::Array<int> a2 = ar::pair<int>(ar::Elem<int>::value(10), ar::Elem<int>::value(20));  // bits 3, 5
  // Slot 3 is set in both bitmaps, where it is the second element of a1 and the first of a2,
  // giving 2 + 10 = 12. Slots 0 and 5 are copied from their only owner, so the result has three
  // elements in bit order.
  const ar::Array<int> r = brelloc::unionArrayBy<int>(
      [](const ar::Elem<int>& x, const ar::Elem<int>& y) { return x.force() + y.force(); }, 0b1001, 0b101000, a1, a2);
  ASSERT_EQ(r.size(), 3);
  EXPECT_EQ(r[0].force(), 1);
  EXPECT_EQ(r[1].force(), 12);
  EXPECT_EQ(r[2].force(), 20);
  // Returning a deferred element doesn't postpone the failure: the slot is forced while the array
  // is built, unlike the values of unionWith.
  EXPECT_THROW((void)brelloc::unionArrayBy<int>(
                   [](const ar::Elem<int>&, const ar::Elem<int>&) {
                     return ar::Elem<int>::defer([]() -> int { throw std::runtime_error("slot"); });
                   },
                   0b1001, 0b101000, a1, a2),
               std::runtime_error);
}

TEST(Unions, NestingOrdersAndEmptyLists) {
  const Map a = mapOf({{key(9, 1, 1), 1}});
  const Map b = mapOf({{key(9, 2, 2), 2}});
  const Map c = mapOf({{key(9, 3, 3), 3}});
  EXPECT_TRUE(brelloc::unions(std::vector<Map>{}).empty());
  EXPECT_TRUE(brelloc::mconcat(std::vector<Map>{}).empty());
  EXPECT_EQ(rootId(brelloc::unions(std::vector<Map>{a})), rootId(a));
  EXPECT_EQ(rootId(brelloc::mconcat(std::vector<Map>{a})), rootId(a));
  EXPECT_EQ(rootId(brelloc::sconcat(a, {})), rootId(a));

  EXPECT_EQ(entriesOf(checked(brelloc::unions(std::vector<Map>{a, b, c}))), (Seen{{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}));
  // Nesting shows in the collision order. unions works from the left, so c is appended to a and b.
  // mconcat and sconcat unite b and c first, and the leaf a is then appended to that collision.
  EXPECT_EQ(entriesOf(checked(brelloc::mconcat(std::vector<Map>{a, b, c}))), (Seen{{2, 2, 2}, {3, 3, 3}, {1, 1, 1}}));
  EXPECT_EQ(entriesOf(checked(brelloc::sconcat(a, {b, c}))), (Seen{{2, 2, 2}, {3, 3, 3}, {1, 1, 1}}));

  // The earliest map that holds a key wins in every form.
  const Map x = mapOf({{key(4, 4, 41), 41}});
  const Map y = mapOf({{key(4, 4, 42), 42}, {key(5, 5), 5}});
  const Map z = mapOf({{key(4, 4, 43), 43}});
  // Right nesting first keeps 42 over 43 and then 41 over 42, so it agrees with left nesting on
  // the winner.
  for (const Map& r : {brelloc::unions(std::vector<Map>{x, y, z}), brelloc::mconcat(std::vector<Map>{x, y, z}),
                       brelloc::sconcat(x, {y, z})}) {
    EXPECT_EQ(brelloc::lookup(key(4, 4), r), 41);
    EXPECT_EQ(brelloc::size(r), 2);
  }
}

TEST(Semigroup, StimesMemptyAndMappend) {
  const Map m = mapOf({{key(1, 1), 1}, {key(2, 2), 2}});
  // A repeated union would allocate a new root branch for m, so the equal root ids show that a
  // positive multiplier returns the map itself.
  EXPECT_EQ(rootId(brelloc::stimes(3, m)), rootId(m));
  EXPECT_TRUE(brelloc::stimes(0, m).empty());
  try {
    (void)brelloc::stimes(-1, m);
    FAIL() << "no error";
  } catch (const orlith::ErrorCall& e) {
    EXPECT_EQ(e.message(), "stimes: negative multiplier");
  }
  EXPECT_EQ(rootId(brelloc::mappend(brelloc::mempty<Key, int>(), m)), rootId(m));
  EXPECT_EQ(rootId(brelloc::mappend(m, brelloc::mempty<Key, int>())), rootId(m));
  EXPECT_EQ(rootId(orlith::Monoid<Map>::mappend(m, orlith::Monoid<Map>::mempty())), rootId(m));
}
