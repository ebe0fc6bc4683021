// The monoidal and one-sided folds combine by need: a monoid whose combination
// ignores its right operand, or a foldr1/foldl1 function that ignores its deferred
// operand, stops the walk there, for the map and the set alike; a function that
// forces the whole rest of a large map does not run out of stack, on a small thread
// stack or on a stack the program switched to.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "brelloc/hash_map.hpp"
#include "brelloc/hash_set.hpp"
#include "orlith/value/need.hpp"
#include "small_stack.hpp"
#include "support.hpp"
#include "switched_stack.hpp"

using namespace brelloc_test;
using orlith::Lazy;
using V = brelloc::Value<int>;

namespace {

// The first contribution wins; the combination never asks for its right operand.
struct First {
  int v;
};

// The number of contributions computed by the folds below.
int& computed() {
  static int n = 0;
  return n;
}

Lazy<int> failing() {
  return Lazy<int>::defer([]() -> int { throw std::runtime_error("value"); });
}

// Entry order 1, 2, ..., n (each key hashes to its own id); every value after the
// first is a failing deferred value.
Map firstThenFailing(int n) {
  Map m = brelloc::insert(key(1, 1), V(1), Map());
  for (int i = 2; i <= n; ++i) m = brelloc::insert(key(i, i), V(failing()), m);
  return m;
}

}  // namespace

template <>
struct orlith::Monoid<First> {
  static First mempty() { return First{-1}; }
  static First mappend(const First& a, const First&) { return a; }
  static First mappendNeed(orlith::Need<First> a, orlith::Need<First>) { return a.get(); }
};

TEST(FoldByNeed, AMonoidThatIgnoresItsRightOperandStopsTheWalk) {
  // A branch, a nested branch (1 and 33 share their first index) and a collision
  // node (two keys of hash 5); entry order starts with key 1.
  Map m = firstThenFailing(31);
  m = brelloc::insert(key(33, 33), V(failing()), m);
  m = brelloc::insert(key(5, 50), V(failing()), m);
  auto contribute = [](int v) {
    ++computed();
    return First{v};
  };
  computed() = 0;
  EXPECT_EQ(brelloc::foldMap(contribute, m).v, 1);
  EXPECT_EQ(computed(), 1);
  computed() = 0;
  EXPECT_EQ(brelloc::foldMapWithKey([&](const Key&, int v) { return contribute(v); }, m).v, 1);
  EXPECT_EQ(computed(), 1);
  // A monoid that reads both operands still reads every value, and fails on one.
  EXPECT_THROW((void)brelloc::foldMap([](int v) { return std::to_string(v); }, m), std::runtime_error);

  const auto set = brelloc::setFromList(std::vector<int>{1, 2, 3, 33, 34, 100});
  computed() = 0;
  const int firstElement = *set.begin();
  EXPECT_EQ(brelloc::foldMap([](int x) { return First{(++computed(), x)}; }, set).v, firstElement);
  EXPECT_EQ(computed(), 1);
}

TEST(FoldByNeed, Foldr1AndFoldl1StopWhereTheFunctionIgnoresItsDeferredOperand) {
  // foldr1 reads the first value only; foldl1 the last only.
  Map m = firstThenFailing(10);
  EXPECT_EQ(brelloc::foldr1([](const int& x, const Lazy<int>&) { return x; }, m), 1);
  Map rev = brelloc::insert(key(1, 1), V(failing()), Map());
  for (int i = 2; i <= 10; ++i) rev = brelloc::insert(key(i, i), V(i == 10 ? V(10) : V(failing())), rev);
  EXPECT_EQ(brelloc::foldl1([](const Lazy<int>&, const int& x) { return x; }, rev), 10);
  // Forcing the deferred side gives the usual nesting.
  Map small;
  for (int i = 1; i <= 4; ++i) small = brelloc::insert(key(i, i), i, small);
  EXPECT_EQ(brelloc::foldr1([](const int& x, const Lazy<int>& r) { return x - r.force(); }, small), 1 - (2 - (3 - 4)));
  EXPECT_EQ(brelloc::foldl1([](const Lazy<int>& a, const int& x) { return a.force() - x; }, small), ((1 - 2) - 3) - 4);

  // The set: the function runs once, on the first (last) element.
  const auto set = brelloc::setFromList(std::vector<int>{1, 2, 3, 33, 34, 100});
  std::vector<int> order(set.begin(), set.end());
  int calls = 0;
  EXPECT_EQ(brelloc::foldr1(
                [&](const int& x, const Lazy<int>&) {
                  ++calls;
                  return x;
                },
                set),
            order.front());
  EXPECT_EQ(calls, 1);
  calls = 0;
  EXPECT_EQ(brelloc::foldl1(
                [&](const Lazy<int>&, const int& x) {
                  ++calls;
                  return x;
                },
                set),
            order.back());
  EXPECT_EQ(calls, 1);
  // Empty structures still raise, whichever form the function has.
  EXPECT_THROW((void)brelloc::foldr1([](const int& x, const Lazy<int>&) { return x; }, brelloc::HashSet<int>()),
               orlith::ErrorCall);
}

TEST(FoldByNeed, ForcingTheWholeRestOfALargeMapDoesNotOverflow) {
  brelloc::HashMap<std::uint64_t, std::int64_t> m;
  const int n = 20000;
  for (int i = 0; i < n; ++i) m = brelloc::insert<std::uint64_t, std::int64_t>(std::uint64_t(i) * 2654435761u, 1, m);
  auto plusRest = [](const std::int64_t& x, const Lazy<std::int64_t>& r) { return x + r.force(); };
  auto plusBefore = [](const Lazy<std::int64_t>& a, const std::int64_t& x) { return a.force() + x; };
  EXPECT_EQ(brelloc::foldr1(plusRest, m), n);
  EXPECT_EQ(brelloc::foldl1(plusBefore, m), n);
}

// On a thread with a small stack the fold moves to a large stack before the small one
// runs out, wherever that happens, near the front of the map or far into it.
TEST(FoldByNeed, ForcingTheRestOnASmallStackThread) {
  for (int n : {100, 255, 256, 10'000, 100'000}) {
    brelloc::HashMap<std::uint64_t, std::int64_t> m;
    for (int i = 0; i < n; ++i) m = brelloc::insert<std::uint64_t, std::int64_t>(std::uint64_t(i) * 2654435761u, 1, m);
    std::int64_t right = 0;
    std::int64_t left = 0;
    orlith_test::onSmallStack([&] {
      right = brelloc::foldr([](const std::int64_t& x, const Lazy<std::int64_t>& r) { return x + r.force(); },
                             std::int64_t{0}, m);
      left = brelloc::foldl([](const Lazy<std::int64_t>& a, const std::int64_t& x) { return a.force() + x; },
                            std::int64_t{0}, m);
    });
    EXPECT_EQ(right, n) << n << " entries";
    EXPECT_EQ(left, n) << n << " entries";
  }
}

// On a stack the program switched to, the fold measures that stack, not the thread's:
// a signal handler on an alternate stack from mmap (set up after the thread's stack was
// first measured, or on a thread that never measured it), and a fiber on a small stack
// from the heap. Each runs in a child, so an overflow shows as a crash.
TEST(FoldByNeedDeathTest, ForcingTheRestOnAStackTheProgramSwitchedTo) {
  const int n = 100'000;
  brelloc::HashMap<std::uint64_t, std::int64_t> m;
  for (int i = 0; i < n; ++i) m = brelloc::insert<std::uint64_t, std::int64_t>(std::uint64_t(i) * 2654435761u, 1, m);
  auto folds = [&m] {
    const std::int64_t right = brelloc::foldr(
        [](const std::int64_t& x, const Lazy<std::int64_t>& r) { return x + r.force(); }, std::int64_t{0}, m);
    const std::int64_t left = brelloc::foldl(
        [](const Lazy<std::int64_t>& a, const std::int64_t& x) { return a.force() + x; }, std::int64_t{0}, m);
    return right == n && left == n;
  };
  auto shallowFold = [] {
    const auto small = brelloc::fromList<std::uint64_t, std::int64_t>({{1, 1}, {2, 1}});
    return brelloc::foldr([](const std::int64_t& x, const Lazy<std::int64_t>& r) { return x + r.force(); },
                          std::int64_t{0}, small) == 2;
  };
  struct Place {
    std::string name;
    std::function<bool(const std::function<bool()>&)> run;
  };
  constexpr std::size_t alternateBytes = orlith_test::smallAlternateStackBytes;
  const std::string alternate = "a " + std::to_string(alternateBytes >> 10) + " KiB alternate stack";
  const std::vector<Place> places = {
      {"signal handler on " + alternate + ", after deep work on the thread",
       [&](const std::function<bool()>& work) {
         bool ok = shallowFold();
         orlith_test::onSignalStack([&] { ok = work() && ok; }, alternateBytes);
         return ok;
       }},
      {"signal handler on " + alternate + " of a new thread",
       [](const std::function<bool()>& work) {
         bool ok = false;
         std::thread t([&] { orlith_test::onSignalStack([&] { ok = work(); }, alternateBytes); });
         t.join();
         return ok;
       }},
      {"fiber on a 64 KiB heap stack",
       [](const std::function<bool()>& work) {
         bool ok = false;
         orlith_test::onHeapFiber([&] { ok = work(); }, std::size_t{64} << 10);
         return ok;
       }},
  };
  for (const Place& place : places) {
    SCOPED_TRACE(place.name);
    EXPECT_EXIT(std::_Exit(place.run(folds) ? 0 : 1), ::testing::ExitedWithCode(0), "");
  }
}
