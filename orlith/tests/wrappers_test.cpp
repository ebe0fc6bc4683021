/*
 * Maps one increment function over many wrapper types through their Functor instances and compares
 * the unwrapped results, then does the same for a record and a sum rebuilt from a generic
 * representation. The K-suffixed tags choose the instance, while the value wrappers carry the
 * data. Other cases count calls or plant a throwing lazy half, so they check when work happens as
 * well as what it yields. The Describe1 specialisations feed from1 and to1, so their constructor
 * order, field order and make functions have to agree.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "orlith/value/complex.hpp"
#include "orlith/capability/function.hpp"
#include "orlith/generic/generic_rep.hpp"
#include "orlith/capability/monad.hpp"
#include "orlith/capability/monoid_functors.hpp"
#include "orlith/consumer/transformers_reader.hpp"
#include "orlith/capability/wrappers.hpp"

using namespace orlith;

namespace {
const auto plus1 = [](int x) { return x + 1; };
}

TEST(Wrappers, MapTheirContents) {
  EXPECT_EQ((Functor<TaggedK<char>>::fmap(plus1, Tagged<char, int>{1}).value), 2);
  // A Proxy<int> is built without a value, so mapping has nothing to increment and must give an
  // equal Proxy.
  EXPECT_EQ((Functor<ProxyK>::fmap(plus1, Proxy<int>{})), Proxy<int>{});
  using C = Compose<VectorK, OptionalK, int>;
  C c{{std::optional<int>(1), std::nullopt}};
  // The function has to pass through both layers: the 1 inside the optional becomes 2, and the
  // empty element keeps its place.
  EXPECT_EQ((Functor<ComposeK<VectorK, OptionalK>>::fmap(plus1, c).getCompose),
            (std::vector<std::optional<int>>{2, std::nullopt}));
  EXPECT_EQ((Functor<BackwardsK<VectorK>>::fmap(plus1, Backwards<VectorK, int>{{1, 2}}).forwards), (std::vector<int>{2, 3}));
  EXPECT_EQ((Functor<ReverseK<VectorK>>::fmap(plus1, Reverse<VectorK, int>{{1}}).getReverse), (std::vector<int>{2}));
  EXPECT_EQ((Functor<IdentityTK<OptionalK>>::fmap(plus1, IdentityT<OptionalK, int>{3}).runIdentityT), std::optional<int>(4));
  EXPECT_EQ(Functor<SumK>::fmap(plus1, Sum<int>{1}).value, 2);
  EXPECT_EQ(Functor<ProductK>::fmap(plus1, Product<int>{1}).value, 2);
  EXPECT_EQ(Functor<DualK>::fmap(plus1, Dual<int>{1}).value, 2);
  EXPECT_EQ(Functor<MinK>::fmap(plus1, Min<int>{1}).value, 2);
  EXPECT_EQ(Functor<LastK>::fmap(plus1, Last<int>{1}).value, 2);
  // Both components are mapped, 1 to 2 and 5 to 6.
  EXPECT_EQ(Functor<ComplexK>::fmap(plus1, Complex<int>{1, 5}), (Complex<int>{2, 6}));
  EXPECT_EQ((Functor<WrappedMonadK<OptionalK>>::fmap(plus1, WrappedMonad<OptionalK, int>{1}).unwrapMonad), std::optional<int>(2));
}

TEST(Wrappers, SemigroupWrappersKeepOneValue) {
  EXPECT_EQ(sappend(Min<int>{2}, Min<int>{1}).value, 1);
  EXPECT_EQ(sappend(Max<int>{2}, Max<int>{1}).value, 2);
  EXPECT_EQ(sappend(First<int>{2}, First<int>{1}).value, 2);
  EXPECT_EQ(sappend(Last<int>{2}, Last<int>{1}).value, 1);
  // Dual swaps the operands, so "a" combined with "b" gives "ba" rather than "ab".
  EXPECT_EQ(mappend(Dual<std::string>{"a"}, Dual<std::string>{"b"}).value, "ba");
}

TEST(Wrappers, FunctionsAndReadersComposeAtEveryCall) {
  int calls = 0;
  Fn<int, int> g = [&calls](const int& e) { ++calls; return e * 2; };
  auto mapped = Functor<FunctionK<int>>::fmap(plus1, g);
  // Mapping over a function only composes; g must not run until the result is called.
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(mapped(5), 11);
  EXPECT_EQ(mapped(5), 11);
  // Two calls with the same argument run g twice, so a result cached between calls would fail
  // here. Each call gives 5 * 2 + 1 = 11.
  EXPECT_EQ(calls, 2);
  ReaderT<int, OptionalK, int> r{[](const int& e) { return std::optional<int>(e); }};
  EXPECT_EQ(runReaderT(Functor<ReaderTK<int, OptionalK>>::fmap(plus1, r), 4), std::optional<int>(5));
}

TEST(Wrappers, ProductHalvesAreMappedSeparatelyWhenForced) {
  auto bad = Lazy<std::vector<int>>::defer([]() -> std::vector<int> { throw std::runtime_error("right"); });
  FProduct<VectorK, VectorK, int> p{Lazy<std::vector<int>>::value({1}), bad};
  // Mapping must leave both halves unforced, or the exception planted in the right one would
  // escape here instead of at its own force below.
  auto q = Functor<FProductK<VectorK, VectorK>>::fmap(plus1, p);
  EXPECT_EQ(q.left.force(), (std::vector<int>{2}));
  EXPECT_THROW(q.right.force(), std::runtime_error);
  auto both = pair<OptionalK, VectorK, int>(1, {2});
  EXPECT_EQ(both.right.force(), (std::vector<int>{2}));
}

namespace {
// A described record with every kind of field, and a described sum.
template <class A>
struct Rec {
  A x;
  std::vector<A> xs;
  std::optional<std::vector<A>> nested;
  int fixed;
  bool operator==(const Rec&) const = default;
};
// Wraps the template in a plain type, so that it can be passed where a type argument is expected.
struct RecK {
  template <class A>
  using type = Rec<A>;
};

template <class A>
struct Shape {
  bool isPoint;
  A a;
  bool operator==(const Shape&) const = default;
};
struct ShapeK {
  template <class A>
  using type = Shape<A>;
};
}  // namespace

template <>
struct orlith::Describe1<RecK> {
  using Constructors = Cons<Con<ParField, RecField<VectorK>, CompField<OptionalK, RecField<VectorK>>, ConstField<int>>>;
  template <std::size_t C, class A>
  static auto fields(const Rec<A>& r) {
    // The tuple holds references into r, so r must outlive it. Its order must match the field list
    // in Constructors.
    return std::tie(r.x, r.xs, r.nested, r.fixed);
  }
  template <std::size_t C, class A, class... T>
  static Rec<A> make(T&&... f) {
    return Rec<A>{std::forward<T>(f)...};
  }
};

template <>
struct orlith::Describe1<ShapeK> {
  // Point with one field, or nothing.
  using Constructors = Cons<Con<ParField>, Con<>>;
  template <class A>
  static std::size_t which(const Shape<A>& s) {
    // The index is the position in Constructors: 0 for the one-field case, 1 for the empty one.
    return s.isPoint ? 0 : 1;
  }
  template <std::size_t C, class A>
  static auto fields(const Shape<A>& s) {
    // The branches return different tuple types, which a deduced return type allows only because
    // if constexpr discards the other one.
    if constexpr (C == 0) return std::tie(s.a);
    else return std::tuple<>();
  }
  template <std::size_t C, class A, class... T>
  static Shape<A> make(T&&... f) {
    // The empty constructor carries no field, so a is refilled with A{}. A Shape<int>{false, 7}
    // would come back as {false, 0}, which is why the round trip below uses 0.
    if constexpr (C == 0) return Shape<A>{true, f...};
    else return Shape<A>{false, A{}};
  }
};

TEST(Generic1, RoundTripsThroughTheRepresentation) {
  using R = Rep1<RecK>;
  // Four fields split into two pairs rather than a chain, so x sits at left, then left. A change
  // in nesting or metadata stops compilation here.
  static_assert(std::is_same_v<R, M1K<MetaData<RecK>, M1K<MetaCons<RecK, 0>,
      Prod1K<Prod1K<M1K<MetaSel<RecK, 0, 0>, Par1K>, M1K<MetaSel<RecK, 0, 1>, Rec1K<VectorK>>>,
             Prod1K<M1K<MetaSel<RecK, 0, 2>, Comp1K<OptionalK, Rec1K<VectorK>>>, M1K<MetaSel<RecK, 0, 3>, K1K<int>>>>>>>);
  Rec<int> r{1, {2, 3}, std::vector<int>{4}, 9};
  auto rep = from1<RecK, int>(r);
  EXPECT_EQ(rep.unM1.unM1.left.force().left.force().unM1.unPar1, 1);
  EXPECT_EQ((to1<RecK, int>(rep)), r);
  // The three fields that depend on the parameter are incremented, while the constant field keeps
  // its 9.
  EXPECT_EQ((to1<RecK, int>(Functor<R>::fmap(plus1, rep))), (Rec<int>{2, {3, 4}, std::vector<int>{5}, 9}));

  static_assert(std::is_same_v<Rep1<ShapeK>, M1K<MetaData<ShapeK>, Sum1K<M1K<MetaCons<ShapeK, 0>, M1K<MetaSel<ShapeK, 0, 0>, Par1K>>,
                                                                        M1K<MetaCons<ShapeK, 1>, U1K>>>>);
  for (const Shape<int>& s : {Shape<int>{true, 7}, Shape<int>{false, 0}}) {
    auto srep = from1<ShapeK, int>(s);
    // With two constructors, the left side of the sum stands for constructor 0, the one chosen
    // when isPoint is true.
    EXPECT_EQ(srep.unM1.value.isLeft(), s.isPoint);
    EXPECT_EQ((to1<ShapeK, int>(srep)), s);
  }
}
