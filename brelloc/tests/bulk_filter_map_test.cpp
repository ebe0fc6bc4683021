// Filtering, partial mapping, composition, mapping and traversal: shapes of the
// results, what they share with the input, and when and in which order the
// caller's functions run.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

#include "bulk_support.hpp"

using namespace brelloc_test;
namespace bi = brelloc::internal;

namespace {

// An effect that logs the keys it sees, to show a caller's own effect type works.
template <class A>
struct Logged {
  A value;
  // Key ids in the order in which the effects were combined, which need not be the order of the
  // calls.
  std::vector<int> log;
};
struct LoggedK {
  template <class A>
  using type = Logged<A>;
};

}  // namespace

template <>
struct orlith::Functor<LoggedK> {
  template <class F, class A>
  static Logged<orlith::ResultOf<F, A>> fmap(F&& f, const Logged<A>& x) {
    // Mapping the result has no effect of its own, so the log is carried over unchanged.
    return {f(x.value), x.log};
  }
};
template <>
struct orlith::Applicative<LoggedK> : orlith::Functor<LoggedK> {
  template <class A>
  static Logged<A> pure(A a) {
    // The log starts empty, so lifting a plain value adds nothing to what a traversal records.
    return {std::move(a), {}};
  }
  template <class F, class A, class B>
  static Logged<orlith::ResultOf<F, A, B>> liftA2(F&& f, const Logged<A>& x, const Logged<B>& y) {
    // The left log goes first, which is what makes the final log show the order of combination.
    std::vector<int> log = x.log;
    log.insert(log.end(), y.log.begin(), y.log.end());
    return {f(x.value, y.value), std::move(log)};
  }
};

namespace {

// Keys 0-3 with hash = id, key 4 and 5 in a collision with key 0 (hash 0), key 33
// below key 1 (index 1 at shift 0).
Map sample() {
  // The arguments of key are hash and id. The root thus has four children: a collision of 0, 4 and
  // 5, a branch holding 1 and 33, and the leaves 2 and 3.
  return mapOf({{key(0, 0), 0}, {key(1, 1), 1}, {key(2, 2), 2}, {key(3, 3), 3}, {key(0, 4), 4}, {key(0, 5), 5}, {key(33, 33), 33}});
}

Map denseMap(int n) {
  Map m;
  // Each hash equals its id, so 32 entries fill each root slot once and make the root Full;
  // further ones go below it.
  for (int i = 0; i < n; ++i) m = brelloc::insert(key(std::uint64_t(i), i), i, m);
  return m;
}

}  // namespace

TEST(Filter, KeepingEverythingSharesLeavesAndPairs) {
  CountedValues counted;
  Map m;
  for (const Key& k : {key(0, 0), key(1, 1), key(0, 4), key(33, 33)}) m = brelloc::insert(k, brelloc::Value<int>(counted.make(k.id)), m);
  const Map all = checked(brelloc::filterWithKey([](const Key&, int) { return true; }, m));
  EXPECT_EQ(bi::shape(all), bi::shape(m));
  EXPECT_EQ(entriesOf(all), entriesOf(m));
  // The root is rebuilt even though nothing was dropped; sharing begins further down, at leaves
  // and values.
  EXPECT_NE(root(all).id(), root(m).id());
  EXPECT_NE(root(all).child(0).id(), root(m).child(0).id());  // collision of keys 0 and 4: new node
  EXPECT_TRUE(root(all).child(0).value(1).sameObject(root(m).child(0).value(1)));
  EXPECT_TRUE(sameChild(root(all).child(1).child(0), root(m).child(1).child(0)));  // leaf of key 1

  const Map leaf = mapOf({{key(9, 9), 9}});
  // When the root itself is a leaf, filter hands that same leaf back. mapMaybe has to make a new
  // one, because its function produces a new value.
  EXPECT_EQ(rootId(brelloc::filter([](int) { return true; }, leaf)), rootId(leaf));
  EXPECT_NE(rootId(brelloc::mapMaybe([](int v) { return std::optional<int>(v); }, leaf)), rootId(leaf));
  EXPECT_TRUE(brelloc::filter([](int) { return false; }, denseMap(100)).empty());
}

// Dropping entries must leave the form the map would have if built from the survivors, so each
// case checks the kind of the root and, for branches, its bitmap.
TEST(Filter, RebuildRules) {
  struct Case {
    const char* name;
    Map input;
    // An empty list marks the two Full cases, where the predicate goes by rootKind instead.
    std::vector<int> keep;
    Kind rootKind;
    std::uint64_t rootBitmap;  // for branches
    Seen expected;
  };
  // Keeping 33 alone empties the root down to slot 1, whose branch has one leaf left, so that leaf
  // rises twice and becomes the root. Keeping 1 and 33 leaves a branch in slot 1, which cannot be
  // lifted that way, hence bitmap 0x2. Keeping 0, 5 and 2 fills slots 0 and 2, hence 0x5.
  const std::vector<Case> cases = {
      {"one leaf two levels down is lifted", sample(), {33}, Kind::Leaf, 0, Seen{{33, 0, 33}}},
      {"one branch survivor under a one-child node", sample(), {1, 33}, Kind::BitmapIndexed, 0x2,
       Seen{{1, 0, 1}, {33, 0, 33}}},
      {"a collision with one survivor becomes a leaf", sample(), {4}, Kind::Leaf, 0, Seen{{4, 0, 4}}},
      {"a collision keeps the order of the rest", sample(), {0, 5, 2}, Kind::BitmapIndexed, 0x5,
       Seen{{0, 0, 0}, {5, 0, 5}, {2, 0, 2}}},
      {"Full with one child dropped", denseMap(32), {}, Kind::BitmapIndexed, 0xFFFFFFFFu & ~(1u << 9), Seen{}},
      {"Full with nothing dropped", denseMap(32), {}, Kind::Full, 0xFFFFFFFF, Seen{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool fullCase = c.keep.empty();
    const Map r = checked(brelloc::filterWithKey(
        [&](const Key& k, int) {
          // Keeps everything when a Full root is expected and otherwise drops id 9, which clears
          // bit 9 of the bitmap.
          if (fullCase) return c.rootKind == Kind::Full || k.id != 9;
          return std::find(c.keep.begin(), c.keep.end(), k.id) != c.keep.end();
        },
        c.input));
    EXPECT_EQ(root(r).kind(), c.rootKind);
    // A leaf is not asked for a bitmap, so the 0 in those cases is only a filler.
    if (bi::isBranch(c.rootKind)) {
      EXPECT_EQ(root(r).bitmap(), c.rootBitmap);
    }
    if (!fullCase) {
      EXPECT_EQ(entriesOf(r), c.expected);
    }
  }
  const Map lone = brelloc::filter([](int v) { return v == 4; }, sample());
  // Value 4 belongs to a key of the collision node, so the leaf made from it has to take over that
  // node's hash, 0.
  EXPECT_EQ(root(lone).hash(), 0u);
}

TEST(Filter, FunctionsRunOncePerEntryInEntryOrder) {
  const Map m = sample();
  std::vector<int> order;
  for (const Key& k : brelloc::keys(m)) order.push_back(k.id);
  // Slot 0 gives the collision 0, 4, 5. Slot 1 leads to the branch where 1 has index 0 and 33 has
  // index 1, and then come the leaves 2 and 3.
  EXPECT_EQ(order, (std::vector<int>{0, 4, 5, 1, 33, 2, 3}));
  std::vector<int> seenFilter, seenMaybe;
  (void)brelloc::filterWithKey(
      [&](const Key& k, int) {
        seenFilter.push_back(k.id);
        return k.id % 2 == 0;
      },
      m);
  const Map halves = checked(brelloc::mapMaybeWithKey(
      [&](const Key& k, int v) -> std::optional<int> {
        seenMaybe.push_back(k.id);
        if (v % 2 != 0) return std::nullopt;
        return v / 2;
      },
      m));
  EXPECT_EQ(seenFilter, order);
  EXPECT_EQ(seenMaybe, order);
  // The odd values 5, 1, 33 and 3 are dropped; 0, 4 and 2 are halved and stay in entry order.
  EXPECT_EQ(entriesOf(halves), (Seen{{0, 0, 0}, {4, 0, 2}, {2, 0, 1}}));
}

TEST(Filter, ComposeLooksValuesUpAsKeys) {
  using Inner = brelloc::HashMap<Key, int>;
  using Outer = brelloc::HashMap<int, Key>;
  Outer ab;
  // Maps i to key 10 + i, while bc below has just the keys 10, 12 and 15, so the composition keeps
  // 0, 2 and 5.
  for (int i = 0; i < 6; ++i) ab = brelloc::insert(i, key(std::uint64_t(10 + i), 10 + i), ab);
  CountedValues counted;
  Inner bc;
  for (int i : {10, 12, 15}) bc = brelloc::insert(key(std::uint64_t(i), i), brelloc::Value<int>(counted.make(i * 2)), bc);

  // Building bc hashed keys as well, so the counter is reset before the calls under test.
  hashCalls() = 0;
  EXPECT_TRUE(brelloc::compose(Inner(), ab).empty());
  EXPECT_EQ(hashCalls(), 0);

  const auto ac = checked(brelloc::compose(bc, ab));
  EXPECT_EQ(brelloc::size(ac), 3);
  // One hash for each of the six values of ab, found in bc or not.
  EXPECT_EQ(hashCalls(), 6);
  // Composing finds the values without evaluating them; the lookup on the next lines is the first
  // to do so.
  EXPECT_EQ(counted.calls, 0);
  EXPECT_EQ(brelloc::lookup(2, ac), 24);
  EXPECT_FALSE(brelloc::member(1, ac));
  EXPECT_TRUE(brelloc::lookupValue(5, ac)->sameObject(*brelloc::lookupValue(key(15, 15), bc)));
}

// A dropped leaf is reported as a null node and a dropped collision pair as an empty optional. Key
// 3 tests the first way and key 4 the second.
TEST(Filter, FilterMapAuxWithNodeFunctions) {
  using bi::Entry;
  using bi::Node;
  using bi::Pair;
  const Map m = sample();
  const auto r = checked(brelloc::filterMapAux<long>(
      [](const Entry<Key, int>* l) -> Node<Key, long>* {
        if (l->key.id == 3) return nullptr;
        // Passes on the hash stored in the entry, so the key need not be hashed again.
        return bi::newLeaf<Key, long>(l->hash(), l->key, brelloc::Value<long>(long(l->value.force()) * 10));
      },
      [](const Pair<Key, int>& p) -> std::optional<Pair<Key, long>> {
        if (p.key.id == 4) return std::nullopt;
        return Pair<Key, long>{p.key, brelloc::Value<long>(long(p.value.force()) * 10)};
      },
      m));
  EXPECT_EQ(entriesOf(r), (Seen{{0, 0, 0}, {5, 0, 50}, {1, 0, 10}, {33, 0, 330}, {2, 0, 20}}));
}

TEST(Mapping, KeepsShapeAndDefersTheFunction) {
  // One map that has a Full root, a collision under slot 0 and a branch under slot 1, so the
  // mapping goes through each of these kinds.
  const Map m = brelloc::union_(sample(), denseMap(32));
  int calls = 0;
  const auto mapped = checked(brelloc::map(
      [&](int v) {
        ++calls;
        // Mapping the whole map must still succeed; the error belongs to key 3 and shows only when
        // that value is read.
        if (v == 3) throw std::runtime_error("three");
        return v * 2;
      },
      m));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(bi::shape(mapped), bi::shape(m));
  EXPECT_EQ(root(mapped).kind(), Kind::Full);
  EXPECT_EQ(brelloc::lookup(key(33, 33), mapped), 66);
  EXPECT_EQ(brelloc::lookup(key(33, 33), mapped), 66);
  // The two lookups of key 33 ran the function once, so the result was kept in its cell.
  EXPECT_EQ(calls, 1);
  EXPECT_THROW((void)brelloc::lookup(key(3, 3), mapped), std::runtime_error);
  EXPECT_EQ(brelloc::lookup(key(2, 2), mapped), 4);

  std::vector<int> order, mappedOrder;
  for (const Key& k : brelloc::keys(m)) order.push_back(k.id);
  for (const Key& k : brelloc::keys(mapped)) mappedOrder.push_back(k.id);
  EXPECT_EQ(mappedOrder, order);
  EXPECT_TRUE(brelloc::map([](int v) { return v; }, Map()).empty());

  const Map tagged = mapOf({{key(1, 1, 11), 1}, {key(2, 2, 22), 2}});
  const auto withKey = brelloc::mapWithKey([](const Key& k, int v) { return k.tag + v; }, tagged);
  // Tag plus value: 11 + 1 and 22 + 2, which shows that the function receives the stored key.
  EXPECT_EQ(entriesOf(withKey), (Seen{{1, 11, 12}, {2, 22, 24}}));

  // A chain of mappings far deeper than any stack allows recursion for is forced without recursion.
  Map chained = mapOf({{key(1, 1), 0}});
  for (int i = 0; i < 300000; ++i) chained = brelloc::map([](int v) { return v + 1; }, chained);
  EXPECT_EQ(brelloc::lookup(key(1, 1), chained), 300000);
}

TEST(Mapping, ConstStoresTheVeryValueEverywhere) {
  // Ids 101 and 102 share hash 1 with key 1 of the dense map, so the constant also has to reach
  // the pairs of a collision.
  const Map m = brelloc::union_(mapOf({{key(1, 101, 11), 1}, {key(1, 102, 12), 2}}), denseMap(5));
  const auto x = orlith::Lazy<long>::defer([] { return 7L; });
  const auto r = checked(brelloc::mapConst(x, m));
  EXPECT_EQ(bi::shape(r), bi::shape(m));
  for (auto it = r.begin(); it != r.end(); ++it) {
    // Compares objects and not values, so a separate copy of the deferred 7 in some entry would
    // fail.
    EXPECT_TRUE(it.stored().sameObject(brelloc::Value<long>(x)));
  }
  EXPECT_EQ(brelloc::keys(r).begin().key().tag, 0);
  // The second entry is id 101, the first pair of the collision, and its tag 11 shows that the
  // keys came through unchanged.
  EXPECT_EQ(std::next(brelloc::keys(r).begin(), 1).key().tag, 11);
}

TEST(Traversal, EffectsRunInEntryOrder) {
  const Map m = brelloc::union_(sample(), denseMap(32));
  std::vector<int> order;
  for (const Key& k : brelloc::keys(m)) order.push_back(k.id);

  // The log comes from liftA2 joining the parts, so equality with the key order covers how the
  // effects are combined.
  const auto logged = brelloc::traverseWithKey<LoggedK>(
      [](const Key& k, int v) { return Logged<int>{v + 1, {k.id}}; }, m);
  EXPECT_EQ(logged.log, order);
  EXPECT_EQ(bi::shape(logged.value), bi::shape(m));
  EXPECT_EQ(brelloc::lookup(key(33, 33), logged.value), 34);
  checked(logged.value);

  // The result type int is named because Const carries no value to deduce it from; what comes back
  // is the joined list of ids.
  const auto collected = brelloc::traverseWithKey<orlith::ConstK<std::vector<int>>, int>(
      [](const Key& k, int) { return orlith::Const<std::vector<int>, int>{{k.id}}; }, m);
  EXPECT_EQ(collected.value, order);

  const auto ident = brelloc::traverse<orlith::IdentityK>([](int v) { return orlith::Identity<int>{v * 3}; }, m);
  EXPECT_EQ(brelloc::lookup(key(4, 4), ident.value), 12);

  const auto none = brelloc::traverse<orlith::OptionalK>(
      [](int v) { return v == 5 ? std::nullopt : std::optional<int>(v); }, m);
  EXPECT_FALSE(none.has_value());

  const Map two = mapOf({{key(1, 1), 1}, {key(2, 2), 2}});
  const auto choices = brelloc::traverse<orlith::VectorK>([](int v) { return std::vector<int>{v, -v}; }, two);
  ASSERT_EQ(choices.size(), 4u);
  // The later entry varies fastest, so the choices are 1 2, 1 -2, -1 2 and -1 -2, and position 1
  // holds the second.
  EXPECT_EQ(entriesOf(choices[1]), (Seen{{1, 0, 1}, {2, 0, -2}}));

  // With no entries the result is an empty map inside a filled optional, which is different from
  // the empty optional above.
  EXPECT_TRUE(brelloc::traverse<orlith::OptionalK>([](int v) { return std::optional<int>(v); }, Map())->empty());

  // The effects are themselves the stored values here, so sequencing them must give back the
  // entries of two.
  const brelloc::HashMap<Key, std::optional<int>> effects =
      brelloc::map([](int v) { return std::optional<int>(v); }, two);
  EXPECT_EQ(entriesOf(*brelloc::sequenceA<orlith::OptionalK>(effects)), entriesOf(two));
}

TEST(Traversal, AnEmptyOptionalStopsBeforeTheLaterEntries) {
  // Entries in entry order; f is empty at position `stop` and throws past it, so it
  // must not be applied to any later entry (also across sub-nodes and collisions).
  const Map m = brelloc::union_(sample(), denseMap(40));
  std::vector<int> order;
  for (const Key& k : brelloc::keys(m)) order.push_back(k.id);
  // Covers the first entry, the fourth, one in the middle and the last, after which there is
  // nothing left to skip.
  for (std::size_t stop : {std::size_t{0}, std::size_t{3}, order.size() / 2, order.size() - 1}) {
    std::vector<int> called;
    const auto r = brelloc::traverseWithKey<orlith::OptionalK>(
        [&](const Key& k, int v) -> std::optional<int> {
          called.push_back(k.id);
          // The key is recorded before this test, so with stop at 3 the fourth call returns empty
          // and a fifth would throw.
          if (called.size() == stop + 1) return std::nullopt;
          if (called.size() > stop + 1) throw std::logic_error("applied past the empty result");
          return v;
        },
        m);
    EXPECT_FALSE(r.has_value());
    // The calls must be exactly the first stop + 1 entries, so skipping an earlier entry fails as
    // well as running past the end.
    EXPECT_EQ(called, std::vector<int>(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(stop) + 1));
  }
  // Without an empty result every entry is visited once.
  int calls = 0;
  EXPECT_TRUE(brelloc::traverse<orlith::OptionalK>([&](int v) { ++calls; return std::optional<int>(v); }, m));
  EXPECT_EQ(calls, static_cast<int>(order.size()));
}
