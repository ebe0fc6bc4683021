// Hostile configurations, launch scopes that misbehave, and children whose pid
// is reaped behind the library's back.
#include <gtest/gtest.h>
#include <linux/sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "helpers.hpp"
#include "taskarn/taskarn.hpp"

using namespace taskarn;
using namespace std::string_literals;
using taskarn_test::children;
using taskarn_test::eventually;
using taskarn_test::openFdCount;

namespace {

TEST(Refusal, UnfaithfulFieldsFailBeforeAnythingIsCreated) {
  struct Case {
    const char* name;
    ProcessConfig<> config;
    std::string expected;
  };
  const auto echo = proc("echo", {"ok"});
  const std::vector<Case> cases = {
      {"program", proc("true\0junk"s, {}), "startProcess: the program (pcCmdSpec) contains a NUL byte"},
      {"argument", proc("echo", {"ok", "a\0b"s}), "startProcess: argument 2 (pcCmdSpec) contains a NUL byte"},
      {"shell command", shell("echo ok\0; junk"s), "startProcess: the shell command (pcCmdSpec) contains a NUL byte"},
      {"working directory", setWorkingDir("/tmp\0junk"s, echo),
       "startProcess: the working directory (pcWorkingDir) contains a NUL byte"},
      {"environment name with NUL", setEnv({{"A", "1"}, {"B\0C"s, "v"}}, echo),
       "startProcess: environment entry 2 (pcEnv): the name contains a NUL byte"},
      {"environment value with NUL", setEnv({{"A", "x\0y"s}}, echo),
       "startProcess: environment entry 1 (pcEnv): the value contains a NUL byte"},
      {"environment name with =", setEnv({{"A=B", "v"}}, echo),
       "startProcess: environment entry 1 (pcEnv): the name contains '='"},
      {"empty environment name", setEnv({{"", "v"}}, echo),
       "startProcess: environment entry 1 (pcEnv): the name is empty"},
  };
  const int fdsBefore = openFdCount();
  for (const auto& c : cases) {
    // Every stream setting that would open something, so that a late check shows.
    auto cfg = setStdin(createPipe<STInput>(), setStdout(byteStringOutput(), setStderr(nullStream<STOutput>(), c.config)));
    try {
      auto p = startProcess(cfg);
      stopProcess(p);
      ADD_FAILURE() << c.name << ": started";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), c.expected) << c.name;
    }
    EXPECT_LE(openFdCount(), fdsBefore) << c.name;
    EXPECT_TRUE(children().empty()) << c.name;
  }
  // The runners refuse through startProcess.
  EXPECT_THROW((void)runProcess(proc("true\0junk"s, {})), std::invalid_argument);
  // '=' in a value and an empty value are passed on as they are.
  EXPECT_EQ(readProcessStdout_(setEnv({{"A", "B=v"}, {"E", ""}}, proc("/usr/bin/env", {}))).toStrict(), "A=B=v\nE=\n");
}

// A stream setting whose launch phase is `launch` and that yields nothing.
StreamSpec<STOutput, Unit> launching(std::function<void(const std::function<void(const StdStream&)>&)> launch) {
  return mkManagedStreamSpec<STOutput, Unit>(
      std::move(launch),
      [](const ProcessConfig<>&, const std::optional<Handle>&) { return std::pair<Unit, Release>(Unit{}, [] {}); });
}

TEST(LaunchScope, RepeatedOrFailingAfterCreationLeavesNoChild) {
  using K = std::function<void(const StdStream&)>;
  struct Case {
    const char* name;
    std::function<void(const K&)> launch;
    std::string expected;
  };
  const std::string twice = "startProcess: a stream setting's launch phase ran process creation more than once";
  const std::vector<Case> cases = {
      {"continues twice", [](const K& k) { k(Inherit{}); k(Inherit{}); }, twice},
      {"swallows the second call's failure",
       [](const K& k) {
         k(Inherit{});
         try {
           k(Inherit{});
         } catch (const std::logic_error&) {
         }
       },
       twice},
      {"fails after continuing",
       [](const K& k) {
         k(Inherit{});
         throw std::runtime_error("scope failed");
       },
       "scope failed"},
  };
  for (const auto& c : cases) {
    try {
      auto p = startProcess(setStdout(launching(c.launch), proc("sleep", {"30"})));
      stopProcess(p);
      ADD_FAILURE() << c.name << ": started";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), c.expected) << c.name;
    }
    // The one child created was stopped and reaped before the failure came out.
    EXPECT_TRUE(children().empty()) << c.name;
  }
}

// A child of this process with a chosen pid, which waits for signals and never
// exits by itself; killed and reaped when the test ends, however it ends.
class ChildWithPid {
 public:
  explicit ChildWithPid(pid_t want) {
    clone_args args{};
    args.exit_signal = SIGCHLD;
    args.set_tid = reinterpret_cast<std::uintptr_t>(&want);
    args.set_tid_size = 1;
    const long r = ::syscall(SYS_clone3, &args, sizeof args);
    if (r == 0) {
      ::syscall(SYS_close_range, 0U, ~0U, 0U);  // holds none of the test's pipes
      for (;;) ::pause();
    }
    pid_ = r < 0 ? -1 : static_cast<pid_t>(r);
  }
  ~ChildWithPid() {
    if (pid_ > 0 && status_ < 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status_, 0);
    }
  }
  ChildWithPid(const ChildWithPid&) = delete;
  ChildWithPid& operator=(const ChildWithPid&) = delete;

  pid_t pid() const { return pid_; }
  bool running() {
    if (pid_ <= 0 || status_ >= 0) return false;
    int ws = 0;
    if (::waitpid(pid_, &ws, WNOHANG) != pid_) return true;
    status_ = ws;
    return false;
  }
  // Kills it with SIGKILL and returns the signal that ended it (an earlier one wins).
  int killAndReap() {
    ::kill(pid_, SIGKILL);
    if (status_ < 0) ::waitpid(pid_, &status_, 0);
    return WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
  }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

TEST(ReapedBehindOurBack, StopSignalsNobodyAndWaitFailsWithoutReapingTheNewOwner) {
  internal::CreateProcess cp;
  cp.cmdspec = RawCommand{"sleep", {"30"}};
  const internal::Created created = internal::createProcess("test", cp);
  const pid_t pid = created.handle.pid();
  // The application reaps the child itself, and the pid goes to another of its children.
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  int ws = 0;
  ASSERT_EQ(::waitpid(pid, &ws, 0), pid);
  ChildWithPid stranger(pid);
  if (stranger.pid() < 0) GTEST_SKIP() << "cannot create a process with a chosen pid here";
  ASSERT_EQ(stranger.pid(), pid);

  EXPECT_NO_THROW(internal::terminateProcess(created.handle));
  EXPECT_THROW(internal::waitForProcess(created.handle, nullptr), IOError);
  EXPECT_THROW((void)internal::getProcessExitCode(created.handle), IOError);
  EXPECT_TRUE(stranger.running()) << "the new owner of the pid was reaped";
  EXPECT_EQ(stranger.killAndReap(), SIGKILL) << "the new owner of the pid was signalled";
}

TEST(WithoutPidfd, BlockingWaitDoesNotHoldUpTheStop) {
  internal::setForcePolling(true);
  internal::CreateProcess cp;
  cp.cmdspec = RawCommand{"sleep", {"30"}};
  const internal::Created created = internal::createProcess("test", cp);
  internal::setForcePolling(false);
  std::atomic<pid_t> waiterTid{0};
  auto waited = std::async(std::launch::async, [&] {
    waiterTid = static_cast<pid_t>(::syscall(SYS_gettid));
    return internal::waitForProcess(created.handle, nullptr);
  });
  // Once the waiter sleeps in its wait for the child, a query and a stop still go through.
  ASSERT_TRUE(eventually([&] {
    if (waiterTid == 0) return false;
    std::ifstream f("/proc/self/task/" + std::to_string(waiterTid.load()) + "/stat");
    std::string line;
    std::getline(f, line);
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
  }));
  auto stopped = std::async(std::launch::async, [&] {
    EXPECT_EQ(internal::getProcessExitCode(created.handle), std::nullopt);
    internal::terminateProcess(created.handle);
  });
  if (stopped.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ::kill(created.handle.pid(), SIGKILL);  // lets both calls finish
    ADD_FAILURE() << "the stop waited behind the wait";
  }
  EXPECT_EQ(waited.get(), ExitFailure(-SIGTERM));
  EXPECT_EQ(internal::waitForProcess(created.handle, nullptr), ExitFailure(-SIGTERM));
  EXPECT_TRUE(children().empty());
}

}  // namespace
