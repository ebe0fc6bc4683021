// Functions handed stored values evaluate them only as far as they read them: a
// parameter declared as Value<V> gets the stored value as it is, so a function
// that ignores a failing deferred value does not raise, while one that takes the
// plain value does. Also the in-place insertion's promise to leave a moved-in map
// as it was when the combining function throws.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "brelloc/hash_map_strict.hpp"
#include "support.hpp"

using namespace brelloc_test;
namespace st = brelloc::strict;
using orlith::Lazy;
using V = brelloc::Value<int>;

namespace {

Lazy<int> failing() {
  return Lazy<int>::defer([]() -> int { throw std::runtime_error("value"); });
}

Map mapOf(std::vector<std::pair<Key, V>> es) {
  Map m;
  for (auto& [k, v] : es) m = brelloc::insert(k, v, m);
  return m;
}

using Seen = std::vector<std::pair<int, int>>;  // id, value
Seen entriesOf(const Map& m) {
  Seen out;
  for (auto it = m.begin(); it != m.end(); ++it) out.emplace_back(it.key().id, it->second);
  return out;
}

}  // namespace

TEST(StrictStoredValues, AFunctionThatIgnoresAStoredValueLeavesItUnevaluated) {
  // Key 1 holds a failing deferred value (in a collision node with key 3), key 2 a plain one.
  const Map bad = mapOf({{key(1, 1), V(failing())}, {key(2, 2), V(2)}, {key(1, 3), V(3)}});
  const Map other = mapOf({{key(1, 1), V(10)}, {key(2, 2), V(20)}, {key(1, 3), V(30)}});
  using Ident = orlith::Identity<int>;
  struct Case {
    const char* op;
    std::function<Map()> ignoring;  // f declares Value<int> and never reads it
    Seen expected;
    std::function<void()> reading;  // the same with a plain int parameter
  };
  const Seen ids{{1, 1}, {2, 2}, {3, 3}};
  const Seen others{{1, 10}, {2, 20}, {3, 30}};
  const std::vector<Case> cases{
      {"differenceWith",
       [&] { return st::differenceWith([](const V&, const V& w) -> std::optional<V> { return w; }, bad, other); },
       others, [&] { (void)st::differenceWith([](int, int w) -> std::optional<int> { return w; }, bad, other); }},
      {"intersectionWith", [&] { return st::intersectionWith([](const V&, const V& y) { return y; }, bad, other); },
       others, [&] { (void)st::intersectionWith([](int, int y) { return y; }, bad, other); }},
      {"intersectionWithKey",
       [&] { return st::intersectionWithKey([](const Key&, const V&, const V& y) { return y; }, bad, other); }, others,
       [&] { (void)st::intersectionWithKey([](const Key&, int, int y) { return y; }, bad, other); }},
      {"map", [&] { return st::map([](const V&) { return 0; }, bad); }, {{1, 0}, {2, 0}, {3, 0}},
       [&] { (void)st::map([](int) { return 0; }, bad); }},
      {"mapWithKey", [&] { return st::mapWithKey([](const Key& k, const V&) { return k.id; }, bad); }, ids,
       [&] { (void)st::mapWithKey([](const Key& k, int) { return k.id; }, bad); }},
      {"mapMaybe", [&] { return st::mapMaybe([](const V&) { return std::optional<int>(7); }, bad); },
       {{1, 7}, {2, 7}, {3, 7}}, [&] { (void)st::mapMaybe([](int) { return std::optional<int>(7); }, bad); }},
      {"mapMaybeWithKey",
       [&] { return st::mapMaybeWithKey([](const Key& k, const V&) { return std::optional<int>(k.id); }, bad); }, ids,
       [&] { (void)st::mapMaybeWithKey([](const Key& k, int) { return std::optional<int>(k.id); }, bad); }},
      {"strict traverseWithKey",
       [&] { return st::traverseWithKey<orlith::IdentityK>([](const Key& k, const V&) { return Ident{k.id}; }, bad).value; },
       ids, [&] { (void)st::traverseWithKey<orlith::IdentityK>([](const Key& k, int) { return Ident{k.id}; }, bad); }},
      {"lazy traverseWithKey",
       [&] { return brelloc::traverseWithKey<orlith::IdentityK>([](const Key& k, const V&) { return Ident{k.id}; }, bad).value; },
       ids, [&] { (void)brelloc::traverseWithKey<orlith::IdentityK>([](const Key& k, int) { return Ident{k.id}; }, bad); }},
      {"lazy traverse", [&] { return brelloc::traverse<orlith::IdentityK>([](const V&) { return Ident{0}; }, bad).value; },
       {{1, 0}, {2, 0}, {3, 0}}, [&] { (void)brelloc::traverse<orlith::IdentityK>([](int) { return Ident{0}; }, bad); }},
  };
  for (const Case& c : cases) {
    Map r;
    EXPECT_EQ(failureOf([&] { r = c.ignoring(); }), "") << c.op;
    Seen got = entriesOf(r);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.expected) << c.op;
    EXPECT_EQ(failureOf(c.reading), "value") << c.op;
  }
}

TEST(StrictStoredValues, KeptValuesAreStillEvaluated) {
  // differenceWith evaluates the value it keeps, whatever f does with the other side.
  const Map bad = mapOf({{key(1, 1), V(failing())}, {key(2, 2), V(2)}});
  const Map two = mapOf({{key(2, 2), V(20)}});
  auto keepFirst = [](const V& x, const V&) -> std::optional<V> { return x; };
  EXPECT_EQ(failureOf([&] { (void)st::differenceWith(keepFirst, bad, two); }), "value");
  // A function's result is evaluated even when it hands the stored value back.
  const Map only = mapOf({{key(1, 1), V(failing())}});
  EXPECT_EQ(failureOf([&] { (void)st::map([](const V& v) { return v; }, only); }), "value");
  // Mixed parameters: the declared Value stays as stored, the plain one is evaluated.
  const Map r = st::intersectionWith([](const V&, int y) { return y + 1; }, only, mapOf({{key(1, 1), V(4)}}));
  EXPECT_EQ(entriesOf(r), (Seen{{1, 5}}));
}

// A function taking two plain values gets them evaluated left to right, as the call
// reads: the first to run, and the first failure to surface, is the left argument's.
TEST(StrictStoredValues, PlainParametersAreEvaluatedLeftToRight) {
  std::vector<std::string> ran;
  auto cell = [&ran](std::string name) {
    return V(Lazy<int>::defer([&ran, name]() -> int {
      ran.push_back(name);
      throw std::runtime_error(name);
    }));
  };
  auto plain = [](int a, int b) { return a + b; };
  auto plainWithKey = [](const Key&, int a, int b) { return a + b; };
  struct Case {
    const char* op;
    std::function<void()> run;  // hands f a deferred left and right value
  };
  const std::vector<Case> cases = {
      {"insertWith (new, stored)",
       [&] { (void)st::insertWith(plain, key(1, 1), cell("left"), mapOf({{key(1, 1), cell("right")}})); }},
      {"unsafeInsertWithKey (new, stored)",
       [&] { (void)st::unsafeInsertWithKey(plainWithKey, key(1, 1), cell("left"), mapOf({{key(1, 1), cell("right")}})); }},
      {"unionWith (first map, second map)",
       [&] { (void)st::unionWith(plain, mapOf({{key(1, 1), cell("left")}}), mapOf({{key(1, 1), cell("right")}})); }},
      {"intersectionWithKey (first map, second map)",
       [&] {
         (void)st::intersectionWithKey(plainWithKey, mapOf({{key(1, 1), cell("left")}}),
                                       mapOf({{key(1, 1), cell("right")}}));
       }},
  };
  for (const Case& c : cases) {
    ran.clear();
    EXPECT_EQ(failureOf(c.run), "left") << c.op;
    EXPECT_EQ(ran, (std::vector<std::string>{"left"})) << c.op;
  }
  // Both succeeding: both run, the left one first.
  ran.clear();
  auto logged = [&ran](std::string name, int v) {
    return V(Lazy<int>::defer([&ran, name, v] {
      ran.push_back(name);
      return v;
    }));
  };
  const Map r = st::insertWith(plain, key(1, 1), logged("left", 1), mapOf({{key(1, 1), logged("right", 2)}}));
  EXPECT_EQ(entriesOf(r), (Seen{{1, 3}}));
  EXPECT_EQ(ran, (std::vector<std::string>{"left", "right"}));
}

TEST(StrictUnsafeInsertWithKey, AThrowingFunctionLeavesTheMovedInMapAsItWas) {
  Map m = mapOf({{key(1, 1), V(1)}, {key(2, 2), V(2)}});
  auto throwing = [](const Key&, int, int) -> int { throw std::runtime_error("f"); };
  EXPECT_EQ(failureOf([&] { (void)st::unsafeInsertWithKey(throwing, key(1, 1), 5, std::move(m)); }), "f");
  EXPECT_EQ(entriesOf(m), (Seen{{1, 1}, {2, 2}}));
  EXPECT_FALSE(brelloc::internal::invariantViolation(m).has_value());
  // On success the map moved in is emptied and the result holds the combination.
  const Map r = st::unsafeInsertWithKey([](const Key&, int a, int b) { return a + b; }, key(1, 1), 5, std::move(m));
  EXPECT_TRUE(m.empty());
  EXPECT_EQ(entriesOf(r), (Seen{{1, 6}, {2, 2}}));
  // An lvalue is copied first and stays as it was.
  const Map kept = r;
  const Map r2 = st::unsafeInsertWithKey([](const Key&, int a, int) { return a; }, key(2, 2), 9, kept);
  EXPECT_EQ(entriesOf(kept), (Seen{{1, 6}, {2, 2}}));
  EXPECT_EQ(entriesOf(r2), (Seen{{1, 6}, {2, 9}}));
}
