/*
 * Checks three ways of walking or building a whole map: evaluating every key and value, rendering
 * a map as an expression tree, and rebuilding a map from the constructors that such an expression
 * names. The first two must visit entries in stored order, key before value, which the tests
 * observe through logs that are cleared before each run. The rebuilding tests accept a valid trie
 * as given and expect std::invalid_argument for one that breaks a structural rule.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "reflect_support.hpp"

namespace {

using brelloc::HashMap;
using brelloc_test::Key;
using brelloc_test::key;
using brelloc_test::Rec;
using orlith::Expr;
using orlith::Lazy;
using orlith::Unit;
using KMap = HashMap<Key, Rec>;

// At namespace scope, so the lambdas that append to it need no capture. Tests clear it before each
// walk they check.
std::vector<std::string> log_;

// A map with a branch at the root, a leaf and a collision node of two pairs
// stored in the order 3, 2.
KMap mixed() {
  // Id 3 goes in before id 2 under the same hash, so a walk that sorted by key would give a
  // different order from one that follows storage.
  KMap m;
  m = brelloc::insert(key(0x1, 1), Rec{10}, m);
  m = brelloc::insert(key(0x2, 3), Rec{30}, m);
  m = brelloc::insert(key(0x2, 2), Rec{20}, m);
  return m;
}

TEST(DeepEvaluation, CallsKeyThenValueInEntryOrder) {
  log_.clear();
  auto rk = [](const Key& k) { log_.push_back("k" + std::to_string(k.id)); return Unit{}; };
  auto rv = [](const Rec& r) { log_.push_back("v" + std::to_string(r.n)); return Unit{}; };
  brelloc::liftRnf2(rk, rv, mixed());
  EXPECT_EQ(log_, (std::vector<std::string>{"k1", "v10", "k3", "v30", "k2", "v20"}));
  log_.clear();
  brelloc::liftRnf(rv, mixed());
  EXPECT_EQ(log_, (std::vector<std::string>{"v10", "v30", "v20"}));
  log_.clear();
  // With no entries neither function is called, so the log stays empty.
  brelloc::liftRnf2(rk, rv, KMap());
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(orlith::rnf(KMap()), Unit{});
  // A stored pair on its own.
  log_.clear();
  brelloc::liftRnf2(rk, rv, brelloc::internal::Pair<Key, Rec>{key(5, 5), Rec{6}});
  EXPECT_EQ(log_, (std::vector<std::string>{"k5", "v6"}));
}

TEST(DeepEvaluation, StopsAtTheFirstFailure) {
  HashMap<std::int64_t, std::int64_t> m;
  m = brelloc::insert(std::int64_t{1}, std::int64_t{10}, m);
  // The value is deferred, so building the map does not throw; the exception appears only when a
  // walk forces the value.
  m = brelloc::insert(std::int64_t{2}, Lazy<std::int64_t>::defer([]() -> std::int64_t { throw std::runtime_error("two"); }), m);
  m = brelloc::insert(std::int64_t{3}, Lazy<std::int64_t>::defer([] { return std::int64_t{30}; }), m);
  std::vector<std::int64_t> keys;
  auto rk = [&](std::int64_t k) { keys.push_back(k); return Unit{}; };
  EXPECT_THROW(brelloc::liftRnf2(rk, orlith::rnfOf<std::int64_t>, m), std::runtime_error);
  // Key 2 is recorded because its key function runs before its value is forced. Key 3 is missing
  // because the exception ends the walk there.
  EXPECT_EQ(keys, (std::vector<std::int64_t>{1, 2}));
  // Child 2 is the entry for key 3, whose cell must still be unevaluated after the failed walk.
  EXPECT_FALSE(brelloc::internal::view(m).child(2).value().isEvaluated());
  EXPECT_THROW(orlith::rnf(m), std::runtime_error);
  EXPECT_NO_THROW(orlith::rnf(brelloc::delete_(std::int64_t{2}, m)));
}

TEST(DeepEvaluation, ThreadsForceEachCellOnce) {
  std::atomic<int> runs{0};
  HashMap<std::int64_t, std::int64_t> m;
  for (std::int64_t i = 0; i < 2000; ++i) {
    // The index is captured by value because the cell outlives the loop step; the counter can be
    // captured by reference because it outlives the map and the joined threads.
    m = brelloc::insert(i, Lazy<std::int64_t>::defer([&runs, i] { runs.fetch_add(1); return i; }), m);
  }
  std::vector<std::thread> ts;
  for (int t = 0; t < 8; ++t) ts.emplace_back([&] { orlith::rnf(m); });
  for (auto& t : ts) t.join();
  // Eight walks over 2000 shared cells could run 16000 evaluations. A total of 2000 means that
  // threads meeting at a cell share one result.
  EXPECT_EQ(runs.load(), 2000);
}

std::string pp(const Expr& e) { return orlith::pprint(e); }

const std::string I = "Brelloc.HashMap.Internal.";
const std::string A = "Brelloc.HashMap.Internal.Array.fromList' ";

TEST(Rendering, EachNodeKind) {
  using IntMap = HashMap<std::uint64_t, std::int64_t>;
  Expr empty = orlith::lift(IntMap());
  EXPECT_EQ(empty.kind, Expr::Kind::Con);
  EXPECT_EQ(empty.name(), (orlith::Name{"con", brelloc::internal::packageId, "Brelloc.HashMap.Internal", "Empty"}));

  // Bit 63 makes this larger than a signed 64-bit integer can hold, so the expected text shows
  // that both hash and key are rendered unsigned. The negative value needs its parentheses.
  const std::uint64_t top = (std::uint64_t{1} << 63) | 1;
  Expr leaf = orlith::lift(brelloc::singleton(top, std::int64_t{-7}));
  EXPECT_EQ(pp(leaf), I + "Leaf 9223372036854775809 (" + I + "L 9223372036854775809 Platform.Base.$! (-7))");
  // An application holds one function and one argument, so items[1] is the last argument of the
  // leaf and items[0] the constructor already applied to the hash. An infix node holds left side,
  // operator, right side.
  const Expr& pair = leaf.items[1];
  ASSERT_EQ(pair.kind, Expr::Kind::InfixApp);
  EXPECT_EQ(pair.items[1].name(), (orlith::Name{"var", "platform", "Platform.Base", "$!"}));
  EXPECT_EQ(pair.items[0].items[0].name().nameSpace, "con");

  IntMap two = brelloc::fromList<std::uint64_t, std::int64_t>({{1, 10}, {2, 20}});
  // Keys 1 and 2 occupy slots 1 and 2, so the bitmap is 2 + 4 = 6.
  EXPECT_EQ(pp(orlith::lift(two)), I + "BitmapIndexed 6 (" + A + "2 [" + I + "Leaf 1 (" + I + "L 1 Platform.Base.$! 10), " +
                                          I + "Leaf 2 (" + I + "L 2 Platform.Base.$! 20)])");
  Expr fromList = orlith::lift(two).items[1].items[0].items[0];
  EXPECT_EQ(fromList.name(), (orlith::Name{"var", brelloc::internal::packageId, "Brelloc.HashMap.Internal.Array", "fromList'"}));

  IntMap full;
  // Hashes 0 to 31 fill each root slot, which gives the node kind that carries no bitmap: its only
  // argument is the array of 32 children.
  for (std::uint64_t i = 0; i < 32; ++i) full = brelloc::insert(i, std::int64_t{0}, full);
  Expr f = orlith::lift(full);
  EXPECT_EQ(f.items[0].name().occName, "Full");
  EXPECT_EQ(f.items[1].items[1].items.size(), 32u);
  EXPECT_EQ(pp(f.items[1].items[0]), A + "32");

  Expr coll = orlith::lift(mixed());
  EXPECT_EQ(pp(coll.items[1].items[1].items[1]),
            I + "Collision 2 (" + A + "2 [" + I + "L (Test.Keys.key 2 3 0) Platform.Base.$! Test.Keys.rec 30, " + I +
                "L (Test.Keys.key 2 2 0) Platform.Base.$! Test.Keys.rec 20])");
  EXPECT_EQ(orlith::liftTyped(mixed()).expr, orlith::lift(mixed()));
  // A pair rendered alone must equal the second argument of a leaf that holds the same key and
  // value.
  EXPECT_EQ(orlith::lift(brelloc::internal::Pair<std::uint64_t, std::int64_t>{3, 4}),
            orlith::lift(brelloc::singleton(std::uint64_t{3}, std::int64_t{4})).items[1]);
}

TEST(Rendering, ElementRenderersRunInFieldOrder) {
  brelloc_test::renderLog().clear();
  (void)orlith::lift(mixed());
  EXPECT_EQ(brelloc_test::renderLog(), (std::vector<std::string>{"k1", "v10", "k3", "v30", "k2", "v20"}));
}

TEST(RawConstructors, RebuildWhatTheyAreGiven) {
  using namespace brelloc::raw;
  using M = HashMap<std::int64_t, std::string>;
  // The bitmap and the element count are both spelled out, as in a rendered expression, and must
  // agree with the list: 6 has two bits set, for the leaves of hash 1 and 2.
  M m = BitmapIndexed(6, fromListStrict(2, list(Leaf(1, strictApply(L(1), std::string("a"))),
                                                 Leaf(2, strictApply(L(2), std::string("b"))))));
  EXPECT_EQ(brelloc::toList(m), (std::vector<std::pair<std::int64_t, std::string>>{{1, "a"}, {2, "b"}}));
  M e = Empty;
  EXPECT_TRUE(e.empty());
  // The collision order is kept as given.
  HashMap<Key, int> c = Collision(7, fromListStrict(2, list(strictApply(L(key(7, 2)), 1), strictApply(L(key(7, 1)), 2))));
  EXPECT_EQ(brelloc::internal::view(c).key(0).id, 2);
}

// d under n one-child branches on the path of hash 0.
template <int N, class D>
auto chain(D d) {
  using namespace brelloc::raw;
  // Each wrap gives the expression a new type, so the recursion runs over a template argument, and
  // if constexpr keeps the compiler from instantiating it below zero.
  if constexpr (N == 0) {
    return d;
  } else {
    // Bitmap 1 marks slot 0, the index that hash 0 has at each level.
    return chain<N - 1>(BitmapIndexed(1, fromListStrict(1, list(std::move(d)))));
  }
}

// Each malformed construction is rejected (and, under the leak checker, leaks nothing).
TEST(RawConstructors, RejectMalformedTries) {
  using namespace brelloc::raw;
  using M = HashMap<std::int64_t, std::int64_t>;
  using KM = HashMap<Key, int>;
  // Uses the key as its own stored hash, so a leaf made here is valid by itself and a case can
  // break one rule at a time.
  auto leaf = [](std::int64_t k) { return Leaf(static_cast<std::uint64_t>(k), strictApply(L(k), 0)); };
  // Each build is wrapped in a function so that its exception is raised inside the check at the
  // end. The case with bit 40 set keeps 6 in its low 32 bits, which would fit the two children if
  // the upper bits were dropped.
  std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"popcount above the children", [&] { M m = BitmapIndexed(7, fromListStrict(2, list(leaf(1), leaf(2)))); }},
      {"bitmap above 32 bits", [&] { M m = BitmapIndexed((std::uint64_t{1} << 40) | 6, fromListStrict(2, list(leaf(1), leaf(2)))); }},
      {"count differs from the list", [&] { M m = BitmapIndexed(6, fromListStrict(3, list(leaf(1), leaf(2)))); }},
      {"lone leaf child", [&] { M m = BitmapIndexed(2, fromListStrict(1, list(leaf(1)))); }},
      {"empty child", [&] { M m = BitmapIndexed(6, fromListStrict(2, list(leaf(1), Empty))); }},
      {"leaf off its path", [&] { M m = BitmapIndexed(6, fromListStrict(2, list(leaf(2), leaf(1)))); }},
      {"stored hash is not the key's", [&] { M m = Leaf(5, strictApply(L(4), 0)); }},
      {"full with 31 children", [&] {
         // Leaves 0 to 30 are each valid and in their own slot, and the count matches the list, so
         // the missing 32nd child is the only thing wrong.
         M m = Full(fromListStrict(31, list(leaf(0), leaf(1), leaf(2), leaf(3), leaf(4), leaf(5), leaf(6), leaf(7), leaf(8),
                                             leaf(9), leaf(10), leaf(11), leaf(12), leaf(13), leaf(14), leaf(15), leaf(16),
                                             leaf(17), leaf(18), leaf(19), leaf(20), leaf(21), leaf(22), leaf(23), leaf(24),
                                             leaf(25), leaf(26), leaf(27), leaf(28), leaf(29), leaf(30))));
       }},
      {"collision of one pair", [&] { KM m = Collision(7, fromListStrict(1, list(strictApply(L(key(7, 1)), 1)))); }},
      {"collision of equal keys",
       [&] { KM m = Collision(7, fromListStrict(2, list(strictApply(L(key(7, 1)), 1), strictApply(L(key(7, 1)), 2)))); }},
      {"collision key of another hash",
       [&] { KM m = Collision(7, fromListStrict(2, list(strictApply(L(key(7, 1)), 1), strictApply(L(key(8, 2)), 2)))); }},
      {"literal outside the key type", [&] { HashMap<std::int8_t, int> m = Leaf(300, strictApply(L(300), 0)); }},
  };
  // Two leaves under a chain of one-child branches: at shift 60 it is a trie, at 65 not.
  using WM = HashMap<std::uint64_t, int>;
  auto pairAt = [](std::uint64_t hi) {
    return BitmapIndexed(3, fromListStrict(2, list(Leaf(0, strictApply(L(0), 1)), Leaf(hi, strictApply(L(hi), 2)))));
  };
  // Twelve levels of five bits put the pair at shift 60, where hash 0 has index 0 and 2^60 has
  // index 1, matching bitmap 3. One more level would start at bit 65, past the end of a 64-bit
  // hash.
  WM ok = chain<12>(pairAt(std::uint64_t{1} << 60));
  EXPECT_FALSE(brelloc::internal::invariantViolation(ok));
  EXPECT_EQ(brelloc::size(ok), 2);
  cases.push_back({"branch below shift 60", [&] { WM m = chain<13>(pairAt(0)); }});
  for (const auto& [what, build] : cases) EXPECT_THROW(build(), std::invalid_argument) << what;
}

}  // namespace
