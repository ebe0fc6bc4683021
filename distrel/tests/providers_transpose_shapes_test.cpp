// Transposition (distribute, collect, cotraverse) by the providers that wrap another functor, hold
// nothing or hold two values: Backwards, WrappedMonad, M1, Proxy, U1, Complex and the two
// products.
#include "providers_support.hpp"

namespace providers {
namespace {

INSTANTIATE_TYPED_TEST_SUITE_P(Shapes, Transpose, ShapesCases);

}  // namespace
}  // namespace providers
