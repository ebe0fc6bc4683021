// The compositions with a contravariant side.
#include <gtest/gtest.h>

#include "corvex/compose.hpp"
#include "support.hpp"

using namespace corvex;
using namespace corvex::test;
using orlith::OptionalK;
using orlith::Predicate;
using orlith::PredicateK;
using orlith::VectorK;

namespace {
auto positive = [](int v) { return v > 0; };
}

TEST(ComposeFC, OptionalOutsideNothingWins) {
  using K = ComposeFCK<OptionalK, PredicateK>;
  using C = ComposeFC<OptionalK, PredicateK, int>;
  // Tens go left and units go right: 11 splits into (1, 1), which positive accepts twice, while 10
  // splits into (1, 0) and the right half rejects it.
  auto split = [](const int& v) { return std::pair<int, int>(v / 10, v % 10); };
  Predicate<int> pos(positive);
  // A nullopt in either operand makes the whole result nullopt, so there is no predicate to call;
  // both positions are tried because the left and right are separate paths.
  EXPECT_FALSE((Divisible<K>::divide<int>(split, C{std::nullopt}, C{pos}).getComposeFC.has_value()));
  EXPECT_FALSE((Divisible<K>::divide<int>(split, C{pos}, C{std::nullopt}).getComposeFC.has_value()));
  auto both = Divisible<K>::divide<int>(split, C{pos}, C{pos});
  ASSERT_TRUE(both.getComposeFC.has_value());
  EXPECT_TRUE((*both.getComposeFC)(11));
  EXPECT_FALSE((*both.getComposeFC)(10));
  // Zero is the input because pos would reject it, so a true answer has to come from conquer.
  EXPECT_TRUE((*Divisible<K>::conquer<int>().getComposeFC)(0));
  // -1 goes left as 1 and pos accepts it; 1 goes right, where the operand is constantly false.
  auto route = [](const int& v) { return v < 0 ? Either<int, int>::left(-v) : Either<int, int>::right(v); };
  auto c = Decidable<K>::choose<int>(route, C{pos}, C{Predicate<int>([](int) { return false; })});
  EXPECT_TRUE((*c.getComposeFC)(-1));
  EXPECT_FALSE((*c.getComposeFC)(1));
  auto mapped = orlith::Contravariant<K>::contramap<std::string>([](const std::string& s) { return static_cast<int>(s.size()); }, C{pos});
  EXPECT_FALSE((*mapped.getComposeFC)(std::string()));
}

TEST(ComposeCF, MapsTheSplitterOnceAndConquerIgnoresTheInside) {
  using K = ComposeCFK<PredicateK, VectorK>;
  using C = ComposeCF<PredicateK, VectorK, int>;
  int splits = 0;
  auto split = [&splits](const int& v) {
    ++splits;
    return std::pair<int, int>(v / 10, v % 10);
  };
  // The predicate judges a whole vector, so the splitter has to be mapped over the elements: {11,
  // 22} becomes {1, 2} on both sides, while {11, 20} becomes {1, 2} and {1, 0}, and the 0 fails.
  auto allPositive = C{Predicate<std::vector<int>>([](const std::vector<int>& xs) {
    for (int x : xs)
      if (x <= 0) return false;
    return true;
  })};
  auto d = Divisible<K>::divide<int>(split, allPositive, allPositive);
  EXPECT_TRUE(d.getComposeCF(std::vector<int>{11, 22}));
  EXPECT_EQ(splits, 2);  // once per element, shared by both halves
  EXPECT_FALSE(d.getComposeCF(std::vector<int>{11, 20}));
  EXPECT_TRUE(Divisible<K>::conquer<int>().getComposeCF(std::vector<int>{-1}));
  static_assert(!DecidableTag<K>);
  static_assert(DecidableTag<ComposeFCK<OptionalK, PredicateK>>);
}

TEST(ComposeBothContravariant, OnlyAFunctor) {
  using K = ComposeK<PredicateK, PredicateK>;
  // Two contravariant layers cancel out: the composition maps forwards with fmap and has no
  // contramap.
  static_assert(!orlith::ContravariantTag<K> && !DivisibleTag<K>);
  // A predicate on predicates of int: does the given predicate accept 3?
  auto acceptsThree = Compose<PredicateK, PredicateK, int>{Predicate<Predicate<int>>([](const Predicate<int>& p) { return p(3); })};
  // The Predicate<std::string> given later is pulled back through to_string to a predicate on int,
  // so when acceptsThree asks about 3, isThree sees "3".
  auto asText = orlith::Functor<K>::fmap([](const int& v) { return std::to_string(v); }, acceptsThree);
  Predicate<std::string> isThree([](const std::string& s) { return s == "3"; });
  EXPECT_TRUE(asText.getCompose(isThree));
  // Each int is replaced by "x", so isThree is asked about "x" whatever number acceptsThree tries.
  auto constant = orlith::Functor<K>::replace(std::string("x"), acceptsThree);
  EXPECT_FALSE(constant.getCompose(isThree));
}

TEST(ComposeRecords, NameTypesAndConstructors) {
  constexpr auto t = orlith::typeRecord<ComposeFC<OptionalK, PredicateK, int>>();
  constexpr auto c = orlith::constructorRecord<ComposeCF<PredicateK, VectorK, int>>();
  static_assert(t.name == "ComposeFC" && t.module == "Corvex.Compose" && t.package == "corvex");
  static_assert(c.name == "'ComposeCF");
  static_assert(orlith::constructorRecord<Compose<PredicateK, PredicateK, int>>().name == "'Compose");
  EXPECT_EQ((orlith::typeRecord<Compose<PredicateK, PredicateK, int>>().name), "Compose");
}
