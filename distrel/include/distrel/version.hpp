#pragma once
// The library's version, as compiled into libdistrel.so.
namespace distrel {
const char* version() noexcept;
}
