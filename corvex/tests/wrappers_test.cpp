// Proxy and U1, the delegating wrappers, the functor products and compositions.
#include <gtest/gtest.h>

#include "corvex/wrappers.hpp"
#include "support.hpp"

using namespace corvex;
using namespace corvex::test;
using orlith::Predicate;
using orlith::PredicateK;

namespace {
// Splits into tens and units, so 11 gives (1, 1) and 10 gives (1, 0). The lambda holds calls by
// reference, so the counter must outlive every predicate built from the split.
auto countingSplit(int& calls) {
  return [&calls](const int& v) {
    ++calls;
    return std::pair<int, int>(v / 10, v % 10);
  };
}
auto positive = [](int v) { return v > 0; };
}  // namespace

TEST(ProxyAndU1, NeverCallTheFunctionButEvaluateOperands) {
  int calls = 0;
  auto h = [&calls](const int&) -> std::pair<int, int> {
    ++calls;
    return {0, 0};
  };
  // The body only throws, so no Void ever has to be produced. It shares the counter with h, so one
  // check covers both functions.
  auto toVoid = [&calls](const int&) -> const Void& {
    ++calls;
    throw Boom("lose");
  };
  (void)Divisible<orlith::ProxyK>::divide<int>(h, orlith::Proxy<int>{}, orlith::Proxy<int>{});
  (void)Decidable<orlith::ProxyK>::lose<int>(toVoid);
  (void)Decidable<orlith::U1K>::lose<int>(toVoid);
  (void)Divisible<orlith::U1K>::divide<int>(h, orlith::U1<int>{}, orlith::U1<int>{});
  // Zero after four operations shows that building the results ran neither function.
  EXPECT_EQ(calls, 0);
  // Deferring moves the throw from this line to whoever forces the operand.
  auto broken = Lazy<orlith::U1<int>>::defer([]() -> orlith::U1<int> { throw Boom("operand"); });
  // The broken operand sits on the right here and on the left in the next check, so both positions
  // are seen to be forced.
  EXPECT_THROW((void)Divisible<orlith::U1K>::divide<int>(h, orlith::U1<int>{}, broken), Boom);
  EXPECT_THROW((void)Decidable<orlith::U1K>::choose<int>(h, broken, orlith::U1<int>{}), Boom);
}

TEST(DelegatingWrappers, ForwardToTheWrappedType) {
  int splits = 0;
  Predicate<int> pos(positive);
  auto b = Divisible<orlith::BackwardsK<PredicateK>>::divide<int>(
      countingSplit(splits), orlith::Backwards<PredicateK, int>{pos}, orlith::Backwards<PredicateK, int>{pos});
  // 11 splits into (1, 1) and both halves are positive; 10 gives (1, 0), and the 0 fails.
  EXPECT_TRUE(b.forwards(11));
  EXPECT_FALSE(b.forwards(10));
  auto r = Divisible<orlith::ReverseK<PredicateK>>::divide<int>(
      countingSplit(splits), orlith::Reverse<PredicateK, int>{pos}, orlith::Reverse<PredicateK, int>{pos});
  // 1 splits into (0, 1), so this time the first half is the one that fails.
  EXPECT_FALSE(r.getReverse(1));
  auto rec = Divisible<orlith::Rec1K<PredicateK>>::divide<int>(
      countingSplit(splits), orlith::Rec1<PredicateK, int>{pos}, orlith::Rec1<PredicateK, int>{pos});
  EXPECT_TRUE(rec.unRec1(99));
  using MK = orlith::M1K<void, PredicateK>;
  // 0 would fail positive, so a true answer here must come from conquer itself.
  EXPECT_TRUE((Divisible<MK>::conquer<int>().unM1(0)));
  EXPECT_THROW((void)(Decidable<MK>::lose<int>([](const int&) -> const Void& { throw Boom("lose"); }).unM1(0)), Boom);
}

TEST(Products, EvaluateOperandsAndDeferEachSide) {
  using FK = orlith::FProductK<PredicateK, PredicateK>;
  using FP = orlith::FProduct<PredicateK, PredicateK, int>;
  Predicate<int> pos(positive);
  FP good{Lazy<Predicate<int>>::value(pos), Lazy<Predicate<int>>::value(pos)};
  // Only the left side throws, and only when forced, so the divide below can still build its
  // result.
  FP leftBroken{Lazy<Predicate<int>>::defer([]() -> Predicate<int> { throw Boom("left"); }),
                Lazy<Predicate<int>>::value(pos)};
  int splits = 0;
  auto d = Divisible<FK>::divide<int>(countingSplit(splits), leftBroken, good);
  // The right side answers without touching the broken left one.
  EXPECT_TRUE(d.right.force()(11));
  EXPECT_THROW(d.left.force(), Boom);
  // Here the whole product is deferred, not one side of it, so the throw is expected from divide
  // itself.
  auto broken = Lazy<FP>::defer([]() -> FP { throw Boom("operand"); });
  EXPECT_THROW((void)Divisible<FK>::divide<int>(countingSplit(splits), good, broken), Boom);
  auto c = Divisible<FK>::conquer<int>();
  EXPECT_TRUE(c.left.force()(0) && c.right.force()(0));
  // The sides that conquer shares are settled before it hands them out (here, its first
  // use for this input type), so forcing one never waits for another thread.
  struct Probe {};
  auto settled = Divisible<FK>::conquer<Probe>();
  // Both flags are read before any force, since forcing a side would settle it and hide the
  // difference.
  EXPECT_TRUE(settled.left.isEvaluated() && settled.right.isEvaluated());
  using PK = orlith::Prod1K<PredicateK, PredicateK>;
  // Built outside any expectation, so a throw from lose itself would fail the test; it may come
  // only once the side is forced and applied.
  auto l = Decidable<PK>::lose<int>([](const int&) -> const Void& { throw Boom("lose"); });
  EXPECT_THROW((void)l.left.force()(1), Boom);
}

TEST(Compositions, SequenceTheOuterApplicative) {
  using CK = orlith::ComposeK<orlith::OptionalK, PredicateK>;
  using C = orlith::Compose<orlith::OptionalK, PredicateK, int>;
  Predicate<int> pos(positive);
  int splits = 0;
  // An empty outer optional on one side empties the whole result, leaving no predicate to run.
  auto none = Divisible<CK>::divide<int>(countingSplit(splits), C{std::nullopt}, C{pos});
  EXPECT_FALSE(none.getCompose.has_value());
  auto both = Divisible<CK>::divide<int>(countingSplit(splits), C{pos}, C{pos});
  // ASSERT, not EXPECT, because the next lines dereference the optional.
  ASSERT_TRUE(both.getCompose.has_value());
  EXPECT_TRUE((*both.getCompose)(11));
  EXPECT_FALSE((*both.getCompose)(10));
  EXPECT_TRUE((*Divisible<CK>::conquer<int>().getCompose)(0));
  using Comp = orlith::Comp1K<orlith::VectorK, PredicateK>;
  auto c = Decidable<Comp>::lose<int>([](const int&) -> const Void& { throw Boom("lose"); });
  // Only the outer vector is inspected; the predicate in it is not applied, so the throwing
  // function is not reached.
  EXPECT_EQ(c.unComp1.size(), 1u);
}
