// The non-template part of corvex: its version and the records of its capabilities.
#include "corvex/corvex.hpp"

namespace corvex {

std::string_view version() noexcept { return "0.1.0"; }

}  // namespace corvex
