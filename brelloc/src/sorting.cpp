/*
 * Sorts words in place, and orders ranked items by returning their indexes while the ranks stay
 * untouched.
 */
#include "brelloc/internal/sorting.hpp"

#include <algorithm>

namespace brelloc::internal {

void sortWords(std::vector<std::int64_t>& words) { std::sort(words.begin(), words.end()); }

std::vector<std::size_t> stableRankOrder(const std::vector<std::pair<std::int64_t, std::int64_t>>& ranks) {
  std::vector<std::size_t> idx(ranks.size());
  for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = i;
  // Equal pairs keep their input order: ranks (2,0), (1,5), (2,0) give 1, 0, 2.
  std::stable_sort(idx.begin(), idx.end(), [&](std::size_t x, std::size_t y) { return ranks[x] < ranks[y]; });
  return idx;
}

}  // namespace brelloc::internal
