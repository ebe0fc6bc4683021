// Transposition (distribute, collect, cotraverse) by the providers whose values are functions of
// an environment: functions, readers and the wrappers and compositions built over them.
#include "providers_support.hpp"

namespace providers {
namespace {

template <class Case>
struct FunctionTranspose : ::testing::Test {};

using Cases = ::testing::Types<FunctionCase, ReaderCase, IdentityTCase, ReverseCase, Rec1Case, ComposeCase, Comp1Case>;
TYPED_TEST_SUITE(FunctionTranspose, Cases);

TYPED_TEST(FunctionTranspose, OverEveryCallerFunctor) {
  checkProvider<TypeParam, VectorK>();
  checkProvider<TypeParam, OptionalK>();
  checkProvider<TypeParam, IdentityK>();
  checkProvider<TypeParam, CountedK>();
}

}  // namespace
}  // namespace providers
