#pragma once
// Every public header of these libraries includes this one first: they need C++20, and
// with an older standard the build stops here with one message that says so, before
// the first construct an older compiler mode would misread.
#if __cplusplus < 202002L
#error "these headers need C++20: compile with -std=c++20 or later"
#endif
