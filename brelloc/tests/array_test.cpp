// The array module: fill elements, persistent updates, folds, traversal, printing
// and source rendering.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "brelloc/internal/array.hpp"

namespace ar = brelloc::internal::array;
using orlith::Lazy;

namespace {

// The elements go in as evaluated cells, so a call counted or an error seen in a test comes from
// the operation and not from the input.
template <class T>
ar::Array<T> arr(std::vector<T> xs) {
  std::vector<Lazy<T>> cells;
  // xs is taken by value, so its elements can be moved into the cells.
  for (T& x : xs) cells.push_back(Lazy<T>::value(std::move(x)));
  return ar::fromList<T>(static_cast<std::int64_t>(cells.size()), cells);
}

// Forces each slot in index order, so it throws if one of the elements fails.
template <class T>
std::vector<T> values(const ar::Array<T>& a) {
  std::vector<T> out;
  for (const auto& x : a) out.push_back(x.force());
  return out;
}

// The error appears only when the cell is forced, which lets a test tell storing an element from
// evaluating it.
Lazy<int> failing() {
  return Lazy<int>::defer([]() -> int { throw std::runtime_error("element"); });
}

// FAIL returns from the enclosing function, which therefore has to return void.
void expectUndefinedElement(const Lazy<int>& x) {
  try {
    x.force();
    FAIL() << "no error";
  } catch (const orlith::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "Brelloc.HashMap.Internal.Array: Undefined element");
    // Stops here if there is no call stack, since the next check dereferences it.
    ASSERT_TRUE(e.callStack());
    // Matches the position given to errorAt in undefinedElementError: its one line number, 437,
    // serves as both start and end line, with columns 17 to 22.
    EXPECT_EQ(e.callStack()->entries,
              std::vector<orlith::SrcLoc>({{"error", "brelloc-0.1.0", "Brelloc.HashMap.Internal.Array",
                                              "./Brelloc/HashMap/Internal/Array", 437, 17, 437, 22}}));
  }
}

}  // namespace

TEST(Array, UndefinedElementRaisesEveryTime) {
  // Failed as it is handed out (its first use for this type), so forcing it never waits.
  struct Probe {
    int x;
  };
  // Probe is local to this test, so no other test can have asked for its undefined element
  // earlier.
  EXPECT_TRUE(ar::undefinedElem<Probe>().isFailed());
  ar::MArray<int> m = ar::new_<int>(2);
  expectUndefinedElement(ar::read(m, 0));
  expectUndefinedElement(ar::read(m, 1));
  // A count above the list's length leaves the trailing slots undefined.
  ar::Array<int> a = ar::fromList<int>(3, {Lazy<int>::value(1)});
  EXPECT_EQ(ar::index(a, 0), 1);
  // indexValue hands over the cell unforced, whereas index returns the evaluated element. The
  // helper needs the cell, so that the error is raised inside its own try block.
  expectUndefinedElement(ar::indexValue(a, 2));
}

TEST(Array, PersistentUpdatesMoveSlotsByIndex) {
  const auto a = arr<int>({1, 2, 3});
  EXPECT_THAT(values(ar::insert(a, 0, Lazy<int>::value(9))), testing::ElementsAre(9, 1, 2, 3));
  // An index equal to the length is allowed and appends.
  EXPECT_THAT(values(ar::insert(a, 3, Lazy<int>::value(9))), testing::ElementsAre(1, 2, 3, 9));
  EXPECT_THAT(values(ar::insert(a, 1, Lazy<int>::value(9))), testing::ElementsAre(1, 9, 2, 3));
  EXPECT_THAT(values(ar::delete_(a, 1)), testing::ElementsAre(1, 3));
  // Removing the last element yields an array of length 0.
  EXPECT_EQ(ar::length(ar::delete_(arr<int>({5}), 0)), 0);
  EXPECT_THAT(values(ar::snoc(arr<int>({}), Lazy<int>::value(4))), testing::ElementsAre(4));
  EXPECT_THAT(values(ar::pair(Lazy<int>::value(1), Lazy<int>::value(2))), testing::ElementsAre(1, 2));
  EXPECT_THAT(values(a), testing::ElementsAre(1, 2, 3));  // unchanged
  // Other slots are the very same element objects.
  EXPECT_TRUE(ar::insert(a, 0, Lazy<int>::value(0))[1].sameCell(a[0]));
}

TEST(Array, UpdateStoresUnevaluatedUpdateWithStrictEvaluatesFirst) {
  const auto a = arr<int>({1, 2});
  // Storing the failing cell raises nothing; the error waits until slot 1 is read below.
  auto u = ar::update(a, 1, failing());
  EXPECT_EQ(ar::index(u, 0), 1);
  EXPECT_THROW((void)ar::index(u, 1), std::runtime_error);
  auto w = ar::updateWithStrict(a, 0, [](const Lazy<int>& x) { return x.force() * 10; });
  EXPECT_THAT(values(w), testing::ElementsAre(10, 2));
  // The strict form evaluates the new element before returning, so the failing slot 1 of u throws
  // in the call itself and not at a later read.
  EXPECT_THROW((void)ar::updateWithStrict(u, 1, [](const Lazy<int>& x) { return x.force(); }), std::runtime_error);
}

TEST(Array, IdentityAndInPlaceForms) {
  const auto a = arr<int>({1, 2});
  EXPECT_TRUE(ar::unsafeSameArray(a, a));
  // The thawed copy has equal elements but its own storage, so the comparison is one of identity
  // and not of contents.
  EXPECT_FALSE(ar::unsafeSameArray(a, ar::trim(ar::thaw(a, 0, 2), 2)));
  // No copy is made: m and a share one block, so after this a write through either is visible in
  // both.
  ar::MArray<int> m = ar::unsafeThaw(a);
  EXPECT_EQ(m.unMArray(), a.unArray());
  // Overwrites a itself, so the copies below see 7 and 2.
  ar::unsafeUpdateM(a, 0, Lazy<int>::value(7));
  EXPECT_EQ(ar::index(a, 0), 7);
  // The arguments are offset and count, so t has one slot, which holds a's slot 1.
  ar::MArray<int> t = ar::thaw(a, 1, 1);
  EXPECT_EQ(ar::read(t, 0).force(), 2);
  ar::MArray<int> big = ar::newFilled<int>(4, Lazy<int>::value(0));
  // Copies 7 and 2 to slots 2 and 3, giving 0, 0, 7, 2; the shrink to three then drops the 2.
  ar::copy(a, 0, big, 2, 2);
  ar::shrink(big, 3);
  EXPECT_THAT(values(ar::unsafeFreeze(big)), testing::ElementsAre(0, 0, 7));
}

TEST(Array, StrictFoldsEvaluateZAndRunInTheirDirections) {
  const auto empty = arr<int>({});
  // There is no slot to visit, so the error can come only from the starting value, which the
  // strict folds force anyway.
  EXPECT_THROW((void)ar::foldlStrict([](int acc, const Lazy<int>&) { return acc; }, failing(), empty), std::runtime_error);
  EXPECT_THROW((void)ar::foldrStrict([](const Lazy<int>&, int acc) { return acc; }, failing(), empty), std::runtime_error);
  // With no slots the lazy fold yields the starting value and f, which would return 1, is not
  // applied.
  EXPECT_EQ(ar::foldl<int>([](const Lazy<int>&, const Lazy<int>&) { return 1; }, Lazy<int>::value(0), empty), 0);
  EXPECT_EQ(ar::foldlStrict([](int acc, const Lazy<int>&) { return acc; }, 5, empty), 5);
}

TEST(Array, FoldsVisitSlotsInOrder) {
  const auto a = arr<std::string>({"a", "b", "c"});
  using S = std::string;
  EXPECT_EQ(ar::foldlStrict([](const S& acc, const Lazy<S>& x) { return acc + x.force(); }, S("z"), a), "zabc");
  std::vector<S> order;
  // The first application is f(c, z), giving cz, then bcz and abcz, so the slots are seen from
  // last to first.
  EXPECT_EQ(ar::foldrStrict(
                [&](const Lazy<S>& x, const S& acc) {
                  order.push_back(x.force());
                  return x.force() + acc;
                },
                S("z"), a),
            "abcz");
  EXPECT_THAT(order, testing::ElementsAre("c", "b", "a"));
  // The lazy right fold stops when f ignores the rest.
  int calls = 0;
  // The outermost application is f(a, rest), with the rest handed over as an unevaluated cell.
  // This f never forces it, so b and c are not visited.
  S r = ar::foldr<S>(
      [&](const Lazy<S>& x, const Lazy<S>&) {
        ++calls;
        return x.force();
      },
      Lazy<S>::value("z"), a);
  EXPECT_EQ(r, "a");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ar::foldr<S>([](const Lazy<S>& x, const Lazy<S>& rest) { return x.force() + rest.force(); },
                         Lazy<S>::value("z"), a),
            "abcz");
  EXPECT_EQ(ar::foldl<S>([](const Lazy<S>& acc, const Lazy<S>& x) { return acc.force() + x.force(); },
                         Lazy<S>::value("z"), a),
            "zabc");
  // The lazy left fold makes the last slot's application first.
  std::vector<S> seen;
  // The outermost application is f(rest, c). Ignoring the accumulator therefore leaves a and b
  // unvisited.
  EXPECT_EQ(ar::foldl<S>(
                [&](const Lazy<S>&, const Lazy<S>& x) {
                  seen.push_back(x.force());
                  return x.force();
                },
                Lazy<S>::value("z"), a),
            "c");
  EXPECT_THAT(seen, testing::ElementsAre("c"));
  EXPECT_EQ(ar::foldr<S>([](const Lazy<S>&, const Lazy<S>&) { return S("x"); }, Lazy<S>::value("z"), arr<S>({})), "z");
}

namespace {
// A monoid that records how it was combined.
struct Tree {
  // Each mappend adds a pair of brackets, so the text shows the grouping as well as the order.
  std::string text;
};
}  // namespace
template <>
struct orlith::Monoid<Tree> {
  // A visible mark, so a needless use of mempty would show up in the text.
  static Tree mempty() { return {"e"}; }
  static Tree mappend(const Tree& a, const Tree& b) { return {"(" + a.text + " " + b.text + ")"}; }
};

TEST(Array, FoldMapNestsRightAndUsesMemptyOnlyWhenEmpty) {
  auto f = [](const Lazy<std::string>& x) { return Tree{x.force()}; };
  EXPECT_EQ(ar::foldMap<Tree>(f, arr<std::string>({})).text, "e");
  EXPECT_EQ(ar::foldMap<Tree>(f, arr<std::string>({"x"})).text, "x");
  // A fold starting from mempty would give (x (y (z e))) instead; here the last element is taken
  // as it is.
  EXPECT_EQ(ar::foldMap<Tree>(f, arr<std::string>({"x", "y", "z"})).text, "(x (y z))");
}

TEST(Array, AllAndSameArray1StopEarly) {
  int calls = 0;
  auto p = [&](const Lazy<int>& x) {
    ++calls;
    return x.force() < 2;
  };
  EXPECT_TRUE(ar::all(p, arr<int>({})));
  // 1 passes and 5 fails, so p runs twice and the two zeros are not looked at. The empty array
  // above adds no call.
  EXPECT_FALSE(ar::all(p, arr<int>({1, 5, 0, 0})));
  EXPECT_EQ(calls, 2);
  calls = 0;
  auto r = [&](const Lazy<int>& x, const Lazy<int>& y) {
    ++calls;
    return x.force() == y.force();
  };
  // Unequal lengths settle the answer before the relation is applied to any pair.
  EXPECT_FALSE(ar::sameArray1(r, arr<int>({1}), arr<int>({1, 2})));
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(ar::sameArray1(r, arr<int>({}), arr<int>({})));
  // The first pair agrees and 2 against 0 does not, so the third pair is never compared.
  EXPECT_FALSE(ar::sameArray1(r, arr<int>({1, 2, 3}), arr<int>({1, 0, 3})));
  EXPECT_EQ(calls, 2);
}

TEST(Array, MapDefersStrictFormsEvaluate) {
  int calls = 0;
  auto f = [&](const Lazy<int>& x) {
    ++calls;
    return x.force() * 2;
  };
  auto m = ar::map(f, arr<int>({1, 2}));
  EXPECT_EQ(calls, 0);
  // Reading the same slot twice runs f once, as the cell keeps its result; slot 0 is never
  // evaluated.
  EXPECT_EQ(ar::index(m, 1), 4);
  EXPECT_EQ(ar::index(m, 1), 4);
  EXPECT_EQ(calls, 1);
  auto s = ar::mapStrict(f, arr<int>({1, 2}));
  // One call from the lazy map plus two made at once by mapStrict, before any slot of s is read.
  EXPECT_EQ(calls, 3);
  EXPECT_THAT(values(s), testing::ElementsAre(2, 4));
  EXPECT_THAT(values(ar::fromListStrict<int>(2, {Lazy<int>::value(1), Lazy<int>::value(2)})), testing::ElementsAre(1, 2));
  // The failing element throws while the array is being built.
  EXPECT_THROW((void)ar::fromListStrict<int>(2, {Lazy<int>::value(1), failing()}), std::runtime_error);
}

TEST(Array, TraverseCombinesEffectsInIndexOrder) {
  const auto a = arr<int>({1, 2, 3});
  // The list effect: every combination, the first slot varying slowest.
  auto choices = ar::traverse<orlith::VectorK>(
      [](const Lazy<int>& x) { return std::vector<int>{x.force(), -x.force()}; }, arr<int>({1, 2}));
  // The four arrays are 1 2, 1 -2, -1 2 and -1 -2. Positions 1 and 2 are the ones that would swap
  // if the first slot varied fastest.
  ASSERT_EQ(choices.size(), 4u);
  EXPECT_THAT(values(choices[1]), testing::ElementsAre(1, -2));
  EXPECT_THAT(values(choices[2]), testing::ElementsAre(-1, 2));
  // A failing effect ends it; the const effect only combines.
  auto none = ar::traverse<orlith::OptionalK>(
      [](const Lazy<int>& x) { return x.force() == 2 ? std::nullopt : std::optional<int>(x.force()); }, a);
  EXPECT_FALSE(none);
  // ... and f is not applied to the slots after it.
  int applied = 0;
  auto stopped = ar::traverse<orlith::OptionalK>(
      [&](const Lazy<int>& x) {
        // f returns empty at its second call, so a third one throws an error that the test does
        // not expect.
        if (++applied > 2) throw std::logic_error("applied past the empty result");
        return x.force() == 2 ? std::nullopt : std::optional<int>(x.force());
      },
      a);
  EXPECT_FALSE(stopped);
  EXPECT_EQ(applied, 2);
  // Const holds no result to build an array from, so the element type int must be named. The logs
  // 1, 2 and 3 are joined in slot order.
  auto logged = ar::traverse<orlith::ConstK<std::string>, int>(
      [](const Lazy<int>& x) { return orlith::Const<std::string, int>{std::to_string(x.force())}; }, a);
  EXPECT_EQ(logged.value, "123");
  auto empty = ar::traverseStrict<orlith::IdentityK>(
      [](const Lazy<int>& x) { return orlith::Identity<int>{x.force()}; }, arr<int>({}));
  EXPECT_EQ(ar::length(empty.value), 0);
  EXPECT_THAT(values(ar::traverseST([](const Lazy<int>& x) { return x.force() + 1; }, a)), testing::ElementsAre(2, 3, 4));
}

// These forms work on arrays of exactly 32 slots, the width of a full node, so the input is filled
// to that length.
TEST(Array, Update32Helpers) {
  std::vector<int> xs(32);
  for (int i = 0; i < 32; ++i) xs[static_cast<std::size_t>(i)] = i;
  const auto a = arr<int>(xs);
  auto b = ar::update32(a, 31, Lazy<int>::value(-1));
  EXPECT_EQ(ar::index(b, 31), -1);
  EXPECT_EQ(ar::index(a, 31), 31);
  // The failing element is stored without being forced, so taking the length succeeds.
  EXPECT_EQ(ar::length(ar::update32M(a, 0, failing())), 32);
  EXPECT_EQ(ar::index(ar::update32WithStrict(a, 5, [](const Lazy<int>& x) { return x.force() * 2; }), 5), 10);
}

TEST(Array, PrintsAsItsElementList) {
  EXPECT_EQ(orlith::show(arr<int>({})), "[]");
  EXPECT_EQ(orlith::show(arr<int>({1, -2})), "[1,-2]");
  std::string out;
  orlith::showsPrec(11, arr<int>({-1}), out);
  // At precedence 11 a bare -1 would need parentheses; the list's brackets make them unnecessary.
  EXPECT_EQ(out, "[-1]");
  // An array of characters prints as a string literal, with the inner quote escaped.
  EXPECT_EQ(orlith::show(arr<char>({'a', '"'})), "\"a\\\"\"");
  EXPECT_EQ(orlith::show(std::vector<ar::Array<int>>{arr<int>({1}), arr<int>({})}), "[[1],[]]");
}

// The expected expression applies the function to the count first and to the list second, as two
// nested applications, and the typed form wraps an expression built in the same way.
TEST(Array, RendersAsFromListStrictOfCountAndElements) {
  const orlith::Expr fn =
      orlith::Expr::var(orlith::Name{"var", "brelloc-0.1.0", "Brelloc.HashMap.Internal.Array", "fromList'"});
  EXPECT_EQ(ar::lift(arr<int>({})),
            orlith::Expr::app(orlith::Expr::app(fn, orlith::Expr::integer(0)), orlith::Expr::list({})));
  EXPECT_EQ(ar::liftTyped(arr<int>({4, 5})).expr,
            orlith::Expr::app(orlith::Expr::app(fn, orlith::Expr::integer(2)),
                                orlith::Expr::list({orlith::Expr::integer(4), orlith::Expr::integer(5)})));
}
