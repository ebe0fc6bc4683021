/*
 * Returns a pointer to a string literal, which callers must not free.
 */
#include "distrel/version.hpp"

namespace distrel {
const char* version() noexcept { return "0.1.0"; }
}  // namespace distrel
