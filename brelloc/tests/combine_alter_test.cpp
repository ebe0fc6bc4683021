// Combining insertion, adjustment, alteration, in-place insertion and construction
// from lists: what is deferred, how often it runs, which key object stays.
#include <gmock/gmock.h>

#include "support.hpp"

using namespace brelloc_test;
namespace bi = brelloc::internal;
using brelloc::Value;
using orlith::Lazy;

namespace {

Map leafAndCollision() {
  Map m = brelloc::singleton(key(1, 1, 1), 10);
  m = brelloc::insert(key(2, 2, 1), 20, m);
  return brelloc::insert(key(2, 3, 1), 30, m);
}

// The same entries with every value stored as a cell, so identity shortcuts can fire
// (a plain value stored inline is never the very same object as another).
Map cellMap() {
  Map m = brelloc::singleton(key(1, 1, 1), Lazy<int>::value(10));
  m = brelloc::insert(key(2, 2, 1), Lazy<int>::value(20), m);
  return brelloc::insert(key(2, 3, 1), Lazy<int>::value(30), m);
}

// The stored value objects of a map, in entry order.
std::vector<Value<int>> storedValues(const Map& m) {
  std::vector<Value<int>> out;
  for (auto it = m.begin(); it != m.end(); ++it) out.push_back(it.stored());
  return out;
}

}  // namespace

TEST(InsertWith, StoresADeferredApplicationNewValueFirst) {
  int calls = 0;
  auto f = [&](int newer, int older) {
    ++calls;
    return newer * 100 + older;
  };
  for (const Key& k : {key(1, 1, 5), key(2, 3, 5)}) {  // a leaf, a collision pair
    Map m = leafAndCollision();
    Map r = brelloc::insertWith(f, k, 7, m);
    EXPECT_NE(rootId(r), rootId(m));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(brelloc::lookup(k, r), 7 * 100 + *brelloc::lookup(k, m));
    EXPECT_EQ(brelloc::lookup(k, r), 7 * 100 + *brelloc::lookup(k, m));
    EXPECT_EQ(calls, 1);
    calls = 0;
    // The caller's key object is stored.
    for (auto it = r.begin(); it != r.end(); ++it) {
      if (it.key().id == k.id) {
        EXPECT_EQ(it.key().tag, 5);
      }
    }
    checked(r);
  }
  // An absent key gets the value itself.
  auto cell = Lazy<int>::value(3);
  Map a = brelloc::insertWith(f, key(9, 9), cell, leafAndCollision());
  EXPECT_TRUE(brelloc::lookupValue(key(9, 9), a)->cell()->sameCell(cell));
  // A failing f fails only when the value is read.
  Map bad = brelloc::insertWith([](int, int) -> int { throw std::runtime_error("f"); }, key(1, 1), 1, a);
  EXPECT_TRUE(brelloc::member(key(1, 1), bad));
  EXPECT_THROW((void)brelloc::lookup(key(1, 1), bad), std::runtime_error);
}

TEST(InsertWith, MillionDeferredCombinationsForceAndDropWithoutDeepRecursion) {
  brelloc::HashMap<std::uint64_t, std::uint64_t> m = brelloc::singleton<std::uint64_t, std::uint64_t>(1, 0);
  for (std::uint64_t i = 0; i < 1000000; ++i) {
    m = brelloc::insertWith([](std::uint64_t a, std::uint64_t b) { return a + b; }, std::uint64_t{1}, std::uint64_t{1}, m);
  }
  EXPECT_EQ(brelloc::lookup(std::uint64_t{1}, m), 1000000u);
  m = {};
  // And dropping a chain that was never forced.
  for (std::uint64_t i = 0; i < 1000000; ++i) {
    m = brelloc::insertWith([](std::uint64_t a, std::uint64_t b) { return a + b; }, std::uint64_t{2}, std::uint64_t{1}, m);
  }
  m = {};
  SUCCEED();
}

TEST(InsertModifying, IdentityShortcutKeepsTheMapAndTheOldKey) {
  Map m = cellMap();
  for (const Key& k : {key(1, 1, 9), key(2, 3, 9)}) {
    Map same = brelloc::insertModifying(Value<int>(0), [](const Value<int>& y) { return y; }, k, m);
    EXPECT_EQ(rootId(same), rootId(m));
    Map changed = brelloc::insertModifying(Value<int>(0), [](const Value<int>& y) { return Value<int>(y.force() + 1); },
                                           k, m);
    EXPECT_EQ(brelloc::lookup(k, changed), *brelloc::lookup(k, m) + 1);
    for (auto it = changed.begin(); it != changed.end(); ++it) {
      if (it.key().id == k.id) {
        EXPECT_EQ(it.key().tag, 9);
      }
    }
  }
  // Absent keys get x: a new collision pair at the end, or a new leaf.
  Map c = brelloc::insertModifying(Value<int>(5), [](const Value<int>& y) { return y; }, key(2, 4), m);
  EXPECT_EQ(bi::view(checked(c)).child(1).key(2).id, 4);
  // Leaf test: stored key left; collision scan: caller's key left.
  comparisons().clear();
  (void)brelloc::insertModifying(Value<int>(5), [](const Value<int>& y) { return y; }, key(1, 1, 7), m);
  EXPECT_THAT(comparisons(), testing::ElementsAre(std::make_pair(1, 7)));
  comparisons().clear();
  (void)brelloc::insertModifying(Value<int>(5), [](const Value<int>& y) { return y; }, key(2, 3, 7), m);
  EXPECT_THAT(comparisons(), testing::ElementsAre(std::make_pair(7, 1), std::make_pair(7, 1)));
}

TEST(Adjust, AbsentKeysKeepTheMapPresentKeysRebuild) {
  Map m = cellMap();
  int calls = 0;
  auto f = [&](int x) {
    ++calls;
    return x + 1;
  };
  for (const Key& k : {key(1, 2), key(2, 9), key(3, 3), key(1 + (1ULL << 40), 1)}) {
    EXPECT_EQ(rootId(brelloc::adjust(f, k, m)), rootId(m));
    EXPECT_EQ(rootId(brelloc::adjustValue([](const Value<int>& y) { return y; }, k, m)), rootId(m));
  }
  EXPECT_TRUE(brelloc::adjust(f, key(1, 1), Map()).empty());
  // adjust rebuilds even when f would return its argument; adjustValue does not.
  Map a = brelloc::adjust([](int x) { return x; }, key(2, 3), m);
  EXPECT_NE(rootId(a), rootId(m));
  EXPECT_EQ(rootId(brelloc::adjustValue([](const Value<int>& y) { return y; }, key(2, 3), m)), rootId(m));
  Map b = brelloc::adjust(f, key(2, 3, 4), m);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(brelloc::lookup(key(2, 3), b), 31);
  EXPECT_EQ(calls, 1);
  auto coll = bi::view(checked(b)).child(1);
  EXPECT_EQ(coll.key(1).tag, 4);  // same position, caller's key
  EXPECT_EQ(coll.key(0).id, 2);
}

// ---- alteration ----

namespace {
// f for the effectful forms: records its calls, deletes when asked, else keeps the entry.
struct Recorder {
  int* calls;
  bool remove;
  orlith::Identity<std::optional<Value<int>>> operator()(const brelloc::Entry<int>& e) const {
    ++*calls;
    if (remove) return {std::nullopt};
    return {e.force()};
  }
};
}  // namespace


TEST(Alter, PlainFunctionsFollowInsertAndDelete) {
  Map m = leafAndCollision();
  auto keep = [](std::optional<int> v) { return v; };
  EXPECT_EQ(rootId(brelloc::alter(keep, key(9, 9), m)), rootId(m));
  Map del = brelloc::alter([](std::optional<int>) -> std::optional<int> { return std::nullopt; }, key(2, 2), m);
  EXPECT_FALSE(brelloc::member(key(2, 2), checked(del)));
  Map ins = brelloc::alter([](std::optional<int> v) { return std::optional<int>(v.value_or(0) + 5); }, key(3, 7), m);
  EXPECT_EQ(brelloc::lookup(key(3, 7), checked(ins)), 5);
  // update calls f only for a present key.
  int calls = 0;
  auto f = [&](int x) -> std::optional<int> {
    ++calls;
    if (x == 10) return std::nullopt;
    return x * 2;
  };
  EXPECT_EQ(rootId(brelloc::update(f, key(7, 7), m)), rootId(m));
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(brelloc::member(key(1, 1), brelloc::update(f, key(1, 1), m)));
  EXPECT_EQ(brelloc::lookup(key(2, 3), brelloc::update(f, key(2, 3), m)), 60);
}

TEST(Alter, RawFormRunsTheLookupOnlyWhenTheEntryIsRead) {
  // With a stored cell, returning the entry unchanged keeps a leaf's map.
  auto cell = Lazy<int>::value(1);
  Map m = brelloc::insert(key(1, 1), cell, leafAndCollision());
  Map same = brelloc::alter([](const brelloc::Entry<int>& e) { return e.force(); }, key(1, 1), m);
  EXPECT_EQ(rootId(same), rootId(m));
  // A function that ignores the entry: no lookup, so the key is hashed once (by the deletion).
  hashCalls() = 0;
  Map none = brelloc::alter([](const brelloc::Entry<int>&) -> std::optional<Value<int>> { return std::nullopt; },
                            key(9, 9), m);
  EXPECT_EQ(rootId(none), rootId(m));
  EXPECT_EQ(hashCalls(), 1);
  hashCalls() = 0;
  (void)brelloc::alter([](const brelloc::Entry<int>& e) { return e.force(); }, key(9, 9), m);
  EXPECT_EQ(hashCalls(), 2);
  // alterF hashes once, also when it reads the entry.
  hashCalls() = 0;
  int calls = 0;
  (void)brelloc::alterF<orlith::IdentityK>(Recorder{&calls, false}, key(1, 1), m);
  EXPECT_EQ(hashCalls(), 1);
}

TEST(AlterF, EagerKeepsTheVerySameValueEvenInACollisionLazyRebuilds) {
  auto cell = Lazy<int>::value(30);
  Map m = brelloc::insert(key(2, 3), cell, leafAndCollision());
  int calls = 0;
  auto eager = brelloc::alterFEager<orlith::IdentityK>(Recorder{&calls, false}, key(2, 3), m);
  EXPECT_EQ(rootId(eager.value), rootId(m));
  auto lazy = brelloc::alterF<orlith::IdentityK>(Recorder{&calls, false}, key(2, 3), m);
  EXPECT_NE(rootId(lazy.value), rootId(m));
  EXPECT_EQ(bi::shape(lazy.value), bi::shape(m));
  EXPECT_EQ(calls, 2);
  // Absent key, nothing returned: the very same map inside the effect.
  for (bool eagerForm : {true, false}) {
    auto r = eagerForm ? brelloc::alterFEager<orlith::IdentityK>(Recorder{&calls, true}, key(8, 8), m)
                       : brelloc::alterF<orlith::IdentityK>(Recorder{&calls, true}, key(8, 8), m);
    EXPECT_EQ(rootId(r.value), rootId(m));
  }
  // Deleting a present key through either form.
  for (bool eagerForm : {true, false}) {
    auto r = eagerForm ? brelloc::alterFEager<orlith::IdentityK>(Recorder{&calls, true}, key(2, 2), m)
                       : brelloc::alterF<orlith::IdentityK>(Recorder{&calls, true}, key(2, 2), m);
    EXPECT_FALSE(brelloc::member(key(2, 2), checked(r.value)));
    EXPECT_EQ(brelloc::size(r.value), 2);
  }
}

TEST(AlterF, FunctionRunsOnceFinishingStepOncePerResult) {
  Map m = leafAndCollision();
  int fCalls = 0;
  auto f = [&](std::optional<int> cur) {
    ++fCalls;
    return std::vector<std::optional<int>>{std::nullopt, cur.value_or(0) + 1, 42};
  };
  for (bool eagerForm : {true, false}) {
    fCalls = 0;
    auto maps = eagerForm ? brelloc::alterFEager<orlith::VectorK>(f, key(2, 3, 8), m)
                          : brelloc::alterF<orlith::VectorK>(f, key(2, 3, 8), m);
    EXPECT_EQ(fCalls, 1);
    ASSERT_EQ(maps.size(), 3u);
    EXPECT_FALSE(brelloc::member(key(2, 3), checked(maps[0])));
    EXPECT_EQ(brelloc::lookup(key(2, 3), checked(maps[1])), 31);
    EXPECT_EQ(brelloc::lookup(key(2, 3), checked(maps[2])), 42);
    EXPECT_EQ(bi::view(maps[2]).child(1).key(1).tag, 8);
    // The same entries as alter with the corresponding function.
    Map viaAlter = brelloc::alter([](std::optional<int> c) { return std::optional<int>(c.value_or(0) + 1); }, key(2, 3), m);
    EXPECT_EQ(bi::shape(viaAlter), bi::shape(maps[1]));
  }
  // The const effect never runs the finishing step.
  auto c = brelloc::alterF<orlith::ConstK<std::string>>(
      [](std::optional<int>) { return orlith::Const<std::string, std::optional<int>>{"seen"}; }, key(1, 1), m);
  EXPECT_EQ(c.value, "seen");
}

TEST(AlterF, WeirdIgnoresItsProbes) {
  Map m = leafAndCollision();
  int calls = 0;
  auto r = brelloc::alterFWeird<orlith::IdentityK>(brelloc::test_bottom<int>(), brelloc::test_bottom<std::string>(),
                                                      Recorder{&calls, true}, key(1, 1), m);
  EXPECT_EQ(brelloc::size(r.value), 2);
  EXPECT_EQ(calls, 1);
}

TEST(AlterF, SentinelsRaiseTheirTexts) {
  struct Case {
    std::function<void()> run;
    std::string text;
    int line, startCol, endCol;
  };
  for (const Case& c : {Case{[] { brelloc::test_bottom<int>().force(); },
                             "Brelloc.HashMap.alterF internal error: hit test_bottom", 1283, 15, 20},
                        Case{[] { brelloc::test_bottom<int>().force(); },
                             "Brelloc.HashMap.alterF internal error: hit test_bottom", 1283, 15, 20},
                        Case{[] { brelloc::bogus(orlith::unit); }, "Brelloc.HashMap.alterF internal error: hit bogus#",
                             1288, 12, 17}}) {
    try {
      c.run();
      FAIL() << "no error";
    } catch (const orlith::ErrorCall& e) {
      EXPECT_EQ(e.message(), c.text);
      ASSERT_TRUE(e.callStack());
      EXPECT_EQ(e.callStack()->entries,
                std::vector<orlith::SrcLoc>({{"error", "brelloc-0.1.0", "Brelloc.HashMap.Internal",
                                                "./Brelloc/HashMap/Internal", c.line, c.startCol, c.line, c.endCol}}));
    }
  }
}

// ---- in-place insertion and construction from lists ----

TEST(FromList, LaterPairsWinWithTheirKey) {
  EXPECT_TRUE(brelloc::fromList(std::vector<std::pair<Key, int>>{}).empty());
  Map m = brelloc::fromList<Key, int>({{key(1, 1, 1), 1}, {key(1, 1, 2), 2}});
  EXPECT_EQ(brelloc::size(m), 1);
  EXPECT_EQ(bi::view(m).key().tag, 2);
  EXPECT_EQ(brelloc::lookup(key(1, 1), m), 2);
  // The very same value object keeps the first key in a leaf.
  auto cell = Lazy<int>::value(1);
  auto same = brelloc::fromList<Key, int>(
      std::vector<std::pair<Key, Lazy<int>>>{{key(1, 1, 1), cell}, {key(1, 1, 2), cell}});
  EXPECT_EQ(bi::view(same).key().tag, 1);
  // Colliding keys keep their order of first appearance; a duplicate replaces in place.
  Map c = brelloc::fromList<Key, int>({{key(5, 1), 1}, {key(5, 2), 2}, {key(5, 3), 3}, {key(5, 2, 9), 20}});
  auto v = bi::view(checked(c));
  ASSERT_EQ(v.pairCount(), 3);
  EXPECT_EQ(v.key(1).tag, 9);
  EXPECT_EQ(v.value(1).force(), 20);
  EXPECT_EQ(v.key(2).id, 3);
}

TEST(FromList, WithNestsLaterValuesFirstAndDefers) {
  int calls = 0;
  auto f = [&](const std::string& newer, const std::string& older) {
    ++calls;
    return "f(" + newer + "," + older + ")";
  };
  brelloc::HashMap<int, std::string> m = brelloc::fromListWith(f, std::vector<std::pair<int, std::string>>{{1, "a"}, {1, "b"}, {2, "x"}, {1, "c"}});
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(brelloc::lookup(1, m), "f(c,f(b,a))");
  EXPECT_EQ(brelloc::lookup(2, m), "x");
  auto bad = brelloc::fromListWith([](int, int) -> int { throw std::runtime_error("f"); },
                                   std::vector<std::pair<int, int>>{{1, 1}, {1, 2}});
  EXPECT_THROW((void)brelloc::lookup(1, bad), std::runtime_error);

  std::vector<int> keyTags;
  Map k = brelloc::fromListWithKey(
      [&](const Key& kk, int newer, int older) {
        keyTags.push_back(kk.tag);
        return newer - older;
      },
      std::vector<std::pair<Key, int>>{{key(3, 1, 1), 10}, {key(3, 1, 2), 3}});
  EXPECT_EQ(bi::view(k).key().tag, 2);
  EXPECT_EQ(brelloc::lookup(key(3, 1), k), 3 - 10);
  EXPECT_THAT(keyTags, testing::ElementsAre(2));
}

TEST(UnsafeInsert, WritesIntoTheBranchesItAloneHolds) {
  Map m;
  for (int i = 0; i < 40; ++i) m = brelloc::insert(key(static_cast<std::uint64_t>(i), i), i, m);
  ASSERT_EQ(bi::view(m).kind(), Kind::Full);
  const void* root = rootId(m);
  Map r = brelloc::unsafeInsert(key(3, 100), 100, std::move(m));
  EXPECT_EQ(rootId(r), root);
  EXPECT_EQ(brelloc::lookup(key(3, 100), checked(r)), 100);
  // A map that shares the root is never changed: the path is copied instead.
  Map shared = r;
  Map s = brelloc::unsafeInsert(key(4, 200), 200, shared);
  EXPECT_NE(rootId(s), rootId(shared));
  EXPECT_FALSE(brelloc::member(key(4, 200), shared));
  EXPECT_TRUE(brelloc::member(key(4, 200), s));
}

TEST(UnsafeInsert, WithKeyAlwaysBuildsANewLeafCallingFAtOnce) {
  Map m = brelloc::insert(key(1, 2), 2, brelloc::singleton(key(1 + 32, 1), 1));
  const void* leaf = bi::view(m).child(0).id();
  int calls = 0;
  Map r = brelloc::unsafeInsertWithKey(
      [&](const Key&, const Value<int>&, const Value<int>& old) {
        ++calls;
        return old;
      },
      key(1 + 32, 1), 5, std::move(m));
  EXPECT_EQ(calls, 1);
  EXPECT_NE(bi::view(r).child(0).child(1).id(), leaf);
  EXPECT_EQ(brelloc::lookup(key(1 + 32, 1), checked(r)), 1);
}

TEST(StoredValues, PlainValuesAreInlineDeferredOnesKeepTheirCell) {
  auto cell = Lazy<int>::defer([] { return 3; });
  Map m = brelloc::insert(key(1, 1), cell, brelloc::singleton(key(2, 2), 5));
  auto values = storedValues(m);
  ASSERT_EQ(values.size(), 2u);
  EXPECT_TRUE(values[0].cell()->sameCell(cell));
  EXPECT_FALSE(values[1].isDeferred());
  // Every evaluated unit is the very same object: re-insertion keeps the map.
  brelloc::HashMap<int, orlith::Unit> set = brelloc::singleton(1, orlith::unit);
  EXPECT_EQ(rootId(brelloc::insert(1, orlith::unit, set)), rootId(set));
  EXPECT_NE(rootId(brelloc::insert(1, Lazy<orlith::Unit>::value(orlith::unit), set)), rootId(set));
}
