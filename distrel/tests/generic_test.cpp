// Derivation from described class templates, against hand-written providers.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "support.hpp"

using namespace orlith;
using fixture::Counted;
using fixture::CountedK;

namespace gen {
// Three fields of the parameter.
template <class A>
struct V3 {
  // Declaration order matters: fields ties the members as x, y, z, and make brace-initialises them
  // by position, so reordering them would silently swap fields of equal type.
  A x, y, z;
  bool operator==(const V3&) const = default;
};
struct V3K {
  template <class A>
  using type = V3<A>;
};
// The same type with a hand-written provider.
struct V3HandK {
  // Names the same V3 as V3K, so results of both providers have one type and can be compared with
  // ==. Only the specialisations chosen by the tag differ.
  template <class A>
  using type = V3<A>;
};

// A field of the parameter, one of a distributive functor of it, one of a
// composition.
template <class A>
struct Mixed {
  A plain;
  Fn<int, A> reader;
  Identity<Fn<int, A>> nested;
};
struct MixedK {
  template <class A>
  using type = Mixed<A>;
};

// One constructor without fields.
template <class A>
struct Empty {
  bool operator==(const Empty&) const = default;
};
struct EmptyK {
  template <class A>
  using type = Empty<A>;
};
}  // namespace gen

using gen::V3;

// The field list, the tuple returned by fields and the arguments of make must agree in number and
// order. C is the constructor index; it goes unused because there is one constructor.
template <>
struct orlith::Describe1<gen::V3K> {
  using Constructors = Cons<Con<ParField, ParField, ParField>>;
  // Returns a tuple of references into v, so the tuple must not outlive the record it was made
  // from.
  template <std::size_t C, class A>
  static auto fields(const V3<A>& v) {
    return std::tie(v.x, v.y, v.z);
  }
  // A is the new element type and is named explicitly by the caller, while T is deduced from the
  // field values. For a list of V3<int>, A is std::vector<int>.
  template <std::size_t C, class A, class... T>
  static V3<A> make(T&&... f) {
    return V3<A>{std::forward<T>(f)...};
  }
};
// The third entry is written outermost functor first: Identity around a function from int,
// matching the type of nested.
template <>
struct orlith::Describe1<gen::MixedK> {
  using Constructors = Cons<Con<ParField, RecField<FunctionK<int>>, CompField<IdentityK, RecField<FunctionK<int>>>>>;
  template <std::size_t C, class A>
  static auto fields(const gen::Mixed<A>& v) {
    return std::tie(v.plain, v.reader, v.nested);
  }
  template <std::size_t C, class A, class... T>
  static gen::Mixed<A> make(T&&... f) {
    return gen::Mixed<A>{std::forward<T>(f)...};
  }
};
// Cons<Con<>> means one constructor with no fields, which is different from having no constructor.
template <>
struct orlith::Describe1<gen::EmptyK> {
  using Constructors = Cons<Con<>>;
  template <std::size_t C, class A>
  static auto fields(const gen::Empty<A>&) {
    return std::tuple<>();
  }
  template <std::size_t C, class A>
  static gen::Empty<A> make() {
    return {};
  }
};

namespace gen {
// Calls f as an lvalue for each field. Forwarding it could move its state away after x and leave y
// and z with an emptied function.
struct V3Functor {
  template <class F, class A>
  static V3<ResultOf<F, A>> fmap(F&& f, const V3<A>& v) {
    auto x = std::invoke(f, v.x);
    auto y = std::invoke(f, v.y);
    auto z = std::invoke(f, v.z);
    return {std::move(x), std::move(y), std::move(z)};
  }
};
}  // namespace gen
template <>
struct orlith::Functor<gen::V3K> : gen::V3Functor {};
template <>
struct orlith::Functor<gen::V3HandK> : gen::V3Functor {};
// There is nothing to map, so neither argument is used and f is never called.
template <>
struct orlith::Functor<gen::EmptyK> {
  template <class F, class A>
  static gen::Empty<ResultOf<F, A>> fmap(F&&, const gen::Empty<A>&) {
    return {};
  }
};
template <>
struct orlith::Functor<gen::MixedK> {
  template <class F, class A>
  static gen::Mixed<ResultOf<F, A>> fmap(F&& f, const gen::Mixed<A>& v) {
    // f is needed for all three fields and is therefore passed on as an lvalue. The nested field
    // takes two mappings, Identity outside and the function inside, and the lambda between them
    // holds its own copy of f.
    return {std::invoke(f, v.plain), Functor<FunctionK<int>>::fmap(f, v.reader),
            Functor<IdentityK>::fmap([f](const Fn<int, A>& g) { return Functor<FunctionK<int>>::fmap(f, g); }, v.nested)};
  }
};

template <>
struct distrel::Distributive<gen::V3K> : distrel::Generically<gen::V3K> {};
template <>
struct distrel::Distributive<gen::MixedK> : distrel::Generically<gen::MixedK> {};
template <>
struct distrel::Distributive<gen::EmptyK> : distrel::Generically<gen::EmptyK> {};
template <>
struct distrel::Distributive<gen::V3HandK> {
  // Forces x once and then maps over it three times, once per field. With {{1, 2, 3}, {4, 5, 6}}
  // the first mapping gives {1, 4}, the second {2, 5} and the third {3, 6}.
  template <class F, class X>
  static auto distribute(const Lazy<X>& x) {
    const auto& v = x.force();
    auto a = Functor<F>::fmap([](const auto& r) { return r.x; }, v);
    auto b = Functor<F>::fmap([](const auto& r) { return r.y; }, v);
    auto c = Functor<F>::fmap([](const auto& r) { return r.z; }, v);
    return V3<decltype(a)>{std::move(a), std::move(b), std::move(c)};
  }
};

namespace {

TEST(Generic, RecordOfFieldsTransposesAsTheHandWrittenProvider) {
  const std::vector<V3<int>> x{{1, 2, 3}, {4, 5, 6}};
  const V3<std::vector<int>> want{{1, 4}, {2, 5}, {3, 6}};
  EXPECT_EQ((distrel::distribute<gen::V3K, VectorK>(x)), want);
  EXPECT_EQ((distrel::distribute<gen::V3HandK, VectorK>(x)), want);
  auto h = [](int a) { return V3<int>{a, a * 10, a * 100}; };
  // The full optional gives h(2), that is 2, 20 and 200 in the three fields. The empty one has no
  // element to map, so the hand-written provider fills every field with an empty optional and the
  // derived one must agree.
  for (const std::optional<int>& o : {std::optional<int>(2), std::optional<int>()}) {
    EXPECT_EQ((distrel::collect<gen::V3K, OptionalK>(h, o)), (distrel::collect<gen::V3HandK, OptionalK>(h, o)));
  }
  EXPECT_EQ((distrel::collect<gen::V3K, CountedK>(h, Counted<int>{{1, 2}})),
            (distrel::collect<gen::V3HandK, CountedK>(h, Counted<int>{{1, 2}})));
  EXPECT_EQ((distrel::genericDistribute<gen::V3K, IdentityK>(Identity<V3<int>>{{7, 8, 9}})),
            (V3<Identity<int>>{{7}, {8}, {9}}));

  // Records of records: distributing twice gives back the original.
  const V3<V3<int>> m{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  auto t = distrel::distribute<gen::V3K, gen::V3K>(m);
  EXPECT_EQ(t, (V3<V3<int>>{{1, 4, 7}, {2, 5, 8}, {3, 6, 9}}));
  EXPECT_EQ((distrel::distribute<gen::V3K, gen::V3K>(t)), m);
}

TEST(Generic, FunctionsOfFunctionsDistributeBack) {
  // Subtracting b makes the function asymmetric, so swapped arguments show: f(1)(2) is 8 but
  // f(2)(1) is 19. Distributing once exchanges the two arguments and distributing again restores
  // them.
  Fn<int, Fn<int, int>> f = [](const int& a) { return Fn<int, int>([a](const int& b) { return a * 10 - b; }); };
  auto once = distrel::distribute<FunctionK<int>, FunctionK<int>>(f);
  auto twice = distrel::distribute<FunctionK<int>, FunctionK<int>>(once);
  for (int a : {0, 1, 7})
    for (int b : {0, 2, 9}) {
      EXPECT_EQ(once(b)(a), f(a)(b));
      EXPECT_EQ(twice(a)(b), f(a)(b));
    }
}

TEST(Generic, CollectMapsEachElementOnceForAllFields) {
  int hCalls = 0;
  auto h = [&hCalls](int a) {
    ++hCalls;
    return V3<int>{a, -a, a * a};
  };
  fixture::countedMaps() = 0;
  auto r = distrel::genericCollect<gen::V3K, CountedK>(h, Counted<int>{{1, 2, 3}});
  EXPECT_EQ(r, (V3<Counted<int>>{{{1, 2, 3}}, {{-1, -2, -3}}, {{1, 4, 9}}}));
  // Three elements give three calls. Calling h again for each field would give nine.
  EXPECT_EQ(hCalls, 3);
  // genericDistribute converts every element to its representation in one mapping first.
  fixture::countedMaps() = 0;
  auto d = distrel::genericDistribute<gen::V3K, CountedK>(Counted<V3<int>>{{{1, 2, 3}}});
  EXPECT_EQ(d, (V3<Counted<int>>{{{1}}, {{2}}, {{3}}}));
  // Only a lower bound is checked, which leaves the number of selections after the conversion
  // free.
  EXPECT_GE(fixture::countedMaps(), 1);
}

TEST(Generic, FieldsOfDistributiveFunctorsAndCompositions) {
  auto h = [](int a) {
    // Each field combines a and e differently, so a mix-up is visible: at e = 3 the elements 1 and
    // 2 give {4, 5} through reader and {3, 6} through nested.
    return gen::Mixed<int>{a, [a](const int& e) { return a + e; }, Identity<Fn<int, int>>{[a](const int& e) { return a * e; }}};
  };
  const std::vector<int> xs{1, 2};
  auto r = distrel::collect<gen::MixedK, VectorK>(h, xs);
  EXPECT_EQ(r.plain, (std::vector<int>{1, 2}));
  // The reader field is the function provider's own collect.
  auto direct = distrel::collect<FunctionK<int>, VectorK>([&h](int a) { return h(a).reader; }, xs);
  for (int e : {0, 3}) {
    EXPECT_EQ(r.reader(e), direct(e));
    EXPECT_EQ(r.nested.value(e), (std::vector<int>{e, 2 * e}));
  }
}

TEST(Generic, AFieldlessConstructorTouchesNothing) {
  auto bad = fixture::failing<std::vector<gen::Empty<int>>>();
  EXPECT_EQ((distrel::distribute<gen::EmptyK, VectorK>(bad)), gen::Empty<std::vector<int>>{});
  // The return type must be spelled out, since a body that only throws would be deduced to return
  // void. As h throws when called, the comparison below succeeds only if collect builds its result
  // without calling it.
  auto h = [](int) -> gen::Empty<int> { throw std::logic_error("h"); };
  EXPECT_EQ((distrel::collect<gen::EmptyK, VectorK>(h, fixture::failing<std::vector<int>>())),
            gen::Empty<std::vector<int>>{});
}

}  // namespace
