/*
 * Checks the distributive operations on identities, functions, products and small local providers,
 * both for their results and for when and how often the caller's code runs. Evaluation is observed
 * through counters and through failing structures that throw once they are forced. The Two
 * providers reveal which operation a default is derived from, and the Later provider reveals
 * whether the default collect forces its structure. Counters are reset between some steps and
 * carried over between others, so the order of statements inside a test matters.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support.hpp"

using namespace orlith;
using fixture::Counted;
using fixture::CountedK;

TEST(Identity, DistributeAndCollect) {
  std::vector<Identity<int>> x{{1}, {2}};
  EXPECT_EQ((distrel::distribute<IdentityK, VectorK>(x)).value, (std::vector<int>{1, 2}));
  auto h = [](int a) { return Identity<std::string>{std::to_string(a)}; };
  EXPECT_EQ((distrel::collect<IdentityK, VectorK>(h, std::vector<int>{1, 2})).value,
            (std::vector<std::string>{"1", "2"}));
  // The same h works for another outer functor: 3 becomes "3" inside the optional, and the
  // identity ends up outside it.
  EXPECT_EQ((distrel::collect<IdentityK, OptionalK>(h, std::optional<int>(3))).value, std::optional<std::string>("3"));
}

TEST(Functions, DistributeAppliesEveryFunctionToTheArgument) {
  std::vector<Fn<int, int>> fs{[](const int& e) { return e + 1; }, [](const int& e) { return e * 10; }};
  auto d = distrel::distribute<FunctionK<int>, VectorK>(fs);
  EXPECT_EQ(d(3), (std::vector<int>{4, 30}));
  auto c = distrel::collect<FunctionK<int>, VectorK>(
      [](int a) { return Fn<int, int>([a](const int& e) { return a - e; }); }, std::vector<int>{5, 7});
  // The structure supplies a and the application supplies e: 5 - 1 = 4 and 7 - 1 = 6. Swapping the
  // two would show as negative numbers.
  EXPECT_EQ(c(1), (std::vector<int>{4, 6}));
  auto sum = [](const std::vector<int>& v) { return v[0] + v[1]; };
  // At 2 the functions give {3, 20}, and sum then reduces that vector to 23.
  EXPECT_EQ((distrel::cotraverse<FunctionK<int>, VectorK>(sum, fs))(2), 3 + 20);
}

namespace {
// One functor, three providers: only collect, only distribute, both.
template <class A>
struct Two {
  A a, b;
  bool operator==(const Two&) const = default;
};
// N does not affect the type, but it makes distinct keys, so each can have its own provider over
// the same Two.
template <int N>
struct TwoK {
  template <class A>
  using type = Two<A>;
};
// Only TwoOps increments these, so a default that falls back on one of its operations shows up in
// the counts.
int ownDistributeCalls = 0, ownCollectCalls = 0;

struct TwoOps {
  template <class F, class X>
  static auto distribute(const Lazy<X>& x) {
    ++ownDistributeCalls;
    // One pass per field: {{1, 2}, {3, 4}} gives a = {1, 3} and b = {2, 4}.
    auto a = Functor<F>::fmap([](const auto& t) { return t.a; }, x.force());
    auto b = Functor<F>::fmap([](const auto& t) { return t.b; }, x.force());
    return Two<decltype(a)>{a, b};
  }
  template <class F, class H, class X>
  static auto collect(const H& h, const Lazy<X>& x) {
    ++ownCollectCalls;
    // Capturing h by reference is enough for the vectors used here, whose mapping finishes before
    // collect returns. h runs twice per element, once for each field.
    auto a = Functor<F>::fmap([&h](const auto& v) { return h(v).a; }, x.force());
    auto b = Functor<F>::fmap([&h](const auto& v) { return h(v).b; }, x.force());
    return Two<decltype(a)>{a, b};
  }
};
}  // namespace

// This specialization sits outside the unnamed namespace because it must be declared in a scope
// that encloses orlith.
template <int N>
struct orlith::Functor<TwoK<N>> {
  template <class F, class A>
  static Two<ResultOf<F, A>> fmap(F&& f, const Two<A>& x) {
    return {std::invoke(f, x.a), std::invoke(f, x.b)};
  }
};
template <>
struct distrel::Distributive<TwoK<0>> {
  template <class F, class H, class X>
  static auto collect(const H& h, const Lazy<X>& x) {
    return TwoOps::collect<F>(h, x);
  }
};
template <>
struct distrel::Distributive<TwoK<1>> {
  template <class F, class X>
  static auto distribute(const Lazy<X>& x) {
    return TwoOps::distribute<F>(x);
  }
};
template <>
struct distrel::Distributive<TwoK<2>> : TwoOps {};

TEST(Defaults, FillInWhatAProviderLeavesOut) {
  const std::vector<Two<int>> x{{1, 2}, {3, 4}};
  const std::vector<int> xs{1, 2};
  auto h = [](int v) { return Two<int>{v, -v}; };
  const Two<std::vector<int>> transposed{{1, 3}, {2, 4}}, collected{{1, 2}, {-1, -2}};
  struct Row {
    int calls[2];  // own distribute, own collect
  };
  // tag carries only its type. The first Row holds the counts expected after distribute, the
  // second those after collect.
  auto run = [&](auto tag, Row forDistribute, Row forCollect) {
    using G = decltype(tag);
    ownDistributeCalls = ownCollectCalls = 0;
    EXPECT_EQ((distrel::distribute<G, VectorK>(x)), transposed);
    EXPECT_EQ(ownDistributeCalls, forDistribute.calls[0]);
    EXPECT_EQ(ownCollectCalls, forDistribute.calls[1]);
    // Without this second reset the calls made by distribute would be counted against collect.
    ownDistributeCalls = ownCollectCalls = 0;
    EXPECT_EQ((distrel::collect<G, VectorK>(h, xs)), collected);
    EXPECT_EQ(ownDistributeCalls, forCollect.calls[0]);
    EXPECT_EQ(ownCollectCalls, forCollect.calls[1]);
  };
  run(TwoK<0>{}, {{0, 1}}, {{0, 1}});  // distribute = collect id
  run(TwoK<1>{}, {{1, 0}}, {{1, 0}});  // collect h = distribute . fmap h
  run(TwoK<2>{}, {{1, 0}}, {{0, 1}});  // both its own
}

TEST(Defaults, SequencingFormsRunTheCallersActionOncePerPartRun) {
  // Functor product of two identities: each half's action runs x again.
  using G = FProductK<IdentityK, IdentityK>;
  int runs = 0;
  auto x = fixture::counting(runs, pair<IdentityK, IdentityK, int>({1}, {2}));
  auto d = distrel::distributeM<G, IOK>(x);
  EXPECT_EQ(runs, 0);
  // Forcing a half yields an action, and only run executes it, which is why the count was still 0
  // above.
  EXPECT_EQ(d.left.force().value.run(), 1);
  EXPECT_EQ(d.right.force().value.run(), 2);
  EXPECT_EQ(runs, 2);
  // Running the right half again is a new run and not a remembered value, so the count goes from 2
  // to 3.
  EXPECT_EQ(d.right.force().value.run(), 2);
  EXPECT_EQ(runs, 3);

  // collectM maps h inside the action: h runs once per run of a part.
  int hCalls = 0;
  auto h = [&hCalls](int v) {
    ++hCalls;
    return pair<IdentityK, IdentityK, int>({v}, {-v});
  };
  runs = 0;
  auto c = distrel::collectM<G, IOK>(h, fixture::counting(runs, 5));
  // h builds both halves, {5, -5}, but only the right one is run, so the caller's action and h
  // each run once.
  EXPECT_EQ(c.right.force().value.run(), -5);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(hCalls, 1);
}

TEST(Defaults, CotraverseAndComapMOverFunctions) {
  std::vector<Fn<int, int>> fs{[](const int& e) { return e + 1; }, [](const int& e) { return e * 10; }};
  auto sum = [](const std::vector<int>& v) { return v.at(0) + v.at(1); };
  EXPECT_EQ((distrel::cotraverse<FunctionK<int>, VectorK>(sum, fs))(4), 5 + 40);
  // comapM h x = e -> h (x >>= k -> return (k e)).
  int runs = 0;
  auto x = fixture::counting(runs, Fn<int, int>([](const int& e) { return e * 3; }));
  // The function receives the whole action and runs it twice: at e = 2 each run gives 6, so the
  // sum is 12 and the count is 2.
  auto g = distrel::comapM<FunctionK<int>, IOK>([](const IO<int>& act) { return act.run() + act.run(); }, x);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(g(2), 12);
  EXPECT_EQ(runs, 2);
  // distributeM for functions: an action that runs x once and applies its result to e.
  auto d = distrel::distributeM<FunctionK<int>, IOK>(x);
  // Clears the two runs made through g, leaving the count to d alone.
  runs = 0;
  EXPECT_EQ(d(7).run(), 21);
  EXPECT_EQ(runs, 1);
}

TEST(Defaults, NothingIsEvaluatedBeforeTheProviderNeedsIt) {
  using G = FProductK<IdentityK, FunctionK<int>>;
  auto bad = fixture::failing<std::vector<Ap<G, int>>>();
  // h throws a different exception type from the one expected of the structure, so the checks
  // below would fail if h were reached first.
  auto h = [](int) -> Ap<G, int> { throw std::logic_error("h"); };
  auto badInts = fixture::failing<std::vector<int>>();
  // Products defer both halves: the failure surfaces only when a half is used.
  auto d = distrel::distribute<G, VectorK>(bad);
  auto c = distrel::collect<G, VectorK>(h, badInts);
  auto cot = distrel::cotraverse<G, VectorK>([](const std::vector<int>& v) { return v.size(); }, bad);
  EXPECT_THROW(d.left.force(), std::runtime_error);
  auto rightHalf = c.right.force();  // a function: the structure is used when it is applied
  EXPECT_THROW(rightHalf(1), std::runtime_error);
  EXPECT_THROW(cot.left.force(), std::runtime_error);
  // Functions: the failure surfaces only on application.
  auto f = distrel::distribute<FunctionK<int>, VectorK>(fixture::failing<std::vector<Fn<int, int>>>());
  auto m = distrel::comapM<FunctionK<int>, IOK>([](const IO<int>&) { return 0; },
                                                fixture::failing<IO<Fn<int, int>>>());
  EXPECT_THROW(f(1), std::runtime_error);
  EXPECT_THROW(m(1), std::runtime_error) << "the action is formed from the failing structure at application";
}

namespace {
// A value computed on demand; its provider defines only distribute, which leaves
// the structure deferred, so the default collect is all that could force it.
template <class A>
struct Later {
  Lazy<A> value;
};
struct LaterK {
  template <class A>
  using type = Later<A>;
};
}  // namespace

template <>
struct orlith::Functor<LaterK> {
  template <class F, class A>
  static Later<ResultOf<F, A>> fmap(F&& f, const Later<A>& x) {
    using B = ResultOf<F, A>;
    // f is stored by value in the closure because the mapped value may be forced long after this
    // call, when a reference could dangle.
    return {Lazy<B>::deferOn([f = std::decay_t<F>(std::forward<F>(f))](const A& a) { return std::invoke(f, a); },
                             x.value)};
  }
};
template <>
struct distrel::Distributive<LaterK> {
  template <class F, class X>
  static auto distribute(const Lazy<X>& x) {
    using C = distrel::Distributed<F, X>;
    // The whole mapping sits inside deferOn, so neither the structure nor any element's value is
    // forced before the result is.
    return Later<C>{Lazy<C>::deferOn(
        [](const X& v) { return Functor<F>::fmap([](const auto& l) { return l.value.force(); }, v); }, x)};
  }
};

TEST(Defaults, CollectLeavesTheStructureToDistribute) {
  int hCalls = 0;
  auto h = [&hCalls](int a) {
    ++hCalls;
    return Later<int>{Lazy<int>::value(a * 2)};
  };
  // Nothing is mapped until the result is used, and then each element once.
  fixture::countedMaps() = 0;
  auto r = distrel::collect<LaterK, CountedK>(h, Counted<int>{{1, 2, 3}});
  // A default collect that mapped h eagerly would already show three calls here.
  EXPECT_EQ(hCalls, 0);
  EXPECT_EQ(fixture::countedMaps(), 0);
  EXPECT_EQ(r.value.force().items, (std::vector<int>{2, 4, 6}));
  EXPECT_EQ(hCalls, 3);
  // A structure that fails surfaces only where the result is used.
  auto bad = distrel::collect<LaterK, VectorK>(h, fixture::failing<std::vector<int>>());
  EXPECT_THROW(bad.value.force(), std::runtime_error);
  // Without a structure, collect returns a function that takes it later; this path has to defer
  // the failure as well.
  auto prepared = distrel::collect<LaterK, VectorK>(h);
  auto fromPrepared = prepared(fixture::failing<std::vector<int>>());
  EXPECT_THROW(fromPrepared.value.force(), std::runtime_error);
}
