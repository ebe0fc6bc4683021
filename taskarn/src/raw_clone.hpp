#pragma once
// The clone system call made by the library itself, where it has the code for the
// architecture. A call to the C library's clone goes through its exported symbol, so
// whatever interposes that symbol (a sanitizer's interceptor, a preloaded library)
// runs around it: the thread sanitizer's takes every clone for a fork and resets its
// own state in the child, which with CLONE_VM is the parent's.

namespace taskarn::internal {

#if defined(__x86_64__)
#define TASKARN_RAW_CLONE 1
#else
#define TASKARN_RAW_CLONE 0
#endif

#if TASKARN_RAW_CLONE
// clone(flags, stackTop, pidfd) as the kernel takes it: the child starts on the stack
// that ends at stackTop (aligned down to 16 bytes here), runs fn(arg) with no caller
// frame above it (frame pointer zero, return address undefined for unwinders) and
// exits with fn's result. With CLONE_PIDFD the kernel stores the pidfd at *pidfd.
// Returns the child's pid in the parent, or -errno; errno is left alone.
extern "C" __attribute__((visibility("hidden"))) long taskarn_raw_clone(unsigned long flags, void* stackTop, int* pidfd, int (*fn)(void*),
                                  void* arg) noexcept;
#endif

}  // namespace taskarn::internal
