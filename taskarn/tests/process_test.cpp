// Starting, waiting for and stopping children; what process creation gives the child.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "helpers.hpp"
#include "taskarn/taskarn.hpp"

using namespace taskarn;
using taskarn_test::children;
using taskarn_test::eventually;
using taskarn_test::openFdCount;

namespace {

// Reads one line the child wrote on a pipe.
std::string readLine(const Handle& h) {
  // Keeps reading until a newline has come, as a pipe may hand over a line in pieces. Anything
  // read after the newline in the same chunk is returned too, so callers have the child write one
  // line and then wait.
  std::string line;
  while (line.find('\n') == std::string::npos) {
    std::string chunk = h.readSome(64);
    // An empty chunk is end of file: the child closed its end, and what came before it is returned
    // without a newline.
    if (chunk.empty()) break;
    line += chunk;
  }
  return line;
}

TEST(Waiter, FillsTheSlotWhenTheChildExits) {
  auto p = startProcess(shell("exit 3"));
  // Once filled, the slot keeps its value: the waits, reads and stops that follow, in whatever
  // order, must all give 3 and not a status made by stopping.
  EXPECT_EQ(waitExitCode(p), ExitFailure(3));
  EXPECT_EQ(getExitCode(p), ExitFailure(3));
  stopProcess(p);
  EXPECT_EQ(getExitCode(p), ExitFailure(3));
  stopProcess(p);
  EXPECT_EQ(waitExitCode(p), ExitFailure(3));
}

// A child ended by a signal reports minus the signal number, also when the signal
// dumps core. Where the kernel writes core files into the child's working directory
// the child may dump one (else the kernel reports a plain kill, not a dump), into a
// directory of its own that the test removes; otherwise it dumps none.
TEST(Waiter, ChildEndedBySignalReportsMinusTheSignal) {
  std::ifstream patternFile("/proc/sys/kernel/core_pattern");
  std::string pattern;
  std::getline(patternFile, pattern);
  // A pattern starting with '|' pipes the core to a program and one with a '/' may put it in
  // another directory. Just a plain file name lands in the child's working directory, where the
  // test can remove it.
  const bool dumpsHere = !pattern.empty() && pattern[0] != '|' && pattern.find('/') == std::string::npos;
  // A writable array, since mkdtemp replaces the X's in place.
  char dirPattern[] = "/tmp/taskarn-signal-XXXXXX";
  ASSERT_NE(::mkdtemp(dirPattern), nullptr);
  const std::string dir = dirPattern;
  struct Case {
    const char* name;
    int signal;
  };
  const Case cases[] = {{"SEGV", SIGSEGV}, {"ABRT", SIGABRT}, {"QUIT", SIGQUIT}, {"KILL", SIGKILL}, {"TERM", SIGTERM}};
  for (const Case& c : cases) {
    // The shell signals itself ($$), so it is the direct child that dies and not a grandchild
    // whose status the shell would turn into an exit code. Errors of ulimit are hidden because a
    // hard limit may forbid raising it.
    const std::string script = std::string("ulimit -c ") + (dumpsHere ? "unlimited" : "0") +
                               " 2>/dev/null; kill -" + c.name + " $$";
    // For SEGV, signal 11 on Linux, the expected result is ExitFailure(-11), with or without a
    // core.
    EXPECT_EQ(runProcess(setWorkingDir(dir, proc("/bin/sh", {"-c", script}))), ExitFailure(-c.signal)) << c.name;
  }
  std::filesystem::remove_all(dir);
}

TEST(Waiter, GetExitCodeDoesNotBlockWhileRunning) {
  // cat cannot exit while this process holds the write end of its stdin, so the empty result below
  // does not depend on timing.
  auto p = startProcess(setStdin(createPipe<STInput>(), proc("cat", {})));
  EXPECT_EQ(getExitCode(p), std::nullopt);
  getStdin(p).close();  // cat sees end of file and exits
  EXPECT_EQ(waitExitCode(p), ExitSuccess);
  EXPECT_EQ(getExitCode(p), ExitSuccess);
  stopProcess(p);
}

TEST(Stop, TerminatesARunningChildAndIsRepeatable) {
  auto p = startProcess(proc("sleep", {"30"}));
  // sleep leaves SIGTERM at its default action, so the status is minus that signal. The second
  // stop finds a finished process and must leave the status alone.
  stopProcess(p);
  EXPECT_EQ(getExitCode(p), ExitFailure(-SIGTERM));
  stopProcess(p);
  EXPECT_EQ(getExitCode(p), ExitFailure(-SIGTERM));
  // Zombies are listed as children too, so an empty list shows that the child was reaped as well
  // as ended.
  EXPECT_TRUE(children().empty());
}

TEST(Stop, WaitsForAChildThatHandlesTheSignal) {
  // "ready" is printed after the trap is set; reading it first ensures that SIGTERM meets the
  // handler and not the default action. The sleeps are short because a shell runs a trap only
  // after its foreground command returns.
  auto cfg = setStdout(createPipe<STOutput>(),
                       shell("trap 'exit 7' TERM; echo ready; while :; do sleep 0.01; done"));
  auto p = startProcess(cfg);
  EXPECT_EQ(readLine(getStdout(p)), "ready\n");
  stopProcess(p);
  // The child's own exit code 7 is kept, which shows that stopProcess waited for the handler to
  // finish.
  EXPECT_EQ(getExitCode(p), ExitFailure(7));
}

TEST(Stop, ConcurrentStopsAgree) {
  auto p = startProcess(proc("sleep", {"30"}));
  // Both threads use the same p by reference, so the join has to come before p is read for the
  // last time and goes out of scope.
  std::thread other([&] { stopProcess(p); });
  stopProcess(p);
  other.join();
  EXPECT_EQ(getExitCode(p), ExitFailure(-SIGTERM));
}

TEST(Polling, ScheduleDoublesUpToTheCap) {
  auto delays = [](std::uint64_t intervalNs, int n) {
    // The interval is given in nanoseconds and the delays come out in microseconds: 20'000'000 ns
    // caps them at 20000.
    internal::PollSchedule s(intervalNs);
    std::vector<long long> out;
    for (int i = 0; i < n; ++i) out.push_back(s.next());
    return out;
  };
  // Doubling from 1 reaches 16384 at the fifteenth delay; the next would be 32768 and is cut to
  // 20000, where it stays.
  EXPECT_EQ(delays(20'000'000, 17), (std::vector<long long>{1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096,
                                                            8192, 16384, 20000, 20000}));
  // 999 ns is less than one microsecond and would round down to 0; the delay is held at 1 or more
  // so that the poller does not spin.
  EXPECT_EQ(delays(999, 3), (std::vector<long long>{1, 1, 1}));
  EXPECT_EQ(delays(0, 2), (std::vector<long long>{1, 1}));
  // A cap that is no power of two is still met exactly: 1, 2, then 3 instead of 4.
  EXPECT_EQ(delays(3000, 4), (std::vector<long long>{1, 2, 3, 3}));
  EXPECT_EQ(delays(4000, 4), (std::vector<long long>{1, 2, 4, 4}));
}

TEST(Polling, WaiterAndStopWorkWithoutBlockingWaits) {
  // The switch holds until it is turned off, so the last line of the test must restore it for the
  // tests that follow.
  internal::setForcePolling(true);
  EXPECT_EQ(runProcess(shell("exit 5")), ExitFailure(5));
  auto p = startProcess(proc("sleep", {"30"}));
  stopProcess(p);
  EXPECT_EQ(getExitCode(p), ExitFailure(-SIGTERM));
  // A child that exits while the poller sleeps keeps its own status.
  auto q = startProcess(shell("exit 4"));
  // Asks repeatedly instead of waiting, so that the child is known to be over before stopProcess
  // is called; the stop must then report 4 and not minus SIGTERM.
  EXPECT_TRUE(eventually([&] { return getExitCode(q).has_value(); }));
  stopProcess(q);
  EXPECT_EQ(getExitCode(q), ExitFailure(4));
  internal::setForcePolling(false);
}

TEST(Start, ShowsTheRunningProcess) {
  auto p = startProcess(setEnv({{"A", "1"}}, setWorkingDir("/", proc("true", {}))));
  const std::string expected = "Running process: Raw command: true\nRun from: /\nModified environment:\nA=1\n";
  EXPECT_EQ(show(p), expected);
  // Precedence 11 would put parentheses around a constructor with arguments; the text of a process
  // is the same at any precedence tried here.
  EXPECT_EQ(showsPrec(11, p), expected);
  EXPECT_EQ(orlith::show(p), expected);
  stopProcess(p);
  // The configuration kept by the record has its streams inherited.
  EXPECT_EQ(show(p.pConfig), show(setEnv({{"A", "1"}}, setWorkingDir("/", proc("true", {})))));
}

TEST(Start, CreationFailuresRaiseIOErrorAndLeaveNothingOpen) {
  // Taken before any stream is made, so that a pipe end left open by one of the failures shows up
  // in the count below.
  const int before = openFdCount();
  const ProcessConfig<> cases[] = {
      proc("/nonexistent/program", {}),
      proc("no-such-program-anywhere", {}),
      setWorkingDir("/nonexistent/dir", proc("true", {})),
  };
  for (const auto& cfg : cases) {
    // A null stream and a pipe are added so that each failing start has descriptors of its own to
    // release.
    auto withStreams = setStdin(nullStream<STInput>(), setStdout(createPipe<STOutput>(), cfg));
    EXPECT_THROW((void)startProcess(withStreams), IOError) << show(cfg);
  }
  EXPECT_LE(openFdCount(), before);
  // Covers a child that was made but could not run its program: it must be reaped before the error
  // is raised.
  EXPECT_TRUE(children().empty());
}

// The program is looked for as execvp looks for it, and the error says why it failed.
TEST(Start, AProgramThatCannotRunGivesTheSystemsReason) {
  // The last case names a directory, which exists but cannot be executed, hence EACCES where the
  // others give ENOENT.
  const std::pair<ProcessConfig<>, int> cases[] = {
      {proc("", {}), ENOENT},
      {proc("no-such-program-anywhere", {}), ENOENT},
      {proc("/nonexistent/program", {}), ENOENT},
      {proc("/", {}), EACCES},
  };
  for (const auto& [cfg, err] : cases) {
    try {
      (void)runProcess(cfg);
      // Reached when no exception came. Without it a program that ran would pass unnoticed, as the
      // check of the code sits in the handler.
      ADD_FAILURE() << show(cfg) << " ran";
    } catch (const IOError& e) {
      EXPECT_EQ(e.code().value(), err) << show(cfg) << ": " << e.what();
    }
  }
}

TEST(Start, FailingCreationPhaseReleasesEarlierStreamsAndReapsTheChild) {
  std::optional<Handle> stdinEnd;
  auto recordingStdin = mkPipeStreamSpec<STInput, Unit>([&](const ProcessConfig<>&, const Handle& h) {
    // The copy kept outside refers to the same pipe end as h, so closing h in the release can be
    // seen through stdinEnd after the start has failed.
    stdinEnd = h;
    return std::pair<Unit, Release>(Unit{}, [h] { h.close(); });
  });
  // Throws when its turn comes, after the child exists and the stdin stream has been set up, so
  // the start has both a release to run and a child to end.
  auto failingStdout = mkPipeStreamSpec<STOutput, Unit>(
      [](const ProcessConfig<>&, const Handle&) -> std::pair<Unit, Release> { throw std::runtime_error("boom"); });
  const int before = openFdCount();
  auto cfg = setStderr(createPipe<STOutput>(), setStdout(failingStdout, setStdin(recordingStdin, proc("cat", {}))));
  EXPECT_THROW((void)startProcess(cfg), std::runtime_error);
  // Shows that the stdin phase did run before the throw; it is fatal because the next line
  // dereferences the value.
  ASSERT_TRUE(stdinEnd);
  EXPECT_TRUE(stdinEnd->isClosed());
  EXPECT_LE(openFdCount(), before);  // the stderr pipe end nobody took over is closed too
  EXPECT_TRUE(children().empty());
}

TEST(Start, HandlesPassedToTheChild) {
  auto [r, w] = internal::createPipePair();
  // useHandleOpen leaves the parent's end open, so the same w can serve a second child;
  // useHandleClose closes it once that child has been started.
  EXPECT_EQ(runProcess(setStdout(useHandleOpen<STOutput>(w), shell("echo open"))), ExitSuccess);
  EXPECT_FALSE(w.isClosed());
  EXPECT_EQ(runProcess(setStdout(useHandleClose<STOutput>(w), shell("echo close"))), ExitSuccess);
  EXPECT_TRUE(w.isClosed());
  std::string got;
  // Ends at end of file, which comes only when no write end is left. Were w still open in this
  // process, the read would block.
  for (std::string c; !(c = r.readSome(100)).empty();) got += c;
  EXPECT_EQ(got, "open\nclose\n");
  r.close();
}

TEST(Start, StandardStreamSettings) {
  // The null stream gives end of file at once, so cat prints nothing and exits.
  EXPECT_EQ(readProcessStdout_(setStdin(nullStream<STInput>(), proc("cat", {}))), "");
  // The shell looks up descriptor 0 under its own id ($$), as /proc/self inside a command run by
  // it could name another process.
  EXPECT_EQ(readProcessStdout_(setStdin(closed<STInput>(),
                                        shell("if [ -e /proc/$$/fd/0 ]; then echo open; else echo closed; fi"))),
            "closed\n");
  EXPECT_EQ(readProcessStdout_(setStderr(nullStream<STOutput>(), shell("echo out; echo err >&2"))), "out\n");
}

TEST(Start, WorkingDirectoryAndEnvironment) {
  // The environment given replaces the parent's and is not merged with it: HOME is gone, so the
  // shell prints its fallback "none". The commands used are shell builtins and need no PATH.
  auto cfg = setEnv({{"A", "1"}, {"B", "two"}}, setWorkingDir("/tmp", shell("pwd; echo $A $B; echo ${HOME:-none}")));
  EXPECT_EQ(readProcessStdout_(cfg).toStrict(), "/tmp\n1 two\nnone\n");
}

TEST(Start, ChildStartsWithCleanSignalState) {
  // Blocked signals and ignored ones both survive exec, so without a reset the child would start
  // with this thread's mask and with SIGUSR2 ignored.
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGTERM);
  sigaddset(&block, SIGUSR1);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &block, &old), 0);
  struct sigaction ign {}, oldAct {};
  ign.sa_handler = SIG_IGN;
  sigaction(SIGUSR2, &ign, &oldAct);
  // grep is run directly and reads its own status, so no shell stands between process creation and
  // what is measured.
  const auto grep = proc("grep", {"-E", "^Sig(Blk|Ign)", "/proc/self/status"});
  // Spawned, and forked (as when the user changes).
  auto spawned = readProcessStdout_(grep).toStrict();
  // Naming the current user changes no rights and needs no root, yet still takes the forking path.
  auto forked = readProcessStdout_(setChildUser(::geteuid(), grep)).toStrict();
  // Both settings are restored before the checks, so a failed check cannot leave them to later
  // tests.
  sigaction(SIGUSR2, &oldAct, nullptr);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  EXPECT_EQ(spawned, "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
  EXPECT_EQ(forked, spawned);
}

TEST(Start, ProcessGroupAndSession) {
  // Tells whether the child leads its process group and its session: it leads one when that id
  // equals its own pid. The command prints the pid, then fields 5 and 6 of its stat line, the
  // group and the session.
  auto ids = [](const ProcessConfig<>& cfg) {
    std::string out = readProcessStdout_(cfg).toStrict();
    std::istringstream in(out);
    long pid, pgrp, sid;
    in >> pid >> pgrp >> sid;
    return std::vector<bool>{pgrp == pid, sid == pid};
  };
  const auto cmd = shell("echo $$ $(cut -d' ' -f5,6 /proc/$$/stat)");
  EXPECT_EQ(ids(cmd), (std::vector<bool>{false, false}));
  EXPECT_EQ(ids(setCreateGroup(true, cmd)), (std::vector<bool>{true, false}));
  // A new session makes its leader the leader of a new group too, so both hold though no group was
  // asked for.
  EXPECT_EQ(ids(setNewSession(true, cmd)), (std::vector<bool>{true, true}));
  // A session leader may not change its group, so asking for both must not turn into a failing
  // setpgid after setsid.
  EXPECT_EQ(ids(setCreateGroup(true, setNewSession(true, cmd))), (std::vector<bool>{true, true}));
  if (::geteuid() == 0) {
    // Setting the user takes the forking path, which has to give the same groups and sessions as
    // the cases above.
    EXPECT_EQ(ids(setChildUser(0, setCreateGroup(true, cmd))), (std::vector<bool>{true, false}));
    EXPECT_EQ(ids(setChildUser(0, setCreateGroup(true, setNewSession(true, cmd)))), (std::vector<bool>{true, true}));
  }
}

TEST(Start, CloseFdsClosesInheritableDescriptors) {
  int fd = ::open("/dev/null", O_RDONLY);  // deliberately inheritable
  ASSERT_GE(fd, 0);
  const auto cmd = shell("if [ -e /proc/$$/fd/" + std::to_string(fd) + " ]; then echo open; else echo closed; fi");
  // Shows first that the descriptor does reach a child by default; otherwise "closed" in the next
  // check would prove nothing.
  EXPECT_EQ(readProcessStdout_(cmd), "open\n");
  EXPECT_EQ(readProcessStdout_(setCloseFds(true, cmd)), "closed\n");
  ::close(fd);
}

TEST(Start, LibraryDescriptorsAreNotInherited) {
  // A pipe made for one child never reaches another one.
  auto p = startProcess(setStdin(createPipe<STInput>(), proc("cat", {})));
  // The parent's write end for cat. It stays open while the second child looks for that number
  // among its own descriptors. A copy held there would also keep cat from seeing end of file.
  const int fd = getStdin(p).fd();
  const auto cmd = shell("if [ -e /proc/$$/fd/" + std::to_string(fd) + " ]; then echo open; else echo closed; fi");
  EXPECT_EQ(readProcessStdout_(cmd), "closed\n");
  stopProcess(p);
}

TEST(Start, ChildUserAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  // id -G lists the supplementary groups as well, so a single 65534 shows that root's groups were
  // dropped and not just the primary one changed.
  auto cfg = setChildGroup(65534, setChildUser(65534, shell("id -u; id -g; id -G")));
  EXPECT_EQ(readProcessStdout_(cfg), "65534\n65534\n65534\n");
  // The exec fails after the user was changed; the error must still reach the parent as an
  // IOError, and the child must be reaped.
  EXPECT_THROW((void)startProcess(setChildUser(65534, proc("/nonexistent", {}))), IOError);
  EXPECT_TRUE(children().empty());
}

// A child run as another user or group changes nothing of the parent: its setgid and
// setuid, which clear the dumpable flag of the memory they act on, leave the parent's
// flag set (core dumps, and /proc/self owned by the parent's user), also when a
// later step fails and its report comes back.
TEST(Start, ChildOfAnotherUserOrGroupLeavesTheParentDumpable) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  // The checks below mean something only if the flag is set to begin with.
  ASSERT_EQ(::prctl(PR_GET_DUMPABLE), 1);
  // Each case pairs the expected text with its configuration: the shown exit code, or "threw " and
  // the message of the error. Both kinds of outcome can then be compared in one place.
  const std::pair<const char*, ProcessConfig<>> cases[] = {
      {"ExitSuccess", setChildUser(65534, proc("true", {}))},
      {"ExitSuccess", setChildGroup(65534, proc("true", {}))},
      {"ExitFailure 3", setChildGroup(65534, setChildUser(65534, shell("exit 3")))},
      {"threw startProcess: cannot run true in /nonexistent: No such file or directory",
       setWorkingDir("/nonexistent", setChildUser(65534, proc("true", {})))},
      {"threw startProcess: cannot run /nonexistent/program: No such file or directory",
       setChildGroup(65534, proc("/nonexistent/program", {}))},
  };
  for (const auto& [expected, cfg] : cases) {
    std::string got;
    try {
      got = show(runProcess(cfg));
    } catch (const IOError& e) {
      got = std::string("threw ") + e.what();
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(::prctl(PR_GET_DUMPABLE), 1) << expected;
    ::prctl(PR_SET_DUMPABLE, 1);  // for the next case and the tests after this one
  }
  EXPECT_TRUE(children().empty());
}

TEST(Start, DelegatedInterruptsAreIgnoredWhileTheChildRuns) {
  // A null new action makes sigaction report the disposition without changing it.
  auto disposition = [] {
    struct sigaction cur {};
    sigaction(SIGINT, nullptr, &cur);
    return cur.sa_handler;
  };
  ASSERT_EQ(disposition(), SIG_DFL);
  auto p = startProcess(setDelegateCtlc(true, proc("sleep", {"30"})));
  // Start ignores SIGINT in the parent, so an interrupt at the terminal is left to the child. The
  // disposition belongs to the whole process, and stopProcess puts the old one back.
  EXPECT_EQ(disposition(), SIG_IGN);
  stopProcess(p);
  EXPECT_EQ(disposition(), SIG_DFL);
}

TEST(Start, DroppedProcessIsStillReaped) {
  {
    // Nothing waits for or stops this process before p goes out of scope.
    auto p = startProcess(shell("exit 0"));
    (void)p;
  }
  // Reaping happens in the background, so the test polls for it; a zombie would stay in the list
  // and make the wait run out.
  EXPECT_TRUE(eventually([] { return children().empty(); }));
}

TEST(Start, WritingToAnExitedChildRaisesInsteadOfKillingTheParent) {
  // With the default action SIGPIPE ends the process, so the write below would take the whole test
  // program down if it let the signal through.
  ASSERT_EQ(signal(SIGPIPE, SIG_DFL), SIG_DFL);
  auto p = startProcess(setStdin(createPipe<STInput>(), shell("exec 0<&-; exit 0")));
  // Once the child is gone the pipe has no reader, so the write fails for certain and does not
  // depend on timing.
  EXPECT_EQ(waitExitCode(p), ExitSuccess);
  std::string big(1 << 20, 'x');
  try {
    getStdin(p).writeAll(big);
    ADD_FAILURE() << "write succeeded";
  } catch (const IOError& e) {
    EXPECT_EQ(e.code().value(), EPIPE);
  }
  // A SIGPIPE that was blocked during the write and left pending would strike as soon as it was
  // unblocked, so it must have been consumed.
  sigset_t pending;
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
  stopProcess(p);
}

}  // namespace
