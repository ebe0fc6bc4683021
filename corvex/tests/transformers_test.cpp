// The transformers over consumer types: environments and states, what the lazy
// and strict forms evaluate, and the optional and either transformers.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "corvex/compose.hpp"
#include "corvex/transformers.hpp"
#include "support.hpp"

using namespace corvex;
using namespace corvex::test;
using orlith::Predicate;
using orlith::PredicateK;

namespace {
using LP = orlith::LazyPair<int, std::string>;
using SP = std::pair<int, std::string>;
using LazySK = orlith::lazy::StateTK<std::string, PredicateK>;
using StrictSK = orlith::strict::StateTK<std::string, PredicateK>;
using LazyWK = orlith::lazy::WriterTK<std::string, PredicateK>;
using StrictWK = orlith::strict::WriterTK<std::string, PredicateK>;

// Splits an int into quotient and remainder by ten, so 12 becomes (1, 2). The counter is held by
// reference and must outlive the splitter; tests read it to tell whether, and how often, a split
// really ran.
auto countingSplit(int& calls) {
  return [&calls](const int& v) {
    ++calls;
    return std::pair<int, int>(v / 10, v % 10);
  };
}
// An inner consumer of lazy pairs that logs the state it sees and tests the value.
template <class Test>
Predicate<orlith::LazyPair<int, std::string>> seesLazy(Log& log, std::string name, Test test) {
  // The log is captured by reference, name and test by value, so the predicate can outlive this
  // call but not the log.
  return [&log, name, test](const orlith::LazyPair<int, std::string>& p) {
    // The state is forced and logged before the value is tested, so the entry appears even when
    // the test then fails.
    log.push_back(name + ":" + p.second.force());
    return test(p.first.force());
  };
}
template <class Test>
Predicate<std::pair<int, std::string>> seesStrict(Log& log, std::string name, Test test) {
  return [&log, name, test](const std::pair<int, std::string>& p) {
    log.push_back(name + ":" + p.second);
    return test(p.first);
  };
}
// Both components are already evaluated, so forcing them cannot throw. Tests that need a failing
// part build their pair by hand.
LP lazyPair(int a, std::string s) { return LP(Lazy<int>::value(a), Lazy<std::string>::value(std::move(s))); }
// No Void can be produced, so the function throws instead of returning. The text "lose" lets a
// test tell this failure from one raised by a broken input.
const Void& toVoid(const int&) { throw Boom("lose"); }
auto positive = [](int v) { return v > 0; };
}  // namespace

TEST(ReaderT, BothOperandsGetTheSameEnvironment) {
  using RK = orlith::ReaderTK<std::string, PredicateK>;
  Log log;
  // The entry is written when the environment is supplied, not when the predicate runs, so the log
  // shows which readers were applied.
  auto at = [&log](std::string name) {
    return orlith::ReaderT<std::string, PredicateK, int>{[&log, name](const std::string& e) -> Predicate<int> {
      log.push_back(name + "@" + e);
      return [](int v) { return v > 0; };
    }};
  };
  int splits = 0;
  auto d = Divisible<RK>::divide<int>(countingSplit(splits), at("x"), at("y"));
  // 12 splits into 1 and 2, both positive, so both readers are applied, left one first.
  EXPECT_TRUE(d.runReaderT("env")(12));
  EXPECT_EQ(log, (Log{"x@env", "y@env"}));
  EXPECT_FALSE(d.runReaderT("e2")(2));  // left gets 0: y is not run and its reader not applied
  EXPECT_EQ(log, (Log{"x@env", "y@env", "x@e2"}));
  EXPECT_TRUE(Divisible<RK>::conquer<int>().runReaderT("any")(1));
  auto c = Decidable<RK>::choose<int>([](const int& v) { return v < 0 ? Either<int, int>::left(-v) : Either<int, int>::right(v); },
                                      at("l"), at("r"));
  // -3 is routed left as 3, which is positive. The last log entry confirms that the left reader
  // got the environment.
  EXPECT_TRUE(c.runReaderT("c")(-3));
  EXPECT_EQ(log.back(), "l@c");
  // lose has to call its function on the input, and toVoid answers by throwing.
  EXPECT_THROW((void)Decidable<RK>::lose<int>(toVoid).runReaderT("e")(1), Boom);
}

TEST(StateT, SameIncomingStateAndUnchangedStateComponent) {
  Log log;
  int splits = 0;
  auto lx = orlith::lazy::StateT<std::string, PredicateK, int>{
      [&log](const std::string& s) { return seesLazy(log, "x" + s, positive); }};
  auto ly = orlith::lazy::StateT<std::string, PredicateK, int>{
      [&log](const std::string& s) { return seesLazy(log, "y" + s, positive); }};
  auto d = Divisible<LazySK>::divide<int>(countingSplit(splits), lx, ly);
  LP in = lazyPair(12, "z");
  EXPECT_TRUE(d.runStateT("s0")(Need<LP>(in)));
  // In "xs0:z" the s0 is the state passed to runStateT and z is the pair's second component. The y
  // entry shows the same two values, so the left operand does not change what the right one
  // receives.
  EXPECT_EQ(log, (Log{"xs0:z", "ys0:z"}));
  // Both operands read their half, yet the split ran once and its result was shared.
  EXPECT_EQ(splits, 1);

  log.clear();
  auto sx = orlith::strict::StateT<std::string, PredicateK, int>{
      [&log](const std::string& s) { return seesStrict(log, "x" + s, positive); }};
  // The same operand serves on both sides, and 11 splits into 1 and 1, so the log holds the same
  // entry twice.
  auto sd = Divisible<StrictSK>::divide<int>(countingSplit(splits), sx, sx);
  EXPECT_TRUE(sd.runStateT("s1")(SP(11, "w")));
  EXPECT_EQ(log, (Log{"xs1:w", "xs1:w"}));
}

TEST(StateT, LazyNeverSplitsForAnIgnoringInnerStrictSplitsWhenEvaluated) {
  int splits = 0;
  Log log;
  // The inner predicate takes its pair as a Need and does not read it, so nothing asks for the
  // split.
  auto lazyIgnoring = orlith::lazy::StateT<std::string, PredicateK, int>{
      [&log](const std::string&) -> Predicate<LP> { return ignoring<LP>(log, "ignore"); }};
  auto d = Divisible<LazySK>::divide<int>(countingSplit(splits), lazyIgnoring, lazyIgnoring);
  // Evaluating this pair throws, which turns any early evaluation into a visible failure.
  auto broken = Lazy<LP>::defer([]() -> LP { throw Boom("pair"); });
  EXPECT_TRUE(d.runStateT("s")(Need<LP>(broken)));
  // Still zero although both operands ran: the lazy form leaves the split undone until a half is
  // read.
  EXPECT_EQ(splits, 0);

  auto strictForcing = orlith::strict::StateT<std::string, PredicateK, int>{
      [&log](const std::string&) { return seesStrict(log, "x", positive); }};
  auto sd = Divisible<StrictSK>::divide<int>(countingSplit(splits), strictForcing, strictForcing);
  EXPECT_TRUE(sd.runStateT("s")(SP(11, "w")));
  EXPECT_EQ(splits, 1);
  auto strictBroken = Lazy<SP>::defer([]() -> SP { throw Boom("pair"); });
  // The strict operands read their pair, so the deferred failure surfaces here.
  EXPECT_THROW((void)sd.runStateT("s")(Need<SP>(strictBroken)), Boom);
}

TEST(StateT, LoseEvaluatesThePairThenItsFirstComponent) {
  auto l = Decidable<LazySK>::lose<int>(toVoid);
  // The first component is ready and the second throws "second" when forced, so the message caught
  // below tells which one lose evaluated.
  LP failingSecond(Lazy<int>::value(1), failing<std::string>("second"));
  EXPECT_THROW(
      {
        try {
          (void)l.runStateT("s")(Need<LP>(failingSecond));
        } catch (const Boom& b) {
          EXPECT_STREQ(b.what(), "lose");
          // Rethrowing hands the exception to EXPECT_THROW, which would otherwise see a normal
          // return and fail.
          throw;
        }
      },
      Boom);
  auto s = Decidable<StrictSK>::lose<int>(toVoid);
  EXPECT_THROW((void)s.runStateT("s")(SP(1, "x")), Boom);
}

TEST(WriterT, LazyRoutesAnUnevaluatedPairStrictFailsAtOnce) {
  Log log;
  // The router does not look at its argument and always goes left, so any evaluation of the pair
  // must come from the transformer itself.
  auto ignoreArg = [](const Need<int>&) { return Either<int, int>::left(0); };
  auto lazyX = orlith::lazy::WriterT<std::string, PredicateK, int>{ignoring<LP>(log, "x")};
  auto lazyY = orlith::lazy::WriterT<std::string, PredicateK, int>{ignoring<LP>(log, "y")};
  auto c = Decidable<LazyWK>::choose<int>(ignoreArg, lazyX, lazyY);
  auto broken = Lazy<LP>::defer([]() -> LP { throw Boom("pair"); });
  EXPECT_TRUE(c.runWriterT(Need<LP>(broken)));
  // Only x ran, and the broken pair was carried along unevaluated.
  EXPECT_EQ(log, Log{"x"});

  auto strictX = orlith::strict::WriterT<std::string, PredicateK, int>{ignoring<SP>(log, "sx")};
  auto sc = Decidable<StrictWK>::choose<int>(ignoreArg, strictX, strictX);
  auto strictBroken = Lazy<SP>::defer([]() -> SP { throw Boom("pair"); });
  // The router and the operands ignore their inputs here too, yet the strict form evaluates the
  // pair and throws.
  EXPECT_THROW((void)sc.runWriterT(Need<SP>(strictBroken)), Boom);

  int splits = 0;
  auto d = Divisible<StrictWK>::divide<int>(countingSplit(splits), orlith::strict::WriterT<std::string, PredicateK, int>{seesStrict(log, "a", positive)},
                                            orlith::strict::WriterT<std::string, PredicateK, int>{seesStrict(log, "b", positive)});
  // 10 splits into 1 and 0: a accepts and b rejects. Both were given the same output "out", as the
  // last entry shows for b.
  EXPECT_FALSE(d.runWriterT(SP(10, "out")));
  EXPECT_EQ(log.back(), "b:out");
}

TEST(RWST, EnvironmentAndStateGoToBothAndLoseIgnoresThem) {
  using P = std::tuple<int, std::string, std::string>;
  using K = orlith::strict::RWSTK<int, std::string, std::string, PredicateK>;
  Log log;
  auto x = orlith::strict::RWST<int, std::string, std::string, PredicateK, int>{
      [&log](const int& e, const std::string& s) -> Predicate<P> {
        return [&log, e, s](const P& p) {
          // One entry joins environment, incoming state and the last two components of the triple:
          // 7, s, z and w give "7szw".
          log.push_back(std::to_string(e) + s + std::get<1>(p) + std::get<2>(p));
          return std::get<0>(p) > 0;
        };
      }};
  int splits = 0;
  auto d = Divisible<K>::divide<int>(countingSplit(splits), x, x);
  EXPECT_TRUE(d.runRWST(7, "s")(P(11, "z", "w")));
  EXPECT_EQ(log, (Log{"7szw", "7szw"}));
  EXPECT_THROW((void)Decidable<K>::lose<int>(toVoid).runRWST(1, "s")(P(1, "z", "w")), Boom);

  using LK = orlith::lazy::RWSTK<int, std::string, std::string, PredicateK>;
  using LT = orlith::LazyTriple<int, std::string, std::string>;
  auto ig = orlith::lazy::RWST<int, std::string, std::string, PredicateK, int>{
      [&log](const int&, const std::string&) -> Predicate<LT> { return ignoring<LT>(log, "ig"); }};
  auto ld = Divisible<LK>::divide<int>(countingSplit(splits), ig, ig);
  auto broken = Lazy<LT>::defer([]() -> LT { throw Boom("triple"); });
  EXPECT_TRUE(ld.runRWST(1, "s")(Need<LT>(broken)));
  // The count is still the 1 left by the strict run above, so the lazy divide added no split.
  EXPECT_EQ(splits, 1);
  // lose cannot answer without its input, so a Boom escapes here, while the divide above accepted
  // the same broken triple.
  EXPECT_THROW((void)Decidable<LK>::lose<int>(toVoid).runRWST(1, "s")(Need<LT>(broken)), Boom);
}

TEST(MaybeT, ChooseGoesThroughTheInnerDivide) {
  using MK = orlith::MaybeTK<PredicateK>;
  using O = std::optional<int>;
  Log log;
  // Logs the number, or "-" for an empty optional. It always accepts, so the left operand never
  // keeps the right one from running.
  auto probeOpt = [&log](std::string name) {
    return orlith::MaybeT<PredicateK, int>{Predicate<O>([&log, name](const O& o) {
      log.push_back(name + (o ? std::to_string(*o) : "-"));
      return true;
    })};
  };
  auto route = [](const int& v) { return v < 0 ? Either<int, int>::left(-v) : Either<int, int>::right(v); };
  auto c = Decidable<MK>::choose<int>(route, probeOpt("x"), probeOpt("y"));
  EXPECT_TRUE(c.runMaybeT(O()));
  EXPECT_TRUE(c.runMaybeT(O(-3)));
  EXPECT_TRUE(c.runMaybeT(O(4)));
  // Both operands run on each input, and the side not chosen receives an empty optional. Empty
  // gives x- y-, -3 gives x3 y-, and 4 gives x- y4.
  EXPECT_EQ(log, (Log{"x-", "y-", "x3", "y-", "x-", "y4"}));
  int calls = 0;
  auto neverCalled = [&calls](const int&) -> const Void& {
    ++calls;
    throw Boom("lose");
  };
  // The input holds a value, yet lose accepts it without calling its function.
  EXPECT_TRUE(Decidable<MK>::lose<int>(neverCalled).runMaybeT(O(1)));
  EXPECT_EQ(calls, 0);
  log.clear();
  int splits = 0;
  auto d = Divisible<MK>::divide<int>(countingSplit(splits), probeOpt("a"), probeOpt("b"));
  (void)d.runMaybeT(O(42));
  (void)d.runMaybeT(O());
  EXPECT_EQ(log, (Log{"a4", "b2", "a-", "b-"}));
  // 42 was split into 4 and 2; the empty optional went to both sides without a split.
  EXPECT_EQ(splits, 1);
}

TEST(ExceptT, LeftGoesToBothSidesAndThereIsNoDecidable) {
  using EK = orlith::ExceptTK<std::string, PredicateK>;
  using EI = Either<std::string, int>;
  Log log;
  // A left is logged by its text and a right by its number. The probe always accepts, so both
  // sides reach the log.
  auto probeE = [&log](std::string name) {
    return orlith::ExceptT<std::string, PredicateK, int>{Predicate<EI>([&log, name](const EI& e) {
      log.push_back(name + (e.isLeft() ? e.fromLeft() : std::to_string(e.fromRight())));
      return true;
    })};
  };
  int splits = 0;
  auto d = Divisible<EK>::divide<int>(countingSplit(splits), probeE("x"), probeE("y"));
  (void)d.runExceptT(EI::left("err"));
  (void)d.runExceptT(EI::right(42));
  EXPECT_EQ(log, (Log{"xerr", "yerr", "x4", "y2"}));
  // The error was passed on unchanged to both operands, so only the right value 42 needed the
  // splitter.
  EXPECT_EQ(splits, 1);
  static_assert(DivisibleTag<EK> && !DecidableTag<EK>);
  static_assert(DecidableTag<orlith::MaybeTK<PredicateK>>);
  static_assert(DecidableTag<orlith::MaybeTK<orlith::ConstantK<std::string>>>);  // the inner Divisible suffices
  // StateTK needs more from its inner consumer than MaybeTK does: over the same ConstantK it is
  // not Decidable.
  static_assert(!DecidableTag<orlith::lazy::StateTK<int, orlith::ConstantK<std::string>>>);
  static_assert(!std::is_same_v<orlith::lazy::StateT<int, PredicateK, int>, orlith::strict::StateT<int, PredicateK, int>>);
}

TEST(IdentityT, Delegates) {
  using IK = orlith::IdentityTK<PredicateK>;
  auto x = orlith::IdentityT<PredicateK, int>{Predicate<int>(positive)};
  int splits = 0;
  auto d = Divisible<IK>::divide<int>(countingSplit(splits), x, x);
  EXPECT_TRUE(d.runIdentityT(11));
  // 10 splits into 1 and 0, and the 0 fails on the right side.
  EXPECT_FALSE(d.runIdentityT(10));
  EXPECT_TRUE(Divisible<IK>::conquer<int>().runIdentityT(0));
}

// Laws of the transformers over Predicate, with δ v = (v, v).
RC_GTEST_PROP(TransformerLaws, StateTOverPredicate, (int t, int v, std::string s)) {
  auto twice = [](const int& a) { return std::pair<int, int>(a, a); };
  // The answer depends on both the value and the state, so losing or altering either one on the
  // way through divide or choose can change it.
  auto m = orlith::strict::StateT<std::string, PredicateK, int>{[t](const std::string& st) -> Predicate<SP> {
    return [t, st](const SP& p) { return p.first > t && p.second == st; };
  }};
  auto c = Divisible<StrictSK>::conquer<int>();
  SP in(v, s);
  // conquer accepts everything, so dividing with it on either side must leave m's answer as it
  // was.
  RC_ASSERT(Divisible<StrictSK>::divide<int>(twice, m, c).runStateT(s)(in) == m.runStateT(s)(in));
  RC_ASSERT(Divisible<StrictSK>::divide<int>(twice, c, m).runStateT(s)(in) == m.runStateT(s)(in));
  auto inLeft = [](const int& a) { return Either<int, Void>::left(a); };
  auto absurdOf = [](const Void& x) -> const Void& { return x; };
  // inLeft never goes right, so lose is not reached and the choice must answer just as m does.
  RC_ASSERT(Decidable<StrictSK>::choose<int>(inLeft, m, Decidable<StrictSK>::lose<Void>(absurdOf)).runStateT(s)(in) ==
            m.runStateT(s)(in));
}

// Splitters and routers whose parts only convert to the inner consumers' input types: an int for
// a consumer of long, a C string for one of std::string.
TEST(ConvertedParts, ReachTheInnerConsumersConverted) {
  using orlith::Lazy;
  using Text = std::string;
  using CE = Either<int, const char*>;
  // The splitter and router hand out pointers into these strings. The vector is const and outlives
  // all the consumers below, so the pointers stay valid.
  const std::vector<Text> names{Text(30, 'a'), Text(30, 'b')};
  auto split = [&names](const int& v) { return std::pair(v, names[static_cast<std::size_t>(v % 2)].c_str()); };
  // Odd numbers go left as an int. Even ones go right as names[0], which isB rejects.
  auto route = [&names](const int& v) { return v % 2 == 1 ? CE::left(v) : CE::right(names[0].c_str()); };
  auto big = [](long n) { return n > 2; };
  auto isB = [&names](const Text& s) { return s == names[1]; };
  // divide: v > 2 and names[v % 2] is names[1]. choose: an odd v goes left, to v > 2; an even one goes
  // right with names[0], which fails. Both accept exactly the odd v above 2.
  auto expected = [](int v) { return v > 2 && v % 2 == 1; };

  // The operand reads a LazyPair of long while the splitter delivers an int, so the part has to be
  // converted before force returns it.
  auto lx = orlith::lazy::StateT<Text, PredicateK, long>{[big](const Text&) {
    return Predicate<orlith::LazyPair<long, Text>>([big](const orlith::LazyPair<long, Text>& p) { return big(p.first.force()); });
  }};
  auto ly = orlith::lazy::StateT<Text, PredicateK, Text>{[isB](const Text&) {
    return Predicate<orlith::LazyPair<Text, Text>>([isB](const orlith::LazyPair<Text, Text>& p) { return isB(p.first.force()); });
  }};
  auto lazyDivide = Divisible<LazySK>::divide<int>(split, lx, ly);
  auto lazyChoose = Decidable<LazySK>::choose<int>(route, lx, ly);
  // An empty optional is rejected here but accepted by my. For an even v, choose gives this
  // operand the empty side and the whole is rejected; for an odd v, my gets it and the answer
  // rests on v > 2.
  auto mx = orlith::MaybeT<PredicateK, long>{Predicate<std::optional<long>>([big](const std::optional<long>& o) { return o && big(*o); })};
  auto my = orlith::MaybeT<PredicateK, Text>{Predicate<std::optional<Text>>([isB](const std::optional<Text>& o) { return !o || isB(*o); })};
  auto maybeDivide = Divisible<orlith::MaybeTK<PredicateK>>::divide<int>(split, mx, my);
  auto maybeChoose = Decidable<orlith::MaybeTK<PredicateK>>::choose<int>(route, mx, my);
  using EK = orlith::ExceptTK<int, PredicateK>;
  // rightIf is tested before it is dereferenced, so a left value is rejected without being read as
  // a right.
  auto ex = orlith::ExceptT<int, PredicateK, long>{Predicate<Either<int, long>>([big](const Either<int, long>& e) { return e.rightIf() && big(*e.rightIf()); })};
  auto ey = orlith::ExceptT<int, PredicateK, Text>{Predicate<Either<int, Text>>([isB](const Either<int, Text>& e) { return e.rightIf() && isB(*e.rightIf()); })};
  auto exceptDivide = Divisible<EK>::divide<int>(split, ex, ey);
  using CK = ComposeCFK<PredicateK, orlith::VectorK>;
  // at(0) throws on an empty list, so this operand needs at least one element; the loop below
  // passes exactly one.
  auto cx = ComposeCF<PredicateK, orlith::VectorK, long>{Predicate<std::vector<long>>([big](const std::vector<long>& xs) { return big(xs.at(0)); })};
  auto cy = ComposeCF<PredicateK, orlith::VectorK, Text>{Predicate<std::vector<Text>>([isB](const std::vector<Text>& xs) { return isB(xs.at(0)); })};
  auto composeDivide = Divisible<CK>::divide<int>(split, cx, cy);

  // Of 0 to 9 only 3, 5, 7 and 9 are accepted: 1 fails v > 2, and the even numbers meet names[0].
  // Each answer thus depends on both converted parts.
  for (int v = 0; v < 10; ++v) {
    LP lp{Lazy<int>::value(v), Lazy<Text>::value("s")};
    EXPECT_EQ(lazyDivide.runStateT("s")(Need<LP>(lp)), expected(v)) << v;
    EXPECT_EQ(lazyChoose.runStateT("s")(Need<LP>(lp)), expected(v)) << v;
    EXPECT_EQ(maybeDivide.runMaybeT(std::optional<int>(v)), expected(v)) << v;
    EXPECT_EQ(maybeChoose.runMaybeT(std::optional<int>(v)), expected(v)) << v;
    EXPECT_EQ(exceptDivide.runExceptT(Either<int, int>::right(v)), expected(v)) << v;
    EXPECT_EQ(composeDivide.getComposeCF(std::vector<int>{v}), expected(v)) << v;
  }
}
