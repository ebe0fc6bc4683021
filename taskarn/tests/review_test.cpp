// Second-reading checks: clean-up ownership when a mapping function fails,
// release order of a started process, and the stop sequence.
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

// Checks who releases a resource when a mapped function throws. Each cleanup made here appends to
// a log on acquire and on release, so the log order is the evidence; it holds a reference to that
// log, which must outlive it. The first test runs three ways of combining cleanups from a table,
// and the second sends the same failure through a stream setting and startProcess.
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
  // Takes whatever arguments it is given, so one function serves both the one-argument fmap row
  // and the two-argument liftA2 row.
  auto boom = [](auto&&...) -> int { throw std::runtime_error("f"); };
  const Case cases[] = {
      {"fmap", [&](auto& log) { return fmap(boom, logged(log, "a", 1)); }, {"acquire a", "release a"}},
      {"liftA2", [&](auto& log) { return liftA2(boom, logged(log, "a", 1), logged(log, "b", 2)); },
       {"acquire a", "acquire b", "release a", "release b"}},
      {"ap", [&](auto& log) {
         // The mapping itself succeeds here and yields a function that throws only when applied to
         // b's value, so both resources are held by then.
         return ap(fmap([](int) { return std::function<int(int)>([](int) -> int { throw std::runtime_error("f"); }); },
                        logged(log, "a", 1)),
                   logged(log, "b", 2));
       },
       {"acquire a", "acquire b", "release a", "release b"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> log;
    EXPECT_THROW(c.build(log).runCleanup(), std::runtime_error) << c.name;
    EXPECT_EQ(log, c.expected) << c.name;
  }
}

TEST(CleanupOwnership, MappedSettingWhoseFunctionFailsReleasesItsResource) {
  std::vector<std::string> log;
  auto owning = mkStreamSpec<STOutput, int>(Inherit{}, [&log](const ProcessConfig<>&, const std::optional<Handle>&) {
    log.push_back("acquire");
    return std::pair<int, Release>(1, [&log] { log.push_back("release"); });
  });
  auto mapped = fmap([](int) -> int { throw std::runtime_error("map"); }, owning);
  EXPECT_THROW(startProcess(setStdout(mapped, proc("true", {}))), std::runtime_error);
  // The owning setting runs first and hands over its release, so the throwing map must still lead
  // to exactly one release.
  EXPECT_EQ(log, (std::vector<std::string>{"acquire", "release"}));
  EXPECT_TRUE(taskarn_test::eventually([] { return children().empty(); }));
}

}  // namespace
