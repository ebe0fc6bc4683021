// The list consumer built from the consumer of its elements, for every consumer type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvex/generic.hpp"
#include "support.hpp"

using namespace corvex;
using orlith::EquivalenceK;
using orlith::PredicateK;

TEST(ListShape, EveryConsumerType) {
  using V = std::vector<int>;
  auto all = ListShape<PredicateK>::over<int>(orlith::predicate<int>([](int v) { return v > 0; }));
  // No element can reject an empty list, so it is accepted.
  EXPECT_TRUE(all(V{}));
  EXPECT_FALSE(all(V{1, 0, 2}));
  auto eq = ListShape<EquivalenceK>::over<int>(orlith::defaultEquivalence<int>());
  // The common prefix matches, so the difference in length alone makes the lists unequal.
  EXPECT_FALSE(eq(V{1}, V{1, 2}));
  EXPECT_TRUE(eq(V{1, 2}, V{1, 2}));
  auto show = ListShape<orlith::OpK<std::string>>::over<int>(
      orlith::op<std::string, int>([](int v) { return std::to_string(v); }));
  EXPECT_EQ(show(V{1, 2, 3}), "123");
  corvex::test::Log log;
  auto keep = ListShape<orlith::OpK<corvex::test::KeepLeft>>::over<int>(
      orlith::op<corvex::test::KeepLeft, int>([&log](int v) {
        log.push_back(std::to_string(v));
        return corvex::test::KeepLeft{std::to_string(v)};
      }));
  EXPECT_EQ(keep(V{1, 2, 3}).value, "1");
  // KeepLeft's mappendNeed never reads its right operand, so the consumer runs for element 1 only.
  // Evaluating the rest of the list early would add "2" and "3" to the log.
  EXPECT_EQ(log, corvex::test::Log{"1"});
}
