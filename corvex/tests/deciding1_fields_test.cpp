// Derived consumers of a described class template whose fields are the parameter, a list of it
// and a constant: the consumer of the parameter is the caller's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvex/generic.hpp"
#include "deriving_support.hpp"
#include "support.hpp"

using namespace corvex;
using deriving_test::compareFields;
using deriving_test::Ord;
using orlith::ComparisonK;
using orlith::Ordering;

namespace rt {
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
}  // namespace rt

template <>
struct orlith::Describe1<rt::LabelledK> {
  using Constructors = Cons<Con<ParField, RecField<VectorK>, ConstField<std::string>>>;
  template <std::size_t C, class A>
  static auto fields(const rt::Labelled<A>& g) {
    return std::tie(g.first, g.rest, g.label);
  }
  template <std::size_t C, class A, class... T>
  static rt::Labelled<A> make(T&&... t) {
    return rt::Labelled<A>{std::forward<T>(t)...};
  }
};
using namespace rt;

TEST(Deciding1, ParameterConsumerAndListFields) {
  auto cmp = deciding1<ComparisonK, Ord, LabelledK, int>(compareFields, orlith::defaultComparison<int>());
  Labelled<int> a{1, {2, 3}, "a"}, b{1, {2, 4}, "a"}, c{1, {2, 3}, "b"}, d{1, {2}, "z"};
  EXPECT_EQ(cmp(a, a), Ordering::EQ);
  EXPECT_EQ(cmp(a, b), Ordering::LT);
  EXPECT_EQ(cmp(a, c), Ordering::LT);
  EXPECT_EQ(cmp(a, d), Ordering::GT);  // the shorter list sorts first
  // A reversed parameter comparison is used for the parameter and the list elements.
  auto rev = deciding1<ComparisonK, Ord, LabelledK, int>(
      compareFields, orlith::comparison<int>([](int x, int y) { return orlith::compare(y, x); }));
  EXPECT_EQ(rev(a, b), Ordering::GT);
}
