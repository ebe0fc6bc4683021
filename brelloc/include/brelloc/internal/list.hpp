#pragma once
// Order-independent comparisons of two lists (the contents of collision nodes).
// The relation always receives an element of the first list first.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "brelloc/internal/sorting.hpp"
#include "orlith/capability/invoke.hpp"
#include "orlith/value/ordering.hpp"

namespace brelloc::internal {

// ys without its first element y for which eq(x, y) holds, or nothing when none does.
template <class X, class Y, class Eq>
std::optional<std::vector<Y>> deleteBy(Eq&& eq, const X& x, const std::vector<Y>& ys) {
  for (std::size_t i = 0; i < ys.size(); ++i) {
    if (orlith::invoke(eq, x, ys[i])) {
      std::vector<Y> rest;
      rest.reserve(ys.size() - 1);
      rest.insert(rest.end(), ys.begin(), ys.begin() + static_cast<std::ptrdiff_t>(i));
      rest.insert(rest.end(), ys.begin() + static_cast<std::ptrdiff_t>(i) + 1, ys.end());
      return rest;
    }
  }
  return std::nullopt;
}

// Greedy pairing: heads that relate pair off; otherwise the head of ys takes the first
// partner in the rest of xs and the head of xs the first partner in the rest of ys.
// Exact for equivalence relations; may answer false for others (no backtracking).
template <class X, class Y, class F>
bool isPermutationBy(F&& f, std::vector<X> xs, std::vector<Y> ys) {
  std::size_t i = 0;  // xs and ys are consumed from index i on
  while (true) {
    if (i >= xs.size() || i >= ys.size()) return xs.size() == ys.size();
    const X& x = xs[i];
    const Y& y = ys[i];
    if (orlith::invoke(f, x, y)) {
      ++i;
      continue;
    }
    // A partner for y among xs[i+1..], then a partner for x among ys[i+1..].
    std::size_t px = i + 1;
    while (px < xs.size() && !orlith::invoke(f, xs[px], y)) ++px;
    if (px == xs.size()) return false;
    std::size_t py = i + 1;
    while (py < ys.size() && !orlith::invoke(f, x, ys[py])) ++py;
    if (py == ys.size()) return false;
    xs.erase(xs.begin() + static_cast<std::ptrdiff_t>(px));
    ys.erase(ys.begin() + static_cast<std::ptrdiff_t>(py));
    ++i;
  }
}

// Compares the lists as if each were sorted first: an element b of bs is ranked by
// (number of a in as with c(a, b) = LT, minus the number with GT), an element a of as
// by (number of b with c(a, b) = GT, minus the number with LT); each list is stably
// sorted by rank, then the two are compared in order under c, a shorter list being
// less. Each rank is computed once before sorting, so the sort sees fixed keys and
// stays in range whatever c answers (a comparison whose answers change from call to
// call only changes the result).
template <class A, class B, class C>
orlith::Ordering unorderedCompare(C&& c, const std::vector<A>& as, const std::vector<B>& bs) {
  using orlith::Ordering;
  using Rank = std::pair<std::int64_t, std::int64_t>;
  std::vector<Rank> rankB(bs.size(), Rank{0, 0});
  for (std::size_t j = 0; j < bs.size(); ++j) {
    for (const A& a : as) {
      const Ordering o = orlith::invoke(c, a, bs[j]);
      if (o == Ordering::LT) ++rankB[j].first;
      if (o == Ordering::GT) ++rankB[j].second;
    }
    rankB[j].second = -rankB[j].second;
  }
  std::vector<Rank> rankA(as.size(), Rank{0, 0});
  for (std::size_t i = 0; i < as.size(); ++i) {
    for (const B& b : bs) {
      const Ordering o = orlith::invoke(c, as[i], b);
      if (o == Ordering::GT) ++rankA[i].first;
      if (o == Ordering::LT) ++rankA[i].second;
    }
    rankA[i].second = -rankA[i].second;
  }
  const std::vector<std::size_t> ob = stableRankOrder(rankB);
  const std::vector<std::size_t> oa = stableRankOrder(rankA);
  for (std::size_t i = 0; i < oa.size() && i < ob.size(); ++i) {
    const Ordering o = orlith::invoke(c, as[oa[i]], bs[ob[i]]);
    if (o != Ordering::EQ) return o;
  }
  if (oa.size() == ob.size()) return Ordering::EQ;
  return oa.size() < ob.size() ? Ordering::LT : Ordering::GT;
}

}  // namespace brelloc::internal
