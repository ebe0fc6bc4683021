// The monadic forms (distributeM, collectM, comapM) of the providers that wrap another functor,
// hold nothing or hold two values: Backwards, WrappedMonad, M1, Proxy, U1, Complex and the two
// products.
#include "providers_support.hpp"

namespace providers {
namespace {

template <class Case>
struct ShapeSequencing : ::testing::Test {};

using Cases = ::testing::Types<BackwardsCase, WrappedMonadCase, M1Case, ProxyCase, U1Case, ComplexCase, FProductCase, Prod1Case>;
TYPED_TEST_SUITE(ShapeSequencing, Cases);

TYPED_TEST(ShapeSequencing, OverListsOptionalsAndIdentity) {
  checkSequencing<TypeParam, VectorK>();
  checkSequencing<TypeParam, OptionalK>();
  checkSequencing<TypeParam, IdentityK>();
}

}  // namespace
}  // namespace providers
