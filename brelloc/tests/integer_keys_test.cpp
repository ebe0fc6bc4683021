// Maps over the built-in integer types, whose entries recompute their hash word from
// the key: the hash the trie sees is the sign- or zero-extended key, keys of one-byte
// types still sit in branches, and every walk keeps them on their hash's path.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <tuple>
#include <vector>

#include "brelloc/hash_map.hpp"
#include "brelloc/hash_set.hpp"
#include "brelloc/internal/inspect.hpp"

namespace bi = brelloc::internal;

namespace {

template <class K>
std::uint64_t leafHash(K k) {
  return bi::view(brelloc::singleton<K, int>(k, 0)).hash();
}

TEST(IntegerKeys, HashWordIsTheExtendedKey) {
  EXPECT_EQ(leafHash<std::int8_t>(-1), ~std::uint64_t{0});
  EXPECT_EQ(leafHash<std::uint8_t>(255), 255u);
  EXPECT_EQ(leafHash<std::int32_t>(std::numeric_limits<std::int32_t>::min()), 0xFFFFFFFF80000000ULL);
  EXPECT_EQ(leafHash<std::uint32_t>(0xFFFFFFFFu), 0xFFFFFFFFULL);
  EXPECT_EQ(leafHash<std::int64_t>(std::numeric_limits<std::int64_t>::min()), 0x8000000000000000ULL);
  EXPECT_EQ(leafHash<bool>(true), 1u);
  EXPECT_EQ(leafHash<char32_t>(U'\U0010FFFF'), 0x10FFFFu);

  // Two keys apart only in bit 63: a chain down to shift 60, the inline entries
  // reporting their own hash words.
  const auto m = brelloc::fromList(std::vector<std::pair<std::int64_t, int>>{{0, 1}, {std::numeric_limits<std::int64_t>::min(), 2}});
  EXPECT_FALSE(bi::invariantViolation(m).has_value());
  auto v = bi::view(m);
  for (int level = 0; level < 12; ++level) {
    ASSERT_EQ(v.childCount(), 1);
    v = v.child(0);
  }
  ASSERT_EQ(v.childCount(), 2);
  EXPECT_TRUE(v.child(0).isInline());
  EXPECT_EQ(v.child(0).hash(), 0u);
  EXPECT_EQ(v.child(1).hash(), 0x8000000000000000ULL);
}

// Random operation sequences against std::map, keys drawn around the extremes of K
// (negatives, top bits, neighbours), through the single-key walks, in-place building
// and the whole-map walks.
template <class K>
void matchesModel() {
  using Lim = std::numeric_limits<K>;
  const auto keyGen = rc::gen::oneOf(rc::gen::map(rc::gen::inRange(0, 40), [](int i) { return static_cast<K>(i); }),
                                     rc::gen::map(rc::gen::inRange(0, 8), [](int i) { return static_cast<K>(Lim::max() - i); }),
                                     rc::gen::map(rc::gen::inRange(0, 8), [](int i) { return static_cast<K>(Lim::min() + i); }),
                                     rc::gen::arbitrary<K>());
  const auto ops = *rc::gen::resize(
      80, rc::gen::container<std::vector<std::tuple<int, K, int>>>(
              rc::gen::tuple(rc::gen::inRange(0, 8), keyGen, rc::gen::inRange(0, 100))));
  using Map = brelloc::HashMap<K, int>;
  Map m;
  std::map<K, int> model;
  for (const auto& step : ops) {
    const int op = std::get<0>(step);
    const K k = std::get<1>(step);
    const int v = std::get<2>(step);
    switch (op) {
      case 0:
      case 1:
        m = brelloc::insert(k, v, m);
        model[k] = v;
        break;
      case 2:
        m = brelloc::delete_(k, m);
        model.erase(k);
        break;
      case 3:
        m = brelloc::unsafeInsert(k, v, Map(m));
        model[k] = v;
        break;
      case 4: {
        // A second map of the neighbours of k, combined three ways.
        std::vector<std::pair<K, int>> near{{k, v}, {static_cast<K>(k ^ 1), v}, {static_cast<K>(~k), v}};
        const Map other = brelloc::fromList(near);
        const Map u = brelloc::union_(m, other);
        const Map i = brelloc::intersection(m, other);
        const Map d = brelloc::difference(m, other);
        RC_ASSERT(!bi::invariantViolation(u).has_value());
        RC_ASSERT(!bi::invariantViolation(i).has_value());
        RC_ASSERT(!bi::invariantViolation(d).has_value());
        RC_ASSERT(brelloc::size(u) + brelloc::size(i) == brelloc::size(m) + brelloc::size(other));
        RC_ASSERT(brelloc::size(d) + brelloc::size(i) == brelloc::size(m));
        m = v % 2 ? u : d;
        if (v % 2) {
          for (const auto& [nk, nv] : near) model.emplace(nk, nv);
        } else {
          for (const auto& [nk, nv] : near) model.erase(nk);
        }
        break;
      }
      case 5:
        m = brelloc::filter([v](int x) { return x != v; }, m);
        std::erase_if(model, [v](const auto& e) { return e.second == v; });
        break;
      default:
        RC_ASSERT(brelloc::lookup(k, m) == (model.count(k) ? std::optional<int>(model[k]) : std::nullopt));
        break;
    }
    RC_ASSERT(!bi::invariantViolation(m).has_value());
  }
  RC_ASSERT(brelloc::size(m) == static_cast<std::int64_t>(model.size()));
  std::map<K, int> seen;
  for (auto e : m) seen.emplace(e.first, e.second);
  RC_ASSERT(seen == model);
  std::vector<std::pair<K, int>> all(model.begin(), model.end());
  RC_ASSERT(bi::shape(m) == bi::shape(brelloc::fromList(all)));

  // The same keys as a set.
  std::vector<K> keys;
  for (const auto& e : model) keys.push_back(e.first);
  const auto s = brelloc::setFromList(keys);
  RC_ASSERT(!bi::invariantViolation(s.asMap()).has_value());
  for (const K k : keys) RC_ASSERT(brelloc::member(k, s));
}

// An entry of an integer key recomputes its hash from the key, so a different hash
// handed in would file it where lookups never look.
TEST(IntegerKeys, AHashThatIsNotTheKeysOwnIsRefused) {
  const brelloc::HashMap<std::int32_t, int> m = brelloc::fromList<std::int32_t, int>({{1, 1}, {2, 2}});
  const brelloc::Hash wrong = brelloc::internal::hash(std::int32_t{7});
  EXPECT_THROW((void)brelloc::insertHashed(wrong, 3, 3, m), std::invalid_argument);
  EXPECT_THROW((void)brelloc::insertNewKey(wrong, 3, 3, m), std::invalid_argument);
  EXPECT_THROW((void)brelloc::insertKeyExists(-1, wrong, 1, 3, m), std::invalid_argument);
  const auto n = brelloc::insertHashed(brelloc::internal::hash(std::int32_t{3}), 3, 3, m);
  EXPECT_EQ(brelloc::lookup(std::int32_t{3}, n), std::optional<int>(3));
}

RC_GTEST_PROP(IntegerKeys, Int8MatchesModel, ()) { matchesModel<std::int8_t>(); }
RC_GTEST_PROP(IntegerKeys, UInt16MatchesModel, ()) { matchesModel<std::uint16_t>(); }
RC_GTEST_PROP(IntegerKeys, Int32MatchesModel, ()) { matchesModel<std::int32_t>(); }
RC_GTEST_PROP(IntegerKeys, Int64MatchesModel, ()) { matchesModel<std::int64_t>(); }
RC_GTEST_PROP(IntegerKeys, UInt64MatchesModel, ()) { matchesModel<std::uint64_t>(); }

}  // namespace
