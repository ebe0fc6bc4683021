// Maps used from destructors that run late (a static's after the thread's
// thread-locals are gone, a thread_local's made before the library's own on that
// thread, a global's constructed before main), and a deferred value whose fold
// forces the value itself, deep enough that the fold moves to a large stack. Each
// case runs in a child process that must exit cleanly.
#include <gtest/gtest.h>

#include "late_use.hpp"
#include "small_stack.hpp"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "brelloc/hash_map.hpp"
#include "brelloc/text.hpp"

using orlith::Lazy;

#if defined(__SANITIZE_ADDRESS__)
#define BRELLOC_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRELLOC_TEST_ASAN 1
#endif
#endif

namespace {

// Bytes this process has mapped now.
[[maybe_unused]] std::size_t mappedBytes() {
  unsigned long long pages = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "re")) {
    if (std::fscanf(f, "%llu", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  return static_cast<std::size_t>(pages) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Looks up deferred values: one passed in as a cell, one combined by insertWith and
// a chain of mapped values.
bool looksUpDeferredValues() {
  brelloc::HashMap<int, int> m = brelloc::insert(1, Lazy<int>::defer([] { return 40; }), brelloc::HashMap<int, int>());
  m = brelloc::insertWith([](int a, int b) { return a + b; }, 1, 2, m);
  brelloc::HashMap<int, long> chain = brelloc::map([](int v) { return long{v}; }, m);
  for (int i = 0; i < 50; ++i) chain = brelloc::map([](long v) { return v + 1; }, chain);
  return brelloc::lookup(1, m) == 42 && brelloc::lookup(1, chain) == 92L;
}

// Reads a map through its cached parser.
bool readsAMap() {
  const auto m = orlith::read<brelloc::HashMap<int, int>>("fromList [(1,2),(3,4)]");
  return brelloc::size(m) == 2 && brelloc::lookup(3, m) == 4;
}

struct Use {
  const char* name;
  bool (*run)();
};
const Use uses[] = {{"lookup", &looksUpDeferredValues}, {"read", &readsAMap}};

}  // namespace

TEST(MapLifetimeDeathTest, UsedFromLateDestructors) {
  for (orlith_test::LatePlace place : orlith_test::latePlaces) {
    for (const Use& use : uses) {
      SCOPED_TRACE(std::string(use.name) + " from " + orlith_test::placeName(place));
      EXPECT_EXIT(orlith_test::exitAfterLateUse(place, use.run), ::testing::ExitedWithCode(0), "");
    }
  }
}

namespace {

// A deferred value whose lazy right fold forces the value itself at some entry is a
// loop wherever that entry is: near the front the fold runs on the calling thread,
// further in it has moved to a large stack on another thread. Returns the positions
// where forcing did not raise <<loop>>.
std::vector<std::size_t> positionsWithoutLoop() {
  std::vector<std::pair<int, int>> entries;
  for (int i = 0; i < 2000; ++i) entries.emplace_back(i, i);
  const auto m = brelloc::fromList(entries);
  const auto order = brelloc::toList(m);
  std::vector<std::size_t> wrong;
  for (std::size_t position : {10u, 255u, 256u, 300u, 600u, 1500u, 1999u}) {
    const int target = order[position].second;
    Lazy<long> self = Lazy<long>::value(0);
    self = Lazy<long>::defer([&] {
      return brelloc::foldr(
          [&](int v, const Lazy<long>& rest) { return v == target ? self.force() : v + rest.force(); }, 0L, m);
    });
    try {
      (void)self.force();
      wrong.push_back(position);
    } catch (const orlith::ErrorCall& e) {
      if (std::string(e.what()) != "<<loop>>") wrong.push_back(position);
    }
  }
  return wrong;
}

}  // namespace

TEST(MapLifetimeDeathTest, FoldThatForcesItsOwnValueIsALoopAtAnyDepth) {
  EXPECT_EXIT(
      {
        ::alarm(120);  // a hang kills the child, which fails the test
        bool ok = positionsWithoutLoop().empty();
        orlith_test::onSmallStack([&] { ok = positionsWithoutLoop().empty() && ok; });
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

namespace {

using Million = brelloc::HashMap<std::int64_t, std::int64_t>;

// Exits 0 when a fold of m (a million entries of 1), whose function forces the rest,
// gives its result or std::bad_alloc with `room` bytes of address space left to it.
[[noreturn]] [[maybe_unused]] void foldUnderLimit(const Million& m, std::size_t room) {
  ::alarm(120);
  const rlimit cap{mappedBytes() + room, RLIM_INFINITY};
  if (::setrlimit(RLIMIT_AS, &cap) != 0) std::_Exit(3);
  int status = 2;
  try {
    const std::int64_t sum = brelloc::foldr(
        [](const std::int64_t& x, const Lazy<std::int64_t>& rest) { return x + rest.force(); }, std::int64_t{0}, m);
    status = sum == 1'000'000 ? 0 : 1;
  } catch (const std::bad_alloc&) {
    status = 0;
  }
  std::_Exit(status);
}

}  // namespace

// A fold of a million entries whose function forces the rest, under an address-space
// limit too low for the stack it needs: the result, or std::bad_alloc when the memory
// for a large stack or for the fold's values cannot be had; never a crash. Each limit is
// set in a child process, above what the child has mapped once the map is built.
TEST(MapLifetimeDeathTest, DeepFoldUnderAnAddressSpaceLimit) {
#ifdef BRELLOC_TEST_ASAN
  GTEST_SKIP() << "the address sanitizer reserves terabytes of shadow memory, so no address-space limit can be set";
#else
  rlimit l{};
  if (::getrlimit(RLIMIT_AS, &l) != 0 || l.rlim_max != RLIM_INFINITY)
    GTEST_SKIP() << "a hard address-space limit is set already";
  std::vector<std::pair<std::int64_t, std::int64_t>> entries;
  for (std::int64_t i = 0; i < 1'000'000; ++i) entries.emplace_back(i, 1);
  const Million m = brelloc::fromList(entries);
  entries = {};
  constexpr std::size_t mib = std::size_t{1} << 20;
  for (std::size_t room : {150 * mib, 300 * mib}) {
    SCOPED_TRACE(std::to_string(room / mib) + " MiB of room");
    EXPECT_EXIT(foldUnderLimit(m, room), ::testing::ExitedWithCode(0), "");
  }
#endif
}
