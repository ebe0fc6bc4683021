// Must not compile: a Comparison answers LT, EQ or GT, not whether a < b, so it is
// no `less` for std::sort.
#include <algorithm>
#include <vector>

#include "corvex/corvex.hpp"

int main() {
  std::vector<int> v{3, 1, 2};
  auto cmp = orlith::defaultComparison<int>();
  std::sort(v.begin(), v.end(), cmp);
  return v.front();
}
