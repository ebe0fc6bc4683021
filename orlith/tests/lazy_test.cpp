#include "orlith/value/lazy.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A cell settled when it is made: f runs at once, once; its value or its failure is
// there before any force, and every force gives it back without running anything.
TEST(Lazy, SettledNowRunsAtOnceAndKeepsValueOrFailure) {
  int calls = 0;
  auto v = Lazy<std::string>::settledNow([&] {
    ++calls;
    return std::string("x");
  });
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(v.isEvaluated());
  EXPECT_EQ(v.force(), "x");

  auto f = Lazy<int>::settledNow([&]() -> int {
    ++calls;
    throw std::runtime_error("boom");
  });
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(f.isFailed());
  const void* first = nullptr;
  for (int i = 0; i < 2; ++i) {
    try {
      (void)f.force();
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "boom");
      if (first == nullptr) first = &e;
      EXPECT_EQ(&e, first);  // the kept failure, not a new one
    }
  }
  EXPECT_EQ(calls, 2);
}

// The inputs of a cell are settled in the order they are declared, depth first, each
// at most once, and only those not yet settled; then the cell's own computation runs.
TEST(Lazy, DeferOnSettlesInputsInOrder) {
  std::vector<std::string> log;
  auto noted = [&log](std::string name, int v) {
    return Lazy<int>::defer([&log, name, v] {
      log.push_back(name);
      return v;
    });
  };
  auto a = noted("a", 1);
  auto b = noted("b", 2);
  auto c = noted("c", 3);
  auto d = noted("d", 4);
  auto e = noted("e", 5);
  auto inner = Lazy<int>::deferOn(
      [&log](int x, int y) {
        log.push_back("inner");
        return x * 10 + y;
      },
      d, e);
  EXPECT_EQ(c.force(), 3);
  auto top = Lazy<int>::deferOn(
      [&log](int w, int x, int y, int z, int again) {
        log.push_back("top");
        return w + x + y + z + again;
      },
      a, inner, b, c, a);
  EXPECT_EQ(top.force(), 1 + 45 + 2 + 3 + 1);
  EXPECT_EQ(log, (std::vector<std::string>{"c", "a", "d", "e", "inner", "b", "top"}));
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

// At exit the main thread's thread-locals are destroyed before the values in static
// storage; releasing those must not use the thread's reusable pending list then.
TEST(LazyDeathTest, ValuesInStaticStorageAreReleasedAfterTheThreadLocals) {
  auto chain = [](int n) {
    auto acc = Lazy<long>::value(0);
    for (int i = 1; i <= n; ++i) acc = Lazy<long>::deferOn([i](long prev) { return prev + i; }, acc);
    return acc;
  };
  EXPECT_EXIT(
      {
        { auto dropped = chain(1000); }  // the thread's pending list now holds memory
        static auto held = chain(1000);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Lazy, LargeStackCarriesDeepRecursion) {
  std::function<long(long)> depth = [&](long k) -> long { return k == 0 ? 0 : 1 + depth(k - 1); };
  EXPECT_EQ(orlith::runOnLargeStack([&] { return depth(1'000'000); }), 1'000'000);
  EXPECT_THROW((void)orlith::runOnLargeStack([]() -> int { throw std::logic_error("x"); }), std::logic_error);
}

#if defined(__SANITIZE_ADDRESS__)
#define LAZY_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LAZY_TEST_ASAN 1
#endif
#endif

// Under an address-space limit the large stack takes what the process may map, so a
// chain of a million cells, each forcing the one before from inside its computation,
// still completes. Run in a child so that the limit stays there.
TEST(Lazy, LargeStackFitsAnAddressSpaceLimit) {
#ifdef LAZY_TEST_ASAN
  GTEST_SKIP() << "the address sanitizer reserves terabytes of shadow memory, so no address-space limit can be set";
#else
  constexpr long n = 1'000'000;
  for (std::uint64_t gib : {4}) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const rlimit limit{gib << 30, gib << 30};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(3);
      int status = 1;
      try {
        auto acc = Lazy<long>::value(0);
        for (long i = 1; i <= n; ++i) acc = Lazy<long>::defer([prev = acc, i] { return prev.force() + i; });
        if (orlith::runOnLargeStack([&] { return acc.force(); }) == n * (n + 1) / 2) status = 0;
      } catch (const std::bad_alloc&) {
        status = 2;
      }
      ::_exit(status);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << gib << " GiB: ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << gib << " GiB (1: wrong sum, 2: std::bad_alloc, 3: no limit set)";
  }
#endif
}
