// Transposition (distribute, collect, cotraverse) by the providers that wrap another functor, hold
// nothing or hold two values: Backwards, WrappedMonad, M1, Proxy, U1, Complex and the two
// products.
#include "providers_support.hpp"

namespace providers {
namespace {

template <class Case>
struct ShapeTranspose : ::testing::Test {};

using Cases = ::testing::Types<BackwardsCase, WrappedMonadCase, M1Case, ProxyCase, U1Case, ComplexCase, FProductCase, Prod1Case>;
TYPED_TEST_SUITE(ShapeTranspose, Cases);

TYPED_TEST(ShapeTranspose, OverEveryCallerFunctor) {
  checkProvider<TypeParam, VectorK>();
  checkProvider<TypeParam, OptionalK>();
  checkProvider<TypeParam, IdentityK>();
  checkProvider<TypeParam, CountedK>();
}

}  // namespace
}  // namespace providers
