/*
 * Exercises call-by-need arguments and the consumers built on them by watching when, and how
 * often, a closure runs. Several tests put a side effect, such as a counter or a thrown Boom,
 * inside a deferred computation, hand it over as a Need, and check that it happens only on demand
 * and at most once. The others check the values that come through conversion, contramap and
 * mappend. No test depends on state left by another.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "orlith/consumer/consumers.hpp"

using namespace orlith;

namespace {
struct Boom : std::runtime_error {
  Boom() : std::runtime_error("forced") {}
};
Lazy<int> failing() {
  return Lazy<int>::defer([]() -> int { throw Boom(); });
}
}  // namespace

TEST(Need, ViewsEvaluateAtMostOnceAndShare) {
  int runs = 0;
  // The closure gives a new value on each run, so a second evaluation would show up as 20 instead
  // of 10.
  Thunk<int, std::function<int()>> t([&runs] { return ++runs * 10; });
  Need<int> a = t.need();
  Need<int> b = a;
  EXPECT_FALSE(a.isEvaluated());
  EXPECT_EQ(a.get(), 10);
  EXPECT_EQ(b.get(), 10);
  EXPECT_TRUE(b.isEvaluated());
  EXPECT_EQ(runs, 1);
  Lazy<int> shared = b.share();
  EXPECT_EQ(shared.force(), 10);
  EXPECT_EQ(runs, 1);
}

TEST(Need, SharingBeforeEvaluationKeepsOneComputation) {
  int runs = 0;
  auto f = [&runs] { return ++runs; };
  Thunk<int, decltype(f)> t(f);
  // The Lazy is split off before anything has run. Were it a separate computation, the two reads
  // below would give 1 and 2 rather than 1 twice.
  Lazy<int> shared = t.need().share();
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(t.need().get(), 1);
  EXPECT_EQ(shared.force(), 1);
  EXPECT_EQ(runs, 1);
}

TEST(Need, FailureIsKeptAndRethrown) {
  int runs = 0;
  auto f = [&runs]() -> int {
    ++runs;
    throw Boom();
  };
  Thunk<int, decltype(f)> t(f);
  EXPECT_THROW(t.need().get(), Boom);
  // The counter goes up before the throw, so running the closure again would leave runs at 2.
  EXPECT_THROW(t.need().get(), Boom);
  EXPECT_EQ(runs, 1);
}

TEST(Need, MappedViewOfAPartCopiesNothing) {
  std::pair<std::string, int> p{"abc", 1};
  Need<std::pair<std::string, int>> in(p);
  // The reference return type is needed: a deduced one would copy the string, and the address
  // check below would fail.
  auto first = [](const std::pair<std::string, int>& q) -> const std::string& { return q.first; };
  Mapped<std::string, std::pair<std::string, int>, decltype(first)> m(first, in);
  EXPECT_EQ(&m.need().get(), &p.first);
}

TEST(Consumers, CallableOnValueEvaluatesCallableOnNeedMayNot) {
  Lazy<int> bad = failing();
  Predicate<int> byValue([](const int& x) { return x > 0; });
  Predicate<int> byNeed([](Need<int>) { return true; });
  EXPECT_THROW((void)byValue(Need<int>(bad)), Boom);
  EXPECT_TRUE(byNeed(Need<int>(bad)));
  EXPECT_TRUE(byValue(3));
}

TEST(Consumers, StaticFormsConvertToErased) {
  // The swapped arguments make 1 against 2 compare as 2 against 1, hence GT.
  auto cmp = comparison<int>([](int a, int b) { return compare(b, a); });
  Comparison<int> erased = cmp;
  EXPECT_EQ(erased(1, 2), Ordering::GT);
  auto o = op<std::string, int>([](int x) { return std::to_string(x); });
  Op<std::string, int> oe = o;
  EXPECT_EQ(oe(42), "42");
}

TEST(Consumers, ContramapDefersTheFunction) {
  int calls = 0;
  auto len = [&calls](const std::string& s) {
    ++calls;
    return static_cast<int>(s.size());
  };
  auto ignoring = predicate<int>([](Need<int>) { return true; });
  auto p = Contravariant<PredicateK>::contramap<std::string>(len, ignoring);
  EXPECT_TRUE(p(std::string("abc")));
  EXPECT_EQ(calls, 0);
  auto positive = predicate<int>([](int n) { return n > 2; });
  // "abc" has length 3 and passes n > 2, "ab" has 2 and fails. Each needs the length once, giving
  // 2 calls on top of the earlier 0.
  auto q = Contravariant<PredicateK>::contramap<std::string>(len, positive);
  EXPECT_TRUE(q(std::string("abc")));
  EXPECT_FALSE(q(std::string("ab")));
  EXPECT_EQ(calls, 2);

  auto byLen = Contravariant<ComparisonK>::contramap<std::string>(
      [](const std::string& s) { return s.size(); }, defaultComparison<std::size_t>());
  // Text order would put "zz" after "aaa"; by length, 2 against 3 gives LT.
  EXPECT_EQ(byLen(std::string("zz"), std::string("aaa")), Ordering::LT);
  auto always = Contravariant<EquivalenceK>::contramapConst<std::string>(5, defaultEquivalence<int>());
  EXPECT_TRUE(always(std::string("x"), std::string("y")));
}

TEST(Consumers, SetterActionOutlivesItsInput) {
  std::vector<int> log;
  auto set = settableStateVar<int>([&log](Need<int> n) {
    // Sharing must happen before the action is returned, because the action runs after the input
    // behind n may be gone.
    Lazy<int> v = n.share();
    return IO<Unit>([&log, v] {
      log.push_back(v.force());
      return unit;
    });
  });
  auto mapped = Contravariant<SettableStateVarK>::contramap<std::string>(
      [](const std::string& s) { return static_cast<int>(s.size()); }, set);
  IO<Unit> action = [&] {
    // This string dies when the lambda returns, before action.run() logs its length.
    std::string s = "four";
    return mapped(s);
  }();
  EXPECT_TRUE(log.empty());
  action.run();
  EXPECT_EQ(log, std::vector<int>{4});
}

TEST(Consumers, ConstantsKeepTheirValue) {
  Constant<std::string, int> c{"held"};
  auto d = Contravariant<ConstantK<std::string>>::contramap<double>([](double) { return 1; }, c);
  EXPECT_EQ(d.value, "held");
  Const<std::string, int> k{"k"};
  EXPECT_EQ((Contravariant<ConstK<std::string>>::contramapConst<double>(1, k).value), "k");
}

TEST(Consumers, MappendNeedDefaultsToBothLeftFirst) {
  std::string a = "ab", b = "cd";
  // The order shows in the result: right first would give "cdab".
  EXPECT_EQ(mappendNeed<std::string>(Need<std::string>(a), Need<std::string>(b)), "abcd");
}
