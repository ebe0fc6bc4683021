/*
 * Checks that an IO value describes an effect that happens on run(), not when actions are built or
 * combined, and that results aren't remembered between runs.
 */
#include "orlith/capability/io.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using orlith::IO;
using orlith::IOK;

namespace {

// An action that appends its name to a log each time it runs.
IO<int> logged(std::vector<std::string>& log, std::string name, int result) {
  // The log is captured by reference and must outlive the action; name and result are copied.
  return IO<int>([&log, name, result] {
    log.push_back(name);
    return result;
  });
}

}  // namespace

TEST(IO, BuildingAndCombiningRunNothing) {
  std::vector<std::string> log;
  IO<int> a = logged(log, "a", 1);
  auto mapped = orlith::Functor<IOK>::fmap([](int x) { return x + 1; }, a);
  auto both = orlith::Applicative<IOK>::liftA2([](int x, int y) { return x * 10 + y; }, a, logged(log, "b", 2));
  auto bound = orlith::Monad<IOK>::bind(a, [&](int x) { return logged(log, "k" + std::to_string(x), x); });
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(mapped.run(), 2);
  EXPECT_EQ(both.run(), 12);
  EXPECT_EQ(bound.run(), 1);
  // Action a appears three times because mapped, both and bound each run it afresh; bind then runs
  // the action built from its result, logging k1.
  EXPECT_EQ(log, (std::vector<std::string>{"a", "a", "b", "a", "k1"}));
}

TEST(IO, EveryRunPerformsTheEffectAgain) {
  int runs = 0;
  IO<orlith::Unit> count([&runs] {
    ++runs;
    return orlith::unit;
  });
  IO<orlith::Unit> copy = count;
  count.run();
  copy.run();
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(orlith::Applicative<IOK>::pure(7).run(), 7);
}
