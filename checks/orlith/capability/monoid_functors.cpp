// <orlith/capability/monoid_functors.hpp> alone: the single-value wrappers as functors and monoids.
#include <orlith/capability/monoid_functors.hpp>

#include <string>

// Maps functions over single-value wrappers, applying them to the held value and keeping the
// wrapper.
int main() {
  using namespace orlith;
  // Dual swaps the operands, so "a" with "b" gives "ba".
  const Dual<std::string> d = mappend(Dual<std::string>{"a"}, Dual<std::string>{"b"});
  const auto m = Functor<MinK>::fmap([](int x) { return x + 1; }, Min<int>{1});
  // The held type may change, here from int to string.
  const auto f = Functor<FirstK>::fmap([](int x) { return std::to_string(x); }, First<int>{3});
  const auto s = Functor<SumK>::fmap([](int x) { return x * 2; }, Sum<int>{4});
  return d.value == "ba" && m.value == 2 && f.value == "3" && s.value == 8 ? 0 : 1;
}
