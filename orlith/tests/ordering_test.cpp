// Ordering is three-valued and never a truth value; everything else code does with
// it still works: comparing, switching, hashing, printing, constant evaluation and
// use as a template argument.
#include <gtest/gtest.h>

#include <algorithm>
#include <concepts>
#include <functional>
#include <sstream>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "orlith/value/ordering.hpp"

using orlith::Ordering;

namespace {

static_assert(!std::is_convertible_v<Ordering, bool>);
static_assert(!std::is_convertible_v<Ordering, int>);
static_assert(!std::is_constructible_v<int, Ordering>);
// A predicate's result must be usable as a truth value, so a comparison passed by mistake to an
// algorithm constrained this way is rejected at compile time.
static_assert(!std::predicate<Ordering (*)(int, int), int, int>, "a comparison is no predicate");

static_assert(orlith::compare(1, 2) == Ordering::LT && orlith::compare(2, 2) == Ordering::EQ &&
              orlith::compare(3, 2) == Ordering::GT);
static_assert(Ordering::LT < Ordering::EQ && Ordering::EQ < Ordering::GT);
static_assert(Ordering{} == Ordering::LT, "value-initialised as the first value, as an enumeration would be");

// Instantiating this with GT compiles only while Ordering is usable as a template parameter.
template <Ordering O>
constexpr const char* nameOf() {
  return O == Ordering::LT ? "LT" : O == Ordering::EQ ? "EQ" : "GT";
}
static_assert(std::string_view(nameOf<Ordering::GT>()) == "GT");

int viaSwitch(Ordering o) {
  switch (o) {
    case Ordering::LT:
      return -1;
    case Ordering::EQ:
      return 0;
    case Ordering::GT:
      return 1;
  }
  // Reached only when no case matched; 2 is none of the expected results, so the test would show
  // it.
  return 2;
}

TEST(Ordering, SwitchesHashesAndPrints) {
  const std::vector<Ordering> all{Ordering::LT, Ordering::EQ, Ordering::GT};
  std::vector<int> switched;
  std::ostringstream printed;
  for (Ordering o : all) {
    switched.push_back(viaSwitch(o));
    printed << o << ' ';
  }
  EXPECT_EQ(switched, (std::vector<int>{-1, 0, 1}));
  EXPECT_EQ(printed.str(), "LT EQ GT ");
  std::unordered_set<Ordering> set(all.begin(), all.end());
  // This gives GT, which the set already holds. The size stays 3 only if equal values also hash
  // alike.
  set.insert(orlith::compare(5, 1));
  EXPECT_EQ(set.size(), 3u);
}

TEST(Ordering, ComparisonBecomesALessBySayingSo) {
  std::vector<int> v{3, 1, 2, 1};
  auto cmp = [](int a, int b) { return orlith::compare(a, b); };
  // std::sort needs a strict order: testing for LT answers false for the two equal 1s in either
  // direction, where accepting EQ as well would break its precondition.
  std::sort(v.begin(), v.end(), [&](int a, int b) { return cmp(a, b) == Ordering::LT; });
  EXPECT_EQ(v, (std::vector<int>{1, 1, 2, 3}));
}

}  // namespace
