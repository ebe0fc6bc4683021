// The library called from destructors that run late: a static's, after the thread's
// thread-locals are gone; a thread_local's made before the library's own on that
// thread; and a global's constructed before main, after the library's cached statics
// are gone. Each case runs in a child process that must exit cleanly.
#include "orlith/text/read.hpp"
#include "orlith/value/lazy.hpp"

#include <gtest/gtest.h>

#include "late_use.hpp"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using orlith::Lazy;

namespace {

// Forces a deferred value, a chain of cells with declared inputs and a cell whose
// computation forces another one.
bool forcesDeferredValues() {
  auto a = Lazy<int>::defer([] { return 41; });
  auto chain = Lazy<long>::value(0);
  for (int i = 1; i <= 100; ++i) chain = Lazy<long>::deferOn([i](long prev) { return prev + i; }, chain);
  auto outer = Lazy<long>::defer([chain] { return chain.force() + 1; });
  return a.force() + 1 == 42 && outer.force() == 5051;
}

// A read that goes through the parser's memo of nested parentheses.
bool readsNestedList() { return orlith::read<std::vector<int>>("((([1,2,3])))") == std::vector<int>{1, 2, 3}; }

struct Use {
  const char* name;
  bool (*run)();
};
const Use uses[] = {{"forcing", &forcesDeferredValues}, {"reading", &readsNestedList}};

}  // namespace

TEST(LifetimeDeathTest, UsedFromDestructorsThatRunLate) {
  for (orlith_test::LatePlace place : orlith_test::latePlaces) {
    for (const Use& use : uses) {
      SCOPED_TRACE(std::string(use.name) + " from " + orlith_test::placeName(place));
      EXPECT_EXIT(orlith_test::exitAfterLateUse(place, use.run), ::testing::ExitedWithCode(0), "");
    }
  }
}

// A cell forced again from inside its own computation is a loop, also when the
// computation moved to a large stack on the way (once or several times).
TEST(LifetimeDeathTest, SelfReferenceAcrossLargeStacksIsALoop) {
  EXPECT_EXIT(
      {
        ::alarm(60);  // a waiting thread never wakes: fail instead of hanging the run
        bool ok = true;
        for (int moves = 1; moves <= 3; ++moves) {
          Lazy<long> self = Lazy<long>::value(0);
          std::function<long(int)> hop = [&](int left) -> long {
            if (left == 0) return self.force();
            return orlith::runOnLargeStack([&] { return hop(left - 1); }, std::size_t{64} << 20);
          };
          self = Lazy<long>::defer([&] { return hop(moves); });
          try {
            (void)self.force();
            ok = false;
          } catch (const orlith::ErrorCall& e) {
            ok = ok && std::string(e.what()) == "<<loop>>" && self.isFailed();
          }
        }
        // Work on a large stack that waits for a cell another thread computes still waits.
        std::atomic<bool> started{false};
        auto slow = Lazy<int>::defer([&] {
          started = true;
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          return 7;
        });
        std::thread other([&] { (void)slow.force(); });
        while (!started) std::this_thread::yield();
        ok = ok && orlith::runOnLargeStack([&] { return slow.force(); }, std::size_t{64} << 20) == 7;
        other.join();
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
