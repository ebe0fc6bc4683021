#pragma once
// Whole-map operations: folds and list views, mapping and traversal, filtering and
// partial mapping, union, intersection, difference, key mapping and the submap test.
#include "brelloc/hash_map.hpp"
#include "brelloc/internal/bulk_common.hpp"
#include "brelloc/internal/bulk_difference.hpp"
#include "brelloc/internal/bulk_filter.hpp"
#include "brelloc/internal/bulk_fold.hpp"
#include "brelloc/internal/bulk_intersection.hpp"
#include "brelloc/internal/bulk_map.hpp"
#include "brelloc/internal/bulk_union.hpp"
