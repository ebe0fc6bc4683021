/*
 * Exercises generic traversal of values through their Data descriptions, with a local Point type
 * showing what a hand-written description must supply. gfoldl takes a value apart child by child
 * and gunfold builds one from a constructor; the one-level maps are checked first, then the
 * traversals that reach every depth. Descriptors from a second module test that constructors
 * compare by meaning and not by address. The closing tests use very long lists, where recursion
 * per element would run out of stack.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "orlith/generic/data.hpp"
#include "hidden/module.hpp"

using namespace orlith;

namespace {

// A user type describing itself.
struct Point {
  std::int64_t x;
  std::string label;
  friend bool operator==(const Point&, const Point&) = default;
};

}  // namespace

// Stands outside the unnamed namespace because a specialization must be declared in a namespace
// enclosing its template. It also has to come before the first use that would instantiate
// Data<Point>.
template <>
struct orlith::Data<Point> : DataDefaults<Point> {
  static TypeRep typeRep() { return mkTyConApp(TyCon{"Point", "Test.Geometry", "test", 0}); }
  static const DataType& dataTypeOf(const Point&) {
    // A single static descriptor serves every Point, which is what lets the test below compare
    // descriptor addresses. The field names follow the order in which gfoldl visits the children.
    static const DataType dt("Test.Geometry.Point", {{"Point", {"x", "label"}}});
    return dt;
  }
  // Constructor indices count from 1.
  static Constr toConstr(const Point& p) { return dataTypeOf(p).indexConstr(1); }
  static auto ctor() {
    // Curried, because k supplies one child at a time: ctor()(7)("seven") builds the Point. The
    // order of parameters has to match the order of children in gfoldl and gunfold.
    return [](std::int64_t x) { return [x](const std::string& l) { return Point{x, l}; }; };
  }
  template <class K, class Z>
  static auto gfoldl(K&& k, Z&& z, const Point& p) {
    // z wraps the bare constructor, the inner k feeds it x and the outer k feeds the result label.
    // Children are therefore handled left to right.
    return k(k(z(ctor()), p.x), p.label);
  }
  template <class K, class Z>
  static auto gunfold(K&& k, Z&& z, const Constr& c) {
    // Called only for its check: the index is dropped, but a constructor without one raises
    // ErrorCall here.
    constrIndex(c);
    // No value exists yet, so each Tag tells k only the type of the child it must provide.
    return k(k(z(ctor()), Tag<std::int64_t>{}), Tag<std::string>{});
  }
};

namespace {

// Acts on Int64 alone and hands values of other types back unchanged, so it can be applied to any
// child.
auto incInts = mkT<std::int64_t>([](std::int64_t i) { return i + 1; });

TEST(Reflection, DescriptorsAndTypeRepresentations) {
  Point p{1, "a"};
  Constr c = toConstr(p);
  EXPECT_EQ(c.name(), "Point");
  EXPECT_EQ(c.fields(), (std::vector<std::string>{"x", "label"}));
  EXPECT_EQ(c.fixity(), Fixity::Prefix);
  EXPECT_EQ(constrIndex(c), 1);
  EXPECT_EQ(c.dataType().name(), "Test.Geometry.Point");
  EXPECT_EQ(&c.dataType(), &dataTypeOf(p));

  EXPECT_EQ(toConstr(std::optional<int>()).name(), "Nothing");
  // A module built with hidden symbols has descriptors of its own: its constructors
  // are still the same constructors.
  EXPECT_EQ(hidden_module::constrOf(std::optional<int>(3)), toConstr(std::optional<int>(4)));
  EXPECT_NE(hidden_module::constrOf(std::optional<int>()), toConstr(std::optional<int>(4)));
  // Constructors of primitives are told apart by value, so 5 and 6 differ, whereas Just 3 and Just
  // 4 above share one constructor.
  EXPECT_EQ(hidden_module::constrOf(5), toConstr(5));
  EXPECT_NE(hidden_module::constrOf(5), toConstr(6));
  EXPECT_EQ(constrIndex(toConstr(std::optional<int>(3))), 2);
  EXPECT_EQ(toConstr(List<int>::cons(1, {})).fixity(), Fixity::Infix);
  EXPECT_EQ(toConstr(true).name(), "True");

  TypeRep t = typeRep<std::pair<std::int64_t, std::optional<std::string>>>();
  // A type argument that is itself an application is put in parentheses.
  EXPECT_EQ(t.show(), "(,) Int64 (Maybe String)");
  EXPECT_EQ(t.con.arity, 2);
  EXPECT_EQ(t, (typeRep<std::pair<std::int64_t, std::optional<std::string>>>()));
  EXPECT_NE(t, (typeRep<std::pair<std::int64_t, std::optional<std::int64_t>>>()));

  // Primitive descriptors have no index.
  Constr five = toConstr(std::int64_t{5});
  EXPECT_EQ(five.name(), "5");
  EXPECT_FALSE(five.dataType().isAlgebraic());
  EXPECT_THROW(constrIndex(five), ErrorCall);
}

TEST(Reflection, GunfoldBuildsByConstructor) {
  // A builder that supplies a fixed value for each child type.
  auto k = [](auto c, auto tag) {
    using D = typename decltype(tag)::type;
    // The choice must be made at compile time: c accepts just the type named by the tag, so the
    // other branch would not compile.
    if constexpr (std::is_same_v<D, std::int64_t>) {
      return c(std::int64_t{7});
    } else {
      return c(std::string("seven"));
    }
  };
  auto z = [](auto ctor) { return ctor; };
  // With z returning the constructor as it is, gunfold yields a plain value. For the optional,
  // index 2 asks k for one child and index 1 asks for none.
  EXPECT_EQ(Data<Point>::gunfold(k, z, dataTypeOf(Point{}).indexConstr(1)), (Point{7, "seven"}));
  const DataType& maybe = dataTypeOf(std::optional<std::int64_t>());
  EXPECT_EQ(Data<std::optional<std::int64_t>>::gunfold(k, z, maybe.indexConstr(2)), std::optional<std::int64_t>(7));
  EXPECT_EQ(Data<std::optional<std::int64_t>>::gunfold(k, z, maybe.indexConstr(1)), std::nullopt);
  // A primitive has no constructor function to feed, so building one this way is an error.
  EXPECT_THROW((void)Data<std::int64_t>::gunfold(k, z, toConstr(std::int64_t{1})), ErrorCall);
}

TEST(Reflection, OneLevelMaps) {
  Point p{1, "a"};
  EXPECT_EQ(gmapT(incInts, p), (Point{2, "a"}));
  auto name = [](const auto& c) { return typeRep<std::decay_t<decltype(c)>>().show(); };
  EXPECT_EQ(gmapQ<std::string>(name, p), (std::vector<std::string>{"Int64", "String"}));
  // The added parentheses expose the nesting: the left fold starts with "(r Int64)", the right
  // fold with "(String r)".
  auto cat = [](std::string a, std::string b) { return "(" + a + " " + b + ")"; };
  EXPECT_EQ(gmapQl(cat, std::string("r"), name, p), "((r Int64) String)");
  EXPECT_EQ(gmapQr(cat, std::string("r"), name, p), "(Int64 (String r))");
  // Children count from 0, unlike constructors, so 1 is the label and 2 is already out of range.
  EXPECT_EQ(gmapQi<std::string>(1, name, p), "String");
  try {
    (void)gmapQi<std::string>(2, name, p);
    FAIL() << "no child 2";
  } catch (const ErrorCall& e) {
    EXPECT_EQ(e.message(), "Maybe.fromJust: Nothing");
    ASSERT_TRUE(e.callStack());
    EXPECT_EQ(e.callStack()->entries.back().module, "Platform.Data");
  }
  // A primitive has no children, so even index 0 fails.
  EXPECT_THROW((void)gmapQi<std::string>(0, name, std::int64_t{3}), ErrorCall);
}

// f for the effectful maps: doubles an Int64, fails on anything else, recording each call.
struct Recorder {
  // A pointer, so that the const run can append and copies of the recorder share one log; the
  // vector must outlive them.
  std::vector<std::string>* log;
  template <class K, class D>
  Ap<K, D> run(const D& d) const {
    log->push_back(typeRep<D>().show());
    // Int64 3 becomes 6. Other types fail where the effect has an mzero; one without it, such as
    // IdentityK here, keeps the value instead.
    if constexpr (std::is_same_v<D, std::int64_t>) {
      return Monad<K>::pure(D(d * 2));
    } else if constexpr (requires { MonadPlus<K>::template mzero<D>(); }) {
      return MonadPlus<K>::template mzero<D>();
    } else {
      return Monad<K>::pure(d);
    }
  }
};

TEST(Reflection, EffectfulMaps) {
  std::vector<std::string> log;
  Recorder r{&log};
  Point p{3, "b"};
  auto fI = [&](const auto& d) { return r.run<IdentityK>(d); };
  auto fO = [&](const auto& d) { return r.run<OptionalK>(d); };
  auto fV = [&](const auto& d) { return r.run<VectorK>(d); };

  EXPECT_EQ(gmapM<IdentityK>(fI, p).value, (Point{6, "b"}));
  // Each child is visited once, in field order.
  EXPECT_EQ(log, (std::vector<std::string>{"Int64", "String"}));
  log.clear();
  EXPECT_EQ(gmapM<OptionalK>(fO, p), std::nullopt);  // the text child fails
  // Here a failing child is kept as it was, provided some child succeeds. The optional string
  // below has only a failing child, so the whole result is empty.
  EXPECT_EQ(gmapMp<OptionalK>(fO, p), (Point{6, "b"}));
  EXPECT_EQ(gmapMo<OptionalK>(fO, p), (Point{6, "b"}));
  EXPECT_EQ(gmapMp<OptionalK>(fO, std::optional<std::string>("x")), std::nullopt);
  EXPECT_EQ(gmapMp<VectorK>(fV, p), (std::vector<Point>{{6, "b"}}));
  // Both children succeed: gmapMo transforms one, gmapMp every combination with a change.
  auto both = [](const auto& d) {
    using D = std::decay_t<decltype(d)>;
    return std::vector<D>{d, d};
  };
  std::pair<std::int64_t, std::int64_t> q{1, 2};
  // Three choices per child (two results of f, or kept), less the one that changes nothing.
  EXPECT_EQ(gmapMp<VectorK>(both, q).size(), 8u);
  // Two results change only the first number and two only the second, 2 + 2 = 4. gmapM must change
  // both, 2 * 2 = 4. Equal results are not merged.
  EXPECT_EQ(gmapMo<VectorK>(both, q).size(), 4u);
  EXPECT_EQ(gmapM<VectorK>(both, q).size(), 4u);
}

// Names the pair template without its arguments, so ext2T can match a pair of any two types.
struct PairK {
  template <class A, class B>
  using type = std::pair<A, B>;
};

TEST(Reflection, CastsAndExtensions) {
  EXPECT_EQ(cast<int>(3), std::optional<int>(3));
  // The types must be identical; that an int converts to long does not count.
  EXPECT_EQ(cast<long>(3), std::nullopt);
  auto q = mkQ<std::string, int>(0, [](const std::string& s) { return static_cast<int>(s.size()); });
  EXPECT_EQ(q(std::string("abc")), 3);
  EXPECT_EQ(q(5), 0);
  // A case for every optional, whatever its element type.
  auto isJust = ext1Q<OptionalK, int>([](const auto&) { return -1; }, [](const auto& o) { return o ? 1 : 0; });
  EXPECT_EQ(isJust(std::optional<std::string>("a")), 1);
  EXPECT_EQ(isJust(std::optional<int>()), 0);
  // A list is no optional, so the general case answers with -1.
  EXPECT_EQ(isJust(List<int>()), -1);
  auto swapInts = ext2T<PairK>([](const auto& x) { return x; }, [](const auto& pr) {
    using P = std::decay_t<decltype(pr)>;
    // Swapping keeps the type P only when both halves have the same type; other pairs pass through
    // unchanged.
    if constexpr (std::is_same_v<typename P::first_type, typename P::second_type>) {
      return P(pr.second, pr.first);
    } else {
      return pr;
    }
  });
  EXPECT_EQ(swapInts(std::pair<int, int>(1, 2)), (std::pair<int, int>(2, 1)));
  EXPECT_EQ(swapInts(7), 7);
}

TEST(Reflection, WholeValueTraversals) {
  using Row = std::pair<std::int64_t, std::optional<std::int64_t>>;
  List<Row> xs = List<Row>::fromVector({{1, 2}, {3, std::nullopt}});
  List<Row> ys = everywhere(incInts, xs);
  // The function reaches integers inside the pair and inside the optional, each exactly once: (1,
  // Just 2) becomes (2, Just 3).
  EXPECT_EQ(ys.toVector(), (std::vector<Row>{{2, 3}, {4, std::nullopt}}));
  auto sum = everything([](std::int64_t a, std::int64_t b) { return a + b; },
                        mkQ<std::int64_t, std::int64_t>(0, [](std::int64_t i) { return i; }), xs);
  // 1 + 2 + 3; the string-free parts without an Int64 of their own contribute the default 0.
  EXPECT_EQ(sum, 6);
  EXPECT_EQ(listify<std::int64_t>([](std::int64_t i) { return i > 1; }, xs), (std::vector<std::int64_t>{2, 3}));
}

TEST(Reflection, LongListsTraverseWithoutOverflow) {
  std::vector<std::int64_t> v(200000);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::int64_t>(i);
  List<std::int64_t> xs = List<std::int64_t>::fromVector(v);
  List<std::int64_t> ys = everywhere(incInts, xs);
  EXPECT_EQ(ys.size(), v.size());
  EXPECT_EQ(*ys.begin(), 1);
  // After the increment the list holds 1 to 200000, so just 100000 and 200000 match; the original
  // 0 is now 1.
  EXPECT_EQ(listify<std::int64_t>([](std::int64_t i) { return i % 100000 == 0; }, ys).size(), 2u);
}

TEST(List, SharesTailsAndReleasesLongChains) {
  List<int> a = List<int>::fromVector({1, 2, 3});
  // The new cell points at a's chain, and a itself stays as it was.
  List<int> b = List<int>::cons(0, a);
  EXPECT_EQ(b.tail(), a);
  EXPECT_EQ(b.toVector(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_THROW((void)List<int>().head(), std::out_of_range);
  List<int> big;
  // Moving big hands the chain to the new cell. Leaving the test then releases a million linked
  // cells, which must not take one nested call per cell.
  for (int i = 0; i < 1000000; ++i) big = List<int>::cons(i, std::move(big));
  EXPECT_EQ(big.size(), 1000000u);
}

}  // namespace
