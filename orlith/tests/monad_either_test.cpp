/*
 * Checks the monad operations on optional, vector, Identity and Either, and how Either keeps its
 * two sides apart. The failing cases show that an empty optional or a left value passes through
 * without the function being applied, while vectors combine all their elements in order.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "orlith/value/either.hpp"
#include "orlith/capability/monad.hpp"

using namespace orlith;

TEST(Monad, BindSequencesAndStopsOnFailure) {
  auto half = [](int x) { return x % 2 == 0 ? std::optional<int>(x / 2) : std::nullopt; };
  EXPECT_EQ(orlith::bind<OptionalK>(std::optional<int>(8), half), std::optional<int>(4));
  EXPECT_EQ(orlith::bind<OptionalK>(std::optional<int>(3), half), std::nullopt);
  int calls = 0;
  auto counted = [&](int x) { ++calls; return half(x); };
  // The counter proves that an empty input never reaches the function; comparing results alone
  // would not, since half could return nullopt too.
  EXPECT_EQ(orlith::bind<OptionalK>(std::optional<int>(), counted), std::nullopt);
  EXPECT_EQ(calls, 0);

  auto twice = [](int x) { return std::vector<int>{x, x * 10}; };
  // Each element's results are joined in input order: 1 gives {1, 10}, then 2 gives {2, 20}.
  EXPECT_EQ(orlith::bind<VectorK>(std::vector<int>{1, 2}, twice), (std::vector<int>{1, 10, 2, 20}));
  EXPECT_EQ(orlith::bind<IdentityK>(Identity<int>{2}, [](int x) { return Identity<std::string>{std::to_string(x)}; }).value, "2");
  EXPECT_EQ(orlith::liftM<VectorK>([](int x) { return x + 1; }, std::vector<int>{1, 2}), (std::vector<int>{2, 3}));
}

TEST(MonadPlus, ZeroAndChoice) {
  EXPECT_EQ(MonadPlus<OptionalK>::mzero<int>(), std::nullopt);
  // For optional the choice is the first one that holds a value; for vector it is concatenation.
  EXPECT_EQ(MonadPlus<OptionalK>::mplus(std::optional<int>(), std::optional<int>(2)), std::optional<int>(2));
  EXPECT_EQ(MonadPlus<OptionalK>::mplus(std::optional<int>(1), std::optional<int>(2)), std::optional<int>(1));
  EXPECT_EQ(MonadPlus<VectorK>::mplus(std::vector<int>{1}, std::vector<int>{2, 3}), (std::vector<int>{1, 2, 3}));
}

TEST(Either, SidesStayDistinctForOneType) {
  using E = Either<int, int>;
  E l = E::left(1), r = E::right(1);
  EXPECT_TRUE(l.isLeft());
  EXPECT_TRUE(r.isRight());
  // Both hold the int 1, so equality must also compare the side.
  EXPECT_FALSE(l == r);
  EXPECT_EQ(either([](int x) { return x + 10; }, [](int x) { return x + 20; }, r), 21);
  EXPECT_THROW((void)l.fromRight(), std::bad_variant_access);

  using S = Either<std::string, int>;
  auto inc = [](int x) { return x + 1; };
  EXPECT_EQ(Functor<EitherK<std::string>>::fmap(inc, S::right(1)), S::right(2));
  EXPECT_EQ(Functor<EitherK<std::string>>::fmap(inc, S::left("no")), S::left("no"));
  auto checked = [](int x) { return x > 0 ? S::right(x) : S::left("neg"); };
  // The right value -1 reaches checked, which turns it into a left.
  EXPECT_EQ(orlith::bind<EitherK<std::string>>(S::right(-1), checked), S::left("neg"));
  // With two lefts the first is kept, and the strings are not added.
  EXPECT_EQ(Applicative<EitherK<std::string>>::liftA2(std::plus<>(), S::left("a"), S::left("b")), S::left("a"));
}
