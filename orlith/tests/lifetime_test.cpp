// The library called from destructors that run late: a static's, after the thread's
// thread-locals are gone; a thread_local's made before the library's own on that
// thread; and a global's constructed before main, after the library's cached statics
// are gone. Each case runs in a child process that must exit cleanly. Then the per-thread
// state, and BuiltOnce under racing first calls, a failing make and a fork.
#include "orlith/text/read.hpp"
#include "orlith/value/lazy.hpp"
#include "orlith/value/lifetime.hpp"

#include <gtest/gtest.h>

#include "hidden/module.hpp"
#include "late_use.hpp"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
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

// Reads of the integral types, each through its own cached parser.
bool readsIntegers() {
  return orlith::read<int>("-42") == -42 && orlith::read<long>("7") == 7 && orlith::read<unsigned>("9") == 9u &&
         orlith::read<short>("(3)") == 3 && orlith::read<unsigned char>("200") == 200 &&
         orlith::read<long long>("-5") == -5 && orlith::read<unsigned long long>("18446744073709551615") == ~0ull;
}

struct Use {
  const char* name;
  bool (*run)();
};
const Use uses[] = {
    {"forcing", &forcesDeferredValues}, {"reading", &readsNestedList}, {"reading integers", &readsIntegers}};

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

namespace {

// Forces `self`, whose computation forces it again through the hidden module.
bool selfReferenceThroughModuleIsALoop() {
  Lazy<int> self = Lazy<int>::value(0);
  self = Lazy<int>::defer([&] { return hidden_module::force(self) + 1; });
  try {
    (void)self.force();
  } catch (const orlith::ErrorCall& e) {
    return std::string(e.what()) == "<<loop>>";
  }
  return false;
}

}  // namespace

// A module built with hidden symbols forces deferred values as the program does: a
// value forced again from its own computation through the module is a loop, and a value
// another thread computes is waited for. In a process of its own (threadsafe death test)
// so that the threads' numbers are drawn in the order below: each thread draws a number
// in the program and one in the module, and where each module counted its own, the
// main thread's two numbers differ, and the waiting thread's number in the module is
// the computing thread's in the program.
TEST(LifetimeDeathTest, ForcedThroughAHiddenVisibilityModule) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::alarm(10);  // a force that waits for itself: fail instead of hanging the run
        bool ok = Lazy<int>::defer([] { return 1; }).force() == 1;                           // the program's first
        std::thread([] { (void)hidden_module::force(Lazy<int>::defer([] { return 2; })); }).join();  // the module's first
        std::atomic<bool> started{false};
        std::atomic<bool> release{false};
        auto slow = Lazy<int>::defer([&] {
          started = true;
          while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          return 7;
        });
        std::thread computing([&] { (void)slow.force(); });  // the program's second
        while (!started) std::this_thread::yield();
        std::thread releaser([&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          release = true;
        });
        try {
          ok = hidden_module::force(slow) == 7 && ok;  // the module's second: waits
        } catch (const orlith::ErrorCall&) {
          ok = false;
        }
        releaser.join();
        computing.join();
        ok = selfReferenceThroughModuleIsALoop() && ok;
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, "fast");
}

namespace {

// The per-thread state of a test, and a T whose destructor uses it after it is gone.
struct Probe {
  int mark = 0;
};
struct ProbeTag {};
std::atomic<int> lateCallsOwnTheirT{-1};
struct CallsLate {
  ~CallsLate() {
    using P = orlith::PerThread<Probe, ProbeTag>;
    bool ok = P::get() == nullptr;
    P::with([&](Probe& outer) {
      ok = ok && outer.mark == 0;
      outer.mark = 1;
      P::with([&](Probe& inner) {
        ok = ok && &inner != &outer && inner.mark == 0;
        inner.mark = 2;
      });
      ok = ok && outer.mark == 1;
    });
    lateCallsOwnTheirT = ok ? 1 : 0;
  }
};

}  // namespace

// While the thread's T lives, calls (nested ones too) share it; once it is destroyed as
// the thread exits, each call has a T of its own, a nested call too.
TEST(PerThread, CallsShareTheThreadsTAndLateCallsEachHaveTheirOwn) {
  using P = orlith::PerThread<Probe, ProbeTag>;
  lateCallsOwnTheirT = -1;
  bool shared = false;
  std::thread([&] {
    orlith::PerThread<CallsLate>::with([](CallsLate&) {});  // made first, so destroyed after the probe
    P::with([&](Probe& outer) {
      outer.mark = 5;
      P::with([&](Probe& inner) { shared = &inner == &outer; });
    });
    shared = shared && P::get() != nullptr && P::get()->mark == 5;
  }).join();
  EXPECT_TRUE(shared);
  EXPECT_EQ(lateCallsOwnTheirT, 1);
}

namespace {

// A T that counts the live ones, so that a test sees the Ts a race made and dropped.
struct Counted {
  static inline std::atomic<int> alive{0};
  int made;
  explicit Counted(int m) : made(m) { ++alive; }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
  ~Counted() { --alive; }
};

}  // namespace

// Threads whose first calls meet each run make (the latch holds every make until all
// have started); the first T published is the one every thread gets, later calls too,
// and the others are destroyed.
TEST(BuiltOnce, RacingFirstCallsAllGetTheOnePublishedT) {
  constexpr int threads = 8;
  static constinit orlith::BuiltOnce<Counted> once;
  std::latch allMaking(threads);
  std::vector<const Counted*> got(threads, nullptr);
  std::vector<std::thread> racers;
  for (int i = 0; i < threads; ++i) {
    racers.emplace_back([&, i] {
      got[i] = &once.get([&] {
        allMaking.arrive_and_wait();
        return Counted(i);
      });
    });
  }
  for (std::thread& t : racers) t.join();
  EXPECT_EQ(Counted::alive, 1);
  for (const Counted* p : got) EXPECT_EQ(p, got[0]);
  EXPECT_EQ(&once.get([]() -> Counted { throw std::logic_error("made again"); }), got[0]);
}

// A make that throws publishes nothing: the exception reaches the caller, and the next
// call builds the T.
TEST(BuiltOnce, AMakeThatThrowsPublishesNothing) {
  static constinit orlith::BuiltOnce<std::string> once;
  EXPECT_THROW((void)once.get([]() -> std::string { throw std::runtime_error("not yet"); }), std::runtime_error);
  const std::string& built = once.get([] { return std::string("built"); });
  EXPECT_EQ(built, "built");
  EXPECT_EQ(&once.get([] { return std::string("again"); }), &built);
}

// A child forked while another thread is inside the first make builds a T of its own
// at once: nothing there waits for the thread that did not come along. The thread's
// make waits on a pipe until the fork is done, so the fork always falls inside it.
// (A function-local static in place of the BuiltOnce leaves its guard held in the
// child, whose first use then waits for ever.)
TEST(BuiltOnce, AChildForkedDuringAnotherThreadsMakeBuildsItsOwn) {
  static constinit orlith::BuiltOnce<std::string> once;
  int started[2];
  int release[2];
  ASSERT_EQ(::pipe2(started, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(release, O_CLOEXEC), 0);
  const std::string* parents = nullptr;
  std::thread maker([&] {
    parents = &once.get([&] {
      char c = 1;
      (void)!::write(started[1], &c, 1);
      (void)!::read(release[0], &c, 1);
      return std::string("the parent's");
    });
  });
  char c = 0;
  const bool inMake = ::read(started[0], &c, 1) == 1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(10);  // a wait for the other thread: fail instead of hanging
    const std::string& mine = once.get([] { return std::string("the child's"); });
    const bool ok = mine == "the child's" && &once.get([] { return std::string("again"); }) == &mine;
    std::_Exit(ok ? 0 : 1);
  }
  (void)!::write(release[1], &c, 1);
  maker.join();
  for (int fd : {started[0], started[1], release[0], release[1]}) ::close(fd);
  ASSERT_TRUE(inMake);
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  EXPECT_EQ(&once.get([] { return std::string("again"); }), parents);
  EXPECT_EQ(*parents, "the parent's");
}
