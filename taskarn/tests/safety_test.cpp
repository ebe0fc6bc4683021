// Hostile configurations, launch scopes that misbehave, and children whose pid
// is reaped behind the library's back.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/sched.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <cstdint>
#include <fstream>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "forked_child.hpp"
#include "helpers.hpp"
#include "refused_calls.hpp"
#include "taskarn/internal/os_process.hpp"
#include "taskarn/internal/task.hpp"
#include "taskarn/taskarn.hpp"

using namespace taskarn;
using namespace std::string_literals;
using taskarn_test::children;
using taskarn_test::eventually;
using taskarn_test::inForkedChild;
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

const std::string lostToAnotherWaiter =
    "waitForProcess: the child's exit status is lost: another waiter in this process reaped the child: No child "
    "processes";
const std::string lostToIgnoredSigchld =
    "waitForProcess: the child's exit status is lost: SIGCHLD is ignored (SIG_IGN or SA_NOCLDWAIT), so the system "
    "discarded it: No child processes";

TEST(ReapedBehindOurBack, StopSignalsNobodyAndWaitDoesNotReapTheNewOwner) {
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
  // The status the kernel kept for the pidfd, or where it keeps none, the reason it is lost.
  try {
    EXPECT_EQ(internal::waitForProcess(created.handle, nullptr), ExitFailure(-SIGKILL));
    EXPECT_EQ(internal::getProcessExitCode(created.handle), ExitFailure(-SIGKILL));
  } catch (const IOError& e) {
    EXPECT_EQ(std::string(e.what()), lostToAnotherWaiter) << e.what();
    EXPECT_THROW((void)internal::getProcessExitCode(created.handle), IOError);
  }
  EXPECT_TRUE(stranger.running()) << "the new owner of the pid was reaped";
  EXPECT_EQ(stranger.killAndReap(), SIGKILL) << "the new owner of the pid was signalled";
}

// Whether thread tid of this process sleeps (in a blocking call, once it has started one).
bool threadSleeps(pid_t tid) {
  std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(f, line);
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
}

pid_t currentTid() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

TEST(WithoutPidfd, BlockingWaitDoesNotHoldUpTheStop) {
  internal::setForcePolling(true);
  internal::CreateProcess cp;
  cp.cmdspec = RawCommand{"sleep", {"30"}};
  const internal::Created created = internal::createProcess("test", cp);
  internal::setForcePolling(false);
  std::atomic<pid_t> waiterTid{0};
  auto waited = std::async(std::launch::async, [&] {
    waiterTid = currentTid();
    return internal::waitForProcess(created.handle, nullptr);
  });
  // Once the waiter sleeps in its wait for the child, a query and a stop still go through.
  ASSERT_TRUE(eventually([&] { return waiterTid != 0 && threadSleeps(waiterTid); }));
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

// What a wait gave, for comparing: "ExitFailure 3", or "IOError <what>".
template <class F>
std::string outcome(F wait) {
  try {
    return show(wait());
  } catch (const IOError& e) {
    return std::string("IOError ") + e.what();
  }
}

// The ways a program takes the reaping of its children out of the library's hands.
enum class Reaping { IgnoreSigchld, NoChildWait, ReapEveryChild };

// The application's own reaping: a SIGCHLD handler with the usual loop, and a
// thread of the application that keeps running the same loop, so that it wins
// the race for every status it can take.
std::atomic<bool> reaperStop{false};
void reapEveryChild(int) {
  const int saved = errno;
  int st;
  while (::waitpid(-1, &st, WNOHANG) > 0) {
  }
  errno = saved;
}

// Sets the shape up in this (forked) process; returns the reaping thread, if any.
std::thread takeReapingAway(Reaping r) {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  switch (r) {
    case Reaping::IgnoreSigchld:
      ::signal(SIGCHLD, SIG_IGN);
      return {};
    case Reaping::NoChildWait:
      sa.sa_handler = SIG_DFL;
      sa.sa_flags = SA_NOCLDWAIT;
      ::sigaction(SIGCHLD, &sa, nullptr);
      return {};
    case Reaping::ReapEveryChild:
      sa.sa_handler = reapEveryChild;
      sa.sa_flags = SA_RESTART;
      ::sigaction(SIGCHLD, &sa, nullptr);
      return std::thread([] {
        while (!reaperStop) reapEveryChild(0);
      });
  }
  return {};
}

TEST(ReapedBehindOurBack, EveryWaitEndsWithTheStatusOrWhyItIsLost) {
  struct EntryPoint {
    const char* name;
    std::function<ExitCode()> wait;
    ExitCode expected;
  };
  const std::vector<EntryPoint> entries = {
      {"runProcess", [] { return runProcess(shell("exit 3")); }, ExitFailure(3)},
      // The kept status of a success is 0, a status like any other.
      {"runProcess, success", [] { return runProcess(shell("exit 0")); }, ExitSuccess},
      {"readProcess",
       [] {
         auto [ec, out, err] = readProcess(shell("echo out; exit 3"));
         if (out.toStrict() != "out\n") throw std::runtime_error("output " + out.toStrict());
         return ec;
       },
       ExitFailure(3)},
      {"withProcessWait",
       [] {
         auto p = withProcessWait(shell("exit 3"), [](const auto& q) { return q; });
         return *getExitCode(p);
       },
       ExitFailure(3)},
      {"waitExitCode",
       [] {
         auto p = startProcess(shell("exit 3"));
         const ExitCode ec = waitExitCode(p);
         stopProcess(p);
         return ec;
       },
       ExitFailure(3)},
      {"stopProcess",
       [] {
         auto p = startProcess(proc("sleep", {"30"}));
         stopProcess(p);
         return *getExitCode(p);
       },
       ExitFailure(-SIGTERM)},
  };
  const std::pair<Reaping, const char*> shapes[] = {{Reaping::IgnoreSigchld, "SIGCHLD ignored"},
                                                    {Reaping::NoChildWait, "SA_NOCLDWAIT"},
                                                    {Reaping::ReapEveryChild, "the application reaps every child"}};
  for (const bool withPidfd : {true, false}) {
    for (const auto& [shape, shapeName] : shapes) {
      for (const auto& e : entries) {
        const std::string result = inForkedChild([&, shape = shape] {
          internal::setForcePolling(!withPidfd);
          reaperStop = false;
          std::thread reaper = takeReapingAway(shape);
          const std::string got = outcome(e.wait);
          reaperStop = true;
          if (reaper.joinable()) reaper.join();
          // The pidfd gives the real status. Without one, a status the system
          // discarded is reported lost, and one the application took is either
          // had first or reported lost; none is ever made up.
          const std::string real = show(e.expected);
          const std::string lost =
              "IOError " + (shape == Reaping::ReapEveryChild ? lostToAnotherWaiter : lostToIgnoredSigchld);
          if (got == real && (withPidfd || shape == Reaping::ReapEveryChild)) return std::string();
          if (got == lost && !withPidfd) return std::string();
          return "got " + got;
        });
        EXPECT_EQ(result, "") << e.name << ", " << shapeName << (withPidfd ? "" : ", without pidfd");
      }
    }
  }
}

// A status taken by another waiter before the library's waiter looks reaches
// everyone who waits for it, and the stop ends.
TEST(ReapedBehindOurBack, TheWaitersFailureReachesEveryWait) {
  internal::setForcePolling(true);  // no pidfd: nothing keeps the status
  internal::CreateProcess cp;
  cp.cmdspec = ShellCommand{"exit 3"};
  const internal::Created created = internal::createProcess("test", cp);
  internal::setForcePolling(false);
  siginfo_t si{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(created.handle.pid()), &si, WEXITED), 0);
  const internal::Waiting w = internal::startWaiter(created.handle, [] {});
  const auto slot = w.slot;
  EXPECT_EQ(outcome([&] { return atomically([&](Tx& tx) { return slot->waitFull(tx); }); }),
            "IOError " + lostToAnotherWaiter);
  EXPECT_THROW((void)slot->peek(), IOError);
  EXPECT_NO_THROW(w.cleanup());
  EXPECT_EQ(outcome([&] { return internal::waitForProcess(created.handle, nullptr); }), "IOError " + lostToAnotherWaiter);
}

// The pool's workers do not come along into a child made by fork.
TEST(Fork, ChildRunsRightAfterTheParentsRun) {
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(runProcess(shell("exit 2")), ExitFailure(2));
    EXPECT_EQ(inForkedChild([] {
                const ExitCode ec = runProcess(shell("exit 3"));
                return ec == ExitFailure(3) ? std::string() : "got " + show(ec);
              }),
              "")
        << "fork " << i + 1;
  }
}

// An application's own pthread_atfork child handler, registered as the program
// loads, before any use of the library: it runs before any handler the library
// registers. Armed by a test, it runs the armed check and keeps its report.
std::atomic<std::function<std::string()>*> armedAtforkCheck{nullptr};
std::string atforkCheckReport;
[[maybe_unused]] const bool applicationAtforkHandler = ::pthread_atfork(nullptr, nullptr, [] {
  if (auto* check = armedAtforkCheck.load()) {
    ::alarm(20);  // before inForkedChild's own: a check that hangs ends the child
    atforkCheckReport = (*check)();
  }
}) == 0;

pid_t forkBySystemCall() {
#ifdef SYS_fork
  return static_cast<pid_t>(::syscall(SYS_fork));
#else
  return static_cast<pid_t>(::syscall(SYS_clone, SIGCHLD, nullptr, nullptr, nullptr, nullptr));
#endif
}

// In a child made by any kind of fork, the processes the parent started stay the
// parent's: a stop there touches nothing of theirs (it would cancel the parent's
// waiter through the eventfd the two share), and a wait for one fails at once.
// Run again in a fresh program where madvise is refused, so that the fork check has
// no page the kernel wipes and compares pids, with Fork.DelegatedInterruptsAreTheParents.
constexpr const char* kMadviseRefused = "TASKARN_TEST_MADVISE_REFUSED";
TEST(Fork, EveryKindOfForkLeavesTheParentsProcessesToTheParent) {
  struct Row {
    const char* name;
    pid_t (*makeChild)();
    bool inAtforkHandler;  // the check runs in the application's own child handler
  };
  const Row rows[] = {
      {"fork()", &::fork, false},
      {"_Fork()", &::_Fork, false},
      {"syscall(SYS_fork)", &forkBySystemCall, false},
      {"an atfork child handler registered before the library's first use", &::fork, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The process runs until the test closes the pipe it reads, after the fork: it is
    // still running when the child is made, however slow the machine.
    int gate[2];
    ASSERT_EQ(::pipe2(gate, O_CLOEXEC), 0);
    auto p = startProcess(setStdin(useHandleClose<STInput>(Handle::adopt(gate[0])), shell("read x; exit 4")));
    std::function<std::string()> check = [&] {
      stopProcess(p);
      const std::string got = outcome([&] { return waitExitCode(p); });
      const std::string expected =
          "IOError waitExitCode: the process was started by the parent of this forked process: No child "
          "processes";
      return got == expected ? std::string() : "got " + got;
    };
    if (row.inAtforkHandler) {
      armedAtforkCheck = &check;
      EXPECT_EQ(inForkedChild([] { return atforkCheckReport; }), "");
      armedAtforkCheck = nullptr;
    } else {
      EXPECT_EQ(inForkedChild(check, {}, row.makeChild), "");
    }
    // The parent's waiter was left alone: it records the exit by itself.
    ::close(gate[1]);
    EXPECT_TRUE(eventually([&] { return getExitCode(p).has_value(); }, std::chrono::seconds(10)));
    stopProcess(p);
    EXPECT_EQ(getExitCode(p), ExitFailure(4));
  }
  if (std::getenv(kMadviseRefused) != nullptr) return;
  SCOPED_TRACE("in a program where madvise is refused");
  EXPECT_EQ(inForkedChild([] {
              const std::string refusal =
                  taskarn_test::refuseSystemCalls({taskarn_test::refused(SYS_madvise, EINVAL)});
              if (!refusal.empty()) return refusal;
              ::setenv(kMadviseRefused, "1", 1);
              // ThreadSanitizer's start-up asks madvise not to dump its shadow memory unless told not to.
              const char* tsan = std::getenv("TSAN_OPTIONS");
              ::setenv("TSAN_OPTIONS", (std::string(tsan ? tsan : "") + ":use_madv_dontdump=0").c_str(), 1);
              return taskarn_test::runThisProgramAgain(
                  "Fork.EveryKindOfForkLeavesTheParentsProcessesToTheParent:Fork.DelegatedInterruptsAreTheParents");
            }),
            "");
}

// A child forked while a thread of the parent is finding out whether pidfd_open
// works (the first waiter does) finds that out by itself: it never waits for set-up
// that a thread which did not come along was doing. The finding-out is held until
// the child has run its process.
TEST(Fork, ChildForkedDuringThePidfdProbeRunsProcesses) {
  static std::atomic<pid_t> holder{0};
  static std::atomic<bool> entered{false};
  static int gate[2] = {-1, -1};
  ASSERT_EQ(::pipe2(gate, O_CLOEXEC), 0);
  holder = ::getpid();
  entered = false;
  internal::setPidfdProbeHookForTests([] {
    if (::getpid() != holder.load()) return;
    entered = true;
    char c;
    while (::read(gate[0], &c, 1) < 0 && errno == EINTR) {
    }
  });
  auto p = startProcess(proc("true", {}));
  EXPECT_TRUE(eventually([] { return entered.load(); }));
  EXPECT_EQ(inForkedChild([] {
              const ExitCode ec = runProcess(proc("true", {}));
              return ec == ExitSuccess ? std::string() : "got " + show(ec);
            }),
            "");
  ASSERT_EQ(::write(gate[1], "x", 1), 1);
  EXPECT_EQ(waitExitCode(p), ExitSuccess);
  stopProcess(p);
  internal::setPidfdProbeHookForTests(nullptr);
  ::close(gate[0]);
  ::close(gate[1]);
}

// A child forked while a thread of the parent is building a stream setting (at the
// setting's first use in the process) builds its own: it never waits for set-up that
// a thread which did not come along was doing. A setting is built once per process, so
// the test runs again in a fresh program, where the first use of byteStringOutput is
// the thread's; its building is held until the child has run its process.
constexpr const char* kFreshProgram = "TASKARN_TEST_FRESH_PROGRAM";
TEST(Fork, ChildForkedDuringAStreamSettingsFirstBuildRunsProcesses) {
  if (std::getenv(kFreshProgram) == nullptr) {
    EXPECT_EQ(inForkedChild([] {
                ::setenv(kFreshProgram, "1", 1);
                return taskarn_test::runThisProgramAgain("Fork.ChildForkedDuringAStreamSettingsFirstBuildRunsProcesses");
              }),
              "");
    return;
  }
  static std::atomic<pid_t> holder{0};
  static std::atomic<bool> entered{false};
  static int gate[2] = {-1, -1};
  ASSERT_EQ(::pipe2(gate, O_CLOEXEC), 0);
  holder = ::getpid();
  internal::setOutputSettingHookForTests([] {
    if (::getpid() != holder.load()) return;
    entered = true;
    char c;
    while (::read(gate[0], &c, 1) < 0 && errno == EINTR) {
    }
  });
  auto first = std::async(std::launch::async, [] { return readProcessStdout_(shell("echo t")).toStrict(); });
  EXPECT_TRUE(eventually([] { return entered.load(); })) << "byteStringOutput was built before the test";
  if (entered) {
    EXPECT_EQ(inForkedChild([] {
                const std::string out = readProcessStdout_(shell("echo g")).toStrict();
                return out == "g\n" ? std::string() : "got " + out;
              }),
              "");
  }
  ASSERT_EQ(::write(gate[1], "x", 1), 1);
  EXPECT_EQ(first.get(), "t\n");
  internal::setOutputSettingHookForTests(nullptr);
  ::close(gate[0]);
  ::close(gate[1]);
}

// A value whose move, once armed, waits until the test lets it go: a thread
// filling a slot with it holds the slot's lock meanwhile.
struct HeldMove {
  static inline std::atomic<bool> armed{false};
  static inline std::atomic<bool> moving{false};
  static inline int gate[2] = {-1, -1};
  HeldMove() = default;
  HeldMove(const HeldMove&) = default;
  HeldMove(HeldMove&&) noexcept {
    if (!armed.exchange(false)) return;
    moving = true;
    char c;
    while (::read(gate[0], &c, 1) < 0 && errno == EINTR) {
    }
  }
};

// A child forked while a thread of the parent fills a slot (holding its lock)
// reads the slot at once: empty at the fork, it raises there; the parent's
// thread goes on undisturbed.
TEST(Fork, ASlotBeingFilledAtTheForkIsReadWithoutItsLock) {
  ASSERT_EQ(::pipe2(HeldMove::gate, O_CLOEXEC), 0);
  const auto slot = internal::newLibraryFilledSlot<HeldMove>("fillTest");
  HeldMove::armed = true;
  std::thread filler([&] { slot->fillIfEmpty(HeldMove{}); });
  EXPECT_TRUE(eventually([] { return HeldMove::moving.load(); }));
  EXPECT_EQ(inForkedChild([&] {
              std::string got;
              for (const auto& read : std::vector<std::function<void()>>{
                       [&] { (void)atomically([&](Tx& tx) { return slot->waitFull(tx); }); },
                       [&] { (void)slot->peek(); }}) {
                try {
                  read();
                  got += "returned; ";
                } catch (const IOError& e) {
                  if (e.code().value() != ECHILD) got += std::string("IOError ") + e.what() + "; ";
                }
              }
              if (slot->full()) got += "full; ";
              return got;
            }),
            "");
  ASSERT_EQ(::write(HeldMove::gate[1], "x", 1), 1);
  filler.join();
  EXPECT_TRUE(slot->full());
  EXPECT_NO_THROW((void)atomically([&](Tx& tx) { return slot->waitFull(tx); }));
  ::close(HeldMove::gate[0]);
  ::close(HeldMove::gate[1]);
}

bool sigintIgnored() {
  struct sigaction cur {};
  ::sigaction(SIGINT, nullptr, &cur);
  return cur.sa_handler == SIG_IGN;
}

// SIGINT is ignored while a delegated child runs; a child forked meanwhile runs
// none of it, so it starts with the program's own disposition, and its own
// delegated runs put that back when they end. Run again where madvise is refused
// (by Fork.EveryKindOfForkLeavesTheParentsProcessesToTheParent).
TEST(Fork, DelegatedInterruptsAreTheParents) {
  auto p = startProcess(setDelegateCtlc(true, proc("sleep", {"30"})));
  ASSERT_TRUE(sigintIgnored());
  EXPECT_EQ(inForkedChild([&] {
              if (sigintIgnored()) return std::string("SIGINT ignored at the start");
              auto q = startProcess(setDelegateCtlc(true, proc("sleep", {"30"})));
              const bool during = sigintIgnored();
              stopProcess(q);
              if (!during) return std::string("SIGINT not ignored during a delegated run");
              return sigintIgnored() ? std::string("SIGINT ignored after a delegated run") : std::string();
            }),
            "");
  stopProcess(p);
  EXPECT_FALSE(sigintIgnored());
}

// In a child made by fork, every query of a process the parent started that
// would wait for one of the parent's threads, or act on its child, raises at once.
TEST(Fork, QueriesOfTheParentsProcessRaiseAtOnce) {
  auto p = startProcess(setStdout(byteStringOutput(), shell("echo early; exec sleep 30")));
  const ProcessHandle h = unsafeProcessHandle(p);
  struct EntryPoint {
    const char* name;
    std::function<void()> use;
  };
  const std::vector<EntryPoint> entries = {
      {"getExitCode", [&] { (void)getExitCode(p); }},
      {"getExitCodeSTM", [&] { (void)atomically(getExitCodeSTM(p)); }},
      {"the capture", [&] { (void)atomically(getStdout(p)); }},
      {"the capture, then the status",
       [&] {
         (void)atomically([&](Tx& tx) {
           LazyByteString out = getStdout(p)(tx);
           return std::pair(std::move(out), waitExitCodeSTM(p)(tx));
         });
       }},
      {"internal::getProcessExitCode", [&] { (void)internal::getProcessExitCode(h); }},
      {"internal::waitForProcess", [&] { (void)internal::waitForProcess(h, nullptr); }},
      {"internal::terminateProcess", [&] { internal::terminateProcess(h); }},
  };
  for (const auto& e : entries) {
    EXPECT_EQ(inForkedChild([&] {
                try {
                  e.use();
                  return std::string("returned");
                } catch (const IOError& err) {
                  const std::string what = err.what();
                  if (err.code().value() == ECHILD &&
                      what.find(": the process was started by the parent of this forked process: ") != std::string::npos) {
                    return std::string();
                  }
                  return "IOError " + what;
                }
              }),
              "")
        << e.name;
  }
  // The parent's process went on undisturbed, and its waiter and reader still serve the parent.
  EXPECT_EQ(getExitCode(p), std::nullopt);
  internal::terminateProcess(h);
  EXPECT_EQ(atomically(getStdout(p)).toStrict(), "early\n");
  EXPECT_EQ(waitExitCode(p), ExitFailure(-SIGTERM));
  stopProcess(p);
}

// What a read of h gives: the bytes, or "IOError <what>".
std::string readOutcome(const Handle& h) {
  try {
    return h.readSome(16);
  } catch (const IOError& e) {
    return std::string("IOError ") + e.what();
  }
}

// A handle shared with a child made by fork is closed in each process on its own:
// a close in either one does not fail a read blocked in the other.
TEST(Fork, ClosingAnInheritedHandleStaysInItsProcess) {
  const std::string closed = "IOError hGetBufSome: handle is closed: Bad file descriptor";
  for (const bool childCloses : {true, false}) {
    SCOPED_TRACE(childCloses ? "the child closes" : "the parent closes");
    auto [r, w] = internal::createPipePair();
    // A thread of the parent blocked reading r, so r has its wake descriptor when the child is made.
    std::atomic<pid_t> tid{0};
    auto parentRead = std::async(std::launch::async, [&tid, r = r] {
      tid = currentTid();
      return readOutcome(r);
    });
    ASSERT_TRUE(eventually([&] { return tid != 0 && threadSleeps(tid); }));
    if (childCloses) {
      EXPECT_EQ(inForkedChild([r = r] {
                  r.close();
                  return std::string();
                }),
                "");
      w.writeAll("x");
      EXPECT_EQ(parentRead.get(), "x");
    } else {
      // The child reads its r once the parent has closed its own, from a thread
      // that blocks until the child writes.
      int sync[2];
      ASSERT_EQ(::pipe2(sync, O_CLOEXEC), 0);
      const std::string result = inForkedChild(
          [&, r = r, w = w] {
            char c;
            if (::read(sync[0], &c, 1) != 1) return std::string("no word from the parent");
            std::atomic<pid_t> readerTid{0};
            auto childRead = std::async(std::launch::async, [&readerTid, r] {
              readerTid = currentTid();
              return readOutcome(r);
            });
            (void)eventually([&] {
              return childRead.wait_for(std::chrono::seconds(0)) == std::future_status::ready ||
                     (readerTid != 0 && threadSleeps(readerTid));
            });
            w.writeAll("y");
            const std::string got = childRead.get();
            return got == "y" ? std::string() : "got " + got;
          },
          [&, r = r] {
            r.close();
            const char c = 1;
            (void)!::write(sync[1], &c, 1);
          });
      ::close(sync[0]);
      ::close(sync[1]);
      EXPECT_EQ(result, "");
      EXPECT_EQ(parentRead.get(), closed);
    }
    r.close();
    w.close();
  }
}

// Cancelling a token in a child made by fork does not reach the parent's task,
// which polls the same eventfd: the task runs in the parent alone.
TEST(Fork, CancellingAnInheritedTokenDoesNotReachTheParent) {
  internal::CancelToken token;
  std::atomic<pid_t> tid{0};
  auto delay = std::async(std::launch::async, [&] {
    tid = currentTid();
    try {
      internal::cancellableDelay(100'000'000, &token);
      return std::string("not cancelled");
    } catch (const internal::Cancelled&) {
      return std::string("cancelled");
    }
  });
  ASSERT_TRUE(eventually([&] { return tid != 0 && threadSleeps(tid); }));
  EXPECT_EQ(inForkedChild([&] {
              token.cancel();
              return std::string();
            }),
            "");
  EXPECT_FALSE(token.cancelled());
  token.cancel();
  EXPECT_EQ(delay.get(), "cancelled");
}

// A forked child counts only its own delegated runs: releasing one of the
// parent's there (only an internal caller can hold a child's state alone and
// drop it) leaves SIGINT ignored until the child's own delegated run ends.
TEST(Fork, ReleasingTheParentsDelegationLeavesTheChildsOwn) {
  internal::CreateProcess cp;
  cp.cmdspec = RawCommand{"sleep", {"30"}};
  cp.delegateCtlc = true;
  // The only reference to the child's state, so that the forked child can drop it.
  std::optional<internal::Created> parents(internal::createProcess("test", cp));
  ASSERT_TRUE(sigintIgnored());
  EXPECT_EQ(inForkedChild([&] {
              auto q = startProcess(setDelegateCtlc(true, proc("sleep", {"30"})));
              parents.reset();
              const bool kept = sigintIgnored();
              stopProcess(q);
              if (!kept) return std::string("SIGINT put back while the child's own delegated run goes on");
              return sigintIgnored() ? std::string("SIGINT ignored after the child's own run") : std::string();
            }),
            "");
  internal::terminateProcess(parents->handle);
  EXPECT_EQ(internal::waitForProcess(parents->handle, nullptr), ExitFailure(-SIGTERM));
  EXPECT_FALSE(sigintIgnored());
}

}  // namespace
