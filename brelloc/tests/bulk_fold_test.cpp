// Folds and list views: entry order, nesting of monoidal folds, laziness of the
// right and left folds, error texts, and folds deeper than any ordinary stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "bulk_support.hpp"

using namespace brelloc_test;
namespace bi = brelloc::internal;

namespace {

// A non-commutative monoid that shows how its operands were nested.
struct Trace {
  // The text of the expression built so far. Equality compares this text, so two folds over the
  // same values in the same order still differ when grouped differently: "((1<>2)<>3)" is not
  // "(1<>(2<>3))".
  std::string s;
  friend bool operator==(const Trace&, const Trace&) = default;
};

}  // namespace

// orlith::Monoid can be specialised only from a namespace that encloses it, so the unnamed
// namespace is closed above and reopened below.
template <>
struct orlith::Monoid<Trace> {
  // The unit leaves a visible mark: mappend does not drop it, so joining it with 1 gives "(e<>1)".
  // A fold that starts from the unit can thus be told from one that does not.
  static Trace mempty() { return {"e"}; }
  static Trace mappend(const Trace& a, const Trace& b) { return {"(" + a.s + "<>" + b.s + ")"}; }
};

namespace {

Trace traceOf(int v) { return {std::to_string(v)}; }

// Values 1..n under keys whose hash is the key itself.
Map counting(int n, CountedValues& counted) {
  Map m;
  // Each insertion returns a new map, which replaces m. Values go in unevaluated, so counted.calls
  // later tells how many of them a fold has read.
  for (int i = 1; i <= n; ++i) m = brelloc::insert(key(std::uint64_t(i), i), brelloc::Value<int>(counted.make(i)), m);
  return m;
}

// Walks the keys alone, so it can record the entry order of a map of deferred values without
// running them.
std::vector<int> idsOf(const Map& m) {
  std::vector<int> out;
  for (const Key& k : brelloc::keys(m)) out.push_back(k.id);
  return out;
}

// Returns the message of the ErrorCall that f throws. If f returns normally the result is "no
// error", so a missing throw shows up as a text mismatch; an exception of another type passes
// through and fails the test.
template <class F>
std::string errorText(F f) {
  try {
    f();
  } catch (const orlith::ErrorCall& e) {
    EXPECT_FALSE(e.callStack().has_value());
    return e.message();
  }
  return "no error";
}

}  // namespace

TEST(Folds, EmptyMap) {
  const Map e;
  // The seed must come back unchanged. It is 7 rather than 0 so that a fold returning a default
  // value would not pass.
  EXPECT_EQ(brelloc::foldr([](int v, int acc) { return v + acc; }, 7, e), 7);
  EXPECT_EQ(brelloc::foldl([](int acc, int v) { return v + acc; }, 7, e), 7);
  EXPECT_EQ(brelloc::foldrStrict([](int v, int acc) { return v + acc; }, 7, e), 7);
  EXPECT_EQ(brelloc::foldlWithKeyStrict([](int acc, const Key&, int v) { return v + acc; }, 7, e), 7);
  EXPECT_EQ(brelloc::foldMap(traceOf, e), Trace{"e"});
  EXPECT_EQ(brelloc::foldMapStrict(traceOf, e), Trace{"e"});
  EXPECT_FALSE(brelloc::elem(1, e));
  EXPECT_EQ(brelloc::length(e), 0);
  EXPECT_TRUE(brelloc::null(e));
  EXPECT_EQ(brelloc::sum(e), 0);
  EXPECT_EQ(brelloc::product(e), 1);
  // These four take no seed, so an empty map leaves them nothing to return and they throw, each
  // naming itself in the text.
  EXPECT_EQ(errorText([&] { (void)brelloc::foldr1([](int a, int b) { return a + b; }, e); }), "foldr1: empty structure");
  EXPECT_EQ(errorText([&] { (void)brelloc::foldl1([](int a, int b) { return a + b; }, e); }), "foldl1: empty structure");
  EXPECT_EQ(errorText([&] { (void)brelloc::minimum(e); }), "minimum: empty structure");
  EXPECT_EQ(errorText([&] { (void)brelloc::maximum(e); }), "maximum: empty structure");
  EXPECT_TRUE(brelloc::toList(e).empty());
  // The two iterators come from separate view objects, so their equality must not depend on which
  // view made them.
  EXPECT_EQ(brelloc::keys(e).begin(), brelloc::keys(e).end());
}

TEST(Folds, OneEntry) {
  const Map one = mapOf({{key(4, 4), 9}});
  int calls = 0;
  auto f = [&](int a, int b) {
    ++calls;
    return a + b;
  };
  // With one entry there is nothing to combine: the value 9 is returned as it is and f is not
  // called, which the counter confirms.
  EXPECT_EQ(brelloc::foldr1(f, one), 9);
  EXPECT_EQ(brelloc::foldl1(f, one), 9);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(brelloc::foldMapWithKey([](const Key& k, int v) { return Trace{std::to_string(k.id) + ":" + std::to_string(v)}; }, one),
            Trace{"4:9"});
  const auto kv = brelloc::toList(one);
  ASSERT_EQ(kv.size(), 1u);
  EXPECT_EQ(kv[0].first.id, 4);
  EXPECT_EQ(kv[0].second, 9);
}

TEST(Folds, EntryOrderFollowsHashFragments) {
  EXPECT_EQ(idsOf(mapOf({{key(3, 3), 0}, {key(1, 1), 0}, {key(2, 2), 0}})), (std::vector<int>{1, 2, 3}));
  // Each level uses five bits of the hash. 33 is 32 + 1, so it shares root slot 1 with key 1 and
  // follows it one level down, ahead of key 2 in slot 2.
  EXPECT_EQ(idsOf(mapOf({{key(2, 2), 0}, {key(1, 1), 0}, {key(33, 33), 0}})), (std::vector<int>{1, 33, 2}));
  // Keys of one hash stand in their collision order.
  EXPECT_EQ(idsOf(mapOf({{key(8, 8), 0}, {key(8, 6), 0}, {key(8, 7), 0}})), (std::vector<int>{8, 6, 7}));
}

TEST(Folds, MonoidalNesting) {
  // [leaf 1, branch [leaf 2, leaf 34]] and [branch [leaf 1, leaf 33], leaf 2].
  const Map right = mapOf({{key(1, 1), 1}, {key(2, 2), 2}, {key(34, 34), 34}});
  const Map left = mapOf({{key(1, 1), 1}, {key(33, 33), 33}, {key(2, 2), 2}});
  // foldMap follows the tree: each branch combines its own children first, and no unit appears in
  // a non-empty result.
  EXPECT_EQ(brelloc::foldMap(traceOf, right), Trace{"(1<>(2<>34))"});
  EXPECT_EQ(brelloc::foldMap(traceOf, left), Trace{"((1<>33)<>2)"});
  // The strict form accumulates from the unit in entry order, so the tree's branches leave no
  // trace and both maps give the same left-nested pattern.
  EXPECT_EQ(brelloc::foldMapStrict(traceOf, right), Trace{"(((e<>1)<>2)<>34)"});
  EXPECT_EQ(brelloc::foldMapStrict(traceOf, left), Trace{"(((e<>1)<>33)<>2)"});
  const auto traces = brelloc::map(traceOf, left);
  EXPECT_EQ(brelloc::fold(traces), Trace{"((1<>33)<>2)"});
  // Each entry first joins its key with its value, and only then do the branches combine, so the
  // nesting is that of foldMap with (k<>v) in place of each leaf.
  EXPECT_EQ(brelloc::bifoldMap([](const Key& k) { return Trace{"k" + std::to_string(k.id)}; }, traceOf, right),
            Trace{"((k1<>1)<>((k2<>2)<>(k34<>34)))"});
  brelloc::HashMap<std::string, std::string> words;
  words = brelloc::insert(std::string("key"), std::string("value"), words);
  EXPECT_EQ(brelloc::bifold(words), "keyvalue");
}

TEST(Folds, StrictFoldOrders) {
  const std::uint64_t h = 5;
  // Keys 7 and 6 share hash 5 and stay in insertion order, so the entry order is 1, 7, 6, 9.
  const Map m = mapOf({{key(1, 1), 1}, {key(h, 7), 7}, {key(h, 6), 6}, {key(9, 9), 9}});
  const auto calls = [&](auto fold) {
    std::vector<int> seen;
    fold(seen);
    return seen;
  };
  // The comma expression logs the value and returns the accumulator untouched, so the test sees
  // the visiting order alone.
  EXPECT_EQ(calls([&](std::vector<int>& seen) {
              (void)brelloc::foldlStrict([&](int acc, int v) { return seen.push_back(v), acc; }, 0, m);
            }),
            (std::vector<int>{1, 7, 6, 9}));
  EXPECT_EQ(calls([&](std::vector<int>& seen) {
              (void)brelloc::foldrStrict([&](int v, int acc) { return seen.push_back(v), acc; }, 0, m);
            }),
            (std::vector<int>{9, 6, 7, 1}));
  // Although the calls run from the last entry backwards, the nesting is still that of a right
  // fold, with the first entry outermost.
  EXPECT_EQ(brelloc::foldrStrict([](int v, std::string acc) { return "f(" + std::to_string(v) + "," + acc + ")"; },
                                 std::string("z"), m),
            "f(1,f(7,f(6,f(9,z))))");
  // Subtraction is not associative, so grouping shows in the result: 1 - (7 - (6 - 9)) is -9,
  // while ((1 - 7) - 6) - 9 is -21.
  EXPECT_EQ(brelloc::foldr1([](int a, int b) { return a - b; }, m), 1 - (7 - (6 - 9)));
  EXPECT_EQ(brelloc::foldl1([](int a, int b) { return a - b; }, m), ((1 - 7) - 6) - 9);
  EXPECT_EQ(brelloc::minimum(m), 1);
  EXPECT_EQ(brelloc::maximum(m), 9);
  EXPECT_EQ(brelloc::sum(m), 23);
  EXPECT_EQ(brelloc::product(m), 1 * 7 * 6 * 9);
}

TEST(Folds, LazyFoldsStopWhereTheFunctionStops) {
  CountedValues counted;
  const Map m = counting(100, counted);
  const std::vector<int> order = idsOf(m);  // values equal keys
  // The function ignores the lazy rest, so the fold stops after the first value. The left fold
  // below stops likewise after the last one, which brings the count to 2.
  EXPECT_EQ(brelloc::foldr([](int v, const orlith::Lazy<int>&) { return v; }, 0, m), order.front());
  EXPECT_EQ(counted.calls, 1);
  EXPECT_EQ(brelloc::foldl([](const orlith::Lazy<int>&, int v) { return v; }, 0, m), order.back());
  EXPECT_EQ(counted.calls, 2);

  // The fold goes on while the function demands the rest: the first value below 10.
  const int firstSmall = *std::find_if(order.begin(), order.end(), [](int v) { return v < 10; });
  EXPECT_EQ(brelloc::foldr([](int v, const orlith::Lazy<int>& rest) { return v < 10 ? v : rest.force(); }, -1, m),
            firstSmall);
  // The order begins 32, 64, 96, 1, so the first value below 10 is at index 3. Indexes 0 to 3 have
  // been evaluated, plus the last entry from the foldl above: 1 + 3 + 1 = 5. The value at index 0
  // was already evaluated and is not counted twice.
  EXPECT_EQ(counted.calls, 1 + (std::find(order.begin(), order.end(), firstSmall) - order.begin()) + 1);

  // A collision: the lazy left fold's outermost application is to the last pair.
  const Map coll = mapOf({{key(3, 1), 1}, {key(3, 2), 2}});
  EXPECT_EQ(brelloc::foldlWithKey([](const orlith::Lazy<int>&, const Key& k, int) { return k.id; }, 0, coll), 2);
  EXPECT_EQ(brelloc::foldrWithKey([](const Key& k, int, const orlith::Lazy<int>&) { return k.id; }, 0, coll), 1);
  EXPECT_EQ(brelloc::foldl([](std::string acc, int v) { return "f(" + acc + "," + std::to_string(v) + ")"; },
                           std::string("z"), coll),
            "f(f(z,1),2)");

  // Both sides of bifoldr and bifoldl.
  const Map pq = mapOf({{key(1, 1), 10}, {key(2, 2), 20}});
  // Within an entry the key's function wraps the value's in the right fold. In the left fold below
  // the key is applied first, so the value's function ends up outside.
  EXPECT_EQ(brelloc::bifoldr([](const Key& k, const std::string& acc) { return "f(" + std::to_string(k.id) + "," + acc + ")"; },
                             [](int v, const std::string& acc) { return "g(" + std::to_string(v) + "," + acc + ")"; },
                             std::string("z"), pq),
            "f(1,g(10,f(2,g(20,z))))");
  EXPECT_EQ(brelloc::bifoldl([](const std::string& acc, const Key& k) { return "f(" + acc + "," + std::to_string(k.id) + ")"; },
                             [](const std::string& acc, int v) { return "g(" + acc + "," + std::to_string(v) + ")"; },
                             std::string("z"), pq),
            "g(f(g(f(z,1),10),2),20)");
}

TEST(Folds, ElemStopsAtTheFirstMatch) {
  CountedValues counted;
  const Map m = counting(3, counted);
  EXPECT_TRUE(brelloc::elem(2, m));
  // The values come in the order 1, 2, 3, so a match on 2 leaves the third value unevaluated.
  EXPECT_EQ(counted.calls, 2);
  EXPECT_FALSE(brelloc::elem(5, m));
}

TEST(Folds, FunctionsThatForceEverythingDoNotOverflow) {
  std::vector<std::pair<std::int64_t, std::int64_t>> pairs;
  // Deep enough that recursion on an ordinary stack would overflow it.
  for (std::int64_t i = 0; i < 100000; ++i) pairs.emplace_back(i, 1);
  const auto big = brelloc::fromList(pairs);
  // Taking rest as a plain integer makes every step demand the next one, 100000 steps deep. All
  // values are 1, so the total equals the number of entries.
  EXPECT_EQ(brelloc::foldr([](std::int64_t v, const std::int64_t& rest) { return v + rest; }, std::int64_t{0}, big), 100000);
  EXPECT_EQ(brelloc::foldl([](const std::int64_t& acc, std::int64_t v) { return acc + v; }, std::int64_t{0}, big), 100000);
  EXPECT_EQ(brelloc::foldlStrict([](std::int64_t acc, std::int64_t v) { return acc + v; }, std::int64_t{0}, big), 100000);
}

TEST(ListViews, ProducedOnDemandWithoutEvaluatingValues) {
  Map failing;
  // 50 keys over 40 hashes: ids 40 to 49 collide with ids 0 to 9, so the views walk collision
  // nodes as well as leaves. Evaluating any value would throw.
  for (int i = 0; i < 50; ++i) {
    failing = brelloc::insert(key(std::uint64_t(i % 40), i),
                              brelloc::Value<int>(orlith::Lazy<int>::defer([]() -> int { throw std::runtime_error("value"); })),
                              failing);
  }
  int n = 0;
  for (const Key& k : brelloc::keys(failing)) n += k.id >= 0 ? 1 : 0;
  EXPECT_EQ(n, 50);
  // Counting advances the iterator without dereferencing it, so no value runs. The dereference in
  // the next check is what triggers the exception.
  EXPECT_EQ(std::distance(brelloc::elems(failing).begin(), brelloc::elems(failing).end()), 50);
  EXPECT_THROW(*brelloc::elems(failing).begin(), std::runtime_error);

  // Insertion order does not matter, entry order does.
  const Map m = mapOf({{key(2, 2), 20}, {key(1, 1), 10}, {key(33, 33), 30}});
  std::vector<std::pair<int, int>> listed;
  for (const auto& [k, v] : brelloc::toList(m)) listed.emplace_back(k.id, v);
  EXPECT_EQ(listed, (std::vector<std::pair<int, int>>{{1, 10}, {33, 30}, {2, 20}}));
  EXPECT_EQ(brelloc::elems(m).toVector(), (std::vector<int>{10, 30, 20}));
  std::vector<std::pair<int, int>> viaEntries;
  for (const auto& [k, v] : brelloc::entries(m)) viaEntries.emplace_back(k.id, v);
  EXPECT_EQ(viaEntries, listed);

  // The values inside the views are the stored objects.
  CountedValues counted;
  const Map lazy = counting(3, counted);
  // The view is a temporary and is gone after this statement, so the iterator must not rely on it;
  // the map itself stays in scope.
  auto it = brelloc::elems(lazy).begin();
  EXPECT_TRUE(it.stored().sameObject(brelloc::lookupValue(key(1, 1), lazy).value()));
  EXPECT_EQ(counted.calls, 0);
}
