// Transposition (distribute, collect, cotraverse) by the providers whose values are functions of
// an environment: functions, readers and the wrappers and compositions built over them.
#include "providers_support.hpp"

namespace providers {
namespace {

INSTANTIATE_TYPED_TEST_SUITE_P(Functions, Transpose, FunctionsCases);

}  // namespace
}  // namespace providers
