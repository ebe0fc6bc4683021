// The monadic forms (distributeM, collectM, comapM) of the single-value wrappers: identity, tags,
// monoid wrappers, Par1.
#include "providers_support.hpp"

namespace providers {
namespace {

template <class Case>
struct WrapperSequencing : ::testing::Test {};

using Cases = ::testing::Types<IdentityCase, TaggedCase, DualCase, SumCase, ProductCase, MinCase, MaxCase, FirstCase, LastCase, Par1Case>;
TYPED_TEST_SUITE(WrapperSequencing, Cases);

TYPED_TEST(WrapperSequencing, OverListsOptionalsAndIdentity) {
  checkSequencing<TypeParam, VectorK>();
  checkSequencing<TypeParam, OptionalK>();
  checkSequencing<TypeParam, IdentityK>();
}

}  // namespace
}  // namespace providers
