#pragma once
// Order-independent comparisons of two lists (the contents of collision nodes).
// The relation always receives an element of the first list first.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/ordering.hpp"

namespace brelloc::internal {

// ys without its first element y for which eq(x, y) holds, or nothing when none does.
template <class X, class Y, class Eq>
std::optional<std::vector<Y>> deleteBy(Eq&& eq, const X& x, const std::vector<Y>& ys) {
  for (std::size_t i = 0; i < ys.size(); ++i) {
    if (std::invoke(eq, x, ys[i])) {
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
    if (std::invoke(f, x, y)) {
      ++i;
      continue;
    }
    // A partner for y among xs[i+1..], then a partner for x among ys[i+1..].
    auto px = std::find_if(xs.begin() + static_cast<std::ptrdiff_t>(i) + 1, xs.end(),
                           [&](const X& x2) { return std::invoke(f, x2, y); });
    if (px == xs.end()) return false;
    auto py = std::find_if(ys.begin() + static_cast<std::ptrdiff_t>(i) + 1, ys.end(),
                           [&](const Y& y2) { return std::invoke(f, x, y2); });
    if (py == ys.end()) return false;
    xs.erase(px);
    ys.erase(py);
    ++i;
  }
}

// Compares the lists as if each were sorted first: elements are ranked by how many
// elements of the other list they exceed and fall below (stable sort), then the two
// ranked lists are compared in order under c.
template <class A, class B, class C>
platform::Ordering unorderedCompare(C&& c, const std::vector<A>& as, const std::vector<B>& bs) {
  using platform::Ordering;
  auto countB = [&](const B& b, Ordering o) {
    std::int64_t n = 0;
    for (const A& a : as) n += std::invoke(c, a, b) == o ? 1 : 0;
    return n;
  };
  auto countA = [&](const A& a, Ordering o) {
    std::int64_t n = 0;
    for (const B& b : bs) n += std::invoke(c, a, b) == o ? 1 : 0;
    return n;
  };
  // Keys (first, second) compared lexicographically; the second only on a tie.
  auto lessB = [&](const B& x, const B& y) {
    const std::int64_t fx = countB(x, Ordering::LT), fy = countB(y, Ordering::LT);
    if (fx != fy) return fx < fy;
    return -countB(x, Ordering::GT) < -countB(y, Ordering::GT);
  };
  auto lessA = [&](const A& x, const A& y) {
    const std::int64_t fx = countA(x, Ordering::GT), fy = countA(y, Ordering::GT);
    if (fx != fy) return fx < fy;
    return -countA(x, Ordering::LT) < -countA(y, Ordering::LT);
  };
  std::vector<B> sb = bs;
  std::stable_sort(sb.begin(), sb.end(), lessB);
  std::vector<A> sa = as;
  std::stable_sort(sa.begin(), sa.end(), lessA);
  for (std::size_t i = 0; i < sa.size() && i < sb.size(); ++i) {
    const Ordering o = std::invoke(c, sa[i], sb[i]);
    if (o != Ordering::EQ) return o;
  }
  if (sa.size() == sb.size()) return Ordering::EQ;
  return sa.size() < sb.size() ? Ordering::LT : Ordering::GT;
}

}  // namespace brelloc::internal
