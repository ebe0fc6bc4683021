#include "orlith/value/lazy.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using orlith::Lazy;

TEST(Lazy, ValueIsEvaluatedAndDeferIsNot) {
  auto v = Lazy<int>::value(3);
  EXPECT_TRUE(v.isEvaluated());
  EXPECT_EQ(v.force(), 3);

  int calls = 0;
  auto d = Lazy<std::string>::defer([&] {
    ++calls;
    return std::string("x");
  });
  EXPECT_FALSE(d.isEvaluated());
  EXPECT_EQ(calls, 0);
  auto copy = d;
  EXPECT_EQ(d.force(), "x");
  EXPECT_EQ(copy.force(), "x");
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(copy.isEvaluated());
  EXPECT_TRUE(copy.sameCell(d));
  EXPECT_FALSE(copy.sameCell(Lazy<std::string>::value("x")));
}

TEST(Lazy, FailureIsKeptAndRethrownByEveryForce) {
  int calls = 0;
  auto d = Lazy<int>::defer([&]() -> int {
    ++calls;
    throw std::runtime_error("boom");
  });
  for (int i = 0; i < 3; ++i) EXPECT_THROW(d.force(), std::runtime_error);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(d.isFailed());

  // A cell built on a failed input fails with the same error when forced, not before.
  auto on = Lazy<int>::deferOn([](int x) { return x + 1; }, d);
  EXPECT_THROW(on.force(), std::runtime_error);
}

TEST(Lazy, ForcingItselfThrowsInsteadOfDeadlocking) {
  const Lazy<int>* selfRef = nullptr;
  auto self = Lazy<int>::defer([&] { return selfRef->force() + 1; });
  selfRef = &self;
  try {
    self.force();
    FAIL() << "expected a loop error";
  } catch (const orlith::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "<<loop>>");
  }
  EXPECT_THROW(self.force(), orlith::ErrorCall);
}

TEST(Lazy, RunsAtMostOnceUnderConcurrentForcing) {
  for (int round = 0; round < 50; ++round) {
    std::atomic<int> calls{0};
    auto d = Lazy<int>::defer([&] {
      calls.fetch_add(1);
      std::this_thread::yield();
      return 42;
    });
    auto chained = Lazy<int>::deferOn([&](int x) {
      calls.fetch_add(1);
      return x * 2;
    }, d);
    std::vector<std::thread> threads;
    std::atomic<int> bad{0};
    for (int t = 0; t < 6; ++t)
      threads.emplace_back([&, t] {
        if ((t % 2 ? chained.force() : d.force() * 2) != 84) bad.fetch_add(1);
      });
    for (auto& th : threads) th.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(calls.load(), 2);
  }
}

TEST(Lazy, LongChainsForceAndReleaseWithoutRecursion) {
  constexpr int n = 1'000'000;
  auto build = [] {
    auto acc = Lazy<long>::value(0);
    for (int i = 1; i <= n; ++i) acc = Lazy<long>::deferOn([i](long prev) { return prev + i; }, acc);
    return acc;
  };
  auto forced = build();
  EXPECT_EQ(forced.force(), static_cast<long>(n) * (n + 1) / 2);

  // Dropped without ever being forced: the release must not recurse either.
  { auto dropped = build(); }

  // A chain held through plain closures is released without recursion too.
  auto acc = Lazy<long>::value(0);
  for (int i = 0; i < n; ++i) acc = Lazy<long>::defer([prev = acc] { return prev.force(); });
}

TEST(Lazy, LargeStackCarriesDeepRecursion) {
  std::function<long(long)> depth = [&](long k) -> long { return k == 0 ? 0 : 1 + depth(k - 1); };
  EXPECT_EQ(orlith::runOnLargeStack([&] { return depth(1'000'000); }), 1'000'000);
  EXPECT_THROW(orlith::runOnLargeStack([]() -> int { throw std::logic_error("x"); }), std::logic_error);
}
