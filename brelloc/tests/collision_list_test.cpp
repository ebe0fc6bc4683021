// Collision-array helpers and the order-independent list comparisons.
#include <gmock/gmock.h>

#include <algorithm>

#include "brelloc/internal/list.hpp"
#include "support.hpp"

using namespace brelloc_test;
namespace bi = brelloc::internal;
using brelloc::Value;
using orlith::Ordering;

namespace {

using P = bi::Pair<Key, int>;

// Owns a collision node built from the pairs (any count).
struct Coll {
  // Holds one reference, which the destructor gives up.
  bi::Node<Key, int>* node;
  // The hash 7 matches the keys that pr builds.
  explicit Coll(std::vector<P> ps) : node(bi::makeCollision<Key, int>(7, ps)) {}
  // Takes over the reference a helper returns. When updateWithValue hands back its input node, two
  // Coll objects release the same node, so that result has to carry a reference of its own.
  explicit Coll(bi::Node<Key, int>* n) : node(n) {}
  // A copy would release the same reference a second time.
  Coll(const Coll&) = delete;
  ~Coll() { bi::release(node); }
  // The pointer is borrowed. A call on a temporary Coll is valid only until the end of the full
  // expression, which suffices for passing it straight to a helper.
  bi::CollisionNode<Key, int>* get() const { return bi::asCollision(node); }
  std::vector<std::pair<int, int>> idsAndValues() const {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < get()->count(); ++i) out.emplace_back(get()->pairs()[i].key.id, get()->pairs()[i].value.force());
    return out;
  }
  int tag(int i) const { return get()->pairs()[i].key.tag; }
};

P pr(int id, int v, int tag = 0) { return P{key(7, id, tag), Value<int>(v)}; }

// Serves the cases where no key matches, so its result never shows in the expected lists.
auto firstOfThree = [](const Key&, const Value<int>& newer, const Value<int>&) { return newer; };

}  // namespace

TEST(CollisionArray, IndexOfSearchesFromTheStartWithTheSearchedKeyLeft) {
  // The vector type is spelled out because bare braces could also match the node pointer
  // constructor.
  Coll empty(std::vector<P>{});
  EXPECT_FALSE(bi::indexOf(key(7, 1), empty.get()));
  Coll a({pr(1, 1, 1), pr(2, 2, 2), pr(3, 3, 3)});
  comparisons().clear();
  EXPECT_EQ(bi::indexOf(key(7, 2, 9), a.get()), 1);
  // Tag 9 is the searched key and stands on the left each time. The scan ends at the match in
  // position 1, so tag 3 is not compared.
  EXPECT_THAT(comparisons(), testing::ElementsAre(std::make_pair(9, 1), std::make_pair(9, 2)));
}

TEST(CollisionArray, UpdateOrSnocReplacesInPlaceOrAppends) {
  Coll a({pr(1, 1), pr(2, 2)});
  Coll appended(bi::updateOrSnocWithKey(firstOfThree, key(7, 3), Value<int>(9), a.get()));
  EXPECT_THAT(appended.idsAndValues(), testing::ElementsAre(std::make_pair(1, 1), std::make_pair(2, 2), std::make_pair(3, 9)));
  int calls = 0;
  // The function runs at once, with the caller's key and the new value before the stored one: 4 *
  // 10 + 2 = 42. The caller's key object also replaces the stored one, as tag 5 shows.
  Coll replaced(bi::updateOrSnocWithKey(
      [&](const Key& k, const Value<int>& nv, const Value<int>& old) {
        ++calls;
        EXPECT_EQ(k.tag, 5);
        return Value<int>(nv.force() * 10 + old.force());
      },
      key(7, 2, 5), Value<int>(4), a.get()));
  EXPECT_EQ(calls, 1);
  EXPECT_THAT(replaced.idsAndValues(), testing::ElementsAre(std::make_pair(1, 1), std::make_pair(2, 42)));
  EXPECT_EQ(replaced.tag(1), 5);
  // f returning the stored value still gives a new array.
  Coll same(bi::updateOrSnocWithKey([](const Key&, const Value<int>&, const Value<int>& old) { return old; }, key(7, 1),
                                    Value<int>(0), a.get()));
  EXPECT_NE(same.node, a.node);
}

TEST(CollisionArray, UpdateWithValueKeepsTheArrayWhenNothingChanges) {
  // Only a value stored as a cell can be recognised as the very same object when the function
  // returns it. An inline value would make the identity case below build a new array.
  auto cell = orlith::Lazy<int>::value(2);
  Coll a({pr(1, 1), P{key(7, 2), Value<int>(cell)}});
  int calls = 0;
  auto id = [&](const Value<int>& y) {
    ++calls;
    return y;
  };
  Coll absent(bi::updateWithValue(id, key(7, 3), a.get()));
  EXPECT_EQ(absent.node, a.node);
  EXPECT_EQ(calls, 0);
  Coll same(bi::updateWithValue(id, key(7, 2), a.get()));
  EXPECT_EQ(same.node, a.node);
  // A changed value gives a new array and also brings in the caller's key, here with tag 8. The
  // unchanged case above keeps the old key along with the node.
  Coll changed(bi::updateWithValue([](const Value<int>& y) { return Value<int>(y.force() + 1); }, key(7, 2, 8), a.get()));
  EXPECT_NE(changed.node, a.node);
  EXPECT_THAT(changed.idsAndValues(), testing::ElementsAre(std::make_pair(1, 1), std::make_pair(2, 3)));
  EXPECT_EQ(changed.tag(1), 8);
}

TEST(CollisionArray, UpdateOrConcatKeepsTheFirstArraysKeysAndOrder) {
  Coll a({pr(1, 1, 1), pr(2, 2, 1)});
  Coll b({pr(3, 3, 2), pr(2, 5, 2), pr(4, 4, 2)});
  std::vector<int> calledFor;
  // Only id 2 is in both arrays, so the function runs once, giving 2 * 100 + 5 = 205 at the
  // position id 2 has in a. The pairs found only in b follow in b's order, 3 and then 4.
  Coll r(bi::updateOrConcatWithKey(
      [&](const Key& k, const Value<int>& va, const Value<int>& vb) {
        calledFor.push_back(k.id);
        EXPECT_EQ(k.tag, 1);
        return Value<int>(va.force() * 100 + vb.force());
      },
      a.get(), b.get()));
  EXPECT_THAT(calledFor, testing::ElementsAre(2));
  EXPECT_THAT(r.idsAndValues(), testing::ElementsAre(std::make_pair(1, 1), std::make_pair(2, 205),
                                                     std::make_pair(3, 3), std::make_pair(4, 4)));
  EXPECT_EQ(r.tag(1), 1);
  Coll disjoint(bi::updateOrConcatWithKey(firstOfThree, a.get(), Coll({pr(9, 9)}).get()));
  EXPECT_THAT(disjoint.idsAndValues(), testing::ElementsAre(std::make_pair(1, 1), std::make_pair(2, 2), std::make_pair(9, 9)));
}

TEST(CollisionArray, SubsetArray) {
  Coll a({pr(1, 1), pr(2, 2)});
  Coll b({pr(2, 2), pr(3, 3), pr(1, 1)});
  int calls = 0;
  auto eq = [&](const Value<int>& x, const Value<int>& y) {
    ++calls;
    return x.force() == y.force();
  };
  comparisons().clear();
  // A longer first array can't be a subset, so the lengths settle it before any key or value is
  // looked at.
  EXPECT_FALSE(bi::subsetArray(eq, b.get(), a.get()));  // longer first array
  EXPECT_TRUE(comparisons().empty());
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(bi::subsetArray(eq, Coll(std::vector<P>{}).get(), a.get()));
  EXPECT_TRUE(bi::subsetArray(eq, a.get(), b.get()));
  // One value comparison for each pair of a, found by key although b holds them in another order.
  // The earlier checks added none.
  EXPECT_EQ(calls, 2);
  Coll c({pr(1, 0), pr(2, 2)});
  calls = 0;
  EXPECT_FALSE(bi::subsetArray(eq, c.get(), b.get()));
  // The values for id 1 differ, 0 against 1, and the search stops there without comparing those of
  // id 2.
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(bi::subsetArray(eq, Coll({pr(5, 5)}).get(), b.get()));
}

// ---- list helpers ----

TEST(ListHelpers, DeleteBy) {
  auto eq = [](int a, int b) { return a == b; };
  // Only the first match goes, so the later 2 stays. A list without a match gives an empty result
  // instead of an unchanged copy.
  EXPECT_THAT(*bi::deleteBy(eq, 2, std::vector<int>{1, 2, 3, 2}), testing::ElementsAre(1, 3, 2));
  EXPECT_FALSE(bi::deleteBy(eq, 5, std::vector<int>{1, 2}));
  EXPECT_FALSE(bi::deleteBy(eq, 5, std::vector<int>{}));
  // An asymmetric relation reveals the operand order: 2 < 1 fails and 2 < 3 holds, so 3 is
  // removed. With the operands swapped, 1 would go.
  EXPECT_THAT(*bi::deleteBy([](int x, int y) { return x < y; }, 2, std::vector<int>{1, 3, 4}), testing::ElementsAre(1, 4));
}

TEST(ListHelpers, IsPermutationByIsGreedy) {
  auto eq = [](int a, int b) { return a == b; };
  using V = std::vector<int>;
  EXPECT_TRUE(bi::isPermutationBy(eq, V{1, 2, 2}, V{2, 1, 2}));
  EXPECT_FALSE(bi::isPermutationBy(eq, V{1, 2}, V{2, 2}));
  EXPECT_TRUE(bi::isPermutationBy(eq, V{}, V{}));
  EXPECT_FALSE(bi::isPermutationBy(eq, V{}, V{1}));
  // f true only for (x1, y1), (x1, y2), (x2, y1): a pairing exists, the greedy one misses it.
  auto rel = [](const std::string& x, const std::string& y) {
    return (x == "x1" && (y == "y1" || y == "y2")) || (x == "x2" && y == "y1");
  };
  // x1 takes y1, the first element it matches, which leaves x2 with only y2. There is no
  // backtracking to give x1 the other partner.
  EXPECT_FALSE(bi::isPermutationBy(rel, std::vector<std::string>{"x1", "x2"}, std::vector<std::string>{"y1", "y2"}));
  // The relation always sees an element of the first list first.
  std::vector<std::pair<int, int>> calls;
  // Values of the first list are below 10 and those of the second above it, so the size of x tells
  // which list it came from.
  bi::isPermutationBy([&](int x, int y) { calls.emplace_back(x, y); return x + 10 == y; }, V{1, 2}, V{12, 11});
  for (auto [x, y] : calls) EXPECT_LT(x, 10);
}

TEST(ListHelpers, UnorderedCompare) {
  auto cmp = [](int a, int b) { return orlith::compare(a, b); };
  using V = std::vector<int>;
  struct Case {
    V as, bs;
    Ordering expected;
  };
  // The results are those of sorting both lists and comparing them element by element, with length
  // deciding only after a common prefix. Thus {2} is greater than the longer {1, 3}, because 2 >
  // 1.
  for (const Case& c : {Case{{3, 1, 2}, {2, 3, 1}, Ordering::EQ}, Case{{1, 2}, {1, 3}, Ordering::LT},
                        Case{{2}, {1, 3}, Ordering::GT}, Case{{1, 2}, {1, 2, 3}, Ordering::LT}, Case{{}, {}, Ordering::EQ},
                        Case{{1}, {}, Ordering::GT}}) {
    EXPECT_EQ(bi::unorderedCompare(cmp, c.as, c.bs), c.expected);
  }
  V xs{3, 1, 2};
  // next_permutation reaches every order only when it starts from the sorted one. Both loops
  // together try 6 * 6 = 36 pairs of orders, and each must give LT because 3 < 4 in the last
  // sorted place.
  std::sort(xs.begin(), xs.end());
  do {
    V ys{1, 2, 4};
    do {
      EXPECT_EQ(bi::unorderedCompare(cmp, xs, ys), Ordering::LT);
    } while (std::next_permutation(ys.begin(), ys.end()));
  } while (std::next_permutation(xs.begin(), xs.end()));
}
