// The monadic forms (distributeM, collectM, comapM) of the providers whose values are functions of
// an environment: functions, readers and the wrappers and compositions built over them.
#include "providers_support.hpp"

namespace providers {
namespace {

template <class Case>
struct FunctionSequencing : ::testing::Test {};

using Cases = ::testing::Types<FunctionCase, ReaderCase, IdentityTCase, ReverseCase, Rec1Case, ComposeCase, Comp1Case>;
TYPED_TEST_SUITE(FunctionSequencing, Cases);

TYPED_TEST(FunctionSequencing, OverListsOptionalsAndIdentity) {
  checkSequencing<TypeParam, VectorK>();
  checkSequencing<TypeParam, OptionalK>();
  checkSequencing<TypeParam, IdentityK>();
}

}  // namespace
}  // namespace providers
