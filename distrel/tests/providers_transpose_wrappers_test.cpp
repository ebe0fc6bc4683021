// Transposition (distribute, collect, cotraverse) by the single-value wrappers: identity, tags,
// monoid wrappers, Par1.
#include "providers_support.hpp"

namespace providers {
namespace {

template <class Case>
struct WrapperTranspose : ::testing::Test {};

using Cases = ::testing::Types<IdentityCase, TaggedCase, DualCase, SumCase, ProductCase, MinCase, MaxCase, FirstCase, LastCase, Par1Case>;
TYPED_TEST_SUITE(WrapperTranspose, Cases);

TYPED_TEST(WrapperTranspose, OverEveryCallerFunctor) {
  checkProvider<TypeParam, VectorK>();
  checkProvider<TypeParam, OptionalK>();
  checkProvider<TypeParam, IdentityK>();
  checkProvider<TypeParam, CountedK>();
}

}  // namespace
}  // namespace providers
