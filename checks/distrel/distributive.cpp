// <distrel/distributive.hpp> alone: a user's functor made distributive by collect alone,
// with distribute, cotraverse and the other forms filled in.
#include <distrel/distributive.hpp>

#include <string>
#include <vector>

// Turns a container of pairs into a pair of containers. The Distributive specialisation supplies
// collect, which gathers each component in a pass of its own, and main then uses distribute and
// cotraverse on top of it.
template <class A>
struct Two {
  A first, second;
};
struct TwoK {
  template <class A>
  using type = Two<A>;
};
template <>
struct orlith::Functor<TwoK> {
  template <class F, class A>
  static Two<orlith::ResultOf<F, A>> fmap(F&& f, const Two<A>& t) {
    // f is called twice, so it is used as an lvalue and not forwarded; a moved-from callable could
    // fail on the second call.
    return {f(t.first), f(t.second)};
  }
};
template <>
struct distrel::Distributive<TwoK> {
  // h runs twice for each element, once per component, so it should give the same answer both
  // times.
  template <class F, class H, class X>
  static auto collect(const H& h, const orlith::Lazy<X>& x) {
    // h is captured by value because a functor may keep the mapping function and call it after
    // collect has returned.
    auto firsts = orlith::Functor<F>::fmap([h](const auto& a) { return h(a).first; }, x.force());
    auto seconds = orlith::Functor<F>::fmap([h](const auto& a) { return h(a).second; }, x.force());
    return Two<decltype(firsts)>{firsts, seconds};
  }
};

int main() {
  using orlith::VectorK;
  const std::vector<Two<int>> rows{{1, 2}, {3, 4}};
  // The rows {1, 2} and {3, 4} become the columns {1, 3} and {2, 4}.
  const Two<std::vector<int>> columns = distrel::distribute<TwoK, VectorK>(rows);
  // "a" gives {1, 2} and "bcd" gives {3, 6}, so second collects 2 and 6.
  const auto sizes = distrel::collect<TwoK, VectorK>([](const std::string& s) { return Two<std::size_t>{s.size(), s.size() * 2}; },
                                                     std::vector<std::string>{"a", "bcd"});
  // Each column is summed separately, 1 + 3 and 2 + 4; the indexing needs at least two rows.
  const auto sums = distrel::cotraverse<TwoK, VectorK>([](const std::vector<int>& v) { return v[0] + v[1]; }, rows);
  const bool ok = columns.first == std::vector<int>{1, 3} && columns.second == std::vector<int>{2, 4} &&
                  sizes.second == std::vector<std::size_t>{2, 6} && sums.first == 4 && sums.second == 6;
  return ok ? 0 : 1;
}
