// Derived consumers of a type that refers to itself.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "corvex/generic.hpp"
#include "deriving_support.hpp"
#include "small_stack.hpp"
#include "switched_stack.hpp"
#include "support.hpp"

using namespace corvex;
using deriving_test::compareFields;
using deriving_test::Ord;
using orlith::ComparisonK;
using orlith::Ordering;

namespace rt {
struct Nest {
  int v;
  std::vector<Nest> inner;
};
}  // namespace rt

template <>
struct orlith::Describe<rt::Nest> {
  static constexpr auto fields = std::make_tuple(&rt::Nest::v, &rt::Nest::inner);
};
using namespace rt;

namespace {
Ordering handNest(const Nest& x, const Nest& y) {
  if (x.v != y.v) return orlith::compare(x.v, y.v);
  for (std::size_t i = 0;; ++i) {
    if (i == x.inner.size() || i == y.inner.size())
      return orlith::compare(x.inner.size() == i ? 0 : 1, y.inner.size() == i ? 0 : 1);
    Ordering o = handNest(x.inner[i], y.inner[i]);
    if (o != Ordering::EQ) return o;
  }
}

Nest genNest(int depth) {
  Nest n{*rc::gen::inRange(0, 2), {}};
  if (depth > 0) {
    int kids = *rc::gen::inRange(0, 3);
    for (int i = 0; i < kids; ++i) n.inner.push_back(genNest(depth - 1));
  }
  return n;
}

// A chain of the given depth, built and taken apart without recursion.
Nest chain(int depth, int last) {
  Nest cur{last, {}};
  for (int i = 0; i < depth; ++i) {
    Nest next{0, {}};
    next.inner.push_back(std::move(cur));
    cur = std::move(next);
  }
  return cur;
}
void dismantle(Nest& n) {
  while (!n.inner.empty()) {
    Nest child = std::move(n.inner.front());
    n = std::move(child);
  }
}
}  // namespace

RC_GTEST_PROP(DerivedRecursive, AgreesWithHandWrittenComparison, ()) {
  Nest x = genNest(3), y = genNest(3);
  orlith::Comparison<Nest> cmp = decidingShared<ComparisonK, Ord, Nest>(compareFields);
  RC_ASSERT(cmp(x, y) == handNest(x, y));
  RC_ASSERT(cmp(x, x) == Ordering::EQ);
}

TEST(DerivedRecursive, FieldConsumersAreBuiltOnceAndShared) {
  int built = 0;
  auto r = [&built](auto tag) {
    ++built;
    return orlith::defaultComparison<typename decltype(tag)::type>();
  };
  orlith::Comparison<Nest> cmp = decidingShared<ComparisonK, Ord, Nest>(r);
  EXPECT_EQ(built, 0);
  orlith::Comparison<Nest> copy = cmp;
  Nest a{1, {Nest{2, {}}}}, b{1, {Nest{3, {}}}};
  EXPECT_EQ(cmp(a, b), Ordering::LT);
  EXPECT_EQ(copy(b, a), Ordering::GT);
  EXPECT_EQ(built, 1);  // the int field; the list of Nest is this very consumer
}

TEST(DerivedRecursive, AMillionLevelsDeepDoesNotOverflow) {
  Nest x = chain(1'000'000, 1), y = chain(1'000'000, 2);
  orlith::Comparison<Nest> cmp = decidingShared<ComparisonK, Ord, Nest>(compareFields);
  EXPECT_EQ(cmp(x, y), Ordering::LT);
  dismantle(x);
  dismantle(y);
}

// On a thread with a small stack the recursion moves to a large stack before the small
// one runs out.
TEST(DerivedRecursive, DeepValuesOnASmallStackThread) {
  orlith::Comparison<Nest> cmp = decidingShared<ComparisonK, Ord, Nest>(compareFields);
  for (int depth : {1'000, 100'000}) {
    Nest x = chain(depth, 1), y = chain(depth, 2);
    Ordering got = Ordering::EQ;
    orlith_test::onSmallStack([&] { got = cmp(x, y); });
    EXPECT_EQ(got, Ordering::LT) << depth << " levels";
    dismantle(x);
    dismantle(y);
  }
}

// In a signal handler on a small alternate stack from mmap, the recursion measures that
// stack and moves before it runs out (in a child: an overflow crashes it).
TEST(DerivedRecursiveDeathTest, DeepValuesInASignalHandlerOnAnAlternateStack) {
  orlith::Comparison<Nest> cmp = decidingShared<ComparisonK, Ord, Nest>(compareFields);
  Nest x = chain(100'000, 1), y = chain(100'000, 2);
  EXPECT_EXIT(
      {
        Ordering got = Ordering::EQ;
        orlith_test::onSignalStack([&] { got = cmp(x, y); });
        std::_Exit(got == Ordering::LT ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  dismantle(x);
  dismantle(y);
}
