// Equality, ordering, hashing, deep evaluation and source rendering of sets: none
// depends on insertion history; operand orders and max/min picks as documented;
// unit values never decide anything for sets built by the set's own operations.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "brelloc/hash_set.hpp"
#include "brelloc/lift.hpp"
#include "brelloc/nfdata.hpp"
#include "support.hpp"

using namespace brelloc_test;
using Set = brelloc::HashSet<Key>;
using brelloc::setFromList;
using orlith::Ordering;

namespace {

// Elements ordered by id, counting comparisons and recording the operands' tags.
std::vector<std::pair<int, int>>& orderCalls() {
  static std::vector<std::pair<int, int>> v;
  return v;
}

}  // namespace

namespace brelloc_test {
// Elements ordered by id; every comparison is recorded.
static bool operator<(const Key& a, const Key& b) {
  orderCalls().emplace_back(a.tag, b.tag);
  return a.id < b.id;
}
}  // namespace brelloc_test

TEST(HashSetCompare, InsertionOrderDoesNotMatter) {
  // Colliding elements (hash 3) and leaves, inserted in two orders.
  std::vector<Key> ks = {key(3, 1, 1), key(3, 2, 2), key(3, 3, 3), key(9, 4, 4), key(40, 5, 5)};
  Set a = setFromList(ks);
  std::vector<Key> rev(ks.rbegin(), ks.rend());
  Set b = setFromList(rev);
  ASSERT_NE(brelloc::toList(a)[0].tag == brelloc::toList(b)[0].tag && brelloc::toList(a)[1].tag == brelloc::toList(b)[1].tag,
            true);  // the collision arrays hold different orders
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a != b);
  EXPECT_EQ(brelloc::compare(a, b), Ordering::EQ);
  EXPECT_EQ(orlith::hash(a), orlith::hash(b));
  EXPECT_EQ(std::hash<Set>{}(a), std::hash<Set>{}(b));
  EXPECT_TRUE(brelloc::liftEq([](const Key& x, const Key& y) { return x.id == y.id; }, a, b));
  auto h = [](std::int64_t s, const Key& k) { return orlith::mixWord(s, static_cast<std::uint64_t>(k.id)); };
  EXPECT_EQ(brelloc::liftHashWithSalt(h, 7, a), brelloc::liftHashWithSalt(h, 7, b));
  Set c = brelloc::delete_(key(3, 2), a);
  EXPECT_TRUE(a != c);
  EXPECT_NE(brelloc::compare(a, c), Ordering::EQ);
  EXPECT_FALSE(brelloc::liftEq([](const Key&, const Key&) { return false; }, a, b));

  // A set of sets: the inner sets hash alike whatever their history.
  std::unordered_set<Set> outer{a};
  EXPECT_EQ(outer.count(b), 1u);
}

TEST(HashSetCompare, OperandOrdersAndPicks) {
  Set small = setFromList({key(1, 1, 10)});
  Set big = setFromList({key(1, 2, 20)});
  ASSERT_EQ(brelloc::compare(small, big), Ordering::LT);
  struct Case {
    const char* op;
    bool result;
    std::pair<int, int> firstCall;  // tags of the first element comparison
  };
  auto run = [&](auto f) {
    orderCalls().clear();
    bool r = f();
    return Case{"", r, orderCalls().at(0)};
  };
  const std::vector<std::pair<Case, Case>> table = {
      {run([&] { return small < big; }), {"<", true, {20, 10}}},
      {run([&] { return small <= big; }), {"<=", true, {10, 20}}},
      {run([&] { return small > big; }), {">", false, {10, 20}}},
      {run([&] { return small >= big; }), {">=", false, {20, 10}}},
  };
  for (const auto& [got, want] : table) {
    SCOPED_TRACE(want.op);
    EXPECT_EQ(got.result, want.result);
    EXPECT_EQ(got.firstCall, want.firstCall);
  }
  EXPECT_EQ(&brelloc::max(small, big), &big);
  EXPECT_EQ(&brelloc::min(small, big), &small);
  Set same = setFromList({key(1, 1, 11)});
  EXPECT_EQ(&brelloc::max(small, same), &same);  // equal sets: max gives the second
  EXPECT_EQ(&brelloc::min(small, same), &small);  // and min the first
  EXPECT_EQ(brelloc::liftCompare([](const Key& x, const Key& y) { return orlith::compare(y.id, x.id); }, small, big),
            Ordering::GT);
}

TEST(HashSetCompare, UnitValuesOnlyMatterWhereTheyAreRead) {
  brelloc::HashMap<Key, orlith::Unit> m = brelloc::insert<Key, orlith::Unit>(
      key(5, 1), orlith::Lazy<orlith::Unit>::defer([]() -> orlith::Unit { throw std::runtime_error("unit"); }), {});
  Set failing = brelloc::fromMap(m);
  Set plain = setFromList({key(5, 1)});
  EXPECT_TRUE(failing == plain);  // equality reads no value
  brelloc::HashMap<std::int64_t, orlith::Unit> mi = brelloc::insert<std::int64_t, orlith::Unit>(
      5, orlith::Lazy<orlith::Unit>::defer([]() -> orlith::Unit { throw std::runtime_error("unit"); }), {});
  EXPECT_THROW(orlith::rnf(brelloc::fromMap(mi)), std::runtime_error);  // deep evaluation forces each unit
  orlith::rnf(setFromList<std::int64_t>({1, 2}));
  int seen = 0;
  brelloc::liftRnf([&](const Key&) { return ++seen, orlith::Unit{}; }, plain);
  EXPECT_EQ(seen, 1);
}

TEST(HashSetCompare, RendersAsTheHashSetConstructorOverTheMap) {
  brelloc::HashSet<std::int64_t> s = setFromList<std::int64_t>({1, 2});
  orlith::Expr e = orlith::lift(s);
  ASSERT_EQ(e.kind, orlith::Expr::Kind::App);
  const orlith::Expr& head = e.items[0];
  ASSERT_EQ(head.kind, orlith::Expr::Kind::Con);
  EXPECT_EQ(*head.nameRef,
            (orlith::Name{"con", brelloc::internal::packageId, "Brelloc.HashSet.Internal", "HashSet"}));
  EXPECT_EQ(orlith::pprint(orlith::lift(s.asMap())), orlith::pprint(e.items[1]));
  EXPECT_EQ(orlith::pprint(orlith::liftTyped(s).expr), orlith::pprint(e));
}
