// Whole-map folds: lazy folds that resume inside collision nodes longer than a byte can
// count, and the order of the key and value functions of the bifolds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bulk_support.hpp"

using namespace brelloc_test;

namespace {

// n keys that all share one hash word, inserted in id order: one collision node.
Map oneCollision(int n, std::uint64_t h = 42) {
  Map m;
  for (int i = 0; i < n; ++i) m = brelloc::insert(key(h, i), i, m);
  return m;
}

}  // namespace

TEST(LazyFoldPositions, CollisionsLongerThanAByteResumeAtTheRightPair) {
  const int n = 300;
  const Map m = oneCollision(n);
  ASSERT_EQ(root(m).kind(), Kind::Collision);
  std::vector<int> expected;
  for (int i = 0; i < n; ++i) expected.push_back(i);

  // Every step demands the rest, so each deferred rest resumes from a saved position.
  const auto right = brelloc::foldr(
      [](int v, const orlith::Lazy<std::vector<int>>& rest) {
        std::vector<int> out{v};
        const std::vector<int>& r = rest.force();
        out.insert(out.end(), r.begin(), r.end());
        return out;
      },
      std::vector<int>{}, m);
  EXPECT_EQ(right, expected);

  const auto left = brelloc::foldl(
      [](const orlith::Lazy<std::vector<int>>& acc, int v) {
        std::vector<int> out = acc.force();
        out.push_back(v);
        return out;
      },
      std::vector<int>{}, m);
  EXPECT_EQ(left, expected);

  // The same node below a branch.
  const Map deeper = brelloc::insert(key(43, 1000), 1000, m);
  const int count = brelloc::foldr([](int, const int& rest) { return rest + 1; }, 0, deeper);
  EXPECT_EQ(count, n + 1);
}

namespace {

struct Log {
  std::string s;
  friend bool operator==(const Log&, const Log&) = default;
};

}  // namespace

template <>
struct orlith::Monoid<Log> {
  static Log mempty() { return {""}; }
  static Log mappend(const Log& a, const Log& b) { return {a.s + b.s}; }
};

TEST(Bifoldable, KeyFunctionRunsBeforeValueFunctionForEachEntry) {
  const Map m = mapOf({{key(1, 1), 10}, {key(2, 2), 20}});
  std::string calls;
  const Log r = brelloc::bifoldMap(
      [&](const Key& k) {
        calls += "f" + std::to_string(k.id);
        return Log{"k" + std::to_string(k.id)};
      },
      [&](int v) {
        calls += "g" + std::to_string(v);
        return Log{"v" + std::to_string(v)};
      },
      m);
  EXPECT_EQ(r, Log{"k1v10k2v20"});
  EXPECT_EQ(calls, "f1g10f2g20");
}
