// Lookup family, size, iteration order and deletion.
#include <gmock/gmock.h>

#include <functional>
#include <vector>

#include "support.hpp"

using namespace brelloc_test;
namespace bi = brelloc::internal;

namespace {

// The static counter is shared by every instance, so a test sets it to zero before the calls it
// wants to count. Equality looks at the id alone and leaves the counter untouched.
struct CountingHashKey {
  int id;
  static inline int hashes = 0;
  friend bool operator==(const CountingHashKey& a, const CountingHashKey& b) { return a.id == b.id; }
};

// Two leaves and a three-pair collision node.
Map sampleMap() {
  // Hashes 1, 2 and 7 differ in their lowest five bits, so they take separate slots in the root.
  // Ids 3, 4 and 5 share hash 7 and sit in one collision node at positions 0, 1 and 2, the order
  // of insertion; later tests rely on those positions.
  Map m;
  m = brelloc::insert(key(1, 1), 10, m);
  m = brelloc::insert(key(2, 2), 20, m);
  m = brelloc::insert(key(7, 3), 30, m);
  m = brelloc::insert(key(7, 4), 40, m);
  m = brelloc::insert(key(7, 5), 50, m);
  return m;
}

}  // namespace

// The specialization stands at global scope and ahead of the first test that uses a map with this
// key, because it must be declared before anything instantiates the template for that type.
template <>
struct orlith::Hashable<CountingHashKey> {
  static std::int64_t hash(const CountingHashKey& k) {
    // Only this function counts. The salted form below leaves the counter alone, so a total of 3
    // means three plain hash calls.
    ++CountingHashKey::hashes;
    return k.id;
  }
  static std::int64_t hashWithSalt(std::int64_t s, const CountingHashKey& k) { return orlith::mixWord(s, k.id); }
};

TEST(Lookup, EmptyMapStillHashesTheKey) {
  brelloc::HashMap<CountingHashKey, int> m;
  // Starting from zero, the three calls below must add one hash each, although an empty map has no
  // entry to compare with.
  CountingHashKey::hashes = 0;
  EXPECT_FALSE(brelloc::lookup(CountingHashKey{1}, m));
  EXPECT_FALSE(brelloc::member(CountingHashKey{1}, m));
  EXPECT_EQ(brelloc::findWithDefault(5, CountingHashKey{1}, m), 5);
  EXPECT_EQ(CountingHashKey::hashes, 3);
}

TEST(Lookup, ComparesOnlyAfterTheFullHashMatchesWithTheCallersKeyLeft) {
  // The arguments of key are hash, id and tag. The log holds the tags of the left and right
  // operands of each comparison, so a probe tagged 3 against the stored key tagged 1 shows up as
  // (3, 1).
  Map m = brelloc::singleton(key(4, 1, 1), 1);
  comparisons().clear();
  // Adding 2^40 keeps the low bits equal to those of 4, so only a check of the whole hash can tell
  // the keys apart before == is reached.
  EXPECT_FALSE(brelloc::lookup(key(4 + (1ULL << 40), 1, 2), m));  // another hash
  EXPECT_TRUE(comparisons().empty());
  EXPECT_FALSE(brelloc::lookup(key(4, 2, 3), m));  // same hash, unequal key
  EXPECT_THAT(comparisons(), testing::ElementsAre(std::make_pair(3, 1)));
}

// Wherever the entry sits (a leaf at the root, a leaf stored inline in a branch, a
// collision node), every lookup compares the searched key on the left of ==.
TEST(Lookup, TheSearchedKeyIsTheLeftOperandWhereverTheEntrySits) {
  // Tags tell the operands apart: 9 is the probe, 2 the entry it equals, and 3 the other key in
  // the two larger maps.
  struct Place {
    const char* what;
    Map m;
    Key probe;  // equal to the stored key tagged 2
  };
  // In the second map hashes 5 and 6 take separate slots of a root branch. In the third both keys
  // have hash 5, and the entry tagged 2 goes in second, so a search passes the pair tagged 3
  // first.
  const std::vector<Place> places = {
      {"root leaf", brelloc::singleton(key(5, 1, 2), 1), key(5, 1, 9)},
      {"inline in a branch", brelloc::insert(key(6, 1, 2), 1, brelloc::singleton(key(5, 3, 3), 3)), key(6, 1, 9)},
      {"collision node", brelloc::insert(key(5, 1, 2), 1, brelloc::singleton(key(5, 3, 3), 3)), key(5, 1, 9)},
  };
  // Wrapping each lookup in the same function type lets one loop run every form against every
  // place. Each wrapper also checks that the entry was found, so a miss cannot pass on the
  // comparison log alone.
  const std::vector<std::pair<const char*, std::function<void(const Key&, const Map&)>>> lookups = {
      {"lookup", [](const Key& k, const Map& m) { EXPECT_EQ(brelloc::lookup(k, m), 1); }},
      {"member", [](const Key& k, const Map& m) { EXPECT_TRUE(brelloc::member(k, m)); }},
      {"lookupValue", [](const Key& k, const Map& m) { EXPECT_TRUE(brelloc::lookupValue(k, m)); }},
      {"findWithDefault", [](const Key& k, const Map& m) { EXPECT_EQ(brelloc::findWithDefault(0, k, m), 1); }},
      {"at", [](const Key& k, const Map& m) { EXPECT_EQ(brelloc::at(m, k), 1); }},
      {"lookupRecordCollision",
       [](const Key& k, const Map& m) { EXPECT_TRUE(brelloc::lookupRecordCollision(k.h, k, m).isPresent()); }},
  };
  ASSERT_TRUE(bi::view(places[1].m).child(0).isInline());
  for (const Place& p : places) {
    checked(p.m);
    for (const auto& [name, look] : lookups) {
      // Cleared for each lookup, so the log below belongs to one call on one map.
      comparisons().clear();
      look(p.probe, p.m);
      ASSERT_FALSE(comparisons().empty()) << p.what << ", " << name;
      // The last comparison must be the one that matched. In the collision node the log may begin
      // with (9, 3) and still has to end with (9, 2).
      EXPECT_EQ(comparisons().back(), std::make_pair(9, 2)) << p.what << ", " << name;
      for (const auto& c : comparisons()) EXPECT_EQ(c.first, 9) << p.what << ", " << name;
    }
  }
}

// The position is an index into the collision node: id 4 was the second of three pairs inserted,
// hence 1. An entry held in a plain leaf reports -1, and a key that shares hash 7 but equals no
// stored pair is not present.
TEST(Lookup, RecordCollisionReportsPositions) {
  Map m = sampleMap();
  auto r = brelloc::lookupRecordCollision(7, key(7, 4), m);
  ASSERT_TRUE(r.isPresent());
  EXPECT_EQ(r.position, 1);
  EXPECT_EQ(r.value->force(), 40);
  auto l = brelloc::lookupRecordCollision(2, key(2, 2), m);
  EXPECT_EQ(l.position, -1);
  EXPECT_FALSE(brelloc::lookupRecordCollision(7, key(7, 9), m).isPresent());
}

// The forms differ in argument order: at and atMaybe take the map first, the defaulting forms take
// the default and then the key, and lookupHashed takes the hash ahead of the key. Id 6 has hash 7
// but is not stored, so its search goes through the collision node and falls back to -1.
TEST(Lookup, UserFacingFormsAndArgumentOrder) {
  Map m = sampleMap();
  EXPECT_EQ(brelloc::atMaybe(m, key(7, 5)), 50);
  EXPECT_EQ(brelloc::findWithDefault(-1, key(7, 5), m), 50);
  EXPECT_EQ(brelloc::lookupDefault(-1, key(7, 6), m), -1);
  EXPECT_EQ(brelloc::lookupHashed(1, key(1, 1), m), 10);
  EXPECT_EQ(brelloc::at(m, key(2, 2)), 20);
  EXPECT_EQ(brelloc::size(m), 5);
  EXPECT_EQ(brelloc::size(Map()), 0);
  EXPECT_TRUE(brelloc::null(brelloc::delete_(key(1, 1), brelloc::singleton(key(1, 1), 1))));
  EXPECT_FALSE(brelloc::null(m));
}

TEST(Lookup, AtRaisesKeyNotFoundWithItsCallStack) {
  Map m = sampleMap();
  // The entry that the failing lookup adds for its own error call. The comparison below covers the
  // whole entry, so a change to any of these fields breaks the test.
  const orlith::SrcLoc site{"error", "brelloc-0.1.0", "Brelloc.HashMap.Internal", "./Brelloc/HashMap/Internal",
                              740, 16, 740, 21};
  const orlith::SrcLoc callerEntry{"f", "app", "Main", "app/Main", 3, 1, 3, 9};
  struct Case {
    brelloc::CallContext ctx;
    std::vector<orlith::SrcLoc> expected;
  };
  // An empty context yields the error site alone. With the flag false the site goes in front of
  // the caller's entry; with it true the caller's stack is kept as it is and the site is left out.
  for (const Case& c : {Case{{}, {site}}, Case{{{{callerEntry}}, false}, {site, callerEntry}},
                        Case{{{{callerEntry}}, true}, {callerEntry}}}) {
    try {
      (void)brelloc::at(m, key(3, 3), c.ctx);
      FAIL() << "no error";
    } catch (const orlith::ErrorCall& e) {
      EXPECT_STREQ(e.what(), "Brelloc.HashMap.Internal.(!): key not found");
      ASSERT_TRUE(e.callStack());
      EXPECT_EQ(e.callStack()->entries, c.expected);
    }
  }
}

TEST(Lookup, NeverEvaluatesTheStoredValue) {
  int runs = 0;
  // The counter rises before the throw, so even a failed evaluation would leave a trace in runs.
  auto failing = orlith::Lazy<int>::defer([&]() -> int {
    ++runs;
    throw std::runtime_error("value");
  });
  Map m = brelloc::insert(key(7, 3), failing, sampleMap());
  EXPECT_TRUE(brelloc::member(key(7, 3), m));
  auto v = brelloc::lookupValue(key(7, 3), m);
  ASSERT_TRUE(v);
  // Holding the very cell that was passed in shows that insertion stored it without evaluating it.
  EXPECT_TRUE(v->cell()->sameCell(failing));
  EXPECT_TRUE(brelloc::lookupRecordCollision(7, key(7, 3), m).isPresent());
  // This check has to come before the final lookup, which does force the value and lets its
  // exception through.
  EXPECT_EQ(runs, 0);
  EXPECT_THROW((void)brelloc::lookup(key(7, 3), m), std::runtime_error);
}

TEST(Iteration, VisitsEntriesInEntryOrder) {
  // Root: index 1 (leaf 1), index 2 (leaf 2), index 7 (collision 3, 4, 5 in insertion order).
  Map m = sampleMap();
  std::vector<std::pair<int, int>> seen;
  for (auto e : m) seen.emplace_back(e.first.id, e.second);
  EXPECT_THAT(seen, testing::ElementsAre(std::make_pair(1, 10), std::make_pair(2, 20), std::make_pair(3, 30),
                                         std::make_pair(4, 40), std::make_pair(5, 50)));
  EXPECT_EQ(Map().begin(), Map().end());
  // A deeper trie: children in index order, each subtree before the next child.
  Map d;
  // Hashes 0x1, 0x21 and 0x41 share root index 1 and have indexes 0, 1 and 2 one level down, while
  // 0x3 has root index 3. That gives 0x1, 0x21, 0x41, 0x3, whatever the insertion order.
  for (std::uint64_t h : {0x21ULL, 0x1ULL, 0x41ULL, 0x3ULL}) d = brelloc::insert(key(h, static_cast<int>(h)), 0, d);
  std::vector<int> order;
  for (auto it = d.begin(); it != d.end(); ++it) order.push_back(it->first.id);
  EXPECT_THAT(order, testing::ElementsAre(0x1, 0x21, 0x41, 0x3));
}

TEST(Iteration, ReadingAnEntryEvaluatesOnlyItsValue) {
  int runs = 0;
  // The function returns the incremented counter, so a second evaluation would give 2. Reading the
  // entry twice and getting 1 both times shows that the first result was kept.
  Map m = brelloc::insert(key(1, 1), orlith::Lazy<int>::defer([&] { return ++runs; }), sampleMap());
  auto it = m.begin();
  EXPECT_EQ(it.key().id, 1);
  EXPECT_TRUE(it.stored().isDeferred());
  EXPECT_EQ(runs, 0);
  EXPECT_EQ((*it).second, 1);
  EXPECT_EQ((*it).second, 1);
  EXPECT_EQ(runs, 1);
}

// ---- deletion ----

TEST(Delete, AbsentKeyGivesTheVerySameMap) {
  Map m = sampleMap();
  // Each key misses in its own way: an empty slot, a leaf with equal hash but another id, a
  // collision node without the id, a leaf whose hash differs only in bit 50, and hash 39 = 7 + 32,
  // which lands on the collision node's slot with a different full hash.
  for (const Key& k : {key(3, 3), key(1, 9), key(7, 9), key(1 + (1ULL << 50), 1), key(39, 1)}) {
    EXPECT_EQ(rootId(brelloc::delete_(k, m)), rootId(m)) << k.h << " " << k.id;
  }
  EXPECT_TRUE(brelloc::delete_(key(1, 1), Map()).empty());
  Map leaf = brelloc::singleton(key(1, 1), 1);
  EXPECT_EQ(rootId(brelloc::delete_(key(1, 2), leaf)), rootId(leaf));
  EXPECT_TRUE(brelloc::delete_(key(1, 1), leaf).empty());
}

// The two node kinds put their operands on opposite sides, which a user-defined == can observe. A
// leaf compares stored with searched, giving (1, 2); a collision node compares searched with
// stored, giving (4, 1) and then (4, 3).
TEST(Delete, OperandOrderLeafStoredLeftCollisionCallerLeft) {
  Map leaf = brelloc::singleton(key(1, 1, 1), 1);
  comparisons().clear();
  (void)brelloc::delete_(key(1, 1, 2), leaf);
  EXPECT_THAT(comparisons(), testing::ElementsAre(std::make_pair(1, 2)));
  Map coll = brelloc::insert(key(1, 2, 3), 2, leaf);
  // The insertion just above compares keys too, so the log is cleared again before the deletion.
  comparisons().clear();
  (void)brelloc::delete_(key(1, 2, 4), coll);
  EXPECT_THAT(comparisons(), testing::ElementsAre(std::make_pair(4, 1), std::make_pair(4, 3)));
}

TEST(Delete, TwoLeafRootLiftsTheOtherLeaf) {
  Map m = brelloc::insert(key(2, 2), 2, brelloc::singleton(key(1, 1), 1));
  Map r = brelloc::delete_(key(1, 1), m);
  EXPECT_EQ(bi::view(checked(r)).kind(), Kind::Leaf);
  // The surviving leaf becomes the root itself and is shared with the old map, not rebuilt.
  EXPECT_TRUE(sameChild(bi::view(r), bi::view(m).child(1)));
}

TEST(Delete, LeafNextToABranchLeavesAOneChildNode) {
  // Leaf at index 1; a branch at index 2 (hashes 2 and 2 + 32).
  Map m = brelloc::insert(key(34, 3), 3, brelloc::insert(key(2, 2), 2, brelloc::singleton(key(1, 1), 1)));
  // Taken before the deletion, so that the result can be shown to reuse the same branch.
  const void* branch = bi::view(m).child(1).id();
  Map r = brelloc::delete_(key(1, 1), checked(m));
  auto v = bi::view(checked(r));
  EXPECT_EQ(v.kind(), Kind::BitmapIndexed);
  EXPECT_EQ(v.bitmap(), 1u << 2);
  EXPECT_EQ(v.child(0).id(), branch);
}

// Deleting the leaf beside a branch leaves that branch the lone child of its node; the
// node stays (a branch is never lifted), at the root and below it.
TEST(Delete, LoneBranchChildStaysInItsNodeAtEveryDepth) {
  for (int depth : {0, 1, 2}) {
    const int s = 5 * depth;  // the keys below agree in their lowest s bits (all zero)
    // At depth 1, s is 5: the leaf's hash is 32 and the branch keys are 64 and 1088. All have root
    // index 0; one level down the leaf has index 1 and the other two share index 2, parting only
    // at the level below.
    const Key leaf = key(1ULL << s, 1);
    const Key b1 = key(2ULL << s, 2), b2 = key((2ULL << s) | (1ULL << (s + 5)), 3);
    Map m = brelloc::insert(b2, 3, brelloc::insert(b1, 2, brelloc::singleton(leaf, 1)));
    // Index 31 comes after index 0, so the path under test stays child 0 of the root.
    if (depth > 0) m = brelloc::insert(key(31, 4), 4, m);  // a sibling at the root
    auto down = [&](bi::NodeView<Key, int> v) {
      for (int d = 0; d < depth; ++d) v = v.child(0);
      return v;
    };
    const auto before = down(bi::view(checked(m)));
    ASSERT_EQ(before.childCount(), 2) << depth;
    const void* branch = before.child(1).id();
    Map r = brelloc::delete_(leaf, m);
    const auto after = down(bi::view(checked(r)));
    EXPECT_EQ(after.kind(), Kind::BitmapIndexed) << depth;
    EXPECT_EQ(after.bitmap(), 1u << 2) << depth;
    EXPECT_EQ(after.child(0).id(), branch) << depth;
    EXPECT_FALSE(brelloc::member(leaf, r)) << depth;
    EXPECT_EQ(brelloc::lookup(b1, r), 2) << depth;
    EXPECT_EQ(brelloc::lookup(b2, r), 3) << depth;
    if (depth > 0) {
      EXPECT_EQ(brelloc::lookup(key(31, 4), r), 4);
    }
  }
}

TEST(Delete, LoneLeafIsLiftedTwoLevels) {
  // A and B agree in bits 0-9, differ in 10-14; C differs from A in bits 0-4.
  const Key a = key(0x005, 1), b = key(0x405, 2), c = key(0x006, 3);
  // All of A's neighbours below the root go away with B, so A rises past the one-child branch as
  // well. It stops in the root, where C still takes another slot.
  Map m = brelloc::insert(c, 3, brelloc::insert(b, 2, brelloc::singleton(a, 1)));
  auto v = bi::view(checked(m));
  ASSERT_EQ(v.childCount(), 2);
  EXPECT_EQ(v.child(0).childCount(), 1);
  EXPECT_EQ(v.child(0).child(0).childCount(), 2);
  Map r = brelloc::delete_(b, m);
  auto w = bi::view(checked(r));
  ASSERT_EQ(w.childCount(), 2);
  EXPECT_TRUE(sameChild(w.child(0), v.child(0).child(0).child(0)));
  EXPECT_EQ(w.child(1).kind(), Kind::Leaf);
}

TEST(Delete, FullNodeLosingAChildBecomesThirtyOneChildren) {
  Map m;
  for (int i = 0; i < 32; ++i) m = brelloc::insert(key(static_cast<std::uint64_t>(i), i), i, m);
  // Hash 35 has the same low five bits as 3, so child 3 turns from a leaf into a branch while the
  // root keeps its 32 children.
  m = brelloc::insert(key(3 + 32, 100), 100, m);  // child 3 holds two keys
  ASSERT_EQ(bi::view(m).kind(), Kind::Full);
  Map r = brelloc::delete_(key(7, 7), m);
  auto v = bi::view(checked(r));
  EXPECT_EQ(v.kind(), Kind::BitmapIndexed);
  EXPECT_EQ(v.bitmap(), 0xFFFFFFFFu & ~(1u << 7));
  // Children below slot 7 keep their index and later ones move down by one: new child 7 is old
  // child 8. All are shared with the old map.
  for (int i = 0; i < 31; ++i) EXPECT_TRUE(sameChild(v.child(i), bi::view(m).child(i < 7 ? i : i + 1)));
  Map f = brelloc::delete_(key(3 + 32, 100), m);
  EXPECT_EQ(bi::view(checked(f)).kind(), Kind::Full);
  // A Full node never lifts: its child 3 is a leaf again, inside the Full node.
  EXPECT_EQ(bi::view(f).child(3).kind(), Kind::Leaf);
}

TEST(Delete, CollisionsShrinkToALeafAtTwoPairs) {
  Map two = brelloc::insert(key(7, 2), orlith::Lazy<int>::value(2), brelloc::singleton(key(7, 1, 5), 1));
  for (int gone : {1, 2}) {
    Map r = brelloc::delete_(key(7, gone), two);
    auto v = bi::view(checked(r));
    ASSERT_EQ(v.kind(), Kind::Leaf);
    EXPECT_EQ(v.hash(), 7u);
    // The ids are 1 and 2, so 3 - gone names the one that stays.
    EXPECT_EQ(v.key().id, 3 - gone);
  }
  // The remaining leaf holds the very same value object.
  EXPECT_TRUE(bi::view(brelloc::delete_(key(7, 1), two)).value().sameObject(bi::view(two).value(1)));
  // With three pairs the node remains a collision node after one is removed, and the others keep
  // their order.
  Map three = brelloc::insert(key(7, 3), 3, two);
  Map r = brelloc::delete_(key(7, 2), three);
  auto v = bi::view(checked(r));
  ASSERT_EQ(v.pairCount(), 2);
  EXPECT_EQ(v.key(0).id, 1);
  EXPECT_EQ(v.key(1).id, 3);
}

TEST(Delete, KeyExistsRemovesThePositionItIsGiven) {
  Map m = sampleMap();
  auto r = brelloc::lookupRecordCollision(2, key(2, 2), m);
  // The lookup above compares keys, so the log is cleared to show that deletion by position
  // compares none.
  comparisons().clear();
  Map a = brelloc::deleteKeyExists(r.position, 2, key(2, 2), m);
  EXPECT_TRUE(comparisons().empty());
  EXPECT_EQ(bi::shape(a), bi::shape(brelloc::delete_(key(2, 2), m)));
  Map b = brelloc::deleteKeyExists(1, 7, key(7, 4), m);
  // Root slots 1, 2 and 7 are in use, which makes the collision node child 2. Removing position 1
  // takes out id 4.
  auto v = bi::view(checked(b)).child(2);
  ASSERT_EQ(v.pairCount(), 2);
  EXPECT_EQ(v.key(0).id, 3);
  EXPECT_EQ(v.key(1).id, 5);
  // Two pairs: position 0 keeps pair 1, any other keeps pair 0.
  Map two = brelloc::insert(key(9, 2), 2, brelloc::singleton(key(9, 1), 1));
  EXPECT_EQ(bi::view(brelloc::deleteKeyExists(0, 9, key(9, 1), two)).key().id, 2);
  EXPECT_EQ(bi::view(brelloc::deleteKeyExists(1, 9, key(9, 2), two)).key().id, 1);
  // Position 5 lies beyond the three stored pairs and is rejected.
  EXPECT_THROW((void)brelloc::deleteKeyExists(5, 7, key(7, 4), m), std::invalid_argument);
}
