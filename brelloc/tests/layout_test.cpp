// Node layout: leaves inline in their branches next to sub-node pointers, over-aligned
// keys and values in every slot form, and in-place building next to shared nodes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support.hpp"

using namespace brelloc_test;
namespace bi = brelloc::internal;

namespace {

struct alignas(64) Wide {
  std::int64_t id;
  friend bool operator==(const Wide& a, const Wide& b) { return a.id == b.id; }
};

}  // namespace

template <>
struct orlith::Hashable<Wide> {
  // Ids 0-63 and 32 more above them: every branch mixes leaves and sub-nodes.
  static std::int64_t hash(const Wide& k) { return k.id; }
  static std::int64_t hashWithSalt(std::int64_t s, const Wide& k) { return orlith::hashWithSalt(s, k.id); }
};

namespace {

bool aligned64(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 64 == 0; }

TEST(Layout, LeavesSitInlineBesideSubNodesInEntryOrder) {
  // Keys 0..31 fill the root; 1 + 32 and 1 + 64 put a branch under index 1.
  Map m;
  for (std::uint64_t i = 0; i < 32; ++i) m = brelloc::insert(key(i, static_cast<int>(i)), static_cast<int>(i), m);
  m = brelloc::insert(key(1 + 32, 100), 100, m);
  auto v = bi::view(checked(m));
  ASSERT_EQ(v.kind(), Kind::Full);
  EXPECT_EQ(v.child(1).kind(), Kind::BitmapIndexed);
  EXPECT_FALSE(v.child(1).isInline());
  for (int i : {0, 2, 31}) {
    EXPECT_EQ(v.child(i).kind(), Kind::Leaf);
    EXPECT_TRUE(v.child(i).isInline());
    EXPECT_EQ(v.child(i).key().id, i);
  }
  // Entry order walks the slots by index, mixing leaves and the sub-node.
  std::vector<int> ids;
  for (auto e : m) ids.push_back(e.first.id);
  std::vector<int> want{0, 1, 100};
  for (int i = 2; i < 32; ++i) want.push_back(i);
  EXPECT_EQ(ids, want);
  // A one-key map is a leaf node of its own.
  Map one = brelloc::delete_(key(1 + 32, 100), brelloc::singleton(key(1, 1), 1));
  EXPECT_FALSE(bi::view(one).isInline());
  Map lifted = brelloc::delete_(key(2, 2), brelloc::insert(key(2, 2), 2, one));
  EXPECT_EQ(bi::view(checked(lifted)).kind(), Kind::Leaf);
  EXPECT_FALSE(bi::view(lifted).isInline());
}

TEST(Layout, OverAlignedKeysAndValuesInlineAndInNodesOfTheirOwn) {
  std::vector<std::pair<Wide, Wide>> pairs;
  for (std::int64_t i = 0; i < 96; ++i) pairs.push_back({Wide{i}, Wide{-i}});
  brelloc::HashMap<Wide, Wide> persistent;
  for (const auto& [k, v] : pairs) persistent = brelloc::insert(k, v, persistent);
  const brelloc::HashMap<Wide, Wide> built = brelloc::fromList(pairs);
  const brelloc::HashMap<Wide, Wide>* maps[] = {&persistent, &built};
  for (const auto* m : maps) {
    ASSERT_FALSE(bi::invariantViolation(*m).has_value());
    int seen = 0;
    for (auto e : *m) {
      EXPECT_TRUE(aligned64(&e.first));
      EXPECT_TRUE(aligned64(&e.second));
      EXPECT_EQ(e.second.id, -e.first.id);
      ++seen;
    }
    EXPECT_EQ(seen, 96);
    for (auto it = m->begin(); it != m->end(); ++it) {
      EXPECT_TRUE(aligned64(&it.key()));
      EXPECT_TRUE(aligned64(&it.stored()));
    }
    for (std::int64_t i = 0; i < 96; ++i) EXPECT_EQ(brelloc::lookup(Wide{i}, *m)->id, -i);
  }
  EXPECT_EQ(bi::shape(persistent), bi::shape(built));
  const auto one = brelloc::singleton(Wide{7}, Wide{-7});
  EXPECT_TRUE(aligned64(&bi::view(one).key()));
}

TEST(Layout, InPlaceInsertionCopiesSubNodesThatAnotherMapShares) {
  // `shared` and `m` share every sub-node; m's root is its own.
  Map shared;
  for (std::uint64_t i = 0; i < 64; ++i) shared = brelloc::insert(key(i, static_cast<int>(i)), static_cast<int>(i), shared);
  const std::string shapeBefore = bi::shape(shared);
  std::vector<std::pair<int, int>> before;
  for (auto e : shared) before.emplace_back(e.first.id, e.second);
  Map m = brelloc::insert(key(1000, 1000), 1000, shared);
  // New keys under shared sub-nodes (index 3 holds keys 3 and 35), replaced values in them.
  for (std::uint64_t i : {3 + 64, 3 + 96, 35, 3}) {
    m = brelloc::unsafeInsert(key(i, static_cast<int>(i), 9), -1, std::move(m));
    checked(m);
  }
  EXPECT_EQ(bi::shape(shared), shapeBefore);
  std::vector<std::pair<int, int>> after;
  for (auto e : shared) after.emplace_back(e.first.id, e.second);
  EXPECT_EQ(after, before);
  EXPECT_EQ(brelloc::lookup(key(3, 3), m), -1);
  EXPECT_EQ(brelloc::lookup(key(3, 3), shared), 3);
  EXPECT_EQ(brelloc::size(m), 64 + 1 + 2);
}

}  // namespace
