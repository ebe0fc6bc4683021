// Derived consumers of a described class template with two constructors, taken in order.
#include <gtest/gtest.h>

#include "corvex/generic.hpp"
#include "deriving_support.hpp"
#include "support.hpp"

using namespace corvex;
using deriving_test::compareFields;
using deriving_test::Ord;
using orlith::ComparisonK;
using orlith::EquivalenceK;
using orlith::Ordering;

namespace rt {
template <class A>
struct Maybe {
  // Selects the constructor; value exists in both cases but counts only when this is true.
  bool has;
  A value;
};
struct MaybeK {
  template <class A>
  using type = Maybe<A>;
};
}  // namespace rt

template <>
struct orlith::Describe1<rt::MaybeK> {
  using Constructors = Cons<Con<>, Con<ParField>>;
  // Constructor 0 exposes no fields, which keeps the leftover value out of every derived answer.
  template <std::size_t C, class A>
  static auto fields(const rt::Maybe<A>& g) {
    if constexpr (C == 0) {
      return std::tie();
    } else {
      return std::tie(g.value);
    }
  }
  template <std::size_t C, class A, class... T>
  static rt::Maybe<A> make(T&&... t) {
    if constexpr (C == 0) {
      // value still has to be filled, so A must be default-constructible.
      return rt::Maybe<A>{false, A{}};
    } else {
      return rt::Maybe<A>{true, std::forward<T>(t)...};
    }
  }
  // The index must follow the order in Constructors: 0 for the empty one, 1 for the one with a
  // field.
  template <class A>
  static std::size_t which(const rt::Maybe<A>& m) {
    return m.has ? 1 : 0;
  }
};

using namespace rt;

TEST(Deciding1, ConstructorsInOrder) {
  auto eq = deciding1<EquivalenceK, Ord, MaybeK, int>(compareFields, orlith::defaultEquivalence<int>());
  auto cmp = deciding1<ComparisonK, Ord, MaybeK, int>(compareFields, orlith::defaultComparison<int>());
  Maybe<int> none{false, 0}, one{true, 1}, two{true, 2};
  // 0 and 7 differ, but neither is a field of constructor 0.
  EXPECT_TRUE(eq(none, Maybe<int>{false, 7}));
  EXPECT_FALSE(eq(none, one));
  // Different constructors compare by index, 0 before 1; two and one share a constructor, so 2
  // against 1 decides.
  EXPECT_EQ(cmp(none, one), Ordering::LT);
  EXPECT_EQ(cmp(two, one), Ordering::GT);
}
