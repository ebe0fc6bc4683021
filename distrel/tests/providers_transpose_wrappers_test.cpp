// Transposition (distribute, collect, cotraverse) by the single-value wrappers: identity, tags,
// monoid wrappers, Par1.
#include "providers_support.hpp"

namespace providers {
namespace {

using Cases = ::testing::Types<IdentityCase, TaggedCase, DualCase, SumCase, ProductCase, MinCase, MaxCase, FirstCase, LastCase, Par1Case>;
INSTANTIATE_TYPED_TEST_SUITE_P(Wrappers, Transpose, Cases);

}  // namespace
}  // namespace providers
