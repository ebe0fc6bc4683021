// Deep work on a stack the program switched to measures the stack it runs on, not the
// thread's: in a signal handler on an alternate stack from mmap, outside the thread's own
// stack (set up after the thread's stack was first measured, by a step of deep work
// already deep on the thread's stack, in a handler's deep work, on a thread that never
// measured it, with SS_AUTODISARM, or in place of one that deep work read before), and on
// a fiber with a small stack from the heap. Each case runs in a child, so an overflow
// shows as a crash: the alternate stacks have an inaccessible page below them. The same
// cases run again, with the thread's own stack, in a process that cannot read /proc, where
// the system does not tell the main thread's stack.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "orlith/text/parse.hpp"
#include "orlith/text/read.hpp"
#include "orlith/value/lazy.hpp"
#include "hidden_proc.hpp"
#include "switched_stack.hpp"

namespace {

// Levels counted back up from n, each a step through withStackRoom.
long levelsThroughStackRoom(long n) {
  if (n == 0) return 0;
  return orlith::withStackRoom([n] { return levelsThroughStackRoom(n - 1) + 1; });
}

// Calls fn() in a step of deep work at least `bytes` below the first step, on the
// thread's stack: each level a step through withStackRoom with a kilobyte of its own.
template <class F>
[[gnu::noinline]] bool atDepth(std::uintptr_t first, std::size_t bytes, F& fn) {
  volatile unsigned char pad[1024];
  pad[0] = 1;
  const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  if (first - here >= bytes) return fn();
  return orlith::withStackRoom([&] { return atDepth(first, bytes, fn) && pad[0] == 1; });
}
template <class F>
bool atDepth(std::size_t bytes, F fn) {
  return atDepth(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)), bytes, fn);
}

// The depth of a text of nested lists, "[[[]]]": each level is a parser call.
std::int64_t nestedListDepth(const std::string& text) {
  using orlith::Parser;
  const Parser<std::int64_t> tree = orlith::parse::fix<std::int64_t>([](Parser<std::int64_t> self) {
    return orlith::parse::map(
        [](const std::vector<std::int64_t>& kids) {
          std::int64_t deepest = 0;
          for (std::int64_t k : kids) deepest = k > deepest ? k : deepest;
          return deepest + 1;
        },
        orlith::listOf(self));
  });
  return orlith::readWith(tree, text);
}

struct Work {
  const char* name;
  bool (*run)();
};
const Work works[] = {
    {"100000 levels through withStackRoom", [] { return levelsThroughStackRoom(100'000) == 100'000; }},
    {"reading lists nested 1000 deep",
     [] { return nestedListDepth(std::string(1000, '[') + std::string(1000, ']')) == 1000; }},
};

struct Place {
  std::string name;
  bool (*run)(bool (*work)());
};
constexpr std::size_t alternateBytes = orlith_test::smallAlternateStackBytes;
// "a 64 KiB alternate stack" in a plain build.
const std::string alternate = "a " + std::to_string(alternateBytes >> 10) + " KiB alternate stack";
const std::vector<Place> places = {
    {"signal handler on " + alternate + ", after deep work on the thread",
     [](bool (*work)()) {
       bool ok = levelsThroughStackRoom(10) == 10;
       orlith_test::onSignalStack([&] { ok = work() && ok; });
       return ok;
     }},
    // The stack is set up and the signal raised by a step of work on the thread's stack
    // that has already gone a reserve's worth (64 KiB; 256 KiB under ASan) below its first.
    {"signal handler on " + alternate + " set up by a step of deep work already deep",
     [](bool (*work)()) {
       return atDepth(orlith::detail::deepStackReserve, [&] {
         bool inner = false;
         orlith_test::onSignalStack([&] { inner = work(); });
         return inner;
       });
     }},
    // The handler's deep work raises the signal again inside one of its steps: the second
    // handler runs below it on the same alternate stack.
    {"signal handler on " + alternate + ", raised inside a step of a handler's deep work there",
     [](bool (*work)()) {
       bool ok = false;
       orlith_test::SignalStack stack(alternateBytes);
       stack.run([&] {
         ok = orlith::withStackRoom([&] {
           bool inner = false;
           stack.run([&] { inner = work(); });
           return inner;
         });
       });
       return ok;
     }},
    {"signal handler on " + alternate + " of a new thread",
     [](bool (*work)()) {
       bool ok = false;
       std::thread t([&] { orlith_test::onSignalStack([&] { ok = work(); }); });
       t.join();
       return ok;
     }},
    {"signal handler on " + alternate + " set with SS_AUTODISARM",
     [](bool (*work)()) {
       bool ok = false;
       orlith_test::onSignalStack([&] { ok = work(); }, alternateBytes, orlith_test::ssAutoDisarm);
       return ok;
     }},
    // The alternate stack that deep work in the first handler read becomes the top of
    // itself: a reading of the larger stack must not let the second handler's work past
    // the smaller one's end.
    {"signal handler on " + alternate + " in place of a 1 MiB one that deep work read",
     [](bool (*work)()) {
       bool ok = levelsThroughStackRoom(10) == 10;
       orlith_test::SignalStack stack(std::size_t{1} << 20);
       stack.run([&] { ok = levelsThroughStackRoom(100'000) == 100'000 && ok; });
       stack.narrowTo(alternateBytes);
       stack.run([&] { ok = work() && ok; });
       return ok;
     }},
    {"fiber on a 64 KiB heap stack",
     [](bool (*work)()) {
       bool ok = false;
       orlith_test::onHeapFiber([&] { ok = work(); }, std::size_t{64} << 10);
       return ok;
     }},
    // The step under way in the handler holds its reading of the alternate stack, which
    // says nothing of the fiber's stack.
    {"fiber on a 64 KiB heap stack, started inside a step of a handler's deep work",
     [](bool (*work)()) {
       bool ok = false;
       orlith_test::onSignalStack(
           [&] {
             ok = orlith::withStackRoom([&] {
               bool inner = false;
               orlith_test::onHeapFiber([&] { inner = work(); }, std::size_t{64} << 10);
               return inner;
             });
           },
           std::size_t{1} << 20);
       return ok;
     }},
};

// Hides /proc, so that the main thread's stack cannot be looked up; false where that
// cannot be done.
bool hideProc() { return orlith_test::hideProc() && ::access("/proc/self/maps", F_OK) != 0; }

}  // namespace

TEST(SwitchedStackDeathTest, DeepWorkMeasuresTheStackItRunsOn) {
  for (const Place& place : places) {
    for (const Work& work : works) {
      SCOPED_TRACE(std::string(work.name) + " in a " + place.name);
      EXPECT_EXIT(std::_Exit(place.run(work.run) ? 0 : 1), ::testing::ExitedWithCode(0), "");
    }
  }
}

// Without /proc the main thread's stack is worked out from what the kernel put on it;
// on any other stack the work measures the alternate stack it runs on, or moves. The
// cases run in a new process (the threadsafe style executes the test program again)
// that hides /proc before any deep work, each case in a child of it forked before its
// main thread looked for its stack; that process names the cases that failed.
TEST(SwitchedStackDeathTest, DeepWorkWhereTheMainThreadsStackIsNotToldMeasuresTheStackItRunsOn) {
  const pid_t probe = ::fork();
  if (probe == 0) std::_Exit(hideProc() ? 0 : 1);
  int status = 0;
  if (probe < 0 || ::waitpid(probe, &status, 0) != probe || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    GTEST_SKIP() << "cannot hide /proc here (no mount namespace of a process's own)";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto runAll = [] {
    if (!hideProc()) return false;
    std::vector<Place> all = places;
    all.insert(all.begin(), {"main thread's own stack", [](bool (*work)()) { return work(); }});
    bool ok = true;
    for (const Place& place : all) {
      for (const Work& work : works) {
        const pid_t pid = ::fork();
        if (pid == 0) std::_Exit(place.run(work.run) ? 0 : 1);
        int st = 0;
        if (pid > 0 && ::waitpid(pid, &st, 0) == pid && WIFEXITED(st) && WEXITSTATUS(st) == 0) continue;
        std::fprintf(stderr, "failed: %s in a %s\n", work.name, place.name.c_str());
        ok = false;
      }
    }
    return ok;
  };
  EXPECT_EXIT(std::_Exit(runAll() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}
