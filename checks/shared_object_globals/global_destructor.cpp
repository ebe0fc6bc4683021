// A global whose destructor runs at exit: registered with __cxa_atexit by the file's
// initialiser, although the object itself is constant-initialised.
// expect: fail
// prints:   _GLOBAL__sub_I_global_destructor.cpp
// prints: libcheck_so_global_destructor.so registers functions to run at exit (__cxa_atexit), from:
#include <cstdio>

namespace {
struct Closer {
  int fd = -1;
  ~Closer() { std::fputs("closed\n", stderr); }
};
Closer closer;
}  // namespace

int closerFd() { return closer.fd; }
