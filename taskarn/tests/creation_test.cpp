// How children are created: unseen by whatever interposes the C library's clone.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <string>

#include "taskarn/taskarn.hpp"

using namespace taskarn;

namespace {

// Calls of the C library's clone through its exported symbol: what a sanitizer's
// interceptor or a preloaded library sees (the thread sanitizer's takes each for a
// fork and resets its state in the child, which with CLONE_VM is the parent's).
std::atomic<int> interposedClones{0};

}  // namespace

// Interposes the C library's clone for the whole test program, as the sanitizers'
// interceptors do: counts the call and makes it.
extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) noexcept {
  interposedClones.fetch_add(1);
  // The optional arguments, as far as the flags say the caller passed them.
  void* ptid = nullptr;
  void* tls = nullptr;
  void* ctid = nullptr;
  const int childTid = CLONE_CHILD_SETTID | CLONE_CHILD_CLEARTID;
  std::va_list rest;
  va_start(rest, arg);
  if ((flags & (CLONE_PARENT_SETTID | CLONE_PIDFD | CLONE_SETTLS | childTid)) != 0) ptid = va_arg(rest, void*);
  if ((flags & (CLONE_SETTLS | childTid)) != 0) tls = va_arg(rest, void*);
  if ((flags & childTid) != 0) ctid = va_arg(rest, void*);
  va_end(rest);
  using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
  static const auto next = reinterpret_cast<Clone>(::dlsym(RTLD_NEXT, "clone"));
  return next(fn, stack, flags, arg, ptid, tls, ctid);
}

namespace {

// Whether the library makes the clone system call itself on this architecture.
#if defined(__x86_64__)
constexpr bool ownClone = true;
#else
constexpr bool ownClone = false;
#endif

TEST(Creation, NoInterposerOfCloneSeesTheChildBeingMade) {
  if (!ownClone) GTEST_SKIP() << "children are made through the C library's clone on this architecture";
  const int before = interposedClones.load();
  EXPECT_EQ(readProcessStdout_(proc("echo", {"run"})), "run\n");
  EXPECT_EQ(runProcess(setChildUser(::geteuid(), setCloseFds(true, proc("true", {})))), ExitSuccess);
  EXPECT_THROW((void)runProcess(proc("/nonexistent/program", {})), IOError);
  EXPECT_EQ(interposedClones.load() - before, 0);
}

}  // namespace
