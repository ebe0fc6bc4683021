// Trie arithmetic, node construction and plain insertion.
#include <array>

#include "support.hpp"

using namespace brelloc_test;
namespace bi = brelloc::internal;

// Each level uses five hash bits, but at shift 60 only four are left, so the index there stops at
// 15 and its mask at 1 << 15 = 0x8000.
TEST(TrieArithmetic, IndexMaskSparseIndex) {
  constexpr std::uint64_t ones = ~std::uint64_t{0};
  EXPECT_EQ(bi::index(ones, 60), 15);
  EXPECT_EQ(bi::mask(ones, 60), 0x8000u);
  EXPECT_EQ(bi::index(ones, 55), 31);
  EXPECT_EQ(bi::index(0x123456789abcdef0ULL, 60), 1);
  // A sparse index counts the bitmap bits below the given one. Bit 0 has none below it, whatever
  // the bitmap holds.
  for (std::uint64_t b : {0ULL, 1ULL, 0xFFFFFFFFULL, 0x80000000ULL}) EXPECT_EQ(bi::sparseIndex(b, 1), 0);
  EXPECT_EQ(bi::sparseIndex(0xFFFFFFFF, 1ULL << 31), 31);
  // Below bit 4, bits 1 and 2 are set, so the child sits at position 2.
  EXPECT_EQ(bi::sparseIndex(0b10110, 0b10000), 2);
}

TEST(TrieArithmetic, HashIsTheCapabilityResultBitForBit) {
  EXPECT_EQ(bi::hash(key(~std::uint64_t{0}, 1)), ~std::uint64_t{0});
  // A key type whose capability returns -1.
  EXPECT_EQ(bi::hash(static_cast<std::int64_t>(-1)), static_cast<std::uint64_t>(orlith::hash(std::int64_t{-1})));
  Map m = brelloc::singleton(key(~std::uint64_t{0}, 1), 7);
  m = brelloc::insert(key(0, 2), 8, m);
  // Both hashes differ at shift 0: index 31 and index 0.
  auto root = bi::view(m);
  EXPECT_EQ(root.kind(), Kind::BitmapIndexed);
  EXPECT_EQ(root.bitmap(), 0x80000001u);
  // Children are stored densely: index 31 is the second set bit, hence child 1.
  EXPECT_EQ(root.child(1).hash(), ~std::uint64_t{0});
}

// Checks that the child order follows the hash index, not the argument order. Hashes 1 and 2 set
// bits 1 and 2, giving bitmap 0x6 in both cases, and only the position of the new leaf changes.
TEST(TrieNodes, TwoOrdersByIndexAndKeepsTheExistingNode) {
  struct Case {
    std::uint64_t h, hy;
    bool newFirst;
  };
  for (Case c : {Case{1, 2, true}, Case{2, 1, false}}) {
    bi::Node<Key, int>* t = bi::newLeaf<Key, int>(c.hy, key(c.hy, 2), 20);
    Map m = bi::adoptRoot(bi::two<Key, int>(0, c.h, key(c.h, 1), brelloc::Value<int>(10), c.hy, t));
    checked(m);
    auto root = bi::view(m);
    ASSERT_EQ(root.kind(), Kind::BitmapIndexed);
    EXPECT_EQ(root.bitmap(), 0x6u);
    EXPECT_TRUE(sameChild(root.child(c.newFirst ? 1 : 0), bi::NodeView<Key, int>(t)));
    EXPECT_EQ(root.child(c.newFirst ? 0 : 1).hash(), c.h);
    // The test gives up only its own reference to the leaf; the tree in m holds another.
    bi::release(t);
  }
}

// 0x20 and 0x40 both have index 0 at shift 0, so the root has one child. At shift 5 their indexes
// are 1 and 2, which gives the lower node bitmap 0x6.
TEST(TrieNodes, TwoBuildsOneChildChainsDownToTheFirstDifferingLevel) {
  bi::Node<Key, int>* t = bi::newLeaf<Key, int>(0x40, key(0x40, 2), 20);
  Map m = bi::adoptRoot(bi::two<Key, int>(0, 0x20, key(0x20, 1), brelloc::Value<int>(1), 0x40, t));
  // Released before the tree is read, so the checks below rely on the reference that the tree
  // itself holds.
  bi::release(t);
  auto root = bi::view(m);
  EXPECT_EQ(root.bitmap(), 0x1u);
  ASSERT_EQ(root.childCount(), 1);
  EXPECT_EQ(root.child(0).bitmap(), 0x6u);
  checked(m);

  // Hashes differing only in bit 63: twelve one-child levels, then a two-child node at shift 60.
  const std::uint64_t h = 0x0123456789abcdefULL;
  t = bi::newLeaf<Key, int>(h, key(h, 2), 2);
  m = bi::adoptRoot(bi::two<Key, int>(0, h | (1ULL << 63), key(h | (1ULL << 63), 1), brelloc::Value<int>(1), h, t));
  bi::release(t);
  checked(m);
  auto v = bi::view(m);
  // Shifts 0 to 55 in steps of 5 make twelve levels, and each must hold just the one bit that both
  // hashes share there.
  for (int s = 0; s <= 55; s += 5) {
    ASSERT_EQ(v.kind(), Kind::BitmapIndexed);
    EXPECT_EQ(v.bitmap(), bi::mask(h, s));
    ASSERT_EQ(v.childCount(), 1);
    v = v.child(0);
  }
  EXPECT_EQ(v.childCount(), 2);
  // The top four bits are 0 and 8, so the last bitmap is 0x1 | 0x100 = 0x101.
  EXPECT_EQ(v.bitmap(), bi::mask(h, 60) | bi::mask(h | (1ULL << 63), 60));
}

// Equal hashes have the same index at every shift, so no level could separate them; such keys
// belong in a collision node. After the throw the test still owns the leaf and has to release it.
TEST(TrieNodes, TwoRejectsEqualHashes) {
  bi::Node<Key, int>* t = bi::newLeaf<Key, int>(5, key(5, 2), 20);
  EXPECT_THROW((bi::two<Key, int>(0, 5, key(5, 1), brelloc::Value<int>(1), 5, t)), std::invalid_argument);
  bi::release(t);
}

TEST(TrieNodes, CollisionKeepsTheFirstPairFirst) {
  // The ids are passed as 2 then 1, so a node that sorted its pairs by id would fail here.
  Map m = bi::adoptRoot(bi::collision<Key, int>(9, {key(9, 2), 2}, {key(9, 1), 1}));
  auto c = bi::view(m);
  EXPECT_EQ(c.kind(), Kind::Collision);
  EXPECT_EQ(c.key(0).id, 2);
  EXPECT_EQ(c.key(1).id, 1);
}

// Hashes 0 to 30 fill all slots but the last, giving bitmap 0x7FFFFFFF; hash 31 sets the remaining
// bit and turns the root into the full kind.
TEST(TrieNodes, BranchOfAllThirtyTwoChildrenIsFull) {
  Map m;
  for (int i = 0; i < 31; ++i) m = brelloc::insert(key(static_cast<std::uint64_t>(i), i), i, m);
  EXPECT_EQ(bi::view(checked(m)).kind(), Kind::BitmapIndexed);
  EXPECT_EQ(bi::view(m).bitmap(), 0x7FFFFFFFu);
  Map full = brelloc::insert(key(31, 31), 31, m);
  EXPECT_EQ(bi::view(checked(full)).kind(), Kind::Full);
  // A present index never changes the kind.
  Map again = brelloc::insert(key(32 + 3, 99), 1, m);
  EXPECT_EQ(bi::view(checked(again)).kind(), Kind::BitmapIndexed);
  EXPECT_EQ(bi::view(again).bitmap(), 0x7FFFFFFFu);
}

TEST(TrieNodes, BitmapIndexedOrFullChoosesFullOnlyForAllThirtyTwoBits) {
  for (int n : {31, 32}) {
    std::vector<bi::Node<Key, int>*> children;
    for (int i = 0; i < n; ++i) children.push_back(bi::newLeaf<Key, int>(std::uint64_t(i), key(std::uint64_t(i), i), i));
    // The bitmap needs one set bit for each child. The mask is chosen rather than computed as (1u
    // << n) - 1, since shifting a 32-bit value by 32 is undefined.
    const bi::Bitmap b = n == 32 ? bi::fullNodeMask : 0x7FFFFFFFu;
    Map m = bi::adoptRoot(bi::bitmapIndexedOrFull<Key, int>(b, children));
    EXPECT_EQ(bi::view(checked(m)).kind(), n == 32 ? Kind::Full : Kind::BitmapIndexed);
    EXPECT_EQ(bi::view(m).child(n - 1).key().id, n - 1);
    EXPECT_EQ(brelloc::size(m), n);
  }
}

// ---- insertion ----

TEST(Insert, IntoEmptyAndSingletonGiveALeaf) {
  Map a = brelloc::insert(key(3, 1), 5, Map());
  Map b = brelloc::singleton(key(3, 1), 5);
  for (const Map* m : {&a, &b}) {
    EXPECT_EQ(bi::view(*m).kind(), Kind::Leaf);
    EXPECT_EQ(bi::view(*m).hash(), 3u);
  }
  // The value is not evaluated.
  int runs = 0;
  auto cell = orlith::Lazy<int>::defer([&] { return ++runs; });
  Map c = brelloc::singleton(key(3, 1), cell);
  EXPECT_EQ(runs, 0);
  // The leaf refers to the caller's own cell, so forcing it later through either one runs the
  // computation once.
  EXPECT_TRUE(bi::view(c).value().cell()->sameCell(cell));
}

TEST(Insert, PresentKeyWithTheVerySameValueKeepsTheMapAndItsKey) {
  auto cell = orlith::Lazy<int>::value(1);
  // Hash 99 has index 3 and hash 7 has index 7, so the leaf for key 7 is child 1 of the root.
  Map m = brelloc::insert(key(7, 1, /*tag*/ 1), cell, brelloc::insert(key(99, 9), 0, Map()));
  // The log is cleared after the setup so that it holds only the comparisons of the next
  // insertion.
  comparisons().clear();
  Map same = brelloc::insert(key(7, 1, 2), cell, m);
  EXPECT_EQ(rootId(same), rootId(m));
  // The leaf test puts the stored key on the left.
  ASSERT_EQ(comparisons().size(), 1u);
  EXPECT_EQ(comparisons()[0], std::make_pair(1, 2));

  // An equal but different value object: a new path, the caller's key object.
  Map changed = brelloc::insert(key(7, 1, 3), orlith::Lazy<int>::value(1), m);
  EXPECT_NE(rootId(changed), rootId(m));
  EXPECT_EQ(brelloc::lookupValue(key(7, 1), changed).has_value(), true);
  // Tag 3 shows that the key object was replaced together with the value, whereas the unchanged
  // map above keeps tag 1.
  EXPECT_EQ(bi::view(changed).child(1).key().tag, 3);
  // Plain values are never the very same object.
  EXPECT_NE(rootId(brelloc::insert(key(99, 9), 0, m)), rootId(m));
  checked(changed);
}

// Three keys share hash 5 and are told apart only by id. New pairs go to the end, and replacing a
// pair must not move it.
TEST(Insert, CollisionsKeepInsertionOrderAndAlwaysRebuild) {
  Map m = brelloc::insert(key(5, 1), 1, Map());
  m = brelloc::insert(key(5, 2, 1), 2, m);
  auto c = bi::view(checked(m));
  ASSERT_EQ(c.kind(), Kind::Collision);
  EXPECT_EQ(c.key(0).id, 1);
  EXPECT_EQ(c.key(1).id, 2);
  m = brelloc::insert(key(5, 3), 3, m);
  EXPECT_EQ(bi::view(m).key(2).id, 3);

  // Re-inserting the second key keeps slot 1 with the caller's key; a new node even
  // for the very same value object; the caller's key is the left operand.
  auto cell = orlith::Lazy<int>::value(20);
  Map withCell = brelloc::insert(key(5, 2, 4), cell, m);
  comparisons().clear();
  Map again = brelloc::insert(key(5, 2, 7), cell, withCell);
  EXPECT_NE(rootId(again), rootId(withCell));
  auto v = bi::view(checked(again));
  EXPECT_EQ(v.key(1).tag, 7);
  EXPECT_EQ(v.key(1).id, 2);
  EXPECT_EQ(v.pairCount(), 3);
  // The search passes slot 0 before it matches slot 1, which takes at least two comparisons.
  ASSERT_GE(comparisons().size(), 2u);
  EXPECT_EQ(comparisons()[0].first, 7);
}

TEST(Insert, KeyOfAnotherHashNextToACollisionNode) {
  // Different index at shift 0: a two-child branch holding the leaf and the very same collision node.
  Map m = brelloc::insert(key(5, 2), 2, brelloc::insert(key(5, 1), 1, Map()));
  // The map holds nothing but the collision node, so the root's identity is that node's identity.
  // It stays valid for the checks below because m remains alive.
  const void* coll = rootId(m);
  Map a = brelloc::insert(key(3, 3), 3, m);
  auto ra = bi::view(checked(a));
  EXPECT_EQ(ra.bitmap(), (1u << 5) | (1u << 3));
  EXPECT_EQ(ra.child(0).kind(), Kind::Leaf);
  EXPECT_EQ(ra.child(1).id(), coll);
  // Same index at shift 0, different at shift 5: one-child node above a two-child node.
  Map b = brelloc::insert(key(5 | (1u << 5), 4), 4, m);
  auto rb = bi::view(checked(b));
  EXPECT_EQ(rb.bitmap(), 1u << 5);
  ASSERT_EQ(rb.childCount(), 1);
  EXPECT_EQ(rb.child(0).bitmap(), 0x3u);
  EXPECT_EQ(rb.child(0).child(0).id(), coll);
}

TEST(Insert, HashesDifferingOnlyInTheTopBitsChainDownToShiftSixty) {
  const std::uint64_t h = 0x0fedcba987654321ULL;
  // The xor changes the top four bits from 0 to 0xA and leaves the lower 60 alone, so the paths
  // share the twelve levels at shifts 0 to 55 and part at shift 60.
  Map m = brelloc::insert(key(h ^ (0xAULL << 60), 2), 2, brelloc::singleton(key(h, 1), 1));
  checked(m);
  auto v = bi::view(m);
  int depth = 0;
  while (v.childCount() == 1) {
    v = v.child(0);
    ++depth;
  }
  EXPECT_EQ(depth, 12);
  EXPECT_EQ(v.childCount(), 2);
  EXPECT_EQ(brelloc::lookup(key(h, 1), m), 1);
  EXPECT_EQ(brelloc::lookup(key(h ^ (0xAULL << 60), 2), m), 2);
}

// A value that throws when forced can still be stored and found by membership; only lookup runs
// it. The older map keeps its value 1 because insertion does not change its argument.
TEST(Insert, NeverEvaluatesTheValueAndLeavesTheOldMapIntact) {
  auto failing = orlith::Lazy<int>::defer([]() -> int { throw std::runtime_error("boom"); });
  Map m = brelloc::insert(key(1, 1), 1, Map());
  Map n = brelloc::insert(key(1, 1), failing, m);
  EXPECT_TRUE(brelloc::member(key(1, 1), n));
  EXPECT_THROW((void)brelloc::lookup(key(1, 1), n), std::runtime_error);
  EXPECT_EQ(brelloc::lookup(key(1, 1), m), 1);
}

// Both functions rely on what the caller already knows: that the key is absent, or where it is.
// That is why they take the hash as an argument and leave the comparison log empty.
TEST(Insert, NewKeyComparesNothingAndKeyExistsReplacesByPosition) {
  Map m = brelloc::singleton(key(5, 1), 1);
  comparisons().clear();
  Map c = brelloc::insertNewKey(5, key(5, 2), 2, m);
  EXPECT_TRUE(comparisons().empty());
  EXPECT_EQ(bi::view(checked(c)).kind(), Kind::Collision);
  c = brelloc::insertNewKey(5, key(5, 3), 3, c);

  // Position 1 of a three-pair collision: slots 0 and 2 stay.
  Map r = brelloc::insertKeyExists(1, 5, key(5, 2, 9), 20, c);
  auto v = bi::view(checked(r));
  EXPECT_EQ(v.key(1).tag, 9);
  EXPECT_EQ(v.value(1).force(), 20);
  EXPECT_EQ(v.key(0).id, 1);
  EXPECT_EQ(v.key(2).id, 3);
  comparisons().clear();
  // Position -1: the leaf found along the hash is replaced.
  Map two = brelloc::insert(key(6, 4), 4, m);
  Map l = brelloc::insertKeyExists(-1, 6, key(6, 4, 5), 40, two);
  EXPECT_TRUE(comparisons().empty());
  EXPECT_EQ(brelloc::lookup(key(6, 4), l), 40);
  // Hash 5 has index 5 and hash 6 has index 6, so the replaced leaf is child 1.
  EXPECT_EQ(bi::view(l).child(1).key().tag, 5);
}

// The forms that take a position refuse one the node does not have, rather than read
// or write out of range; the last position the collision has is still taken.
TEST(Insert, KeyExistsFormsRefuseAPositionTheNodeDoesNotHave) {
  Map c = brelloc::singleton(key(5, 1), 1);
  for (int id : {2, 3}) c = brelloc::insertNewKey(5, key(5, id), id, c);
  ASSERT_EQ(bi::view(checked(c)).kind(), Kind::Collision);
  // Only bits 5 and 6 are set in this root, so hash 1 leads to a clear bit and there is no leaf to
  // replace or delete.
  const Map two = brelloc::insert(key(6, 4), 4, brelloc::singleton(key(5, 1), 1));
  struct Case {
    const char* what;
    std::int64_t position;
    std::uint64_t hash;
    const Map& map;
  };
  // The collision holds three pairs, so its positions run from 0 to 2. Position -1 means a leaf
  // and does not fit a collision node. Each case refers to its map without copying it, so c and
  // two must outlive the loop.
  for (const Case& t : {Case{"the collision's size", 3, 5, c}, Case{"beyond the collision's size", 7, 5, c},
                        Case{"before the collision's first pair", -1, 5, c}, Case{"a clear bit", -1, 1, two}}) {
    SCOPED_TRACE(t.what);
    EXPECT_THROW((void)brelloc::insertKeyExists(t.position, t.hash, key(t.hash, 2), 1, t.map), std::invalid_argument);
    EXPECT_THROW((void)brelloc::deleteKeyExists(t.position, t.hash, key(t.hash, 2), t.map), std::invalid_argument);
  }
  Map replaced = brelloc::insertKeyExists(2, 5, key(5, 3, 9), 30, c);
  auto last = bi::view(checked(replaced));
  EXPECT_EQ(last.key(2).tag, 9);
  EXPECT_EQ(last.value(2).force(), 30);
  // c itself still has three pairs, since the replacement above produced a separate map.
  Map removed = brelloc::deleteKeyExists(2, 5, key(5, 3), c);
  EXPECT_EQ(brelloc::size(checked(removed)), 2);
  EXPECT_FALSE(brelloc::member(key(5, 3), removed));
}
