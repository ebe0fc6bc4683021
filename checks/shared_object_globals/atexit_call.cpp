// A function that registers a function with atexit (linked in as a stub that calls
// __cxa_atexit): the caller is the one to name.
// expect: fail
// prints: libcheck_so_atexit_call.so registers functions to run at exit (__cxa_atexit), from:
// prints:   registerFlush()
#include <cstdlib>

namespace {
void flush() {}
}  // namespace

int registerFlush() { return std::atexit(flush); }
