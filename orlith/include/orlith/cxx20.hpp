#pragma once
// Every public header of these libraries includes this one first: they need C++20, and
// with an older standard the build stops here with one message that says so, before
// the first construct an older compiler mode would misread. An #error alone lets the
// compiler go on (and report hundreds of errors from the rest of the header); a missing
// header is a fatal error, so the include after it ends the compilation at this line.
#if __cplusplus < 202002L
#error "these headers need C++20: compile with -std=c++20 or later"
#include "orlith/older standard: compilation stops here"
#endif
