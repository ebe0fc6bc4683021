/*
 * Compares providers with a transposition computed one position at a time. A case links a tag G to
 * make, which builds a G-value from an int, and to obs, which flattens a G-value into a list;
 * Structures builds the caller's functor from a non-empty vector and sums one of ints. The checks
 * build a structure of G-values, pass it through the library, flatten the result with obs and
 * compare each position with the same position picked from every element. The suites only register
 * these checks, so they run once an including file instantiates them.
 */
#pragma once
// Every provider against a hand-written transposition: each provider's values are
// observed as a list of positions (a function at a few arguments, the two halves
// of a product, ...), and position i of a distributed result must be F's
// structure of position i of every element. The cases and the two checks live
// here, as the type-parameterised suites Transpose and Sequencing; each
// providers_*_test.cpp file instantiates one of them for one family of providers.
#include <gtest/gtest.h>

#include <numeric>
#include <optional>
#include <vector>

#include "support.hpp"

namespace providers {

using namespace orlith;
using fixture::Counted;
using fixture::CountedK;


// Declared inline so that the source files including this header can share one definition.
inline const std::vector<int> points{0, 1, 5};

// a is taken by value and extended, which leaves the caller's list unchanged.
template <class X>
std::vector<X> concat(std::vector<X> a, const std::vector<X>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Observations of the inner functors used by the composite cases.
template <class X>
std::vector<X> obsFn(const Fn<int, X>& f) {
  // One result for each of the points, in their order, so position 2 is the value at 5.
  std::vector<X> out;
  for (int e : points) out.push_back(f(e));
  return out;
}
// The sampled arguments are all below 10, so a and e can be read back from the value: line(2)(5)
// is 25. A provider mixing up elements and arguments is thereby noticed.
inline Fn<int, int> line(int a) {
  return [a](const int& e) { return a * 10 + e; };
}

// Serves only as the metadata argument of M1K.
struct Meta {};
using MetaPar1K = M1K<Meta, Par1K>;

// Make is a full expression and Field the member path to the one value. An expression with a comma
// in its template arguments must be wrapped in parentheses, as for TaggedCase, because the
// preprocessor would otherwise split it into two macro arguments.
#define SIMPLE_CASE(Name, Tag, Make, Field)                       \
  struct Name {                                                   \
    using G = Tag;                                                \
    static Ap<G, int> make(int a) { return Make; }                \
    template <class X>                                            \
    static std::vector<X> obs(const Ap<G, X>& g) {                \
      return {g.Field};                                           \
    }                                                             \
  };
SIMPLE_CASE(IdentityCase, IdentityK, Identity<int>{a}, value)
SIMPLE_CASE(TaggedCase, TaggedK<char>, (Tagged<char, int>{a}), value)
SIMPLE_CASE(DualCase, DualK, Dual<int>{a}, value)
SIMPLE_CASE(SumCase, SumK, Sum<int>{a}, value)
SIMPLE_CASE(ProductCase, ProductK, Product<int>{a}, value)
SIMPLE_CASE(MinCase, MinK, Min<int>{a}, value)
SIMPLE_CASE(MaxCase, MaxK, Max<int>{a}, value)
SIMPLE_CASE(FirstCase, FirstK, First<int>{a}, value)
SIMPLE_CASE(LastCase, LastK, Last<int>{a}, value)
SIMPLE_CASE(Par1Case, Par1K, Par1<int>{a}, unPar1)
SIMPLE_CASE(BackwardsCase, BackwardsK<IdentityK>, (Backwards<IdentityK, int>{{a}}), forwards.value)
SIMPLE_CASE(WrappedMonadCase, WrappedMonadK<IdentityK>, (WrappedMonad<IdentityK, int>{{a}}), unwrapMonad.value)
SIMPLE_CASE(M1Case, MetaPar1K, (M1<Meta, Par1K, int>{{a}}), unM1.unPar1)
#undef SIMPLE_CASE

struct ProxyCase {
  using G = ProxyK;
  // The int is ignored. With no positions the width is 0, so the loops over positions do nothing
  // and what remains checked is that the observed lists are empty too.
  static Proxy<int> make(int) { return {}; }
  template <class X>
  static std::vector<X> obs(const Proxy<X>&) {
    return {};
  }
};
struct U1Case {
  using G = U1K;
  static U1<int> make(int) { return {}; }
  template <class X>
  static std::vector<X> obs(const U1<X>&) {
    return {};
  }
};
struct FunctionCase {
  using G = FunctionK<int>;
  static Fn<int, int> make(int a) { return line(a); }
  template <class X>
  static std::vector<X> obs(const Fn<int, X>& g) {
    return obsFn(g);
  }
};
struct ReaderCase {
  using G = ReaderTK<int, IdentityK>;
  static ReaderT<int, IdentityK, int> make(int a) {
    // Uses the same formula as line, with the result wrapped in Identity, so a = 2 is observed as
    // {20, 21, 25}.
    return {[a](const int& e) { return Identity<int>{a * 10 + e}; }};
  }
  template <class X>
  static std::vector<X> obs(const ReaderT<int, IdentityK, X>& g) {
    std::vector<X> out;
    for (int e : points) out.push_back(g.runReaderT(e).value);
    return out;
  }
};
struct IdentityTCase {
  using G = IdentityTK<FunctionK<int>>;
  static Ap<G, int> make(int a) { return {line(a)}; }
  template <class X>
  static std::vector<X> obs(const Ap<G, X>& g) {
    return obsFn(g.runIdentityT);
  }
};
struct ReverseCase {
  using G = ReverseK<FunctionK<int>>;
  static Ap<G, int> make(int a) { return {line(a)}; }
  template <class X>
  static std::vector<X> obs(const Ap<G, X>& g) {
    return obsFn(g.getReverse);
  }
};
struct Rec1Case {
  using G = Rec1K<FunctionK<int>>;
  static Ap<G, int> make(int a) { return {line(a)}; }
  template <class X>
  static std::vector<X> obs(const Ap<G, X>& g) {
    return obsFn(g.unRec1);
  }
};
struct ComposeCase {
  using G = ComposeK<FunctionK<int>, FunctionK<int>>;
  static Ap<G, int> make(int a) {
    // Each of a, e1 and e2 has a decimal place of its own: a = 2 at e1 = 1 and e2 = 5 gives 215.
    // Exchanging the two environments would give 251.
    return {[a](const int& e1) { return Fn<int, int>([a, e1](const int& e2) { return a * 100 + e1 * 10 + e2; }); }};
  }
  template <class X>
  static std::vector<X> obs(const Ap<G, X>& g) {
    std::vector<X> out;
    // The outer argument changes slowest, so three points by three points give nine positions, and
    // position 5 is e1 = 1 with e2 = 5.
    for (int e : points) out = concat(out, obsFn(g.getCompose(e)));
    return out;
  }
};
struct Comp1Case {
  using G = Comp1K<IdentityK, Rec1K<FunctionK<int>>>;
  // The braces follow the layers from outside in: Comp1, then Identity, then Rec1 around the
  // function.
  static Ap<G, int> make(int a) { return {{{line(a)}}}; }
  template <class X>
  static std::vector<X> obs(const Ap<G, X>& g) {
    return obsFn(g.unComp1.value.unRec1);
  }
};
struct FProductCase {
  using G = FProductK<IdentityK, FunctionK<int>>;
  // The right half starts from a + 1, so the halves stay distinct: a = 1 is observed as {1, 20,
  // 21, 25}.
  static Ap<G, int> make(int a) { return pair<IdentityK, FunctionK<int>, int>({a}, line(a + 1)); }
  template <class X>
  static std::vector<X> obs(const Ap<G, X>& g) {
    return concat({g.left.force().value}, obsFn(g.right.force()));
  }
};
struct Prod1Case {
  using G = Prod1K<Par1K, Rec1K<FunctionK<int>>>;
  static Ap<G, int> make(int a) {
    return {Lazy<Par1<int>>::value({a}), Lazy<Rec1<FunctionK<int>, int>>::value({line(a + 1)})};
  }
  template <class X>
  static std::vector<X> obs(const Ap<G, X>& g) {
    // Forces both halves and lists the left one first, in the same layout as FProductCase.
    return concat({g.left.force().unPar1}, obsFn(g.right.force().unRec1));
  }
};
struct ComplexCase {
  using G = ComplexK;
  // The opposite signs tell the real part from the imaginary one for every a except 0, and 0 is
  // used only to measure the width.
  static Complex<int> make(int a) { return {a, -a}; }
  template <class X>
  static std::vector<X> obs(const Complex<X>& g) {
    return {g.real, g.imag};
  }
};

// Declared without a definition, so using a caller functor that has no specialisation below fails
// to compile.
template <class F>
struct Structures;
template <>
struct Structures<VectorK> {
  template <class T>
  static std::vector<T> from(const std::vector<T>& v) {
    return v;
  }
  static int sum(const std::vector<int>& v) { return std::accumulate(v.begin(), v.end(), 0); }
};
template <>
struct Structures<OptionalK> {
  template <class T>
  static std::optional<T> from(const std::vector<T>& v) {
    // Only the first element is kept, so the vector must not be empty. The checks therefore see a
    // full optional holding the value made from 1; the empty optional does not occur here.
    return v.front();
  }
  // An empty optional counts as 0, which keeps sum defined for every value.
  static int sum(const std::optional<int>& v) { return v ? *v : 0; }
};
template <>
struct Structures<IdentityK> {
  template <class T>
  static Identity<T> from(const std::vector<T>& v) {
    // Identity holds exactly one value, so here too the vector must not be empty and the later
    // elements are dropped.
    return {v.front()};
  }
  static int sum(const Identity<int>& v) { return v.value; }
};
template <>
struct Structures<CountedK> {
  template <class T>
  static Counted<T> from(const std::vector<T>& v) {
    return {v};
  }
  static int sum(const Counted<int>& v) { return std::accumulate(v.items.begin(), v.items.end(), 0); }
};

// Position i of each element of x, as F's structure.
template <class Case, class F, class X>
auto column(const X& x, std::size_t i) {
  // This is the reference transposition: flatten each element and pick entry i. at throws on a
  // position that does not exist instead of reading past the end.
  return Functor<F>::fmap([i](const auto& g) { return Case::template obs<int>(g).at(i); }, x);
}

template <class Case, class F>
void checkProvider() {
  using G = typename Case::G;
  using FX = Ap<F, int>;
  // The number of positions depends only on the case and not on the int, so any value can be used
  // to measure it.
  const std::size_t width = Case::template obs<int>(Case::make(0)).size();
  const auto x = Structures<F>::from(std::vector<Ap<G, int>>{Case::make(1), Case::make(2), Case::make(3)});
  const auto xs = Structures<F>::from(std::vector<int>{1, 2, 3});
  // The factor 7 makes the values from collect differ from those in x, so a result that left h out
  // would not match.
  auto h = [](int a) { return Case::make(a * 7); };

  auto d = distrel::distribute<G, F>(x);
  auto dObs = Case::template obs<FX>(d);
  // Stops this check before the loop indexes dObs, which would read past the end if the provider
  // returned too few positions. It returns from this function only, so the caller still goes on to
  // the next functor.
  ASSERT_EQ(dObs.size(), width);
  for (std::size_t i = 0; i < width; ++i) EXPECT_EQ(dObs[i], (column<Case, F>(x, i))) << "distribute, position " << i;

  // collect h x = distribute (fmap_F h x), and the hand-written form.
  auto c = Case::template obs<FX>(distrel::collect<G, F>(h, xs));
  // The law is checked against the library's own distribute first; the loop below checks collect
  // against column, so an error shared by both functions would still show.
  auto viaDistribute = Case::template obs<FX>(distrel::distribute<G, F>(Functor<F>::fmap(h, xs)));
  EXPECT_EQ(c, viaDistribute);
  for (std::size_t i = 0; i < width; ++i) EXPECT_EQ(c[i], (column<Case, F>(Functor<F>::fmap(h, xs), i)));

  // cotraverse k = fmap_G k after distribute.
  auto k = [](const FX& v) { return Structures<F>::sum(v) + 1; };
  auto cot = Case::template obs<int>(distrel::cotraverse<G, F>(k, x));
  ASSERT_EQ(cot.size(), width);
  for (std::size_t i = 0; i < width; ++i) EXPECT_EQ(cot[i], k(column<Case, F>(x, i)));

  // Prepared once, applied to several structures.
  auto prepared = distrel::collect<G, F>(h);
  EXPECT_EQ(Case::template obs<FX>(prepared(xs)), c);
  // The repeated call is deliberate: if applying prepared moved h or other state out of it, the
  // second result could differ from the first.
  EXPECT_EQ(Case::template obs<FX>(prepared(xs)), c);
}

// Follows the same plan as checkProvider, but the elements are picked out with liftM, so M is used
// through its monad operations. Two elements are enough to tell their order apart in a list.
template <class Case, class M>
void checkSequencing() {
  using G = typename Case::G;
  using MX = Ap<M, int>;
  const std::size_t width = Case::template obs<int>(Case::make(0)).size();
  const auto x = Structures<M>::from(std::vector<Ap<G, int>>{Case::make(1), Case::make(2)});
  auto d = Case::template obs<MX>(distrel::distributeM<G, M>(x));
  // Both loops below index d by position, so the length has to be settled first.
  ASSERT_EQ(d.size(), width);
  for (std::size_t i = 0; i < width; ++i)
    EXPECT_EQ(d[i], (orlith::liftM<M>([i](const auto& g) { return Case::template obs<int>(g).at(i); }, x)));
  const auto xs = Structures<M>::from(std::vector<int>{1, 2});
  auto h = [](int a) { return Case::make(a * 7); };
  auto c = Case::template obs<MX>(distrel::collectM<G, M>(h, xs));
  // The law for collectM: lifting h over the structure and then distributing must give the same
  // positions.
  EXPECT_EQ(c, Case::template obs<MX>(distrel::distributeM<G, M>(orlith::liftM<M>(h, xs))));
  auto k = [](const MX& v) { return Structures<M>::sum(v); };
  auto cm = Case::template obs<int>(distrel::comapM<G, M>(k, x));
  // Builds on d, which has already been checked above, so a mismatch here points to how comapM
  // applies k. For IdentityCase over lists the value is 1 + 2 = 3.
  for (std::size_t i = 0; i < width; ++i) EXPECT_EQ(cm[i], k(d[i]));
}

// The three families of providers, each run by both suites.
using WrappersCases = ::testing::Types<IdentityCase, TaggedCase, DualCase, SumCase, ProductCase, MinCase, MaxCase,
                                       FirstCase, LastCase, Par1Case>;
using ShapesCases = ::testing::Types<BackwardsCase, WrappedMonadCase, M1Case, ProxyCase, U1Case, ComplexCase,
                                     FProductCase, Prod1Case>;
using FunctionsCases = ::testing::Types<FunctionCase, ReaderCase, IdentityTCase, ReverseCase, Rec1Case, ComposeCase,
                                        Comp1Case>;

// distribute, collect and cotraverse, over every caller functor.
template <class Case>
struct Transpose : ::testing::Test {};
// A type-parameterised suite leaves its list of cases open, so the header can define the test once
// and each including file can supply one family.
TYPED_TEST_SUITE_P(Transpose);
TYPED_TEST_P(Transpose, OverEveryCallerFunctor) {
  checkProvider<TypeParam, VectorK>();
  checkProvider<TypeParam, OptionalK>();
  checkProvider<TypeParam, IdentityK>();
  // CountedK keeps all elements as VectorK does, but compares through its own type.
  checkProvider<TypeParam, CountedK>();
}
// Every TYPED_TEST_P of the suite must be named here, so a test added above has to be added to
// this list as well.
REGISTER_TYPED_TEST_SUITE_P(Transpose, OverEveryCallerFunctor);

// distributeM, collectM and comapM, over lists, optionals and Identity.
template <class Case>
struct Sequencing : ::testing::Test {};
TYPED_TEST_SUITE_P(Sequencing);
// CountedK is left out here, unlike in Transpose.
TYPED_TEST_P(Sequencing, OverListsOptionalsAndIdentity) {
  checkSequencing<TypeParam, VectorK>();
  checkSequencing<TypeParam, OptionalK>();
  checkSequencing<TypeParam, IdentityK>();
}
// This list needs the same care as the one for Transpose: it must name each test of the suite.
REGISTER_TYPED_TEST_SUITE_P(Sequencing, OverListsOptionalsAndIdentity);

}  // namespace providers
