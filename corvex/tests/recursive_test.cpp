// Derived consumers of a type that refers to itself, and of described class templates.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <string>
#include <vector>

#include "corvex/generic.hpp"
#include "support.hpp"

using namespace corvex;
using orlith::ComparisonK;
using orlith::EquivalenceK;
using orlith::Ordering;
using orlith::PredicateK;

namespace rt {
// std::vector may be declared with a still incomplete element type, which lets Nest contain
// itself. The implicit destructor recurses once per level, so very deep values must go through
// dismantle first.
struct Nest {
  int v;
  std::vector<Nest> inner;
};
struct Ord {
  template <class C>
  static constexpr bool has = std::totally_ordered<C>;
};

template <class A>
struct Labelled {
  A first;
  std::vector<A> rest;
  std::string label;
};
struct LabelledK {
  template <class A>
  using type = Labelled<A>;
};
// When has is false, value still exists but carries no meaning; the description below leaves it
// out of the first constructor.
template <class A>
struct Maybe {
  bool has;
  A value;
};
struct MaybeK {
  template <class A>
  using type = Maybe<A>;
};
}  // namespace rt

template <>
struct orlith::Describe<rt::Nest> {
  static constexpr auto fields = std::make_tuple(&rt::Nest::v, &rt::Nest::inner);
};
template <>
struct orlith::Describe1<rt::LabelledK> {
  using Constructors = Cons<Con<ParField, RecField<VectorK>, ConstField<std::string>>>;
  template <std::size_t C, class A>
  static auto fields(const rt::Labelled<A>& g) {
    // std::tie yields references, so nothing is copied. The order must match the three entries of
    // Constructors: parameter, list of parameters, constant field.
    return std::tie(g.first, g.rest, g.label);
  }
  template <std::size_t C, class A, class... T>
  static rt::Labelled<A> make(T&&... t) {
    return rt::Labelled<A>{std::forward<T>(t)...};
  }
};
template <>
struct orlith::Describe1<rt::MaybeK> {
  using Constructors = Cons<Con<>, Con<ParField>>;
  template <std::size_t C, class A>
  static auto fields(const rt::Maybe<A>& g) {
    // C is the constructor's position: 0 has no fields, 1 has the value. if constexpr is needed
    // because the two branches return different tuple types.
    if constexpr (C == 0) {
      return std::tie();
    } else {
      return std::tie(g.value);
    }
  }
  template <std::size_t C, class A, class... T>
  static rt::Maybe<A> make(T&&... t) {
    if constexpr (C == 0) {
      // The unused value is filled with A{}, so A must be default constructible.
      return rt::Maybe<A>{false, A{}};
    } else {
      return rt::Maybe<A>{true, std::forward<T>(t)...};
    }
  }
  template <class A>
  static std::size_t which(const rt::Maybe<A>& m) {
    // The result indexes Constructors and must agree with the C tested in fields and make. It also
    // sets the sort order, with the empty case first.
    return m.has ? 1 : 0;
  }
};

using namespace rt;

namespace {
auto compareFields = [](auto tag) { return orlith::defaultComparison<typename decltype(tag)::type>(); };

Ordering handNest(const Nest& x, const Nest& y) {
  if (x.v != y.v) return orlith::compare(x.v, y.v);
  for (std::size_t i = 0;; ++i) {
    // A list that has ended counts as 0 and one with elements left as 1. Both ended gives EQ; [2]
    // against [2, 3] stops at i = 1 with 0 against 1, so the shorter list is LT.
    if (i == x.inner.size() || i == y.inner.size())
      return orlith::compare(x.inner.size() == i ? 0 : 1, y.inner.size() == i ? 0 : 1);
    Ordering o = handNest(x.inner[i], y.inner[i]);
    if (o != Ordering::EQ) return o;
  }
}

// Each node has v in 0..1 and at most two children, and depth drops by one per call. A depth of 3
// therefore yields at most 1 + 2 + 4 + 8 = 15 nodes.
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
  // Construction starts at the innermost node and wraps it depth times. chain(2, 5) is 0 around 0
  // around 5, so two chains of equal depth differ only at the bottom.
  Nest cur{last, {}};
  for (int i = 0; i < depth; ++i) {
    Nest next{0, {}};
    // Moving passes on the inner vector without visiting the levels below; a copy would recurse
    // through all of them.
    next.inner.push_back(std::move(cur));
    cur = std::move(next);
  }
  return cur;
}
void dismantle(Nest& n) {
  while (!n.inner.empty()) {
    // The child has to leave the vector before n is assigned, since that assignment destroys the
    // vector it lived in. Its old slot is left with an empty inner list, so each destruction stays
    // shallow. Only the front child is followed, which fits the single child per level that chain
    // builds.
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
  // Creating the shared consumer does not call r yet; field consumers are made on first use.
  EXPECT_EQ(built, 0);
  orlith::Comparison<Nest> copy = cmp;
  Nest a{1, {Nest{2, {}}}}, b{1, {Nest{3, {}}}};
  EXPECT_EQ(cmp(a, b), Ordering::LT);
  // The copy runs after cmp has already built the int consumer. A second build here would raise
  // built to 2.
  EXPECT_EQ(copy(b, a), Ordering::GT);
  EXPECT_EQ(built, 1);  // the int field; the list of Nest is this very consumer
}

TEST(DerivedRecursive, AMillionLevelsDeepDoesNotOverflow) {
  // The difference sits in the innermost node, so the comparison must descend through every level
  // before it can answer.
  Nest x = chain(1'000'000, 1), y = chain(1'000'000, 2);
  orlith::Comparison<Nest> cmp = decidingShared<ComparisonK, Ord, Nest>(compareFields);
  EXPECT_EQ(cmp(x, y), Ordering::LT);
  // Without this, leaving the scope would run a million nested destructors.
  dismantle(x);
  dismantle(y);
}

TEST(Deciding1, ParameterConsumerAndListFields) {
  auto cmp = deciding1<ComparisonK, Ord, LabelledK, int>(compareFields, orlith::defaultComparison<int>());
  Labelled<int> a{1, {2, 3}, "a"}, b{1, {2, 4}, "a"}, c{1, {2, 3}, "b"}, d{1, {2}, "z"};
  EXPECT_EQ(cmp(a, a), Ordering::EQ);
  EXPECT_EQ(cmp(a, b), Ordering::LT);
  // first and rest tie, so the label decides: "a" before "b".
  EXPECT_EQ(cmp(a, c), Ordering::LT);
  // {2, 3} against {2} is settled by the list, so the label "z" is not consulted.
  EXPECT_EQ(cmp(a, d), Ordering::GT);  // the shorter list sorts first
  // A reversed parameter comparison is used for the parameter and the list elements.
  auto rev = deciding1<ComparisonK, Ord, LabelledK, int>(
      compareFields, orlith::comparison<int>([](int x, int y) { return orlith::compare(y, x); }));
  // The lists differ at 3 against 4, and the reversed comparison turns LT into GT.
  EXPECT_EQ(rev(a, b), Ordering::GT);
}

TEST(Deciding1, ConstructorsInOrder) {
  auto eq = deciding1<EquivalenceK, Ord, MaybeK, int>(compareFields, orlith::defaultEquivalence<int>());
  auto cmp = deciding1<ComparisonK, Ord, MaybeK, int>(compareFields, orlith::defaultComparison<int>());
  Maybe<int> none{false, 0}, one{true, 1}, two{true, 2};
  // The values 0 and 7 differ, but the first constructor describes no fields, so they are not
  // compared.
  EXPECT_TRUE(eq(none, Maybe<int>{false, 7}));
  EXPECT_FALSE(eq(none, one));
  EXPECT_EQ(cmp(none, one), Ordering::LT);
  EXPECT_EQ(cmp(two, one), Ordering::GT);
}

TEST(ListShape, EveryConsumerType) {
  using V = std::vector<int>;
  auto all = ListShape<PredicateK>::over<int>(orlith::predicate<int>([](int v) { return v > 0; }));
  EXPECT_TRUE(all(V{}));
  // The 0 in the middle fails v > 0, and one rejected element rejects the list.
  EXPECT_FALSE(all(V{1, 0, 2}));
  auto eq = ListShape<EquivalenceK>::over<int>(orlith::defaultEquivalence<int>());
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
  // Only the first element is logged, because combining KeepLeft values needs just the left one.
  EXPECT_EQ(log, corvex::test::Log{"1"});
}
