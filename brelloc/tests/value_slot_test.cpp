// Stored values: identity, evaluation and lifetime of the evaluated and deferred forms,
// for small values kept in one word with their cell handle (the set's unit, bool,
// int, a 4-byte struct) and for the others (a 64-bit word, a string).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "brelloc/hash_set.hpp"
#include "support.hpp"

using namespace brelloc_test;
namespace bi = brelloc::internal;
using brelloc::Value;
using orlith::Lazy;
using orlith::Unit;

namespace {

struct Pair16 {
  std::uint16_t a;
  std::uint16_t b;
  friend bool operator==(Pair16, Pair16) = default;
};

template <class V>
V sample();
template <>
Unit sample<Unit>() {
  return Unit{};
}
template <>
bool sample<bool>() {
  return true;
}
template <>
int sample<int>() {
  return -123456;
}
template <>
Pair16 sample<Pair16>() {
  return {0xBEEF, 0x0102};
}
template <>
std::uint64_t sample<std::uint64_t>() {
  return 0xFFFFFFFFFFFFFFFFULL;
}
template <>
std::string sample<std::string>() {
  return std::string(40, 'x');
}

// A deferred cell of sample<V>() whose computation holds `token`: while the
// computation is alive (the cell is unforced and referenced), token's count is 2.
template <class V>
Lazy<V> probeCell(const std::shared_ptr<int>& token) {
  return Lazy<V>::defer([token] { return sample<V>(); });
}

template <class V>
class ValueSlot : public ::testing::Test {};
using Types = ::testing::Types<Unit, bool, int, Pair16, std::uint64_t, std::string>;
TYPED_TEST_SUITE(ValueSlot, Types);

TYPED_TEST(ValueSlot, CopiesMovesAndAssignmentsKeepEachCellAliveExactlyAsLongAsAHolder) {
  using V = TypeParam;
  auto token = std::make_shared<int>(0);
  {
    Value<V> inl(sample<V>());
    Value<V> def(probeCell<V>(token));
    EXPECT_EQ(token.use_count(), 2);

    Value<V> a = def;             // copy of a deferred value: the same cell
    Value<V> b = std::move(a);    // moved: still one more holder
    Value<V> c = inl;             // copy of an inline value
    EXPECT_TRUE(b.sameObject(def));
    ASSERT_FALSE(c.isDeferred());
    EXPECT_TRUE(c.force() == sample<V>());

    c = b;                        // inline <- deferred
    EXPECT_TRUE(c.sameObject(def));
    b = inl;                      // deferred <- inline
    EXPECT_FALSE(b.isDeferred());
    EXPECT_TRUE(b.force() == sample<V>());
    const Value<V>& self = c;
    c = self;                     // self-assignment keeps the cell
    EXPECT_TRUE(c.sameObject(def));
    c = std::move(b);             // deferred <- inline, by move
    EXPECT_FALSE(c.isDeferred());
    Value<V> d(probeCell<V>(token));
    d = def;                      // deferred <- deferred: the other cell is dropped
    EXPECT_TRUE(d.sameObject(def));
    EXPECT_EQ(token.use_count(), 2);  // only def's cell holds the computation now

    EXPECT_TRUE(def.force() == sample<V>());  // forcing drops the computation
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_TRUE(d.isEvaluated());
  }
  {
    // Every holder dropped without forcing: the cell (and its computation) goes too.
    Value<V> x(probeCell<V>(token));
    Value<V> y = x;
    Value<V> z(sample<V>());
    z = std::move(y);
    EXPECT_EQ(token.use_count(), 2);
  }
  EXPECT_EQ(token.use_count(), 1);
}

TYPED_TEST(ValueSlot, IdentityIsTheSameCellOrTwoEvaluatedEmptyValues) {
  using V = TypeParam;
  Lazy<V> cell = Lazy<V>::value(sample<V>());
  const Value<V> plain(sample<V>());
  const Value<V> samePlain(sample<V>());
  const Value<V> deferred(cell);
  const Value<V> sameCell(cell);
  const Value<V> otherCell(Lazy<V>::value(sample<V>()));
  EXPECT_EQ(plain.sameObject(samePlain), std::is_empty_v<V>);
  EXPECT_TRUE(deferred.sameObject(sameCell));
  EXPECT_FALSE(deferred.sameObject(otherCell));
  EXPECT_FALSE(plain.sameObject(deferred));
  EXPECT_FALSE(deferred.sameObject(plain));
  // A deferred value hands out its own cell; an inline one a new evaluated cell.
  EXPECT_TRUE(deferred.toLazy().sameCell(cell));
  ASSERT_EQ(deferred.cell(), deferred.cell());
  EXPECT_TRUE(deferred.cell()->sameCell(cell));
  EXPECT_EQ(plain.cell(), nullptr);
  EXPECT_TRUE(plain.toLazy().isEvaluated());
  EXPECT_TRUE(plain.toLazy().force() == sample<V>());
}

TYPED_TEST(ValueSlot, ADeferredValueRunsOnceAndKeepsItsFailure) {
  using V = TypeParam;
  int runs = 0;
  const Value<V> ok(Lazy<V>::defer([&runs] {
    ++runs;
    return sample<V>();
  }));
  EXPECT_TRUE(ok.isDeferred());
  EXPECT_FALSE(ok.isEvaluated());
  const Value<V> copy = ok;
  EXPECT_TRUE(copy.force() == sample<V>());
  EXPECT_TRUE(ok.force() == sample<V>());
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(ok.isEvaluated());
  EXPECT_TRUE(ok.isDeferred());  // still the cell, now evaluated

  const Value<V> bad(Lazy<V>::defer([&runs]() -> V { ++runs; throw std::runtime_error("boom"); }));
  EXPECT_THROW((void)bad.force(), std::runtime_error);
  EXPECT_THROW((void)bad.force(), std::runtime_error);
  EXPECT_EQ(runs, 2);
  EXPECT_FALSE(bad.isEvaluated());
}

TEST(ValueSlotSize, TheUnitAndOtherSmallValuesShareOneWordWithTheCellHandle) {
  EXPECT_EQ(sizeof(Value<Unit>), sizeof(void*));
  EXPECT_EQ(sizeof(Value<bool>), sizeof(void*));
  EXPECT_EQ(sizeof(Value<int>), sizeof(void*));
  EXPECT_EQ(sizeof(Value<float>), sizeof(void*));
  EXPECT_EQ(sizeof(Value<Pair16>), sizeof(void*));
}

// ---- unit values in maps and sets ----

using UnitMap = brelloc::HashMap<Key, Unit>;
using Set = brelloc::HashSet<Key>;

int tagOf(const UnitMap& m, int id) {
  for (const auto& e : m) {
    if (e.first.id == id) return e.first.tag;
  }
  return -1;
}

TEST(UnitValues, InsertionShortcutFiresForTheEvaluatedUnitAndTheSameCellOnly) {
  const Lazy<Unit> cell = Lazy<Unit>::value(Unit{});
  const UnitMap plain = brelloc::insert<Key, Unit>(key(3, 1, 10), Unit{}, brelloc::insert<Key, Unit>(key(4, 2), Unit{}, {}));
  const UnitMap deferred = brelloc::insert<Key, Unit>(key(3, 1, 10), cell, brelloc::insert<Key, Unit>(key(4, 2), Unit{}, {}));
  struct Case {
    const char* what;
    const UnitMap& m;
    Value<Unit> v;
    bool sameMap;
  };
  const Case cases[] = {
      {"evaluated unit over the evaluated unit", plain, Value<Unit>(Unit{}), true},
      {"a cell over the evaluated unit", plain, Value<Unit>(cell), false},
      {"the same cell", deferred, Value<Unit>(cell), true},
      {"another cell of the same unit", deferred, Value<Unit>(Lazy<Unit>::value(Unit{})), false},
      {"the evaluated unit over a cell", deferred, Value<Unit>(Unit{}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UnitMap r = brelloc::insert<Key, Unit>(key(3, 1, 11), c.v, c.m);
    checked(r);
    EXPECT_EQ(rootId(r) == rootId(c.m), c.sameMap);
    const auto stored = brelloc::lookupValue<Key, Unit>(key(3, 1), r);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->sameObject(c.v), true);
    EXPECT_EQ(tagOf(r, 1), c.sameMap ? 10 : 11);  // the no-change shortcut keeps the stored key
  }
}

TEST(UnitValues, SetInsertOverAFailingDeferredUnitStoresTheSharedUnitWithoutReadingIt) {
  UnitMap m;
  for (int id : {1, 2}) {
    m = brelloc::insert<Key, Unit>(key(static_cast<std::uint64_t>(id) * 7, id, 10),
                                   Lazy<Unit>::defer([]() -> Unit { throw std::runtime_error("unit read"); }), m);
  }
  const Set s = brelloc::fromMap(m);
  const Set r = brelloc::insert(key(7, 1, 11), s);  // replaces the leaf, reads no unit
  checked(r.asMap());
  const auto v = brelloc::lookupValue<Key, Unit>(key(7, 1), r.asMap());
  ASSERT_TRUE(v.has_value());
  EXPECT_FALSE(v->isDeferred());
  // The new leaf holds the shared unit: inserting again keeps it and the set.
  const Set again = brelloc::insert(key(7, 1, 12), r);
  EXPECT_EQ(rootId(again.asMap()), rootId(r.asMap()));
  EXPECT_EQ(tagOf(again.asMap(), 1), 11);
  // The other leaf still holds its failing cell.
  const auto other = brelloc::lookupValue<Key, Unit>(key(14, 2), again.asMap());
  ASSERT_TRUE(other.has_value());
  EXPECT_THROW((void)other->force(), std::runtime_error);
}

}  // namespace
