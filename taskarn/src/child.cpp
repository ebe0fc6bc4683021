// The code that runs in the child of clone, from its creation until exec. Until
// exec the child runs on a stack of its own in the parent's memory (CLONE_VM; in a
// copy of it when it changes its user or group), with every signal blocked (but
// glibc's two reserved ones, which it sets to default first thing), while the
// parent thread waits: everything here makes raw system calls only and reads the
// plan the parent prepared. No allocation, no library state, no C library wrapper
// that keeps state of its own (errno aside): the wrappers would act on the
// parent's state (setuid on all its threads, a sanitizer's signal tables and
// interceptors). The functions are built without sanitizer instrumentation and are
// never inlined into code that is instrumented.
#include "child.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace taskarn::internal {

namespace {

#ifdef SYS_setuid32
constexpr long kSysSetgroups = SYS_setgroups32, kSysSetgid = SYS_setgid32, kSysSetuid = SYS_setuid32;
#else
constexpr long kSysSetgroups = SYS_setgroups, kSysSetgid = SYS_setgid, kSysSetuid = SYS_setuid;
#endif

// clang instruments a function that no_sanitize exempts still with the thread
// sanitizer's entry and exit hooks, which in the child would push frames onto the
// parent thread's record that are never popped; disable_sanitizer_instrumentation
// leaves out those too.
#if defined(__has_attribute)
#if __has_attribute(disable_sanitizer_instrumentation)
#define TASKARN_NO_INSTRUMENTATION disable_sanitizer_instrumentation,
#endif
#endif
#ifndef TASKARN_NO_INSTRUMENTATION
#define TASKARN_NO_INSTRUMENTATION
#endif
#define TASKARN_CHILD_CODE \
  __attribute__((TASKARN_NO_INSTRUMENTATION no_sanitize("address", "undefined", "thread"), noinline))

[[noreturn]] TASKARN_CHILD_CODE void childFails(ChildPlan& plan, int stage, int err) {
  plan.report->err = err;
  plan.report->stage = stage;
  for (;;) ::syscall(SYS_exit_group, 127);
}

// The descriptor number a name of /proc/self/fd holds, or -1 for "." and "..".
TASKARN_CHILD_CODE long descriptorNamed(const char* name) {
  if (*name < '0' || *name > '9') return -1;
  long fd = 0;
  for (; *name >= '0' && *name <= '9'; ++name) fd = fd * 10 + (*name - '0');
  return fd;
}

// Closes the descriptors above the standard streams that the open directory dir
// (/proc/self/fd) lists, reading it again until a pass finds nothing more to close;
// whether every listing could be read and was this process's. A listing that does not
// name dir itself is not the kernel's list of this process's descriptors (another
// file system mounted over /proc, say), and tells nothing of what is open.
TASKARN_CHILD_CODE bool closeListed(long dir) {
  // Records of getdents64: 8 bytes inode, 8 bytes offset, 2 bytes record length,
  // 1 byte type, then the name ending in a NUL; each record 8-byte aligned.
  alignas(8) unsigned char buf[2048];
  for (;;) {
    bool closed = false;
    bool listsItself = false;
    long n;
    while ((n = ::syscall(SYS_getdents64, dir, buf, sizeof buf)) > 0) {
      for (long at = 0; at + 19 < n;) {
        const unsigned char* rec = buf + at;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        const unsigned length = rec[16] | (unsigned{rec[17]} << 8);
#else
        const unsigned length = (unsigned{rec[16]} << 8) | rec[17];
#endif
        if (length == 0) break;
        const long fd = descriptorNamed(reinterpret_cast<const char*>(rec + 19));
        if (fd == dir) {
          listsItself = true;
        } else if (fd > 2) {
          ::syscall(SYS_close, fd);
          closed = true;
        }
        at += length;
      }
    }
    if (n < 0 || !listsItself) return false;
    if (!closed) return true;
    if (::syscall(SYS_lseek, dir, 0L, SEEK_SET) != 0) return false;
  }
}

// Closes every descriptor above the standard streams: close_range where the kernel
// has it (5.9+) and lets us call it. Else the descriptors /proc/self/fd lists, read
// again until a pass finds nothing more to close, so the cost follows the descriptors
// open, not the limit. Where /proc cannot be opened or read, or its listing is not this
// process's, the last resort closes one by one every number below the hard limit (a
// descriptor at or above it, opened before the limit was lowered, stays open).
TASKARN_CHILD_CODE void closeAboveStandardStreams(const ChildPlan& plan) {
  if (::syscall(SYS_close_range, 3U, ~0U, 0U) == 0) return;
  const long dir = ::syscall(SYS_openat, AT_FDCWD, "/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    const bool listed = closeListed(dir);
    ::syscall(SYS_close, dir);
    if (listed) return;
  }
  for (long fd = 3; fd < plan.fdLimit; ++fd) ::syscall(SYS_close, fd);
}

}  // namespace

// The child, on a stack of its own in the parent's memory (or in a copy of it),
// with every signal blocked but glibc's two reserved ones. Raw system calls only: the C library's wrappers would
// act on the parent's state (its threads for setuid, sanitizer bookkeeping for
// signals).
TASKARN_CHILD_CODE int childMain(void* arg) {
  ChildPlan& plan = *static_cast<ChildPlan*>(arg);
  // SIG_DFL, no flags and an empty mask: all zero in every layout of the
  // kernel's sigaction.
  const unsigned long dfl[8] = {};
  for (int s = 1; s < _NSIG; ++s) {
    if (s != SIGKILL && s != SIGSTOP) ::syscall(SYS_rt_sigaction, s, dfl, nullptr, _NSIG / 8);
  }
  const unsigned long none[2] = {};
  ::syscall(SYS_rt_sigprocmask, SIG_SETMASK, none, nullptr, _NSIG / 8);
  if (plan.newSession && ::syscall(SYS_setsid) < 0) childFails(plan, kSetsid, errno);
  if (plan.createGroup && ::syscall(SYS_setpgid, 0, 0) < 0) childFails(plan, kSetpgid, errno);
  if (plan.setGroup) {
    const gid_t g = plan.group;
    if (::syscall(kSysSetgroups, 1, &g) < 0 && errno != EPERM) childFails(plan, kSetgid, errno);
    if (::syscall(kSysSetgid, g) < 0) childFails(plan, kSetgid, errno);
  }
  if (plan.setUser && ::syscall(kSysSetuid, plan.user) < 0) childFails(plan, kSetuid, errno);
  for (int i = 0; i < 3; ++i) {
    // Sources lie above the standard streams, so dup3 never sees equal numbers.
    if (plan.streams[i].source >= 0) {
      if (::syscall(SYS_dup3, plan.streams[i].source, i, 0) < 0) childFails(plan, kDup2, errno);
    } else if (plan.streams[i].close) {
      ::syscall(SYS_close, i);
    }
  }
  if (plan.cwd != nullptr && ::syscall(SYS_chdir, plan.cwd) < 0) childFails(plan, kChdir, errno);
  if (plan.closeFds) closeAboveStandardStreams(plan);
  // As execvp: a candidate that refuses access (EACCES: a directory without search
  // permission, a file without execute permission) is remembered and the search goes
  // on, as it does past one that is missing (ENOENT, ENOTDIR, ...); any other failure
  // (a file that exists but cannot be run) ends it. Found nowhere after a refusal, the
  // error is EACCES.
  int err = plan.notFound;
  bool denied = false;
  for (char* const* p = plan.paths; *p != nullptr; ++p) {
    ::syscall(SYS_execve, *p, plan.argv, plan.envp);
    err = errno;
    if (err == EACCES) {
      denied = true;
    } else if (err != ENOENT && err != ENOTDIR && err != ESTALE && err != ENODEV && err != ETIMEDOUT) {
      break;
    }
  }
  childFails(plan, kExec, denied && (err == ENOENT || err == ENOTDIR) ? EACCES : err);
}

#undef TASKARN_CHILD_CODE

}  // namespace taskarn::internal
