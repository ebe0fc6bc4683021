// The monadic forms (distributeM, collectM, comapM) of the providers that wrap another functor,
// hold nothing or hold two values: Backwards, WrappedMonad, M1, Proxy, U1, Complex and the two
// products.
#include "providers_support.hpp"

namespace providers {
namespace {

INSTANTIATE_TYPED_TEST_SUITE_P(Shapes, Sequencing, ShapesCases);

}  // namespace
}  // namespace providers
