// <orlith/capability/monoid.hpp> alone: the monoids given and a combination over them.
#include <orlith/capability/monoid.hpp>

#include <string>
#include <vector>

// Combines values with mappend and expects mempty to leave the other operand unchanged.
int main() {
  using namespace orlith;
  // Works out as 2 + (0 + 3) = 5.
  const Sum<int> s = mappend(Sum<int>{2}, mappend(mempty<Sum<int>>(), Sum<int>{3}));
  const Product<long> p = mappend(Product<long>{2}, Product<long>{5});
  // The default MinOf must not win over a real value, so the smaller of 4 and 1 remains.
  const MinOf<int> m = mappend(MinOf<int>{4}, mappend(MinOf<int>{}, MinOf<int>{1}));
  const std::string t = mappend(std::string("ab"), mempty<std::string>());
  const std::vector<int> v = mappend(std::vector<int>{1}, std::vector<int>{2});
  const bool ok = s.value == 5 && p.value == 10 && m.value == 1 && t == "ab" && v == std::vector<int>{1, 2};
  return ok ? 0 : 1;
}
