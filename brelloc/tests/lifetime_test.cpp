// Maps used from destructors that run late (a static's after the thread's
// thread-locals are gone, a thread_local's made before the library's own on that
// thread, a global's constructed before main), and a deferred value whose fold
// forces the value itself, deep enough that the fold moves to a large stack. Each
// case runs in a child process that must exit cleanly.
#include <gtest/gtest.h>

#include "late_use.hpp"

#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

#include "brelloc/hash_map.hpp"
#include "brelloc/text.hpp"

using orlith::Lazy;

namespace {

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
        std::_Exit(positionsWithoutLoop().empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
