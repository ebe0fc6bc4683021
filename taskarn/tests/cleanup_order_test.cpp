// Clean-up ownership when a mapping function fails, the nesting and order of a start,
// the release order of a started process, and what the checking runners propagate.
#include <gtest/gtest.h>

#include <signal.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "helpers.hpp"
#include "taskarn/taskarn.hpp"

using namespace taskarn;
using taskarn_test::children;

namespace {

// Nothing is logged when the value is built, only when it runs. The log is held by reference and
// must outlive both the cleanup and its release.
Cleanup<int> logged(std::vector<std::string>& log, const std::string& name, int value) {
  return {[&log, name, value] {
    log.push_back("acquire " + name);
    return std::pair<int, Release>(value, [&log, name] { log.push_back("release " + name); });
  }};
}

TEST(CleanupOwnership, FailingFunctionStillReleasesWhatWasAcquired) {
  struct Case {
    const char* name;
    std::function<Cleanup<int>(std::vector<std::string>&)> build;
    std::vector<std::string> expected;
  };
  // It takes any arguments, so the same function fits the one-argument fmap and the two-argument
  // liftA2.
  auto boom = [](auto&&...) -> int { throw std::runtime_error("f"); };
  const Case cases[] = {
      {"fmap", [&](auto& log) { return fmap(boom, logged(log, "a", 1)); }, {"acquire a", "release a"}},
      {"liftA2", [&](auto& log) { return liftA2(boom, logged(log, "a", 1), logged(log, "b", 2)); },
       {"acquire a", "acquire b", "release a", "release b"}},
      {"ap", [&](auto& log) {
         // The first cleanup succeeds and yields a function that throws when applied. The failure
         // thus comes after both acquisitions, and both releases must show up in the log.
         return ap(fmap([](int) { return std::function<int(int)>([](int) -> int { throw std::runtime_error("f"); }); },
                        logged(log, "a", 1)),
                   logged(log, "b", 2));
       },
       {"acquire a", "acquire b", "release a", "release b"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> log;
    // build(log) only composes the cleanup; the acquisitions and the throw happen in runCleanup().
    EXPECT_THROW(c.build(log).runCleanup(), std::runtime_error) << c.name;
    EXPECT_EQ(log, c.expected) << c.name;
  }
}

// The resource is acquired before the mapping function throws, so no Process exists yet that could
// own its release; the failing start has to run it.
TEST(CleanupOwnership, MappedSettingWhoseFunctionFailsReleasesItsResource) {
  std::vector<std::string> log;
  auto owning = mkStreamSpec<STOutput, int>(Inherit{}, [&log](const ProcessConfig<>&, const std::optional<Handle>&) {
    log.push_back("acquire");
    return std::pair<int, Release>(1, [&log] { log.push_back("release"); });
  });
  auto mapped = fmap([](int) -> int { throw std::runtime_error("map"); }, owning);
  EXPECT_THROW((void)startProcess(setStdout(mapped, proc("true", {}))), std::runtime_error);
  EXPECT_EQ(log, (std::vector<std::string>{"acquire", "release"}));
  // The check is repeated for a while because the child may be reaped slightly after startProcess
  // has thrown.
  EXPECT_TRUE(taskarn_test::eventually([] { return children().empty(); }));
}

// A setting that logs its launch scope, its creation phase and its release;
// the release can be told to fail.
template <StreamType T>
StreamSpec<T, Unit> loggingSpec(std::vector<std::string>& log, const std::string& name, bool releaseFails = false,
                                std::function<std::string()> state = nullptr) {
  return mkManagedStreamSpec<T, Unit>(
      [&log, name](const std::function<void(const StdStream&)>& k) {
        // The rest of the start runs inside k, so "leave" is logged after everything nested in
        // this scope, and not at all if k throws.
        log.push_back("enter " + name);
        k(StdStream{Inherit{}});
        log.push_back("leave " + name);
      },
      [&log, name, releaseFails, state](const ProcessConfig<>&, const std::optional<Handle>&) {
        log.push_back("create " + name);
        return std::pair<Unit, Release>(Unit{}, [&log, name, releaseFails, state] {
          // The entry is written before the throw, so a failing release still shows its place in
          // the order. Without a state function the entry is just the name.
          log.push_back("release " + name + (state ? " " + state() : ""));
          if (releaseFails) throw std::runtime_error("release " + name);
        });
      });
}

TEST(StartOrder, LaunchScopesNestAndCreationPhasesRunInStreamOrder) {
  std::vector<std::string> log;
  // The setters are applied with stdin innermost and stderr outermost, while the log must follow
  // the streams: in, out, err. The scopes close in reverse, since each later one runs inside the
  // earlier one.
  auto cfg = setStderr(loggingSpec<STOutput>(log, "err"),
                       setStdout(loggingSpec<STOutput>(log, "out"), setStdin(loggingSpec<STInput>(log, "in"),
                                                                             proc("true", {}))));
  auto p = startProcess(cfg);
  EXPECT_EQ(log, (std::vector<std::string>{"enter in", "enter out", "enter err", "create in", "create out",
                                           "create err", "leave err", "leave out", "leave in"}));
  // Clearing the log leaves only what stopProcess adds.
  log.clear();
  stopProcess(p);
  EXPECT_EQ(log, (std::vector<std::string>{"release in", "release out", "release err"}));
}

TEST(StopOrder, StreamsAreReleasedBeforeTheChildIsStoppedAndTheLastFailureWins) {
  std::vector<std::string> log;
  // It is optional because the state function must refer to the process before it exists; the
  // releases call that function once emplace has filled it.
  std::optional<Process<Unit, Unit, Unit>> p;
  // What a release sees of the child: still running, nothing recorded yet.
  auto state = [&p] {
    // Signal 0 only tests whether the pid exists, and an exited child that nobody has reaped still
    // passes. That is why the recorded exit code is checked as well.
    const bool alive = ::kill(unsafeProcessHandle(*p).pid(), 0) == 0;
    return std::string(alive && !getExitCode(*p) ? "running" : "stopped");
  };
  auto cfg = setStderr(loggingSpec<STOutput>(log, "err", false, state),
                       setStdout(loggingSpec<STOutput>(log, "out", true, state),
                                 setStdin(loggingSpec<STInput>(log, "in", true, state), proc("sleep", {"30"}))));
  p.emplace(startProcess(cfg));
  log.clear();
  try {
    stopProcess(*p);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    // The failure of "in" is saved first, then that of "out" takes its place; "err" succeeds and
    // changes nothing.
    EXPECT_STREQ(e.what(), "release out");
  }
  EXPECT_EQ(log, (std::vector<std::string>{"release in running", "release out running", "release err running"}));
  // The failing releases did not keep the child from being stopped.
  EXPECT_EQ(getExitCode(*p), ExitFailure(-SIGTERM));
  EXPECT_TRUE(children().empty());
}

// The status is checked after the stop: a failing one replaces whatever the function threw, a
// successful one lets the function's exception through. A child still asleep is ended by SIGTERM,
// signal 15, and so counts as a failure with code -15.
TEST(CheckingWithRunners, TermCheckAfterStopDecidesWhatPropagates) {
  struct Case {
    const char* name;
    ProcessConfig<> config;
    bool waitFirst, fThrows;
    std::string expected;  // "ok", "f" or the status of the ExitCodeException
  };
  const Case cases[] = {
      {"exited with success, f returns", shell("exit 0"), true, false, "ok"},
      {"exited with success, f fails", shell("exit 0"), true, true, "f"},
      {"exited with failure, f fails", shell("exit 3"), true, true, "ExitFailure 3"},
      {"still running, f returns", proc("sleep", {"30"}), false, false, "ExitFailure (-15)"},
  };
  for (const auto& c : cases) {
    std::string got;
    try {
      withProcessTerm_(c.config, [&](const auto& p) {
        // Waiting first fixes the status the shell chose; otherwise the stop could terminate it
        // before its own exit and the expected code would depend on timing.
        if (c.waitFirst) (void)waitExitCode(p);
        if (c.fThrows) throw std::runtime_error("f");
      });
      got = "ok";
    } catch (const ExitCodeException& e) {
      got = show(e.eceExitCode());
    } catch (const std::runtime_error& e) {
      got = e.what();
    }
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST(CheckingReadRunners, ExceptionTextsOfRealRuns) {
  // The environment is set so that the test can show it missing from the text: head has no
  // "Modified environment" part.
  const auto cfg = setEnv({{"A", "1"}}, setWorkingDir("/", shell("printf abc; printf xyz >&2; exit 1")));
  const std::string head = "Received ExitFailure 1 when running\nShell command: printf abc; printf xyz >&2; exit 1\n"
                           "Run from: /\n";
  struct Case {
    const char* name;
    std::function<void()> run;
    std::string expected;
  };
  // The expected texts differ by what each runner captures. A stream sent to the null device gets
  // no heading, and the interleaved run has both outputs under one heading in the order they were
  // written.
  const Case cases[] = {
      {"readProcess_", [&] { (void)readProcess_(cfg); }, head + "Standard output:\n\nabcStandard error:\n\nxyz"},
      {"readProcessStdout_", [&] { (void)readProcessStdout_(setStderr(nullStream<STOutput>(), cfg)); },
       head + "Standard output:\n\nabc"},
      {"readProcessStderr_", [&] { (void)readProcessStderr_(setStdout(nullStream<STOutput>(), cfg)); },
       head + "Standard error:\n\nxyz"},
      {"readProcessInterleaved_", [&] { (void)readProcessInterleaved_(cfg); }, head + "Standard output:\n\nabcxyz"},
      {"runProcess_", [&] { runProcess_(setStdout(nullStream<STOutput>(), setStderr(nullStream<STOutput>(), cfg))); },
       head},
  };
  for (const auto& c : cases) {
    try {
      c.run();
      ADD_FAILURE() << c.name << ": no exception";
    } catch (const ExitCodeException& e) {
      EXPECT_EQ(std::string(e.what()), c.expected) << c.name;
      // The environment stays in the configuration the exception carries.
      EXPECT_EQ(e.eceProcessConfig().pcEnv, (EnvList{{"A", "1"}})) << c.name;
    }
  }
}

// The scope returns without calling its continuation, so the child is never created. The start has
// no process to return and must throw, rather than hand back something empty.
TEST(StartOrder, LaunchScopeThatNeverRunsItsContinuationFailsTheStart) {
  auto skipping = mkManagedStreamSpec<STOutput, Unit>(
      [](const std::function<void(const StdStream&)>&) {},
      [](const ProcessConfig<>&, const std::optional<Handle>&) { return std::pair<Unit, Release>(Unit{}, [] {}); });
  EXPECT_THROW((void)startProcess(setStdout(skipping, proc("true", {}))), std::logic_error);
  EXPECT_TRUE(children().empty());
}

}  // namespace
