// Derived consumers of described structs and variants against hand-written ones.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <string>
#include <variant>

#include "corvex/generic.hpp"
#include "support.hpp"

using namespace corvex;
using orlith::ComparisonK;
using orlith::EquivalenceK;
using orlith::Ordering;
using orlith::PredicateK;

namespace gt {
// The order handRow compares in is this declaration order: name, a, b, c. a and c share the type
// int, so a function that picks a consumer by type alone gives both the same kind.
struct Row {
  std::string name;
  int a;
  long b;
  int c;
};
struct Empty {};
struct Circle {
  int r;
};
struct Rect {
  int w, h;
};
struct Dot {};
using Shape = std::variant<Circle, Rect, Dot>;

// Every type with an ordering.
struct Ord {
  // std::totally_ordered asks for the equality and relational operators with results usable as
  // bool; the field types std::string, int and long all have them.
  template <class C>
  static constexpr bool has = std::totally_ordered<C>;
};
}  // namespace gt

template <>
struct orlith::Describe<gt::Row> {
  // The tuple order decides which field is compared first. Swapping two entries would break the
  // agreement with handRow for rows that differ in both fields.
  static constexpr auto fields = std::make_tuple(&gt::Row::name, &gt::Row::a, &gt::Row::b, &gt::Row::c);
};
template <>
struct orlith::Describe<gt::Empty> {
  static constexpr auto fields = std::make_tuple();
};
template <>
struct orlith::Describe<gt::Circle> {
  static constexpr auto fields = std::make_tuple(&gt::Circle::r);
};
template <>
struct orlith::Describe<gt::Rect> {
  static constexpr auto fields = std::make_tuple(&gt::Rect::w, &gt::Rect::h);
};
template <>
struct orlith::Describe<gt::Dot> {
  static constexpr auto fields = std::make_tuple();
};

using namespace gt;

namespace {
// The tag only carries a type: its nested type names the field's type, and the value itself is not
// read.
auto compareFields = [](auto tag) { return orlith::defaultComparison<typename decltype(tag)::type>(); };
auto equalFields = [](auto tag) { return orlith::defaultEquivalence<typename decltype(tag)::type>(); };

// All four orderings are computed while the list is built, then the first that is not EQ wins. For
// {"a", 1, 5, 0} against {"a", 2, 0, 0} the names tie and 1 < 2 gives LT, so b has no say.
Ordering handRow(const Row& x, const Row& y) {
  for (Ordering o : {orlith::compare(x.name, y.name), orlith::compare(x.a, y.a), orlith::compare(x.b, y.b),
                     orlith::compare(x.c, y.c)})
    if (o != Ordering::EQ) return o;
  return Ordering::EQ;
}
int rank(const Shape& s) { return static_cast<int>(s.index()); }
Ordering handShape(const Shape& x, const Shape& y) {
  // Different alternatives are ordered by position alone: Circle 0, Rect 1, Dot 2. Past this line
  // both variants hold the same alternative, so the std::get calls on y cannot throw.
  if (x.index() != y.index()) return orlith::compare(rank(x), rank(y));
  if (auto* c = std::get_if<Circle>(&x)) return orlith::compare(c->r, std::get<Circle>(y).r);
  if (auto* r = std::get_if<Rect>(&x)) {
    const Rect& q = std::get<Rect>(y);
    Ordering o = orlith::compare(r->w, q.w);
    return o != Ordering::EQ ? o : orlith::compare(r->h, q.h);
  }
  // Only Dot is left here, and two values without fields are equal.
  return Ordering::EQ;
}

// Few distinct values so that later fields decide.
Row genRow() {
  // inRange excludes its upper bound, so each field has three possible values and there are 81
  // rows in all. Ties in the leading fields are therefore common.
  return Row{*rc::gen::element<std::string>("", "a", "b"), *rc::gen::inRange(0, 3), *rc::gen::inRange<long>(0, 3),
             *rc::gen::inRange(0, 3)};
}
Shape genShape() {
  switch (*rc::gen::inRange(0, 3)) {
    case 0:
      return Circle{*rc::gen::inRange(0, 3)};
    case 1:
      return Rect{*rc::gen::inRange(0, 3), *rc::gen::inRange(0, 3)};
    default:
      return Dot{};
  }
}
}  // namespace

RC_GTEST_PROP(DerivedStruct, AgreesWithHandWrittenConsumers, ()) {
  Row x = genRow(), y = genRow();
  auto cmp = deciding<ComparisonK, Ord, Row>(compareFields);
  auto eq = deciding<EquivalenceK, Ord, Row>(equalFields);
  RC_ASSERT(cmp(x, y) == handRow(x, y));
  // Equivalence has to hold exactly where the ordering is EQ, so both derived consumers are held
  // to one reference.
  RC_ASSERT(eq(x, y) == (handRow(x, y) == Ordering::EQ));
  orlith::Comparison<Row> erased = cmp;
  RC_ASSERT(erased(x, y) == handRow(x, y));
  int limit = *rc::gen::inRange(0, 3);
  // Strings are accepted whatever they hold, so only the three numbers count. The branch must be
  // if constexpr, because v <= limit does not compile for a std::string and an int.
  auto below = [limit](auto tag) {
    using C = typename decltype(tag)::type;
    if constexpr (std::is_same_v<C, std::string>) {
      return orlith::predicate<C>([](const C&) { return true; });
    } else {
      return orlith::predicate<C>([limit](const C& v) { return v <= limit; });
    }
  };
  auto pred = deciding<PredicateK, Ord, Row>(below);
  RC_ASSERT(pred(x) == (x.a <= limit && x.b <= limit && x.c <= limit));
}

RC_GTEST_PROP(DerivedVariant, AgreesWithHandWrittenConsumers, ()) {
  Shape x = genShape(), y = genShape();
  auto cmp = deciding<ComparisonK, Ord, Shape>(compareFields);
  auto eq = deciding<EquivalenceK, Ord, Shape>(equalFields);
  RC_ASSERT(cmp(x, y) == handShape(x, y));
  RC_ASSERT(eq(x, y) == (handShape(x, y) == Ordering::EQ));
}

TEST(Derived, ConstructorWithoutFieldsIsConquer) {
  // The extra parentheses keep the commas of the template argument list from being read as macro
  // argument separators.
  EXPECT_EQ((deciding<ComparisonK, Ord, Empty>(compareFields)(Empty{}, Empty{})), Ordering::EQ);
  // compareFields makes comparisons, not predicates, but Empty has no field to ask it about. With
  // nothing to reject the value, the answer is true.
  EXPECT_TRUE((deciding<PredicateK, Ord, Empty>(compareFields)(Empty{})));
}

TEST(Derived, EarlierAlternativesSortFirst) {
  auto cmp = deciding<ComparisonK, Ord, Shape>(compareFields);
  // The position decides before any field does: Circle comes before Rect although 9 is greater
  // than 0.
  EXPECT_EQ(cmp(Shape(Circle{9}), Shape(Rect{0, 0})), Ordering::LT);
  EXPECT_EQ(cmp(Shape(Dot{}), Shape(Circle{0})), Ordering::GT);
  // The same alternative on both sides falls through to the fields: w ties at 1, then 5 against 2
  // gives GT.
  EXPECT_EQ(cmp(Shape(Rect{1, 5}), Shape(Rect{1, 2})), Ordering::GT);
}

TEST(Derived, PredicateStopsAtTheFirstRejectingField) {
  corvex::test::Log log;
  auto r = [&log](auto tag) {
    using C = typename decltype(tag)::type;
    return orlith::predicate<C>([&log](const C& v) {
      log.push_back("field");
      // C{} is 0 for the numbers and the empty string for name, so a field is rejected exactly
      // when it holds its default value.
      return v != C{};
    });
  };
  auto p = deciding<PredicateK, Ord, Row>(r);
  EXPECT_FALSE(p(Row{"x", 0, 1, 1}));
  // name "x" passes and a = 0 rejects, which makes two calls; b and c are not asked.
  EXPECT_EQ(log.size(), 2u);
  log.clear();
  EXPECT_TRUE(p(Row{"x", 1, 1, 1}));
  EXPECT_EQ(log.size(), 4u);
}

TEST(Derived, EmptySumIsLose) {
  // The consumer is only inspected for its input type and not applied, so no Void value is needed.
  auto l = deciding<PredicateK, Ord, Void>(compareFields);
  static_assert(std::is_same_v<orlith::InputOf<decltype(l)>, Void>);
  SUCCEED();
}

TEST(Derived, SwizzleAndItsWrappers) {
  Row row{"n", 1, 2, 3};
  auto top = swizzle(orlith::from(row));
  const auto& [l, r] = unProd(top);
  // Comparing addresses shows that the field is reached inside row itself and not in a copy.
  EXPECT_EQ((&orlith::field<Row, 0>(*l.value)), &row.name);
  EXPECT_EQ(swizzle(decltype(r){&row}).held.second.value, &row);
  Shape s = Rect{1, 2};
  auto sum = swizzle(orlith::from(s));
  // Rect is not the first alternative, so it lies in the right part of the sum.
  EXPECT_TRUE(unSum(sum).isRight());
  static_assert(std::is_same_v<decltype(swizzle(orlith::from(Empty{}))), orlith::U1<Unit>>);
}

TEST(Derived, Records) {
  using P = corvex::Prod<int, int>;
  using S = corvex::Sum<int, int>;
  static_assert(orlith::typeRecord<P>().name == "::*:" && orlith::constructorRecord<P>().name == "'Prod");
  static_assert(orlith::typeRecord<S>().name == "::+:" && orlith::constructorRecord<S>().name == "'Sum");
  static_assert(orlith::typeRecord<corvex::GG>().module == "Corvex.Generic");
  static_assert(orlith::typeRecord<corvex::Deciding<Ord, Row>>().name == "Deciding");
  static_assert(orlith::typeRecord<corvex::Deciding1<Ord, orlith::VectorK>>().name == "Deciding1");
  static_assert(orlith::typeRecord<corvex::GDeciding<Ord>>().name == "GDeciding");
  static_assert(orlith::typeRecord<corvex::GDeciding1<Ord>>().package == "corvex");
  P p{{1, 2}};
  // unProd hands back a reference to the stored pair, hence the equal addresses.
  EXPECT_EQ(&unProd(p), &p.held);
}
