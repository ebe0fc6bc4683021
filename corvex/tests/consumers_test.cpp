// Divide, conquer, choose and lose of the consumer types: what runs, in which
// order, what is evaluated; and the laws as properties.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support.hpp"

using namespace corvex;
using namespace corvex::test;
using orlith::ComparisonK;
using orlith::EquivalenceK;
using orlith::OpK;
using orlith::Ordering;
using orlith::PredicateK;
using orlith::SettableStateVarK;

namespace {
using E = Either<int, int>;
// Sends negatives left with the sign dropped and the rest, zero included, right. Each call logs
// "route", so the log shows how often an input was routed.
auto routeSign(Log& log) {
  return [&log](const int& v) {
    log.push_back("route");
    return v < 0 ? E::left(-v) : E::right(v);
  };
}
// Promises a Void but throws instead, so a Boom coming out of a lose consumer shows that it called
// this function.
const Void& toVoid(const int&) { throw Boom("lose"); }
}  // namespace

TEST(PredicateDivide, RejectingLeftStopsBeforeTheRight) {
  struct Case {
    int input;
    bool expected;
    Log log;
  };
  // 31 splits into (3, 1) and passes both; 1 splits into (0, 1) and fails on the left, so "y" is
  // missing from its log; 30 splits into (3, 0) and fails on the right after both have run.
  for (const Case& c : {Case{31, true, {"split", "x", "y"}}, Case{1, false, {"split", "x"}}, Case{30, false, {"split", "x", "y"}}}) {
    Log log;
    auto p = Divisible<PredicateK>::divide<int>(digitSplit(log), probe<int>(log, "x", [](int v) { return v > 0; }),
                                                probe<int>(log, "y", [](int v) { return v > 0; }));
    EXPECT_EQ(p(c.input), c.expected) << c.input;
    EXPECT_EQ(log, c.log) << c.input;
  }
  // The right operand is not run, even when it would fail.
  Log log;
  // Throws when run, so a divide that evaluated both sides would end in Boom instead of returning
  // false.
  auto fails = orlith::predicate<int>([](int) -> bool { throw Boom("y"); });
  auto p = Divisible<PredicateK>::divide<int>(digitSplit(log), ignoring<int>(log, "x", false), fails);
  EXPECT_FALSE(p(12));
}

TEST(PredicateConquer, AcceptsAnUnevaluatedInput) {
  auto bad = failing<int>();
  // The input is handed over as a Need, so conquer can answer true without forcing it.
  EXPECT_TRUE(Divisible<PredicateK>::conquer<int>()(Need<int>(bad)));
}

TEST(PredicateChooseAndLose, RouteToOneSide) {
  Log log;
  auto c = Decidable<PredicateK>::choose<int>(routeSign(log), probe<int>(log, "x", [](int v) { return v == 3; }),
                                              probe<int>(log, "y", [](int v) { return v == 4; }));
  // -3 reaches x as 3 and 4 reaches y unchanged. 3 is rejected although x would accept it, because
  // it is routed to y, which wants 4.
  EXPECT_TRUE(c(-3));
  EXPECT_TRUE(c(4));
  EXPECT_FALSE(c(3));
  EXPECT_EQ(log, (Log{"route", "x", "route", "y", "route", "y"}));
  auto l = Decidable<PredicateK>::lose<int>(toVoid);
  EXPECT_THROW((void)l(1), Boom);
}

TEST(LexicographicDivide, LeftDecidesUnlessEqual) {
  struct Case {
    Ordering left, right, expected;
    Log log;
  };
  // Both inputs are split first, hence two "split" entries. y runs only after x answers EQ, and
  // then its answer is the result.
  for (const Case& c : {Case{Ordering::LT, Ordering::GT, Ordering::LT, {"split", "split", "x"}},
                        Case{Ordering::GT, Ordering::LT, Ordering::GT, {"split", "split", "x"}},
                        Case{Ordering::EQ, Ordering::GT, Ordering::GT, {"split", "split", "x", "y"}}}) {
    Log log;
    auto cmp = Divisible<ComparisonK>::divide<int>(digitSplit(log), fixedComparison<int>(log, "x", c.left),
                                                   fixedComparison<int>(log, "y", c.right));
    EXPECT_EQ(cmp(1, 2), c.expected);
    EXPECT_EQ(log, c.log);
  }
  Log log;
  auto eq = Divisible<EquivalenceK>::divide<int>(digitSplit(log), orlith::defaultEquivalence<int>(),
                                                 orlith::defaultEquivalence<int>());
  EXPECT_TRUE(eq(12, 12));
  // 12 and 22 differ in the left part (1 against 2), 12 and 13 in the right part (2 against 3), so
  // each operand is shown to count.
  EXPECT_FALSE(eq(12, 22));
  EXPECT_FALSE(eq(12, 13));
}

TEST(LexicographicDivide, SplitsBothInputsBeforeAnyOperand) {
  Log log;
  // Fails on negative input, so that a failure in the second input can be told apart from an
  // answer based on the first.
  auto split = [](const int& v) {
    if (v < 0) throw Boom("split");
    return std::pair<int, int>(v, v);
  };
  // x would settle the result with LT. A divide that put off splitting the second input until y
  // needed it would return instead of throwing; the empty log shows that x did not run either.
  auto cmp = Divisible<ComparisonK>::divide<int>(split, fixedComparison<int>(log, "x", Ordering::LT),
                                                 fixedComparison<int>(log, "y", Ordering::EQ));
  EXPECT_THROW((void)cmp(1, -1), Boom);
  EXPECT_TRUE(log.empty());
  // The same check for equivalence: the left operand's false would already decide, yet the split
  // of -1 must still throw.
  auto eq = Divisible<EquivalenceK>::divide<int>(split, orlith::equivalence<int>([](int, int) { return false; }),
                                                 orlith::defaultEquivalence<int>());
  EXPECT_THROW((void)eq(1, -1), Boom);
}

TEST(LexicographicConquer, EqualForAnyInputs) {
  auto bad = failing<int>();
  EXPECT_EQ(Divisible<ComparisonK>::conquer<int>()(Need<int>(bad), Need<int>(bad)), Ordering::EQ);
  EXPECT_TRUE(Divisible<EquivalenceK>::conquer<int>()(Need<int>(bad), Need<int>(bad)));
}

TEST(LexicographicChoose, DifferentSidesIgnoreTheOperands) {
  struct Case {
    int u, w;
    Ordering cmp;
    bool eq;
  };
  Log log;
  // The fixed answers oppose the order of the sides: x says GT although left sorts before right,
  // and y says LT. An operand consulted for inputs on different sides would therefore show up as a
  // wrong result.
  auto cmp = Decidable<ComparisonK>::choose<int>(routeSign(log), fixedComparison<int>(log, "x", Ordering::GT),
                                                 fixedComparison<int>(log, "y", Ordering::LT));
  // Both operands accept everything, so a false can only come from the inputs landing on different
  // sides.
  auto eq = Decidable<EquivalenceK>::choose<int>(routeSign(log), orlith::equivalence<int>([](int, int) { return true; }),
                                                 orlith::equivalence<int>([](int, int) { return true; }));
  // -1 against 1 is left against right, which is LT, and the reverse is GT. -1 and -2 both go left
  // and get x's GT; 1 and 2 both go right and get y's LT.
  for (const Case& c : {Case{-1, 1, Ordering::LT, false}, Case{1, -1, Ordering::GT, false},
                        Case{-1, -2, Ordering::GT, true}, Case{1, 2, Ordering::LT, true}}) {
    EXPECT_EQ(cmp(c.u, c.w), c.cmp) << c.u << " " << c.w;
    EXPECT_EQ(eq(c.u, c.w), c.eq) << c.u << " " << c.w;
  }
  // Drops the entries of the loop, so that the log shows one mixed comparison: two routings and no
  // operand.
  log.clear();
  (void)cmp(-1, 1);
  EXPECT_EQ(log, (Log{"route", "route"}));
}

TEST(LexicographicLose, AppliesTheFunctionToTheFirstInputOnly) {
  int calls = 0;
  // Counts before throwing, so the test can tell that the function itself was reached.
  auto h = [&calls](const int&) -> const Void& {
    ++calls;
    throw Boom("lose");
  };
  auto bad = failing<int>();
  int one = 1;
  EXPECT_THROW((void)Decidable<ComparisonK>::lose<int>(h)(Need<int>(one), Need<int>(bad)), Boom);
  EXPECT_THROW((void)Decidable<EquivalenceK>::lose<int>(h)(Need<int>(one), Need<int>(bad)), Boom);
  // One call for each of the two consumers: h ran on the first input both times, and the failing
  // second input did not get in its way.
  EXPECT_EQ(calls, 2);
}

TEST(OpDivide, CombinesLeftOutputFirst) {
  using S = std::string;
  auto show = orlith::op<S, int>([](int v) { return std::to_string(v); });
  auto d = Divisible<OpK<S>>::divide<int>([](const int& v) { return std::pair<int, int>(v / 10, v % 10); }, show, show);
  // "4" from the left is joined with "2" from the right; combining in the other order would give
  // "24".
  EXPECT_EQ(d(42), "42");
  EXPECT_EQ((Divisible<OpK<S>>::conquer<int>()(5)), "");
}

TEST(OpDivide, KeepLeftMonoidNeverRunsTheRightOperand) {
  Log log;
  auto left = orlith::op<KeepLeft, int>([&log](int v) {
    log.push_back("x");
    return KeepLeft{std::to_string(v)};
  });
  // Logs and throws if run. The right output therefore has to reach the monoid unevaluated, where
  // KeepLeft can leave it alone; for 42 the result is the left "4".
  auto right = orlith::op<KeepLeft, int>([&log](int) -> KeepLeft {
    log.push_back("y");
    throw Boom("y");
  });
  auto d = Divisible<OpK<KeepLeft>>::divide<int>(digitSplit(log), left, right);
  EXPECT_EQ(d(42).value, "4");
  EXPECT_EQ(log, (Log{"split", "x"}));
}

TEST(OpChoose, RoutesWithoutTheMonoid) {
  Log log;
  using V = std::vector<int>;
  // The first element names the operand that ran: -5 gives {1, 5} and 5 gives {2, 5}, with nothing
  // appended from the other side.
  auto tag = [](int t) { return orlith::op<V, int>([t](int v) { return V{t, v}; }); };
  auto c = Decidable<OpK<V>>::choose<int>(routeSign(log), tag(1), tag(2));
  EXPECT_EQ(c(-5), (V{1, 5}));
  EXPECT_EQ(c(5), (V{2, 5}));
  EXPECT_THROW((void)Decidable<OpK<V>>::lose<int>(toVoid)(1), Boom);
}

TEST(SettableStateVar, ApplyingRunsNothingRunningGoesLeftThenRight) {
  Log log;
  // Builds a consumer whose action logs its name and input. The input is shared into a Lazy that
  // the action holds by value, so it outlives the call and is forced when the action runs.
  auto setter = [&log](std::string name) {
    return orlith::settableStateVar<int>([&log, name](Need<int> v) {
      Lazy<int> in = v.share();
      return orlith::IO<Unit>([&log, name, in] {
        log.push_back(name + std::to_string(in.force()));
        return orlith::unit;
      });
    });
  };
  auto d = Divisible<SettableStateVarK>::divide<int>(digitSplit(log), setter("x"), setter("y"));
  // Applying the consumer only builds the action. The split waits for run(), happens once for both
  // halves, and then 4 goes to x before 2 goes to y.
  orlith::IO<Unit> action = d(42);
  EXPECT_TRUE(log.empty());
  action.run();
  EXPECT_EQ(log, (Log{"split", "x4", "y2"}));

  log.clear();
  // A failing splitter is deferred in the same way: broken(1) returns normally, and run() throws
  // before either setter has logged.
  auto fails = [](const int&) -> std::pair<int, int> { throw Boom("split"); };
  auto broken = Divisible<SettableStateVarK>::divide<int>(fails, setter("x"), setter("y"));
  orlith::IO<Unit> brokenAction = broken(1);
  EXPECT_THROW(brokenAction.run(), Boom);
  EXPECT_TRUE(log.empty());

  auto c = Decidable<SettableStateVarK>::choose<int>(routeSign(log), setter("l"), setter("r"));
  c(-3).run();
  c(3).run();
  EXPECT_EQ(log, (Log{"route", "l3", "route", "r3"}));
  // Nothing is checked here except that the action runs without throwing.
  Divisible<SettableStateVarK>::conquer<int>()(1).run();
}

TEST(Constant, CombinesHeldValuesWithoutTheSplitter) {
  using S = std::string;
  // Throws if called. The result must be built from the two held values alone, without any input
  // to split.
  auto never = [](const int&) -> std::pair<int, int> { throw Boom("split"); };
  orlith::Constant<S, int> x{"a"}, y{"b"};
  EXPECT_EQ((Divisible<orlith::ConstantK<S>>::divide<int>(never, x, y).value), "ab");
  EXPECT_EQ((Divisible<orlith::ConstantK<S>>::conquer<int>().value), "");
  orlith::Const<S, int> cx{"c"}, cy{"d"};
  EXPECT_EQ((Divisible<orlith::ConstK<S>>::divide<int>(never, cx, cy).value), "cd");
}

TEST(Alt, DelegatesToTheWrappedType) {
  Log log;
  using AK = orlith::AltK<PredicateK>;
  // Keeps the consumer's own type as the third parameter of Alt, so consumers of different types
  // can be wrapped by the same lambda.
  auto wrap = [](auto p) { return orlith::Alt<PredicateK, int, decltype(p)>{p}; };
  auto d = Divisible<AK>::divide<int>(digitSplit(log), wrap(ignoring<int>(log, "x", false)), wrap(ignoring<int>(log, "y")));
  EXPECT_FALSE(d.getAlt(12));
  // The left answer is false, so "y" is absent: the short cut of the plain predicate survives the
  // wrapping.
  EXPECT_EQ(log, (Log{"split", "x"}));
  EXPECT_TRUE(Divisible<AK>::conquer<int>().getAlt(1));
}

TEST(Absent, InstancesThatAreNotProvided) {
  // A constant holds a value rather than a function of its input, so choose would have nothing to
  // route.
  static_assert(!DecidableTag<orlith::ConstantK<std::string>>);
  static_assert(!DecidableTag<orlith::ConstK<std::string>>);
  static_assert(!DivisibleTag<orlith::OpK<int>>);  // int is no monoid
  static_assert(!DivisibleTag<orlith::IdentityK>);
  static_assert(DecidableTag<orlith::OpK<std::string>>);
  SUCCEED();
}

// Laws, with the duplicating splitter δ v = (v, v).
namespace {
// Hands the same value to both operands. With it, dividing against conquer on either side must
// give back the other operand, which is the identity law.
auto twice = [](const int& v) { return std::pair<int, int>(v, v); };
// inLeft and inRight send every value to one side; the other side is typed Void and gets the lose
// consumer, which must not affect the answer.
auto inLeft = [](const int& v) { return Either<int, Void>::left(v); };
auto inRight = [](const int& v) { return Either<Void, int>::right(v); };
// Gives lose<Void> a function of the right type. It is not reached in the laws, since inLeft and
// inRight put no value on the Void side.
const Void& absurdOf(const Void& v) { return v; }
}  // namespace

RC_GTEST_PROP(Laws, PredicateDivideAndChoose, (int t1, int t2, int v)) {
  auto m = orlith::predicate<int>([t1](int x) { return x > t1; });
  auto n = orlith::predicate<int>([t2](int x) { return x % 3 == t2 % 3; });
  auto c = Divisible<PredicateK>::conquer<int>();
  RC_ASSERT(Divisible<PredicateK>::divide<int>(twice, m, c)(v) == m(v));
  RC_ASSERT(Divisible<PredicateK>::divide<int>(twice, c, m)(v) == m(v));
  // Associativity: both groupings show v to m, n and m in that order, so they must agree.
  auto l = Divisible<PredicateK>::divide<int>(twice, Divisible<PredicateK>::divide<int>(twice, m, n), m);
  auto r = Divisible<PredicateK>::divide<int>(twice, m, Divisible<PredicateK>::divide<int>(twice, n, m));
  RC_ASSERT(l(v) == r(v));
  // With everything routed to m and lose on the unused side, the choice must behave as m itself;
  // the next line checks the mirror image.
  RC_ASSERT(Decidable<PredicateK>::choose<int>(inLeft, m, Decidable<PredicateK>::lose<Void>(absurdOf))(v) == m(v));
  RC_ASSERT(Decidable<PredicateK>::choose<int>(inRight, Decidable<PredicateK>::lose<Void>(absurdOf), m)(v) == m(v));
}

RC_GTEST_PROP(Laws, ComparisonAndEquivalence, (int k, int u, int w)) {
  // A k of 0 is replaced by 1, since a remainder by zero is undefined. Remainders also produce
  // ties, which let the operand after m decide.
  auto m = orlith::Contravariant<ComparisonK>::contramap<int>([k](int x) { return x % (k == 0 ? 1 : k); },
                                                      orlith::defaultComparison<int>());
  // Reversed order, so that swapping m and n would be noticed: with k = 10, comparing 1 and 2
  // gives LT from m and GT from n.
  auto n = orlith::comparison<int>([](int a, int b) { return orlith::compare(b, a); });
  auto c = Divisible<ComparisonK>::conquer<int>();
  RC_ASSERT(Divisible<ComparisonK>::divide<int>(twice, m, c)(u, w) == m(u, w));
  RC_ASSERT(Divisible<ComparisonK>::divide<int>(twice, c, m)(u, w) == m(u, w));
  auto l = Divisible<ComparisonK>::divide<int>(twice, Divisible<ComparisonK>::divide<int>(twice, m, n), c);
  auto r = Divisible<ComparisonK>::divide<int>(twice, m, Divisible<ComparisonK>::divide<int>(twice, n, c));
  RC_ASSERT(l(u, w) == r(u, w));
  RC_ASSERT(Decidable<ComparisonK>::choose<int>(inLeft, m, Decidable<ComparisonK>::lose<Void>(absurdOf))(u, w) == m(u, w));
  RC_ASSERT(Decidable<ComparisonK>::choose<int>(inRight, Decidable<ComparisonK>::lose<Void>(absurdOf), m)(u, w) == m(u, w));

  // Deliberately not symmetric, so swapped arguments would show. With k = 1, e(1, 2) is true
  // because k == a, but e(2, 1) is false.
  auto e = orlith::equivalence<int>([k](int a, int b) { return a % 7 == b % 7 || k == a; });
  auto ec = Divisible<EquivalenceK>::conquer<int>();
  RC_ASSERT(Divisible<EquivalenceK>::divide<int>(twice, e, ec)(u, w) == e(u, w));
  RC_ASSERT(Divisible<EquivalenceK>::divide<int>(twice, ec, e)(u, w) == e(u, w));
  RC_ASSERT(Decidable<EquivalenceK>::choose<int>(inLeft, e, Decidable<EquivalenceK>::lose<Void>(absurdOf))(u, w) == e(u, w));
  RC_ASSERT(Decidable<EquivalenceK>::choose<int>(inRight, Decidable<EquivalenceK>::lose<Void>(absurdOf), e)(u, w) == e(u, w));
}

RC_GTEST_PROP(Laws, OpOverAListMonoid, (int v)) {
  using V = std::vector<int>;
  // m and n give outputs of different length and content, and joining lists depends on order. For
  // v = 2 both groupings must yield {2, 3, -2, 2, 3}.
  auto m = orlith::op<V, int>([](int x) { return V{x, x + 1}; });
  auto n = orlith::op<V, int>([](int x) { return V{-x}; });
  auto c = Divisible<OpK<V>>::conquer<int>();
  RC_ASSERT(Divisible<OpK<V>>::divide<int>(twice, m, c)(v) == m(v));
  RC_ASSERT(Divisible<OpK<V>>::divide<int>(twice, c, m)(v) == m(v));
  auto l = Divisible<OpK<V>>::divide<int>(twice, Divisible<OpK<V>>::divide<int>(twice, m, n), m);
  auto r = Divisible<OpK<V>>::divide<int>(twice, m, Divisible<OpK<V>>::divide<int>(twice, n, m));
  RC_ASSERT(l(v) == r(v));
  RC_ASSERT(Decidable<OpK<V>>::choose<int>(inLeft, m, Decidable<OpK<V>>::lose<Void>(absurdOf))(v) == m(v));
  RC_ASSERT(Decidable<OpK<V>>::choose<int>(inRight, Decidable<OpK<V>>::lose<Void>(absurdOf), m)(v) == m(v));
}

// Parts that only convert to the operand's input type, and parts that must not be copied.
namespace {
struct Rec {
  int a;
  int b;
  std::string s;
};
// Works out the expected answer with the standard operators, independently of the comparisons
// under test.
Ordering order(const auto& l, const auto& r) { return l < r ? Ordering::LT : l == r ? Ordering::EQ : Ordering::GT; }

// A value that counts its copies, and a key that counts its conversions into one.
struct Counted {
  int n;
  static inline int copies = 0;
  explicit Counted(int v) : n(v) {}
  // Only copying is counted; the defaulted move leaves the counter alone, so moving a part along
  // is allowed where copying is not.
  Counted(const Counted& o) : n(o.n) { ++copies; }
  Counted(Counted&&) noexcept = default;
};
struct Key {
  int n;
  static inline int conversions = 0;
  // Runs when a Counted is needed from a Key. The result is built directly from n, so a conversion
  // adds to conversions but not to copies.
  operator Counted() const {
    ++conversions;
    return Counted(n);
  }
};
}  // namespace

TEST(ConvertedParts, AnswerAsThePlainConsumer) {
  using S = std::string;
  using orlith::defaultComparison;
  using orlith::defaultEquivalence;
  using orlith::predicate;
  using Check = std::function<bool(const Rec&, const Rec&)>;
  // Produces a part that refers into the record and has to be converted to std::string; it is
  // valid only while that record lives.
  auto cref = [](const Rec& r) { return std::cref(r.s); };
  // Each case: the consumer built on converted parts against the same answer computed directly.
  const std::vector<std::pair<const char*, Check>> cases = {
      {"comparison, c_str() part as std::string",
       [c = Divisible<ComparisonK>::divide<Rec>([](const Rec& r) { return std::pair(r.a, r.s.c_str()); },
                                                defaultComparison<int>(), defaultComparison<S>())](const Rec& u, const Rec& v) {
         return c(u, v) == order(std::tie(u.a, u.s), std::tie(v.a, v.s));
       }},
      {"comparison, nested pair with a reference as pair<int, string>, int as long",
       [c = Divisible<ComparisonK>::divide<Rec>(
            [cref](const Rec& r) { return std::pair(r.a, std::pair(r.b, cref(r))); }, defaultComparison<long>(),
            divided<ComparisonK>(defaultComparison<int>(), defaultComparison<S>()))](const Rec& u, const Rec& v) {
         return c(u, v) == order(std::tie(u.a, u.b, u.s), std::tie(v.a, v.b, v.s));
       }},
      {"comparison, choose with a c_str() side and a converting pair side",
       [c = Decidable<ComparisonK>::choose<Rec>(
            [cref](const Rec& r) {
              using E = Either<const char*, std::pair<int, std::reference_wrapper<const S>>>;
              // Records with a == 0 go left with the text alone, so b is dropped for them; the
              // others go right with b and the text.
              return r.a == 0 ? E::left(r.s.c_str()) : E::right(std::pair(r.b, cref(r)));
            },
            defaultComparison<S>(), divided<ComparisonK>(defaultComparison<long>(), defaultComparison<S>()))](
           const Rec& u, const Rec& v) {
         // Restates the routing as a sortable key: false sorts before true, so the left side comes
         // first. b is replaced by 0 when a == 0, because the consumer does not see it there and a
         // difference in b must not count.
         auto key = [](const Rec& r) { return std::tuple(r.a != 0, r.a == 0 ? 0 : r.b, r.s); };
         return c(u, v) == order(key(u), key(v));
       }},
      {"comparison, contramap through a reference to an int, as long",
       [c = orlith::contramap<ComparisonK, Rec>([](const Rec& r) -> const int& { return r.a; },
                                                defaultComparison<long>())](const Rec& u, const Rec& v) {
         return c(u, v) == order(u.a, v.a);
       }},
      {"equivalence, choose with a c_str() side and a converting pair side",
       [e = Decidable<EquivalenceK>::choose<Rec>(
            [cref](const Rec& r) {
              using E = Either<const char*, std::pair<int, std::reference_wrapper<const S>>>;
              return r.a == 0 ? E::left(r.s.c_str()) : E::right(std::pair(r.b, cref(r)));
            },
            defaultEquivalence<S>(), divided<EquivalenceK>(defaultEquivalence<long>(), defaultEquivalence<S>()))](
           const Rec& u, const Rec& v) {
         // Equal means the same side and the same text, with b compared only on the right side,
         // where it is part of the routed value.
         bool same = (u.a == 0) == (v.a == 0) && u.s == v.s && (u.a == 0 || u.b == v.b);
         return e(u, v) == same;
       }},
      {"equivalence, contramap through a projection to an int, as long",
       [e = orlith::contramap<EquivalenceK, Rec>(orlith::projection([](const Rec& r) -> const int& { return r.b; }),
                                                 defaultEquivalence<long>())](const Rec& u, const Rec& v) {
         return e(u, v) == (u.b == v.b);
       }},
      {"predicate, c_str() and a nested pair with a reference as pair<long, string>",
       [p = Divisible<PredicateK>::divide<Rec>(
            [cref](const Rec& r) { return std::pair(r.s.c_str(), std::pair(r.a, cref(r))); },
            predicate<S>([](const S& s) { return s.size() > 20; }),
            divided<PredicateK>(predicate<long>([](long a) { return a != 1; }),
                                predicate<S>([](const S& s) { return s.back() != 'c'; })))](const Rec& u, const Rec&) {
         // Lengths are 20 or 21, so the size test passes for some records and fails for others,
         // and the nested pair gets evaluated in part of the runs.
         return p(u) == (u.s.size() > 20 && u.a != 1 && u.s.back() != 'c');
       }},
      {"predicate, choose with a converting int side",
       [p = Decidable<PredicateK>::choose<Rec>(
            [](const Rec& r) { return r.a == 0 ? Either<int, const char*>::left(r.b) : Either<int, const char*>::right(r.s.c_str()); },
            predicate<long>([](long b) { return b == 2; }),
            predicate<S>([](const S& s) { return s.front() == 'a'; }))](const Rec& u, const Rec&) {
         return p(u) == (u.a == 0 ? u.b == 2 : u.s.front() == 'a');
       }},
  };
  // Strings too long to be kept inside the std::string object, over a small alphabet so that ties are common.
  std::mt19937 gen(33);
  auto rec = [&gen] {
    int a = static_cast<int>(gen() % 3);
    int b = static_cast<int>(gen() % 3);
    // Twenty or twenty-one copies of one letter: with three values each for a and b that makes 54
    // distinct records. The text is never empty, so front() and back() in the cases above are
    // valid.
    return Rec{a, b, std::string(20 + gen() % 2, static_cast<char>('a' + gen() % 3))};
  };
  for (const auto& [name, check] : cases) {
    int wrong = 0;
    for (int i = 0; i < 2000; ++i) {
      Rec u = rec();
      // About one pair in four is a copy, so equality is tested often. The copy has its own
      // character buffer, so comparing c_str() parts by address would be caught.
      Rec v = gen() % 4 == 0 ? u : rec();
      // Mismatches are counted rather than reported one by one, so each case fails at most once,
      // under its name.
      if (!check(u, v)) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << name;
  }
}

TEST(ConvertedParts, ExactPartsAreNotCopiedAConvertedOneIsMadeOnceWhenRead) {
  using orlith::Lazy;
  struct In {
    Counted c;
    Lazy<Counted> l;
    int v;
    int k;
  };
  // Takes both values by reference and compares n, so the comparison adds no copies of its own.
  auto cmp = orlith::comparison<Counted>([](const Counted& x, const Counted& y) { return order(x.n, y.n); });
  // By reference, then a Lazy of the type, then a value of the type beside a Key that converts to it.
  auto third = Divisible<ComparisonK>::divide<In>(
      [](const In& in) { return std::pair<Counted, Key>(std::piecewise_construct, std::tuple(in.v), std::tuple(Key{in.k})); },
      cmp, cmp);
  // Passes the whole record on by reference as the right part, so that third can split the same In
  // again; c does the same for second.
  auto second = Divisible<ComparisonK>::divide<In>([](const In& in) { return std::pair(in.l, std::cref(in)); }, cmp, third);
  auto c = Divisible<ComparisonK>::divide<In>([](const In& in) { return std::pair(std::cref(in.c), std::cref(in)); }, cmp,
                                              second);
  // u and w agree in c, l and k and differ in v, 3 against 4. The first two parts tie, and the
  // third decides LT before the equal Keys matter.
  In u{Counted(1), Lazy<Counted>::value(Counted(2)), 3, 7};
  In w{Counted(1), Lazy<Counted>::value(Counted(2)), 4, 7};
  // The counters are static and shared, so anything added while building u and w is cleared before
  // measuring.
  Counted::copies = 0;
  Key::conversions = 0;
  EXPECT_EQ(c(u, w), Ordering::LT);  // decided by the value part: the Keys are never read
  EXPECT_EQ(Key::conversions, 0);
  EXPECT_EQ(c(u, u), Ordering::EQ);  // every part read, each Key converted once
  EXPECT_EQ(Key::conversions, 2);
  EXPECT_EQ(Counted::copies, 0);

  // A converted part arrives unconverted and is converted once, however often it is read; a routed
  // reference is not copied.
  using E = Either<Key, std::reference_wrapper<const Counted>>;
  // The order of the conditions matters: isEvaluated() must be asked before the first get() forces
  // the value. Equal addresses from two get() calls show that the converted value is kept.
  auto twice = orlith::predicate<Counted>(
      [](Need<Counted> x) { return !x.isEvaluated() && x.get().n == 7 && &x.get() == &x.get() && x.isEvaluated(); });
  auto routed = Decidable<PredicateK>::choose<In>(
      [](const In& in) { return in.v == 3 ? E::left(Key{in.k}) : E::right(std::cref(in.c)); }, twice,
      orlith::predicate<Counted>([](const Counted& x) { return x.n == 1; }));
  // Cleared again because comparing u with itself left the count at 2.
  Key::conversions = 0;
  EXPECT_TRUE(routed(u));
  EXPECT_EQ(Key::conversions, 1);
  // w has v == 4, so it is routed right by reference to c, whose n is 1.
  EXPECT_TRUE(routed(w));
  // Not reset since before the first comparison, so this covers the routed reference as well.
  EXPECT_EQ(Counted::copies, 0);
}
