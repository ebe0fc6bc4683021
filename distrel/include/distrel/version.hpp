#pragma once
#include "orlith/cxx20.hpp"
// The library's version, as compiled into libdistrel.so.
namespace distrel {
[[nodiscard]] const char* version() noexcept;
}
