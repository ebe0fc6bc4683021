// Deep work on a stack the program switched to measures the stack it runs on, not the
// thread's: in a signal handler on an alternate stack that is a local array of the
// thread (set up after the thread's stack was first measured, also while deep work is
// under way, or on a thread that never measured it), and on a fiber with a small stack
// from the heap. Each case runs in a child, so an overflow shows as a crash.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "orlith/text/parse.hpp"
#include "orlith/text/read.hpp"
#include "orlith/value/lazy.hpp"
#include "switched_stack.hpp"

namespace {

// Levels counted back up from n, each a step through withStackRoom.
long levelsThroughStackRoom(long n) {
  if (n == 0) return 0;
  return orlith::withStackRoom([n] { return levelsThroughStackRoom(n - 1) + 1; });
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
// "a 64 KiB local alternate stack" in a plain build.
const std::string alternate =
    "a " + std::to_string(orlith_test::smallAlternateStackBytes >> 10) + " KiB local alternate stack";
constexpr std::size_t alternateBytes = orlith_test::smallAlternateStackBytes;
const std::vector<Place> places = {
    {"signal handler on " + alternate + ", after deep work on the thread",
     [](bool (*work)()) {
       bool ok = levelsThroughStackRoom(10) == 10;
       orlith_test::onLocalSignalStack<alternateBytes>([&] { ok = work() && ok; });
       return ok;
     }},
    {"signal handler on " + alternate + ", raised inside a step of deep work",
     [](bool (*work)()) {
       bool ok = levelsThroughStackRoom(10) == 10;
       orlith_test::LocalSignalStack<alternateBytes> stack;
       return orlith::withStackRoom([&] {
         bool inner = false;
         stack.run([&] { inner = work(); });
         return inner;
       }) && ok;
     }},
    {"signal handler on " + alternate + " of a new thread",
     [](bool (*work)()) {
       bool ok = false;
       std::thread t([&] { orlith_test::onLocalSignalStack<alternateBytes>([&] { ok = work(); }); });
       t.join();
       return ok;
     }},
    {"fiber on a 64 KiB heap stack",
     [](bool (*work)()) {
       bool ok = false;
       orlith_test::onHeapFiber([&] { ok = work(); }, std::size_t{64} << 10);
       return ok;
     }},
};

// Deep work in a handler on a local alternate stack, which reads that stack; the stack
// is gone once this returns. Gives where its memory was.
[[gnu::noinline]] std::pair<std::uintptr_t, std::uintptr_t> deepWorkOnAnAlternateStackThatGoes() {
  orlith_test::LocalSignalStack<alternateBytes> stack;
  stack.run([] { (void)levelsThroughStackRoom(1000); });
  return {reinterpret_cast<std::uintptr_t>(stack.low()), reinterpret_cast<std::uintptr_t>(stack.high())};
}

struct Step {
  std::uintptr_t frame = 0;
  std::thread::id ranOn;
};

[[gnu::noinline]] Step stepBelow(const volatile unsigned char* above) {
  (void)*above;
  return {reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)),
          orlith::withStackRoom([] { return std::this_thread::get_id(); })};
}

// A step of deep work made from a frame of the same depth as the one above, below a local
// array half that stack's size: its frame lies where the alternate stack was.
[[gnu::noinline]] Step stepWhereTheAlternateStackWas() {
  volatile unsigned char pad[alternateBytes / 2];
  pad[0] = 1;
  return stepBelow(pad);
}

}  // namespace

// Once the alternate stack that was read is gone, a step whose frame lies where it was
// stays on its thread: a move is never decided on a stale reading.
TEST(SwitchedStack, AStepWhereAnAlternateStackWasStaysOnItsThread) {
  std::pair<std::uintptr_t, std::uintptr_t> was;
  Step step;
  std::thread::id thread;
  std::thread t([&] {
    was = deepWorkOnAnAlternateStackThatGoes();
    step = stepWhereTheAlternateStackWas();
    thread = std::this_thread::get_id();
  });
  t.join();
  ASSERT_TRUE(step.frame > was.first && step.frame < was.second) << "the step's frame is not where the stack was";
  EXPECT_EQ(step.ranOn, thread);
}

TEST(SwitchedStackDeathTest, DeepWorkMeasuresTheStackItRunsOn) {
  for (const Place& place : places) {
    for (const Work& work : works) {
      SCOPED_TRACE(std::string(work.name) + " in a " + place.name);
      EXPECT_EXIT(std::_Exit(place.run(work.run) ? 0 : 1), ::testing::ExitedWithCode(0), "");
    }
  }
}
