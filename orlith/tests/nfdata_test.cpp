/*
 * Checks that rnf evaluates values nested in containers and lets their failures out, and that
 * liftRnf and liftRnf2 do the walking with evaluators passed in.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "orlith/capability/nfdata.hpp"

using namespace orlith;

TEST(NFData, ForcesDeferredPartsAndReportsFailures) {
  int runs = 0;
  std::vector<Lazy<int>> xs{Lazy<int>::defer([&] { return ++runs; }), Lazy<int>::value(5)};
  rnf(xs);
  // The second pass meets an already evaluated Lazy, so the counter stays at 1.
  rnf(xs);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(xs[0].isEvaluated());

  // The failure sits two layers down, inside an optional inside a pair.
  std::pair<std::optional<Lazy<int>>, std::string> bad{Lazy<int>::defer([]() -> int { throw std::runtime_error("no"); }), "s"};
  EXPECT_THROW(rnf(bad), std::runtime_error);
  EXPECT_EQ(rnf(std::optional<std::string>()), Unit{});
}

TEST(NFData, LiftedFormsCallTheGivenEvaluatorsInOrder) {
  std::vector<std::string> log;
  auto ra = [&](int a) { log.push_back("a" + std::to_string(a)); return Unit{}; };
  auto rb = [&](const std::string& b) { log.push_back("b" + b); return Unit{}; };
  liftRnf2(ra, rb, std::pair<int, std::string>(1, "x"));
  liftRnf(ra, std::vector<int>{2, 3});
  liftRnf(ra, Lazy<int>::defer([] { return 4; }));
  EXPECT_EQ(log, (std::vector<std::string>{"a1", "bx", "a2", "a3", "a4"}));
}
