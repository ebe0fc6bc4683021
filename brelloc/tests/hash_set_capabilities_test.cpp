// The set as a monoid and as a foldable structure: nesting of the monoidal folds,
// the empty-structure errors, stimes, and elem's hash-free scan.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brelloc/hash_set.hpp"
#include "support.hpp"

using namespace brelloc_test;
using Set = brelloc::HashSet<Key>;
using brelloc::setFromList;

namespace {

// A string monoid that counts its combinations.
struct Traced {
  std::string s;
  // The count is a function-local static shared by every Traced, so it runs on from one fold to
  // the next until a test sets it back to zero.
  static int& calls() {
    static int n = 0;
    return n;
  }
};

// Keeps the tag beside the id in iteration order: equality goes by id, so only the tag shows which
// of two equal elements was stored.
std::vector<std::pair<int, int>> stored(const Set& s) {
  std::vector<std::pair<int, int>> out;
  for (const Key& k : s) out.emplace_back(k.id, k.tag);
  return out;
}

// Three leaves 0, 1, 2 under the root and a collision of 3 and 4.
Set sample() { return setFromList({key(0, 0), key(1, 1), key(2, 2), key(3, 3), key(3, 4)}); }

}  // namespace

// The parentheses record how the combinations nest, and the visible unit "e" shows whether a fold
// started from mempty. Combining 3 and 4 gives "(34)".
template <>
struct orlith::Monoid<Traced> {
  static Traced mempty() { return Traced{"e"}; }
  static Traced mappend(const Traced& a, const Traced& b) {
    ++Traced::calls();
    return Traced{"(" + a.s + b.s + ")"};
  }
};

TEST(HashSetFoldable, MonoidalFoldsNestAsDocumented) {
  auto f = [](const Key& k) { return Traced{std::to_string(k.id)}; };
  struct Case {
    const char* what;
    Set s;
    std::string lazy, strict;
    int lazyCalls;
  };
  // The lazy fold nests to the right and leaves the unit out, so five elements need four
  // combinations and one element needs none. The strict fold starts from "e" and nests to the
  // left, so a single 7 already gives "(e7)".
  const std::vector<Case> cases = {
      {"empty", Set{}, "e", "e", 0},
      {"one element", setFromList({key(7, 7)}), "7", "(e7)", 0},
      {"branch with a collision", sample(), "(0(1(2(34))))", "(((((e0)1)2)3)4)", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Traced::calls() = 0;
    EXPECT_EQ(brelloc::foldMap(f, c.s).s, c.lazy);
    // Read before foldMapStrict runs, because that fold adds its own combinations to the same
    // counter.
    EXPECT_EQ(Traced::calls(), c.lazyCalls);
    EXPECT_EQ(brelloc::foldMapStrict(f, c.s).s, c.strict);
  }
  auto name = [](const Key& k) { return std::to_string(k.id); };
  // Each step appends a digit to the accumulator. From the right it grows 4, 43, 432, 4321, 43210;
  // from the left it starts at 0, so the leading digit vanishes and 1234 remains.
  EXPECT_EQ(brelloc::foldr1([](const Key& k, Key acc) { return key(0, acc.id * 10 + k.id); }, sample()).id, 43210);
  EXPECT_EQ(brelloc::foldl1([](Key acc, const Key& k) { return key(0, acc.id * 10 + k.id); }, sample()).id, 1234);
  EXPECT_EQ(brelloc::foldMapStrict(name, sample()), "01234");
}

TEST(HashSetFoldable, EmptyStructureErrors) {
  brelloc::HashSet<int> e;
  // Turns an ErrorCall into its text. Any other exception escapes and fails the test, and a call
  // that returns normally gives "no error", which matches none of the expected messages.
  auto message = [](auto&& f) -> std::string {
    try {
      f();
    } catch (const orlith::ErrorCall& err) {
      return err.what();
    }
    return "no error";
  };
  EXPECT_EQ(message([&] { (void)brelloc::foldr1([](int a, int b) { return a + b; }, e); }), "foldr1: empty structure");
  EXPECT_EQ(message([&] { (void)brelloc::foldl1([](int a, int b) { return a + b; }, e); }), "foldl1: empty structure");
  EXPECT_EQ(message([&] { (void)brelloc::maximum(e); }), "maximum: empty structure");
  EXPECT_EQ(message([&] { (void)brelloc::minimum(e); }), "minimum: empty structure");
  EXPECT_EQ(brelloc::sum(e), 0);
  EXPECT_EQ(brelloc::product(e), 1);
  brelloc::HashSet<int> s = setFromList({3, -4, 5});
  EXPECT_EQ(brelloc::sum(s), 4);
  EXPECT_EQ(brelloc::product(s), -60);
  EXPECT_EQ(brelloc::maximum(s), 5);
  EXPECT_EQ(brelloc::minimum(s), -4);
  EXPECT_EQ(brelloc::length(s), 3);
  EXPECT_EQ(brelloc::fold(brelloc::HashSet<std::string>(setFromList({std::string("a")}))), "a");
}

TEST(HashSetFoldable, ElemScansWithoutHashing) {
  Set s = setFromList({key(1, 1), key(2, 2)});
  // Cleared after the set is built, so that only the work done by elem is recorded.
  hashCalls() = 0;
  comparisons().clear();
  EXPECT_TRUE(brelloc::elem(key(999, 2, 50), s));  // equal under ==, different hash
  // Shares hash 1 with a stored element but has id 3, so equal hashes alone must not count as a
  // match.
  EXPECT_FALSE(brelloc::elem(key(1, 3, 50), s));
  EXPECT_EQ(hashCalls(), 0);
  ASSERT_FALSE(comparisons().empty());
  EXPECT_EQ(comparisons().front().first, 50);  // the argument on the left
  EXPECT_FALSE(brelloc::elem(key(1, 1), Set{}));
}

TEST(HashSetMonoid, UnionLawsAsImplemented) {
  Set a = setFromList({key(5, 1, 1)});
  Set b = setFromList({key(5, 1, 2), key(6, 2, 2)});
  Set c = setFromList({key(5, 1, 3), key(7, 3, 3)});
  EXPECT_EQ(stored(brelloc::mappend(a, b)), (std::vector<std::pair<int, int>>{{1, 1}, {2, 2}}));
  // The leftmost operand holding an element supplies it: id 1 is in all three sets and keeps tag 2
  // from b, while id 3 comes from c.
  EXPECT_EQ(stored(brelloc::sconcat(b, {c, a})), (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}, {3, 3}}));
  EXPECT_EQ(brelloc::internal::view(brelloc::sconcat(a, {}).asMap()).id(),
            brelloc::internal::view(a.asMap()).id());
  EXPECT_EQ(brelloc::internal::view(brelloc::mconcat<Key>({c}).asMap()).id(),
            brelloc::internal::view(c.asMap()).id());
  EXPECT_TRUE(brelloc::mconcat<Key>({}).empty());
  EXPECT_EQ(stored(brelloc::mconcat<Key>({c, b, a})), (std::vector<std::pair<int, int>>{{1, 3}, {2, 2}, {3, 3}}));
  EXPECT_TRUE(brelloc::mempty<Key>().empty());
  EXPECT_EQ(stored(orlith::Monoid<Set>::mappend(c, a)), stored(brelloc::union_(c, a)));

  // Union with itself adds nothing, so repeating b must hand back the same root and not just an
  // equal set. Zero repetitions give the empty set, and a negative count raises.
  EXPECT_EQ(brelloc::internal::view(brelloc::stimes(3, b).asMap()).id(), brelloc::internal::view(b.asMap()).id());
  EXPECT_TRUE(brelloc::stimes(0, b).empty());
  EXPECT_THROW((void)brelloc::stimes(-1, b), orlith::ErrorCall);
  // The count passed in does not limit the result: with -7 both elements are still stored.
  EXPECT_EQ(brelloc::size(brelloc::setFromListN(-7, std::vector<Key>{key(1, 1), key(2, 2)})), 2);
}
