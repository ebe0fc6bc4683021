// Single-key operations: each hashes the key once, also on the empty map; operand
// orders and kept key objects of the in-place forms; alignment of over-aligned keys;
// a map built from a braced list.
#include <gmock/gmock.h>

#include <functional>

#include "support.hpp"

using namespace brelloc_test;
namespace bi = brelloc::internal;
using brelloc::Value;
using orlith::Lazy;

namespace {
using Ident = orlith::Identity<std::optional<int>>;
}  // namespace

// The key is hashed before the map is looked at, so an empty map still sees exactly
// one call of the key's hash (and a failing hash fails the operation).
TEST(SingleKeyHashing, EveryOperationHashesTheKeyOnceAlsoOnTheEmptyMap) {
  const Map empty;
  const Key k = key(1, 1);
  const std::vector<std::pair<const char*, std::function<void()>>> ops = {
      {"lookup", [&] { (void)brelloc::lookup(k, empty); }},
      {"member", [&] { (void)brelloc::member(k, empty); }},
      {"delete", [&] { (void)brelloc::delete_(k, empty); }},
      {"insert", [&] { (void)brelloc::insert(k, 1, empty); }},
      {"insertWith", [&] { (void)brelloc::insertWith([](int a, int) { return a; }, k, 1, empty); }},
      {"insertModifying",
       [&] { (void)brelloc::insertModifying(Value<int>(1), [](const Value<int>& y) { return y; }, k, empty); }},
      {"adjust", [&] { (void)brelloc::adjust([](int x) { return x; }, k, empty); }},
      {"adjustValue", [&] { (void)brelloc::adjustValue([](const Value<int>& y) { return y; }, k, empty); }},
      {"alterF", [&] { (void)brelloc::alterF<orlith::IdentityK>([](std::optional<int> v) { return Ident{v}; }, k, empty); }},
      {"alterFEager",
       [&] { (void)brelloc::alterFEager<orlith::IdentityK>([](std::optional<int> v) { return Ident{v}; }, k, empty); }},
      {"unsafeInsert", [&] { (void)brelloc::unsafeInsert(k, 1, Map()); }},
  };
  for (const auto& [name, op] : ops) {
    hashCalls() = 0;
    op();
    EXPECT_EQ(hashCalls(), 1) << name;
  }
  // adjust on the empty map still answers with the empty map.
  EXPECT_TRUE(brelloc::adjust([](int x) { return x; }, k, empty).empty());
  EXPECT_TRUE(brelloc::adjustValue([](const Value<int>& y) { return y; }, k, empty).empty());
}

// In-place insertion compares like insert: the stored key on the left at a leaf, the
// caller's key on the left in a collision node; an updated entry holds the caller's
// key in its old position, and the WithKey form hands f the caller's key.
TEST(UnsafeInsert, OperandOrdersAndKeptKeysMatchInsert) {
  Map m = brelloc::singleton(key(5, 1, 1), 1);
  comparisons().clear();
  m = brelloc::unsafeInsert(key(5, 1, 2), 2, std::move(m));
  EXPECT_THAT(comparisons(), testing::ElementsAre(std::make_pair(1, 2)));
  EXPECT_EQ(bi::view(m).key().tag, 2);
  m = brelloc::unsafeInsert(key(5, 2, 3), 3, std::move(m));
  ASSERT_EQ(bi::view(checked(m)).kind(), Kind::Collision);
  comparisons().clear();
  m = brelloc::unsafeInsert(key(5, 2, 4), 4, std::move(m));
  EXPECT_THAT(comparisons(), testing::ElementsAre(std::make_pair(4, 2), std::make_pair(4, 3)));
  EXPECT_EQ(bi::view(m).key(1).tag, 4);
  EXPECT_EQ(bi::view(m).value(1).force(), 4);

  std::vector<int> fKeyTags;
  auto add = [&](const Key& k, const Value<int>& newer, const Value<int>& older) {
    fKeyTags.push_back(k.tag);
    return Value<int>(newer.force() * 10 + older.force());
  };
  comparisons().clear();
  m = brelloc::unsafeInsertWithKey(add, key(5, 1, 6), 7, std::move(m));
  EXPECT_THAT(comparisons(), testing::ElementsAre(std::make_pair(6, 2)));
  EXPECT_THAT(fKeyTags, testing::ElementsAre(6));
  auto v = bi::view(checked(m));
  EXPECT_EQ(v.key(0).tag, 6);
  EXPECT_EQ(v.value(0).force(), 72);
  // A key new to the collision node goes at its end, f not called.
  m = brelloc::unsafeInsertWithKey(add, key(5, 3, 8), 9, std::move(m));
  EXPECT_THAT(fKeyTags, testing::ElementsAre(6));
  EXPECT_EQ(bi::view(checked(m)).key(2).tag, 8);
}

namespace {

// Keys and values of over-aligned types sit at addresses their alignment allows, in
// leaves and in collision nodes (keys here hash to one of three words).
struct alignas(64) WideKey {
  std::int64_t id;
  bool operator==(const WideKey& o) const { return id == o.id; }
};

}  // namespace

template <>
struct orlith::Hashable<WideKey> {
  static std::int64_t hash(const WideKey& k) { return k.id % 3; }
  static std::int64_t hashWithSalt(std::int64_t s, const WideKey& k) { return orlith::hashWithSalt(s, k.id); }
};

namespace {

TEST(Alignment, OverAlignedKeysAndValuesAreAlignedInEveryNodeKind) {
  brelloc::HashMap<WideKey, WideKey> m;
  for (std::int64_t i = 0; i < 40; ++i) m = brelloc::insert(WideKey{i}, WideKey{-i}, m);
  int seen = 0;
  for (auto e : m) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&e.first) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&e.second) % 64, 0u);
    EXPECT_EQ(e.second.id, -e.first.id);
    ++seen;
  }
  EXPECT_EQ(seen, 40);
  for (std::int64_t i = 0; i < 40; i += 2) m = brelloc::delete_(WideKey{i}, m);
  EXPECT_EQ(brelloc::size(m), 20);
}

}  // namespace

// A braced list builds the map as fromList does: a later pair for a key replaces an
// earlier one.
TEST(BracedList, BuildsTheMapLaterPairsWinning) {
  using Map = brelloc::HashMap<std::string, int>;
  const Map m{{"a", 1}, {"b", 2}, {"a", 3}};
  EXPECT_EQ(brelloc::size(m), 2);
  EXPECT_EQ(brelloc::lookup("a", m), std::optional<int>(3));
  EXPECT_EQ(brelloc::lookup("b", m), std::optional<int>(2));
  EXPECT_EQ(m, (brelloc::fromList<std::string, int>({{"a", 1}, {"b", 2}, {"a", 3}})));
  EXPECT_TRUE(Map{}.empty());
}
