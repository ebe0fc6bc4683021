// The combinators built on divide, conquer, lose and choose, and the fanouts.
#include <gtest/gtest.h>

#include "support.hpp"

using namespace corvex;
using namespace corvex::test;
using orlith::ComparisonK;
using orlith::Ordering;
using orlith::PredicateK;

TEST(LiftD, FunctionRunsOnlyWhenTheConsumerEvaluatesItsInput) {
  int calls = 0;
  // Throws if it is ever called, so the passing checks below show that the input was never
  // computed for a consumer that ignores it.
  auto failingG = [&calls](const int&) -> int {
    ++calls;
    throw Boom("g");
  };
  Log log;
  auto accepting = liftD<PredicateK, int>(failingG, ignoring<int>(log, "x"));
  EXPECT_TRUE(accepting(5));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(log, Log{"x"});

  auto g = [&calls](const int& v) {
    ++calls;
    return v * 2;
  };
  // Input 2 becomes 4, a multiple of 4, and 3 becomes 6, which is not. Two calls in total mean one
  // run of g per consumption.
  auto even = liftD<PredicateK, int>(g, orlith::predicate<int>([](int v) { return v % 4 == 0; }));
  EXPECT_TRUE(even(2));
  EXPECT_FALSE(even(3));
  EXPECT_EQ(calls, 2);
}

TEST(Divided, PairsGoToTheirOwnConsumers) {
  Log log;
  auto both = divided<PredicateK>(probe<int>(log, "x", [](int v) { return v > 0; }),
                                  probe<std::string>(log, "y", [](const std::string& s) { return !s.empty(); }));
  EXPECT_TRUE(both(std::pair<int, std::string>(1, "a")));
  EXPECT_FALSE(both(std::pair<int, std::string>(0, "a")));
  // The first pair passes both consumers and logs x and y. In the second, 0 > 0 fails, so y is not
  // consulted and only x is added.
  EXPECT_EQ(log, (Log{"x", "y", "x"}));

  auto cmp = divided<ComparisonK>(orlith::defaultComparison<int>(), orlith::defaultComparison<int>());
  // The first components decide, 1 before 2, although 9 exceeds 0. On the next line they tie at 1,
  // so 9 against 0 gives GT.
  EXPECT_EQ(cmp(std::pair(1, 9), std::pair(2, 0)), Ordering::LT);
  EXPECT_EQ(cmp(std::pair(1, 9), std::pair(1, 0)), Ordering::GT);
  EXPECT_TRUE(conquered<PredicateK>()(orlith::unit));
}

TEST(Chosen, SidesGoToTheirOwnConsumers) {
  Log log;
  using E = Either<int, int>;
  auto c = chosen<PredicateK>(probe<int>(log, "left", [](int v) { return v > 0; }),
                              probe<int>(log, "right", [](int v) { return v < 0; }));
  EXPECT_TRUE(c(E::left(1)));
  // The same number 1 is accepted on the left and refused on the right, so a consumer given the
  // wrong side would flip both results.
  EXPECT_FALSE(c(E::right(1)));
  EXPECT_EQ(log, (Log{"left", "right"}));
  // lost consumes the empty type; it exists and is never applicable.
  auto l = lost<PredicateK>();
  static_assert(std::is_same_v<orlith::InputOf<decltype(l)>, Void>);
}

TEST(LazyFanout, EvaluatesNothingAndSplitsOnce) {
  int splits = 0;
  auto g = [&splits](const int& a) {
    ++splits;
    return std::pair<int, int>(a / 10, a % 10);
  };
  using P = LazyPair<int, std::string>;
  auto broken = Lazy<P>::defer([]() -> P { throw Boom("pair"); });
  auto [l, r] = lazyFanout<int, std::string>(g, broken);
  EXPECT_EQ(splits, 0);
  // The fanout over the broken pair succeeded; its exception surfaces only when a component is
  // forced.
  EXPECT_THROW(l.first.force(), Boom);

  auto p = Lazy<P>::value(P(Lazy<int>::value(42), Lazy<std::string>::value("s")));
  auto [b, c] = lazyFanout<int, std::string>(g, p);
  EXPECT_EQ(b.first.force(), 4);
  EXPECT_EQ(c.first.force(), 2);
  // Both 4 and 2 come from one split of 42. The count also covers the broken pair, which never got
  // as far as g.
  EXPECT_EQ(splits, 1);
  // The second component is shared as one cell, so its evaluation is shared between the two
  // results as well.
  EXPECT_TRUE(b.second.sameCell(c.second));
  EXPECT_EQ(c.second.force(), "s");
}

TEST(StrictFanout, EvaluatesThePairAndTheSplit) {
  int splits = 0;
  auto g = [&splits](const int& a) {
    ++splits;
    return std::pair<int, int>(a / 10, a % 10);
  };
  auto [b, c] = strictFanout(g, std::pair<int, std::string>(42, "s"));
  EXPECT_EQ(splits, 1);
  EXPECT_EQ(b, (std::pair<int, std::string>(4, "s")));
  EXPECT_EQ(c, (std::pair<int, std::string>(2, "s")));
  // Here the exception leaves the call itself, whereas lazyFanout would hold it back until a
  // component is forced.
  auto fails = [](const int&) -> std::pair<int, int> { throw Boom("split"); };
  EXPECT_THROW((void)strictFanout(fails, std::pair<int, int>(1, 2)), Boom);
}

TEST(LazyFst, NeverEvaluatesTheSecondComponent) {
  LazyPair<int, int> p(Lazy<int>::value(7), failing<int>());
  EXPECT_EQ(lazyFst(p), 7);
}

TEST(Records, CapabilitiesNameTheirModuleAndPackage) {
  constexpr auto d = orlith::typeRecord<Divisible<PredicateK>>();
  static_assert(d.name == "Divisible" && d.module == "Corvex.Divisible" && d.package == "corvex");
  constexpr auto e = orlith::typeRecord<Decidable<ComparisonK>>();
  // Decidable is recorded under the module Corvex.Divisible, not under one of its own.
  static_assert(e.name == "Decidable" && e.module == "Corvex.Divisible");
  EXPECT_EQ(version(), "0.1.0");
}
