// What gets evaluated, how often and in which order.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support.hpp"

using namespace orlith;
using fixture::Counted;
using fixture::CountedK;

namespace {

// The order of the steps is part of the check: counts are read before anything is forced, then the
// left half is forced while the right must stay unevaluated, and only then is the right forced and
// the totals compared.
template <class G>
void checkProductSharesOneMapping() {
  // G is a product of two identity-like halves.
  int hCalls = 0;
  auto h = [&hCalls](int a) {
    ++hCalls;
    // The two products are different types built in different ways. With if constexpr only the
    // chosen branch takes part in deducing the return type of h.
    if constexpr (std::is_same_v<G, FProductK<IdentityK, IdentityK>>)
      return pair<IdentityK, IdentityK, int>({a}, {-a});
    else
      return Prod1<Par1K, Par1K, int>{Lazy<Par1<int>>::value({a}), Lazy<Par1<int>>::value({-a})};
  };
  // The counter is shared by the Counted mappings of all tests, so it has to be cleared before the
  // call being measured.
  fixture::countedMaps() = 0;
  auto r = distrel::collect<G, CountedK>(h, Counted<int>{{1, 2, 3}});
  // Building the product must do no work at all; the mapping by h waits until a half is forced.
  EXPECT_EQ(hCalls, 0);
  EXPECT_EQ(fixture::countedMaps(), 0);
  const auto& l = r.left.force();
  EXPECT_FALSE(r.right.isEvaluated()) << "using the left half computes nothing of the right";
  const auto& rr = r.right.force();
  // Three calls for three elements, where mapping by h separately for each half would give six.
  EXPECT_EQ(hCalls, 3) << "h once per element for both halves";
  // One shared mapping by h, then one selection per half.
  EXPECT_EQ(fixture::countedMaps(), 3);
  if constexpr (std::is_same_v<G, FProductK<IdentityK, IdentityK>>) {
    EXPECT_EQ(l.value.items, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(rr.value.items, (std::vector<int>{-1, -2, -3}));
  } else {
    EXPECT_EQ(l.unPar1.items, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(rr.unPar1.items, (std::vector<int>{-1, -2, -3}));
  }
}

TEST(Laziness, ProductsMapOnceAndComputeEachHalfOnDemand) {
  checkProductSharesOneMapping<FProductK<IdentityK, IdentityK>>();
  checkProductSharesOneMapping<Prod1K<Par1K, Par1K>>();

  // A half whose elements fail does not stop the other half.
  using G = FProductK<IdentityK, IdentityK>;
  // The left half holds a ready value and the right one throws when forced, so the two halves of
  // the distributed result can be told apart by whether they fail.
  std::vector<Ap<G, int>> x{{Lazy<Identity<int>>::value({1}), fixture::failing<Identity<int>>("right")}};
  auto d = distrel::distribute<G, VectorK>(x);
  EXPECT_EQ(d.left.force().value, (std::vector<int>{1}));
  EXPECT_THROW(d.right.force(), std::runtime_error);
}

// A value whose copy fails once it is armed.
struct Bomb {
  bool armed = false;
  int value = 0;
  Bomb(bool a, int v) : armed(a), value(v) {}
  // Moving never throws, even when armed, so a Bomb can be placed into containers and aggregates
  // without setting it off.
  Bomb(Bomb&&) noexcept = default;
  // The members are copied before the check, but a throw here still means that no new object comes
  // into being.
  Bomb(const Bomb& o) : armed(o.armed), value(o.value) {
    if (armed) throw std::runtime_error("copied");
  }
  // Declaring a move constructor would otherwise leave copy assignment deleted. Assignment does
  // not check armed and so does not throw.
  Bomb& operator=(const Bomb&) = default;
};

TEST(Laziness, ComplexMapsRealPartsFirstAndStopsOnTheirFailure) {
  // mapsStarted is the number of mappings begun by the time the exception leaves distribute,
  // including the one that failed.
  struct Case {
    bool realFails, imagFails;
    int mapsStarted;
  };
  // A failing imaginary part is reached only after the real mapping has finished, hence 2; a
  // failing real part ends the work at 1, whether or not the other would fail too. With the order
  // reversed, the first two counts would be exchanged.
  for (Case c : {Case{false, true, 2}, Case{true, false, 1}, Case{true, true, 1}}) {
    Counted<Complex<Bomb>> x;
    // The element is passed as a temporary so that it can be moved in. Copying an armed Bomb here
    // would throw during the setup, outside EXPECT_THROW.
    x.items.push_back(Complex<Bomb>{Bomb(c.realFails, 1), Bomb(c.imagFails, 2)});
    fixture::countedMaps() = 0;
    // x is moved for the same reason: a copy made for the call would throw before any mapping had
    // started and spoil the count.
    EXPECT_THROW((void)(distrel::distribute<ComplexK, CountedK>(std::move(x))), std::runtime_error);
    EXPECT_EQ(fixture::countedMaps(), c.mapsStarted) << c.realFails << c.imagFails;
  }
  // collect shares the one mapping by h.
  int hCalls = 0;
  fixture::countedMaps() = 0;
  auto r = distrel::collect<ComplexK, CountedK>(
      [&hCalls](int a) {
        ++hCalls;
        return Complex<int>{a, -a};
      },
      Counted<int>{{1, 2}});
  EXPECT_EQ(r.real.items, (std::vector<int>{1, 2}));
  EXPECT_EQ(r.imag.items, (std::vector<int>{-1, -2}));
  EXPECT_EQ(hCalls, 2);
  // One mapping by h, then one selection for each of the two parts.
  EXPECT_EQ(fixture::countedMaps(), 3);
  // distributeM: the real action, then the imaginary one, each running x when run.
  int runs = 0;
  auto m = distrel::distributeM<ComplexK, IOK>(fixture::counting(runs, Complex<int>{3, 4}));
  EXPECT_EQ(runs, 0);
  // The imaginary action is run first to show that it does not depend on the real one having run.
  // Each runs x by itself, which gives two runs in total.
  EXPECT_EQ(m.imag.run(), 4);
  EXPECT_EQ(m.real.run(), 3);
  EXPECT_EQ(runs, 2);
}

TEST(Laziness, ConstantsTouchNothing) {
  auto h = [](int) -> Proxy<int> { throw std::logic_error("h"); };
  // A second function is needed because h must return a value of the provider being tested, here
  // U1 instead of Proxy.
  auto hu = [](int) -> U1<int> { throw std::logic_error("h"); };
  auto bad = fixture::failing<std::vector<int>>();
  EXPECT_EQ((distrel::collect<ProxyK, VectorK>(h, bad)), Proxy<std::vector<int>>{});
  EXPECT_EQ((distrel::collect<U1K, VectorK>(hu, bad)), U1<std::vector<int>>{});
  EXPECT_EQ((distrel::distribute<ProxyK, VectorK>(fixture::failing<std::vector<Proxy<int>>>())), Proxy<std::vector<int>>{});
  EXPECT_EQ((distrel::distribute<U1K, OptionalK>(fixture::failing<std::optional<U1<int>>>())), U1<std::optional<int>>{});
  (void)distrel::distributeM<ProxyK, IOK>(fixture::failing<IO<Proxy<int>>>());
  (void)distrel::collectM<U1K, IOK>(hu, fixture::failing<IO<int>>());
  (void)distrel::collectM<ProxyK, OptionalK>(h, fixture::failing<std::optional<int>>());
}

TEST(Laziness, FunctionResultsRecomputePerApplication) {
  int hCalls = 0;
  auto h = [&hCalls](int a) {
    ++hCalls;
    return Fn<int, int>([a](const int& e) { return a + e; });
  };
  fixture::countedMaps() = 0;
  auto f = distrel::collect<FunctionK<int>, CountedK>(h, Counted<int>{{1, 2}});
  EXPECT_EQ(fixture::countedMaps(), 0);
  EXPECT_EQ(f(10).items, (std::vector<int>{11, 12}));
  EXPECT_EQ(f(20).items, (std::vector<int>{21, 22}));
  // Nothing is kept between applications: each of the two maps the structure once and calls h for
  // both elements, giving two mappings and four calls.
  EXPECT_EQ(fixture::countedMaps(), 2);
  EXPECT_EQ(hCalls, 4);

  // The reader runs every element's reader at the one environment it is given.
  using R = ReaderT<std::string, IdentityK, int>;
  // Both readers use the length of the environment, the second doubling it, so "abc" gives {3, 6}
  // when both receive the same string.
  std::vector<R> readers{R{[](const std::string& e) { return Identity<int>{int(e.size())}; }},
                         R{[](const std::string& e) { return Identity<int>{int(e.size()) * 2}; }}};
  auto rd = distrel::distribute<ReaderTK<std::string, IdentityK>, VectorK>(readers);
  EXPECT_EQ(rd.runReaderT("abc").value, (std::vector<int>{3, 6}));
  EXPECT_EQ(rd.runReaderT("").value, (std::vector<int>{0, 0}));

  // collectM forms the mapped action once; every application and run runs x again.
  int runs = 0;
  auto cm = distrel::collectM<FunctionK<int>, IOK>(h, fixture::counting(runs, 5));
  // Cleared after cm is formed, so that only calls made by running the actions count. The stored
  // copy of h refers to this same variable. Each run feeds 5 to h, so cm(1) gives 5 + 1 and cm(2)
  // gives 5 + 2.
  hCalls = 0;
  EXPECT_EQ(cm(1).run(), 6);
  EXPECT_EQ(cm(2).run(), 7);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(hCalls, 2);
}

TEST(Laziness, ResultsOwnWhatTheyUse) {
  // The function and structure are temporaries gone by the time the results run.
  auto f = distrel::collect<FunctionK<int>, VectorK>(
      [offset = std::string("xyz")](int a) {
        // offset is captured by value again, so each inner function owns its string and does not
        // depend on the outer lambda. Applied at 1, the elements 1 and 2 give "xyz2" and "xyz3".
        return Fn<int, std::string>([a, offset](const int& e) { return offset + std::to_string(a + e); });
      },
      std::vector<int>{1, 2});
  EXPECT_EQ(f(1), (std::vector<std::string>{"xyz2", "xyz3"}));
  auto p = distrel::collect<FProductK<IdentityK, IdentityK>, VectorK>(
      [s = std::string("s")](int a) { return pair<IdentityK, IdentityK, std::string>({s}, {std::to_string(a)}); },
      std::vector<int>{1});
  // The right half is forced first, so the shared work has to run from what p itself owns, not
  // from the function and vector passed to collect.
  EXPECT_EQ(p.right.force().value, (std::vector<std::string>{"1"}));
  EXPECT_EQ(p.left.force().value, (std::vector<std::string>{"s"}));
}

}  // namespace
