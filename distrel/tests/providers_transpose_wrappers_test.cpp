// Transposition (distribute, collect, cotraverse) by the single-value wrappers: identity, tags,
// monoid wrappers, Par1.
#include "providers_support.hpp"

namespace providers {
namespace {

INSTANTIATE_TYPED_TEST_SUITE_P(Wrappers, Transpose, WrappersCases);

}  // namespace
}  // namespace providers
