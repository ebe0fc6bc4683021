// Every key and value a map holds is destroyed once the last map holding it is gone: a
// type that counts its live objects shows a node kept alive by a miscounted reference,
// with or without a leak checker.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "brelloc/hash_map.hpp"

// GCC 12 takes the reference count of the lazy alternative in a copied stored value for
// a write past the end when the plain alternative is the one held (a false positive).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif

namespace {

// Counts its live objects. The hash is chosen by the test, so collisions and deep
// branches are easy to build.
struct Counted {
  static inline int live = 0;
  std::uint64_t h;
  int id;

  Counted(std::uint64_t hash, int i) : h(hash), id(i) { ++live; }
  Counted(const Counted& o) : h(o.h), id(o.id) { ++live; }
  Counted(Counted&& o) noexcept : h(o.h), id(o.id) { ++live; }
  Counted& operator=(const Counted&) = default;
  Counted& operator=(Counted&&) = default;
  ~Counted() { --live; }
  friend bool operator==(const Counted& a, const Counted& b) { return a.id == b.id; }
};

}  // namespace

template <>
struct orlith::Hashable<Counted> {
  static std::int64_t hash(const Counted& k) { return static_cast<std::int64_t>(k.h); }
  static std::int64_t hashWithSalt(std::int64_t salt, const Counted& k) { return orlith::mixWord(salt, k.h); }
};

namespace {

using CMap = brelloc::HashMap<Counted, Counted>;

// Key i: a collision for every seventh, keys that differ only in high bits (deep
// branches) for every thirteenth, spread hashes otherwise.
Counted k(int i) {
  const auto u = static_cast<std::uint64_t>(i);
  if (i % 7 == 0) return Counted(5, i);
  if (i % 13 == 0) return Counted(u << 40, i);
  return Counted(u * 0x9E3779B97F4A7C15ULL, i);
}

std::vector<std::pair<Counted, Counted>> pairs(int n) {
  std::vector<std::pair<Counted, Counted>> out;
  for (int i = 0; i < n; ++i) out.emplace_back(k(i), Counted(0, i));
  return out;
}

TEST(LiveObjects, NoneOutliveTheMapsThatHeldThem) {
  ASSERT_EQ(Counted::live, 0);
  {
    const CMap a = brelloc::fromList(pairs(300));
    CMap b = a;
    for (int i = 0; i < 300; i += 3) b = brelloc::delete_(k(i), b);
    for (int i = 300; i < 400; ++i) b = brelloc::insert(k(i), Counted(1, i), b);
    b = brelloc::insertWith([](const Counted& n, const Counted&) { return n; }, k(7), Counted(2, 7), b);
    b = brelloc::adjust([](const Counted& v) { return v; }, k(14), b);
    b = brelloc::alter([](std::optional<Counted>) { return std::optional<Counted>(); }, k(21), b);
    b = brelloc::unsafeInsert(k(1000), Counted(3, 1000), std::move(b));
    const CMap u = brelloc::unionWith([](const Counted& x, const Counted&) { return x; }, a, b);
    const CMap d = brelloc::difference(a, b);
    const CMap i = brelloc::intersection(b, a);
    const CMap f = brelloc::filter([](const Counted& v) { return v.id % 2 == 0; }, u);
    const CMap m = brelloc::map([](const Counted& v) { return Counted(v.h, v.id + 1); }, f);
    // Read every value, so that deferred ones are evaluated and their inputs dropped.
    int sum = 0;
    for (const CMap* x : std::initializer_list<const CMap*>{&a, &b, &u, &d, &i, &f, &m})
      for (auto e : *x) sum += e.second.id;
    EXPECT_GT(sum, 0);
    EXPECT_GT(Counted::live, 0);
  }
  EXPECT_EQ(Counted::live, 0);
}

}  // namespace
