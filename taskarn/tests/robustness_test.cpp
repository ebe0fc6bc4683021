// Many runs, many children, many threads: nothing leaks, nothing is lost.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "helpers.hpp"
#include "taskarn/taskarn.hpp"

using namespace taskarn;
using taskarn_test::children;
using taskarn_test::eventually;
using taskarn_test::openFdCount;

namespace {

// 2,400 mixed runs in twelve shards of 200, each shard a test of its own so that they
// run side by side; every shard goes through all six kinds of run many times.
class MixedRuns : public testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(Robustness, MixedRuns, testing::Range(0, 12));

TEST_P(MixedRuns, NoDescriptorLeftOpen) {
  const int before = openFdCount();
  auto failingSetup = mkPipeStreamSpec<STOutput, Unit>(
      [](const ProcessConfig<>&, const Handle&) -> std::pair<Unit, Release> { throw std::runtime_error("setup"); });
  for (int i = GetParam() * 200; i < (GetParam() + 1) * 200; ++i) {
    switch (i % 6) {
      case 0:
        EXPECT_EQ(readProcess(shell("printf a; printf b >&2")), std::make_tuple(ExitSuccess, LazyByteString("a"),
                                                                                LazyByteString("b")));
        break;
      case 1:
        EXPECT_THROW((void)readProcess_(shell("exit 1")), ExitCodeException);
        break;
      case 2:
        EXPECT_THROW((void)runProcess(proc("/nonexistent/x", {})), IOError);
        break;
      case 3:
        EXPECT_EQ(readProcessStdout_(setStdin(byteStringInput("in"), proc("cat", {}))), "in");
        break;
      case 4:
        EXPECT_EQ(readProcessInterleaved_(shell("echo x; echo y >&2")), "x\ny\n");
        break;
      case 5:
        EXPECT_THROW((void)runProcess(setStdout(failingSetup, setStdin(createPipe<STInput>(), proc("cat", {})))),
                     std::runtime_error);
        break;
    }
  }
  // Finished library threads drop their last references just after the runs return.
  EXPECT_TRUE(eventually([&] { return openFdCount() <= before; })) << openFdCount() << " vs " << before;
  EXPECT_TRUE(children().empty());
}

TEST(Robustness, NoZombieAfterStartingStoppingAndDropping) {
  std::vector<Process<Unit, Unit, Unit>> kept;
  for (int i = 0; i < 300; ++i) {
    auto p = startProcess(i % 2 ? proc("sleep", {"30"}) : shell("exit 0"));
    if (i % 4 == 0) {
      continue;  // dropped without a stop: its waiter still reaps it
    }
    kept.push_back(p);
  }
  for (const auto& p : kept) stopProcess(p);
  EXPECT_TRUE(eventually([] { return children().empty(); })) << children().size() << " children left";
}

TEST(Robustness, ManyThreadsRunningCatAtOnce) {
  constexpr int kThreads = 16;
  constexpr int kRuns = 10;
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &mismatches] {
      for (int r = 0; r < kRuns; ++r) {
        std::string input = "thread " + std::to_string(t) + " run " + std::to_string(r) + "\n";
        input += std::string(static_cast<std::size_t>(1000 * (t + 1)), static_cast<char>('a' + t));
        auto [code, out, err] = readProcess(setStdin(byteStringInput(input), proc("cat", {})));
        if (code != ExitSuccess || out.toStrict() != input || !err.empty()) ++mismatches;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
}

TEST(Robustness, TensOfMebibytesBothWays) {
  // cat copies stdin to stdout while the shell's other cat copies it to stderr
  // too: all three pipes are busy at once.
  std::string input(24 << 20, '\0');
  for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<char>((i * 7919) >> 3);
  auto [code, out, err] = readProcess(setStdin(byteStringInput(input), shell("tee /dev/stderr")));
  EXPECT_EQ(code, ExitSuccess);
  EXPECT_EQ(out.size(), input.size());
  EXPECT_EQ(err.size(), input.size());
  EXPECT_TRUE(out.toStrict() == input);
  EXPECT_TRUE(err.toStrict() == input);
}

TEST(Robustness, ChildExitingEarlyWhileInputIsFed) {
  std::string input(8 << 20, 'z');
  for (int i = 0; i < 10; ++i) {
    auto [code, out] = readProcessStdout(setStdin(byteStringInput(input), shell("head -c 100 >/dev/null; echo ok")));
    EXPECT_EQ(code, ExitSuccess);
    EXPECT_EQ(out, "ok\n");
  }
}

}  // namespace
