#pragma once
// The sorts behind the order-independent comparisons and hashes, compiled once in the
// library: their element types are fixed, and the headers that need them stay free of
// the standard algorithms.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace brelloc::internal {

// Sorts the words in ascending order, as signed integers.
void sortWords(std::vector<std::int64_t>& words);

// The positions of ranks ordered by rank (lexicographically), positions of equal
// ranks in their original order.
std::vector<std::size_t> stableRankOrder(const std::vector<std::pair<std::int64_t, std::int64_t>>& ranks);

}  // namespace brelloc::internal
