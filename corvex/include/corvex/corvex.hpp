#pragma once
#include "orlith/cxx20.hpp"
// corvex: divisible and decidable consumers.
#include <string_view>

#include "corvex/compose.hpp"
#include "corvex/consumers.hpp"
#include "corvex/divisible.hpp"
#include "corvex/generic.hpp"
#include "corvex/transformers.hpp"
#include "corvex/wrappers.hpp"

namespace corvex {

// The version of the library, as its type records would carry it.
[[nodiscard]] std::string_view version() noexcept;

}  // namespace corvex
