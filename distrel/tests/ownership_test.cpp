// Results that outlive the call: the caller's function and structure are
// temporaries holding heap state (a captured string too long for the small-string
// buffer), gone before anything in the result runs. The caller's functor is
// functions from int, so every mapping in a result is itself kept and run later.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.hpp"

using namespace orlith;

namespace {

const std::string heap(40, 'h');  // longer than any small-string buffer
// Arguments at which functions are sampled to turn them into a list of positions.
const std::vector<int> points{0, 1, 5};

// Samples f at each of the points and copies the results out. When X is itself a function, those
// copies are what survives after f has been destroyed.
template <class X>
std::vector<X> at(const Fn<int, X>& f) {
  std::vector<X> out;
  for (int e : points) out.push_back(f(e));
  return out;
}
// Takes a by value, so the caller's list is left as it was and the extended copy is returned.
template <class X>
std::vector<X> concat(std::vector<X> a, const std::vector<X>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// The string is moved into the closure, which then owns it. suffixed("ab")(5) gives "ab5".
Fn<int, std::string> suffixed(std::string s) {
  return [s = std::move(s)](const int& e) { return s + std::to_string(e); };
}

// An empty type used only as the metadata argument of M1K.
struct Meta {};
using MetaPar1K = M1K<Meta, Par1K>;
using IdentitiesK = ComposeK<IdentityK, IdentityK>;
using BoxedPar1K = Comp1K<IdentityK, Par1K>;

// Each case: a provider G, a G-value made from a string, and the positions of a
// G-value as a list.
#define WRAPPER_CASE(Name, Tag, Make, Field)                      \
  struct Name {                                                   \
    using G = Tag;                                                \
    static Ap<G, std::string> make(const std::string& s) { return Make; } \
    template <class X>                                            \
    static std::vector<X> obs(const Ap<G, X>& g) {                \
      return {g.Field};                                           \
    }                                                             \
  };
// The depth of the braces in Make follows the nesting of the wrappers: {s} for one layer, {{s}}
// for two, {{{s}}} for three. Field is the member path back to the single value, so it must go
// through the same layers.
WRAPPER_CASE(IdentityCase, IdentityK, {s}, value)
WRAPPER_CASE(TaggedCase, TaggedK<char>, {s}, value)
WRAPPER_CASE(DualCase, DualK, {s}, value)
WRAPPER_CASE(SumCase, SumK, {s}, value)
WRAPPER_CASE(ProductCase, ProductK, {s}, value)
WRAPPER_CASE(MinCase, MinK, {s}, value)
WRAPPER_CASE(MaxCase, MaxK, {s}, value)
WRAPPER_CASE(FirstCase, FirstK, {s}, value)
WRAPPER_CASE(LastCase, LastK, {s}, value)
WRAPPER_CASE(Par1Case, Par1K, {s}, unPar1)
WRAPPER_CASE(BackwardsCase, BackwardsK<IdentityK>, {{s}}, forwards.value)
WRAPPER_CASE(WrappedMonadCase, WrappedMonadK<IdentityK>, {{s}}, unwrapMonad.value)
WRAPPER_CASE(M1Case, MetaPar1K, {{s}}, unM1.unPar1)
WRAPPER_CASE(ComposeOfIdentitiesCase, IdentitiesK, {{{s}}}, getCompose.value.value)
WRAPPER_CASE(Comp1OfIdentityCase, BoxedPar1K, {{{s}}}, unComp1.value.unPar1)
#undef WRAPPER_CASE

#define READER_CASE(Name, Tag, Field)                                                  \
  struct Name {                                                                        \
    using G = Tag;                                                                     \
    static Ap<G, std::string> make(const std::string& s) { return {suffixed(s)}; }     \
    template <class X>                                                                 \
    static std::vector<X> obs(const Ap<G, X>& g) {                                     \
      return at(g.Field);                                                              \
    }                                                                                  \
  };
READER_CASE(IdentityTCase, IdentityTK<FunctionK<int>>, runIdentityT)
READER_CASE(ReverseCase, ReverseK<FunctionK<int>>, getReverse)
READER_CASE(Rec1Case, Rec1K<FunctionK<int>>, unRec1)
#undef READER_CASE

struct ProxyCase {
  using G = ProxyK;
  // The string is dropped because there is no place for it. obs returns an empty list, so the
  // comparisons in the test hold between empty lists and the case mainly shows that the calls
  // compile and run.
  static Proxy<std::string> make(const std::string&) { return {}; }
  template <class X>
  static std::vector<X> obs(const Proxy<X>&) {
    return {};
  }
};
struct U1Case {
  using G = U1K;
  static U1<std::string> make(const std::string&) { return {}; }
  template <class X>
  static std::vector<X> obs(const U1<X>&) {
    return {};
  }
};
struct FunctionCase {
  using G = FunctionK<int>;
  // The positions are the values at the sampled points, so a value made from "a" is observed as
  // {"a0", "a1", "a5"}.
  static Fn<int, std::string> make(const std::string& s) { return suffixed(s); }
  template <class X>
  static std::vector<X> obs(const Fn<int, X>& g) {
    return at(g);
  }
};
struct ReaderCase {
  using G = ReaderTK<int, IdentityK>;
  static Ap<G, std::string> make(const std::string& s) {
    // s is captured by copy, since the reference parameter is gone by the time the reader is run.
    return {[s](const int& e) { return Identity<std::string>{s + std::to_string(e)}; }};
  }
  template <class X>
  static std::vector<X> obs(const Ap<G, X>& g) {
    std::vector<X> out;
    for (int e : points) out.push_back(g.runReaderT(e).value);
    return out;
  }
};
// Compositions whose outer functor keeps its mapping: functions outside.
struct ComposeCase {
  using G = ComposeK<FunctionK<int>, IdentityK>;
  static Ap<G, std::string> make(const std::string& s) {
    return {[s](const int& e) { return Identity<std::string>{s + std::to_string(e)}; }};
  }
  template <class X>
  static std::vector<X> obs(const Ap<G, X>& g) {
    // The inner Identity is stripped by one more mapping over the outer function, and the
    // resulting function is sampled before the temporary holding it ends.
    return at(Functor<FunctionK<int>>::fmap([](const Identity<X>& i) { return i.value; }, g.getCompose));
  }
};
struct Comp1Case {
  using G = Comp1K<FunctionK<int>, Par1K>;
  static Ap<G, std::string> make(const std::string& s) {
    return {[s](const int& e) { return Par1<std::string>{s + std::to_string(e)}; }};
  }
  template <class X>
  static std::vector<X> obs(const Ap<G, X>& g) {
    // Same approach as for ComposeK: unwrap Par1 under the outer function, then sample.
    return at(Functor<FunctionK<int>>::fmap([](const Par1<X>& p) { return p.unPar1; }, g.unComp1));
  }
};
struct FProductCase {
  using G = FProductK<IdentityK, FunctionK<int>>;
  static Ap<G, std::string> make(const std::string& s) {
    return pair<IdentityK, FunctionK<int>, std::string>({s}, suffixed(s));
  }
  template <class X>
  static std::vector<X> obs(const Ap<G, X>& g) {
    // Position 0 is the left half and positions 1 to 3 are the right half at 0, 1 and 5. Both
    // halves are forced here, while the product still exists, so the list no longer depends on it.
    return concat({g.left.force().value}, at(g.right.force()));
  }
};
struct Prod1Case {
  using G = Prod1K<Par1K, Rec1K<FunctionK<int>>>;
  static Ap<G, std::string> make(const std::string& s) {
    // Both halves are stored as ready values, so any deferred work in a result comes from the
    // provider and not from this input.
    return {Lazy<Par1<std::string>>::value({s}), Lazy<Rec1<FunctionK<int>, std::string>>::value({suffixed(s)})};
  }
  template <class X>
  static std::vector<X> obs(const Ap<G, X>& g) {
    return concat({g.left.force().unPar1}, at(g.right.force().unRec1));
  }
};
struct ComplexCase {
  using G = ComplexK;
  // The added "i" makes the two parts differ, so a provider that exchanged them would be caught.
  static Complex<std::string> make(const std::string& s) { return {s, s + "i"}; }
  template <class X>
  static std::vector<X> obs(const Complex<X>& g) {
    return {g.real, g.imag};
  }
};

// Every position of a result of functions, applied at e.
std::vector<std::string> applied(const std::vector<Fn<int, std::string>>& fs, int e) {
  std::vector<std::string> out;
  // Each function runs here for the first time at this e, after the result it was copied from has
  // been destroyed.
  for (const auto& f : fs) out.push_back(f(e));
  return out;
}

template <class Case>
struct Ownership : ::testing::Test {};

using Cases = ::testing::Types<IdentityCase, TaggedCase, DualCase, SumCase, ProductCase, MinCase, MaxCase, FirstCase,
                               LastCase, Par1Case, BackwardsCase, WrappedMonadCase, M1Case, ProxyCase, U1Case,
                               FunctionCase, ReaderCase, IdentityTCase, ReverseCase, Rec1Case,
                               ComposeOfIdentitiesCase, ComposeCase, Comp1OfIdentityCase, Comp1Case, FProductCase,
                               Prod1Case, ComplexCase>;
TYPED_TEST_SUITE(Ownership, Cases);

// Every result is built inside a lambda that is called at once. The result and the temporaries
// given to it die when the lambda returns, and only the copies made by obs remain. These are run
// afterwards, so anything held by reference would be used after its lifetime.
TYPED_TEST(Ownership, ResultsOutliveTheCallersFunctionAndStructure) {
  using Case = TypeParam;
  using G = typename Case::G;
  using F = FunctionK<int>;
  // Each call returns a new closure with its own copy of the heap string. Passing makeH() directly
  // therefore hands over a temporary whose string is gone after the full expression.
  auto makeH = [] { return [s = heap](int a) { return Case::make(s + std::to_string(a)); }; };
  // Doubling keeps the element apart from the argument: at e = 4, h receives 8, so a result that
  // skipped x would end in 4 instead.
  const Fn<int, int> x = [](const int& e) { return e * 2; };

  // collect: h is a temporary, and the result itself is gone before its parts run.
  const auto collected = [&] {
    // Transposed, position i is a function that for a given e yields position i of h(x(e)).
    auto r = distrel::collect<G, F>(makeH(), x);
    return Case::template obs<Fn<int, std::string>>(r);
  }();
  // distribute: the structure is a temporary function holding a string.
  const auto distributed = [] {
    auto r = distrel::distribute<G, F>(Fn<int, Ap<G, std::string>>(
        [s = heap](const int& e) { return Case::make(s + std::to_string(e)); }));
    return Case::template obs<Fn<int, std::string>>(r);
  }();
  // cotraverse: the caller's k is a temporary, kept by G's mapping where G defers it.
  const auto cotraversed = [] {
    // k looks at its argument only at 3, so each position of the result is heap followed by that
    // position of the value made from "3". The result holds plain strings instead of functions,
    // but G may still put off calling k until obs reads them.
    auto r = distrel::cotraverse<G, F>(
        [s = heap](const Fn<int, std::string>& f) { return s + f(3); },
        Fn<int, Ap<G, std::string>>([](const int& e) { return Case::make(std::to_string(e)); }));
    return Case::template obs<std::string>(r);
  }();
  // A prepared collect, gone before its results run.
  const auto prepared = [&] {
    // Given only h, collect returns a callable that waits for the structure. Both that callable
    // and r are gone before the functions are applied, so the parts must own h themselves.
    auto c = distrel::collect<G, F>(makeH());
    auto r = c(x);
    return Case::template obs<Fn<int, std::string>>(r);
  }();

  for (int e : {1, 4}) {
    // The expected value is computed without F: apply x, then h, then list the positions. For
    // IdentityCase at e = 4 this is heap followed by "8".
    const auto expected = Case::template obs<std::string>(makeH()(x(e)));
    EXPECT_EQ(applied(collected, e), expected) << "collect at " << e;
    EXPECT_EQ(applied(prepared, e), expected) << "prepared collect at " << e;
    // This structure was built without x, so its strings end in e itself and not in its double.
    EXPECT_EQ(applied(distributed, e), Case::template obs<std::string>(Case::make(heap + std::to_string(e))))
        << "distribute at " << e;
  }
  std::vector<std::string> expectedCot;
  // For FunctionCase the position sampled at 5 is "35" in the value made from "3", so the expected
  // string is heap followed by "35".
  for (const auto& v : Case::template obs<std::string>(Case::make("3"))) expectedCot.push_back(heap + v);
  EXPECT_EQ(cotraversed, expectedCot);
}

}  // namespace

// Described records, derived through their representation: one field of each
// kind (the parameter, a distributive functor of it, a composition), so that the
// caller's function reaches the field's provider unmapped, and a record of all
// three, whose product maps it once.
namespace rec {
// The kinds share one interface that One and the checks rely on: Field describes the field, In is
// its type for a given parameter, map applies a function under it, and part reduces a field of
// functions to a single function.
struct Plain {
  using Field = ParField;
  template <class A>
  using In = A;
  template <class F, class A>
  static auto map(const F& f, const A& a) {
    return std::invoke(f, a);
  }
  // The field already is the function, so it is returned as a copy that does not depend on the
  // record.
  template <class X>
  static Fn<int, std::string> part(const Fn<int, X>& v) {
    return v;
  }
};
struct Reader {
  using Field = RecField<FunctionK<int>>;
  template <class A>
  using In = Fn<int, A>;
  template <class F, class A>
  static auto map(const F& f, const Fn<int, A>& a) {
    return Functor<FunctionK<int>>::fmap(f, a);
  }
  // Here the field is a function returning functions. Applying it at 7 leaves a single one; the
  // number is arbitrary, but it must be the same for actual and expected records, which holds
  // because both go through parts.
  static Fn<int, std::string> part(const Fn<int, Fn<int, std::string>>& v) { return v(7); }
};
struct Boxed {
  using Field = CompField<IdentityK, ParField>;
  template <class A>
  using In = Identity<A>;
  template <class F, class A>
  static auto map(const F& f, const Identity<A>& a) {
    return Functor<IdentityK>::fmap(f, a);
  }
  // Unwraps the box and copies the function out of it.
  static Fn<int, std::string> part(const Identity<Fn<int, std::string>>& v) { return v.value; }
};

template <class Kind, class A>
struct One {
  typename Kind::template In<A> v;
};
// Besides naming the record type, an object of this empty tag is passed to makeRecord to select
// the overload.
template <class Kind>
struct OneK {
  template <class A>
  using type = One<Kind, A>;
};

template <class A>
struct Row {
  // The members stand in the order of the field list in Describe1, which make depends on when it
  // fills them by position.
  A plain;
  Fn<int, A> reader;
  Identity<A> boxed;
};
struct RowK {
  template <class A>
  using type = Row<A>;
};
}  // namespace rec

// One description serves all kinds, because the single entry of the field list is taken from Kind.
template <class Kind>
struct orlith::Describe1<rec::OneK<Kind>> {
  using Constructors = Cons<Con<typename Kind::Field>>;
  template <std::size_t C, class A>
  static auto fields(const rec::One<Kind, A>& o) {
    return std::tie(o.v);
  }
  // Takes exactly one value, since the constructor has exactly one field. A is named by the caller
  // and T is deduced.
  template <std::size_t C, class A, class T>
  static rec::One<Kind, A> make(T&& v) {
    return {std::forward<T>(v)};
  }
};
// The mapping is left to the kind, so the record itself needs no knowledge of how its field holds
// the parameter.
template <class Kind>
struct orlith::Functor<rec::OneK<Kind>> {
  template <class F, class A>
  static rec::One<Kind, ResultOf<F, A>> fmap(F&& f, const rec::One<Kind, A>& o) {
    return {Kind::map(f, o.v)};
  }
};
// A partial specialisation, so that each kind gets a derived provider without one being written
// for it.
template <class Kind>
struct distrel::Distributive<rec::OneK<Kind>> : distrel::Generically<rec::OneK<Kind>> {};

template <>
struct orlith::Describe1<rec::RowK> {
  using Constructors = Cons<Con<ParField, RecField<FunctionK<int>>, CompField<IdentityK, ParField>>>;
  template <std::size_t C, class A>
  static auto fields(const rec::Row<A>& v) {
    return std::tie(v.plain, v.reader, v.boxed);
  }
  template <std::size_t C, class A, class... T>
  static rec::Row<A> make(T&&... f) {
    return rec::Row<A>{std::forward<T>(f)...};
  }
};
template <>
struct orlith::Functor<rec::RowK> {
  template <class F, class A>
  static rec::Row<ResultOf<F, A>> fmap(F&& f, const rec::Row<A>& v) {
    // f goes to the three kinds by const reference and is neither moved nor consumed, so it is
    // still whole for the last field.
    return {rec::Plain::map(f, v.plain), rec::Reader::map(f, v.reader), rec::Boxed::map(f, v.boxed)};
  }
};
template <>
struct distrel::Distributive<rec::RowK> : distrel::Generically<rec::RowK> {};

namespace {

// G-values made from a string; the parts of a G of functions, each a function.
template <class Kind>
rec::One<Kind, std::string> makeRecord(rec::OneK<Kind>, const std::string& s) {
  // The initialisers fit only their own kind, a string, a function or a boxed string, so if
  // constexpr has to discard the other branches. The unnamed first parameter serves only to pick
  // the overload.
  if constexpr (std::is_same_v<Kind, rec::Plain>) return {s};
  else if constexpr (std::is_same_v<Kind, rec::Reader>) return {suffixed(s)};
  else return {{s}};
}
// The letters p, r and b mark the fields, so a provider that put a value into the wrong field
// would give a different string.
rec::Row<std::string> makeRecord(rec::RowK, const std::string& s) { return {s + "p", suffixed(s + "r"), {s + "b"}}; }
template <class Kind>
std::vector<Fn<int, std::string>> parts(const rec::One<Kind, Fn<int, std::string>>& o) {
  // Returns a copy of the function, so the caller may let the record go before applying it.
  return {Kind::part(o.v)};
}
std::vector<Fn<int, std::string>> parts(const rec::Row<Fn<int, std::string>>& r) {
  return {rec::Plain::part(r.plain), rec::Reader::part(r.reader), rec::Boxed::part(r.boxed)};
}
// Builds the same transposed record in three ways, through genericCollect, through the registered
// provider and through genericDistribute, lets each record die, and compares the remaining
// functions with one expected list.
template <class G>
void checkDerivedRecord() {
  using F = FunctionK<int>;
  auto makeH = [] { return [s = heap](int a) { return makeRecord(G{}, s + std::to_string(a)); }; };
  const Fn<int, int> x = [](const int& e) { return e + 1; };
  const auto collected = [&] {
    auto r = distrel::genericCollect<G, F>(makeH(), x);
    return parts(r);
  }();
  const auto viaProvider = [&] {
    auto r = distrel::collect<G, F>(makeH(), x);
    return parts(r);
  }();
  const auto distributed = [&] {
    // The structure adds 1 to e itself, doing the work of x, so all three results share the same
    // expected value.
    auto r = distrel::genericDistribute<G, F>(
        Fn<int, Ap<G, std::string>>([s = heap](const int& e) { return makeRecord(G{}, s + std::to_string(e + 1)); }));
    return parts(r);
  }();
  for (int e : {0, 3}) {
    // The expected record, its fields as constant functions.
    auto constant = [](const std::string& v) { return Fn<int, std::string>([v](const int&) { return v; }); };
    // Mapping the fields to constant functions gives the expected record the same shape as the
    // results, so parts can treat it alike. The constants ignore their argument, so the 0 has no
    // effect. For the Reader kind at e = 3, x gives 4 and part samples at 7, so the string is heap
    // followed by "47".
    const auto expected = applied(parts(Functor<G>::fmap(constant, makeH()(x(e)))), 0);
    EXPECT_EQ(applied(collected, e), expected) << "genericCollect at " << e;
    EXPECT_EQ(applied(viaProvider, e), expected) << "collect at " << e;
    EXPECT_EQ(applied(distributed, e), expected) << "genericDistribute at " << e;
  }
}

TEST(Ownership, DerivedRecordsOutliveTheCallersFunction) {
  checkDerivedRecord<rec::OneK<rec::Plain>>();
  checkDerivedRecord<rec::OneK<rec::Reader>>();
  checkDerivedRecord<rec::OneK<rec::Boxed>>();
  // With all three fields in one record, the mapping by h has to serve every field.
  checkDerivedRecord<rec::RowK>();
}

}  // namespace
