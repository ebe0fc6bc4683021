// The hash set's operations: tie-breaks (which element object stays), identity of
// unchanged sets, node building of filter, evaluation order of the folds, and that
// no walk reads a value a map brought in through fromMap.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "brelloc/hash_set.hpp"
#include "support.hpp"

using namespace brelloc_test;
namespace bi = brelloc::internal;
using Set = brelloc::HashSet<Key>;
using brelloc::setFromList;
using orlith::Unit;

namespace {

// (id, tag) of the stored elements in entry order.
std::vector<std::pair<int, int>> stored(const Set& s) {
  std::vector<std::pair<int, int>> out;
  for (const Key& k : s) out.emplace_back(k.id, k.tag);
  return out;
}

// Identity of the root node, used to tell an unchanged set from an equal one that was rebuilt. The
// pointer is only compared, never read through.
const void* rootOfSet(const Set& s) { return bi::view(s.asMap()).id(); }

// A unit that raises when read.
orlith::Lazy<Unit> failingUnit() {
  return orlith::Lazy<Unit>::defer([]() -> Unit { throw std::runtime_error("unit read"); });
}

// A set over {a, b, c} whose every value raises when read.
Set setOfFailingUnits() {
  // Goes through a map because inserting into a set offers no way to supply the unit. The hashes
  // are 7, 14 and 21 for ids 1, 2 and 3, so a test that looks up or deletes an element has to
  // repeat the matching hash.
  brelloc::HashMap<Key, Unit> m;
  for (int id : {1, 2, 3}) m = brelloc::insert<Key, Unit>(key(static_cast<std::uint64_t>(id) * 7, id), failingUnit(), m);
  return brelloc::fromMap(m);
}

}  // namespace

// Each case inserts x and checks three things: which tags are stored and in what order, whether
// the root is the same node, and that the input set still reads as before.
TEST(HashSetTieBreaks, InsertionKeepsOrReplacesTheStoredElement) {
  const std::uint64_t h = 5;
  struct Case {
    const char* what;
    Set s;
    Key x;
    std::vector<std::pair<int, int>> after;
    bool sameSet;
  };
  // This unit is made here with Lazy::value and is not the one the set's own operations store. The
  // table expects insertion to notice the difference and write a new leaf holding tag 11.
  brelloc::HashMap<Key, Unit> deferred = brelloc::insert<Key, Unit>(key(h, 1, 10), orlith::Lazy<Unit>::value(Unit{}), {});
  // Two keys with different hashes and int values. keysSet has to replace the values with units
  // that insertion treats as unchanged, or the stored tag 10 would be lost.
  brelloc::HashMap<Key, int> ints = brelloc::insert(key(h, 1, 10), 7, brelloc::insert(key(9, 2, 20), 8, Map{}));
  const std::vector<Case> cases = {
      {"leaf with the shared unit keeps the stored element", setFromList({key(h, 1, 10)}), key(h, 1, 11), {{1, 10}}, true},
      {"leaf with a deferred unit from fromMap stores the new element", brelloc::fromMap(deferred), key(h, 1, 11),
       {{1, 11}}, false},
      {"keysSet result keeps the stored element", brelloc::keysSet(ints), key(h, 1, 11), {{1, 10}, {2, 20}}, true},
      {"collision: the new element takes the old slot", setFromList({key(h, 1, 10), key(h, 2, 20)}), key(h, 1, 11),
       {{1, 11}, {2, 20}}, false},
      {"new element of a leaf's hash goes second", setFromList({key(h, 1, 10)}), key(h, 2, 20), {{1, 10}, {2, 20}},
       false},
      {"new element of a collision's hash is appended", setFromList({key(h, 2, 20), key(h, 1, 10)}), key(h, 3, 30),
       {{2, 20}, {1, 10}, {3, 30}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = stored(c.s);
    Set r = brelloc::insert(c.x, c.s);
    checked(r.asMap());
    EXPECT_EQ(stored(r), c.after);
    // Tests both directions: a case marked false must produce a new root, so an insertion that
    // wrongly returned its input would fail too.
    EXPECT_EQ(rootOfSet(r) == rootOfSet(c.s), c.sameSet);
    EXPECT_EQ(stored(c.s), before);  // the old version is unchanged
  }
}

// Building from a list follows the same rules as repeated insertion. With tags 10, 20, 11 under
// hash 3, ids 1 and 2 first form a collision, and the second id 1 then overwrites slot 0, giving
// tags 11 and 20.
TEST(HashSetTieBreaks, ListConstructionAndMapKeepTheFirstInALeafTheLaterInACollision) {
  // Equal elements alone under their hash: the first stays.
  EXPECT_EQ(stored(setFromList({key(3, 1, 10), key(3, 1, 11)})), (std::vector<std::pair<int, int>>{{1, 10}}));
  // Meeting inside a collision: the later one takes the slot.
  EXPECT_EQ(stored(setFromList({key(3, 1, 10), key(3, 2, 20), key(3, 1, 11)})),
            (std::vector<std::pair<int, int>>{{1, 11}, {2, 20}}));
  // map: images in entry order, the first image kept in a leaf.
  Set s = setFromList({key(1, 1, 1), key(2, 2, 2), key(3, 3, 3)});
  // All three images are equal and share hash 40, so they never form a collision and the image of
  // the first entry, tag 1, survives.
  Set m = brelloc::map([](const Key& k) { return key(40, 9, k.tag); }, s);
  EXPECT_EQ(stored(m), (std::vector<std::pair<int, int>>{{9, 1}}));
}

TEST(HashSetTieBreaks, UnionIntersectionAndDifferenceKeepTheDocumentedObjects) {
  Set leafA = setFromList({key(5, 1, 10), key(6, 2, 10)});
  Set leafB = setFromList({key(5, 1, 20), key(7, 3, 20)});
  EXPECT_EQ(stored(brelloc::union_(leafA, leafB)), (std::vector<std::pair<int, int>>{{1, 10}, {2, 10}, {3, 20}}));
  // Left collision against a right leaf: the right element in the left slot.
  Set collA = setFromList({key(5, 1, 10), key(5, 4, 10)});
  // Id 1 takes tag 20 from the right but stays in front of id 4, so the element changes while the
  // order of the collision does not.
  EXPECT_EQ(stored(brelloc::union_(collA, setFromList({key(5, 1, 20)}))),
            (std::vector<std::pair<int, int>>{{1, 20}, {4, 10}}));
  // unions: the first set holding the element wins.
  Set u = brelloc::unions({setFromList({key(8, 1, 1)}), setFromList({key(8, 1, 2)}), setFromList({key(8, 1, 3)})});
  // All three sets hold an equal element alone in a leaf, so tag 1 of the first one stays.
  EXPECT_EQ(stored(u), (std::vector<std::pair<int, int>>{{1, 1}}));
  EXPECT_TRUE(brelloc::null(brelloc::unions(std::vector<Set>{})));
  // intersection: the first set's element, except a leaf of the second against a
  // collision of the first.
  EXPECT_EQ(stored(brelloc::intersection(leafA, leafB)), (std::vector<std::pair<int, int>>{{1, 10}}));
  // Only id 1 is common, and it carries tag 20 from the second set, the same exception as in the
  // union above.
  EXPECT_EQ(stored(brelloc::intersection(collA, setFromList({key(5, 1, 20)}))),
            (std::vector<std::pair<int, int>>{{1, 20}}));
  // Elements match by id whatever their tags, so id 1 is removed and id 2 is left.
  EXPECT_EQ(stored(brelloc::difference(leafA, leafB)), (std::vector<std::pair<int, int>>{{2, 10}}));
}

TEST(HashSetIdentity, NoChangeGivesTheVerySameSet) {
  std::vector<Key> keys;
  // Multiplying by an odd constant modulo 2^64 maps different i to different hashes, so no two of
  // the 200 keys collide and each sits in a leaf of its own. Insertion of an equal key then keeps
  // the stored element.
  for (int i = 0; i < 200; ++i) keys.push_back(key(static_cast<std::uint64_t>(i) * 0x9E3779B97F4A7C15ULL, i, i));
  Set s = setFromList(keys);
  brelloc::HashMap<Key, int> m;
  for (const Key& k : keys) m = brelloc::insert(k, 1, m);
  Set ks = brelloc::keysSet(m);
  // Runs the same checks on a set built from a list and on one derived from a map's keys, since
  // both must hold units that insertion treats as unchanged.
  for (const Set* t : {&s, &ks}) {
    EXPECT_EQ(rootOfSet(brelloc::insert(key(keys[77].h, 77, 999), *t)), rootOfSet(*t));
    EXPECT_EQ(rootOfSet(brelloc::delete_(key(12345, 100000), *t)), rootOfSet(*t));
    // The hash belongs to a stored element but the id does not, so the search reaches a leaf and
    // must still leave the set alone.
    EXPECT_EQ(rootOfSet(brelloc::delete_(key(keys[5].h, 100000), *t)), rootOfSet(*t));
  }
  // Deleting one of two colliding elements leaves a single leaf.
  Set c = brelloc::delete_(key(4, 1), setFromList({key(4, 1), key(4, 2)}));
  // A collision node needs at least two entries, so the lone survivor has to change its node kind.
  EXPECT_EQ(bi::view(c.asMap()).kind(), Kind::Leaf);
}

TEST(HashSetFilter, RebuildsBranchesAndSharesOnlyLeaves) {
  std::vector<Key> keys;
  // Hashes 0 to 31 fill every slot of one node, which gives the Full root asserted below.
  for (int i = 0; i < 32; ++i) keys.push_back(key(static_cast<std::uint64_t>(i), i));
  Set full = setFromList(keys);
  ASSERT_EQ(bi::view(full.asMap()).kind(), Kind::Full);
  Set all = brelloc::filter([](const Key&) { return true; }, full);
  EXPECT_EQ(stored(all), stored(full));
  // Even when everything is kept, filter builds a new root, so callers cannot use root identity to
  // detect that nothing was removed.
  EXPECT_NE(rootOfSet(all), rootOfSet(full));
  EXPECT_EQ(bi::view(all.asMap()).kind(), Kind::Full);
  Set f31 = brelloc::filter([](const Key& k) { return k.id != 7; }, full);
  EXPECT_EQ(bi::view(f31.asMap()).kind(), Kind::BitmapIndexed);
  // Losing one child turns the full node into a bitmap node with only bit 7 clear, that is
  // 0xFFFFFF7F.
  EXPECT_EQ(bi::view(f31.asMap()).bitmap(), 0xFFFFFFFFu & ~(1u << 7));
  Set one = brelloc::filter([](const Key& k) { return k.id == 9; }, full);
  // A branch with a single leaf below it is not kept; the leaf itself becomes the root.
  EXPECT_EQ(bi::view(one.asMap()).kind(), Kind::Leaf);
  // One collision survivor becomes a leaf.
  Set c = brelloc::filter([](const Key& k) { return k.id == 2; }, setFromList({key(4, 1), key(4, 2), key(4, 3)}));
  EXPECT_EQ(bi::view(c.asMap()).kind(), Kind::Leaf);
  EXPECT_TRUE(brelloc::null(brelloc::filter([](const Key&) { return false; }, full)));
}

TEST(HashSetFolds, OrderNestingAndLaziness) {
  std::vector<Key> keys;
  for (int i = 0; i < 5; ++i) keys.push_back(key(static_cast<std::uint64_t>(i), i));
  // Equal hashes keep insertion order inside the collision, so the walk gives 0, 1, 2, 3, 9, 4 and
  // id 9 comes before id 4.
  keys.push_back(key(3, 9));  // a collision: 3 then 9
  Set s = setFromList(keys);
  // Adjacent literals join into "012394".
  const std::string order = "01239" "4";
  auto cat = [](std::string acc, const Key& k) { return acc + std::to_string(k.id); };
  EXPECT_EQ(brelloc::foldlStrict(cat, std::string(), s), order);
  EXPECT_EQ(brelloc::foldl([](const std::string& acc, const Key& k) { return acc + std::to_string(k.id); },
                           std::string(), s),
            order);
  std::string visited;
  // The strict right fold starts at the last entry: it calls the function on 4 first, then 9, 3,
  // 2, 1, 0. The innermost pair is therefore "(4z)", and each later call wraps it once more.
  std::string r = brelloc::foldrStrict(
      [&](const Key& k, std::string acc) {
        visited += std::to_string(k.id);
        return "(" + std::to_string(k.id) + acc + ")";
      },
      std::string("z"), s);
  EXPECT_EQ(visited, "49" "3210");
  EXPECT_EQ(r, "(0(1(2(3(9(4z))))))");
  EXPECT_EQ(brelloc::foldr([](const Key& k, const std::string& rest) { return std::to_string(k.id) + rest; },
                           std::string(), s),
            order);
  // A function that ignores the rest stops after the first element.
  int calls = 0;
  // Taking the rest as a Lazy and never forcing it is what ends the walk; the result is id 0 and
  // the start value -1 is not used.
  int first = brelloc::foldr(
      [&](const Key& k, const orlith::Lazy<int>&) {
        ++calls;
        return k.id;
      },
      -1, s);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(calls, 1);
  // With no entries the start value comes back and the function is not called, otherwise the
  // result would be 1.
  EXPECT_EQ(brelloc::foldr([](const Key&, int) { return 1; }, 42, Set{}), 42);
}

// Every value here throws when forced, so each call that returns normally shows that the operation
// worked from the keys alone, including those that build new sets.
TEST(HashSetFromMap, WalksNeverReadTheValues) {
  Set s = setOfFailingUnits();
  EXPECT_EQ(brelloc::size(s), 3);
  EXPECT_TRUE(brelloc::member(key(7, 1), s));
  EXPECT_EQ(brelloc::toList(s).size(), 3u);
  EXPECT_EQ(brelloc::size(brelloc::filter([](const Key& k) { return k.id != 2; }, s)), 2);
  EXPECT_EQ(brelloc::foldlStrict([](int a, const Key&) { return a + 1; }, 0, s), 3);
  EXPECT_EQ(brelloc::foldrStrict([](const Key&, int a) { return a + 1; }, 0, s), 3);
  EXPECT_EQ(brelloc::foldl([](int a, const Key&) { return a + 1; }, 0, s), 3);
  EXPECT_EQ(brelloc::foldr([](const Key&, int a) { return a + 1; }, 0, s), 3);
  EXPECT_TRUE(brelloc::isSubsetOf(s, s));
  // Hash 14 is the one given to id 2, so the right side really lacks an element and the answer
  // must be false.
  EXPECT_FALSE(brelloc::isSubsetOf(s, brelloc::delete_(key(14, 2), s)));
  EXPECT_EQ(brelloc::size(brelloc::map([](const Key& k) { return k; }, s)), 3);
  // Only id 1 is shared with the other set, hence sizes 3, 1 and 2 for union, intersection and
  // difference.
  EXPECT_EQ(brelloc::size(brelloc::union_(s, setFromList({key(7, 1)}))), 3);
  EXPECT_EQ(brelloc::size(brelloc::intersection(s, setFromList({key(7, 1)}))), 1);
  EXPECT_EQ(brelloc::size(brelloc::difference(s, setFromList({key(7, 1)}))), 2);
  // asMap, toMap and fromMap share the root.
  EXPECT_EQ(bi::view(brelloc::toMap(s)).id(), rootOfSet(s));
  // Going to a map and back must not copy or rebuild the trie, so the root is the same node.
  EXPECT_EQ(bi::view(brelloc::asMap(s)).id(), rootOfSet(brelloc::fromMap(brelloc::asMap(s))));
}

// The empty set is a subset of every set, itself included, while a set with elements is never a
// subset of the empty one.
TEST(HashSetSubset, EmptySides) {
  Set s = setFromList({key(1, 1), key(2, 2)});
  EXPECT_TRUE(brelloc::isSubsetOf(Set{}, s));
  EXPECT_TRUE(brelloc::isSubsetOf(Set{}, Set{}));
  EXPECT_FALSE(brelloc::isSubsetOf(s, Set{}));
  EXPECT_TRUE(brelloc::isSubsetOf(brelloc::singleton(key(2, 2)), s));
}
