#pragma once
// Hides the kernel's /proc from this process, for tests of what the libraries do without
// it: puts the process in a mount namespace of its own and mounts an empty tmpfs over
// /proc. Tests call it in a child (it needs the right to make mount namespaces).
#include <sched.h>
#include <sys/mount.h>

namespace orlith_test {

// False, with errno set, where the namespace or the mounts cannot be had. Where keepAt
// names a directory, the kernel's /proc stays visible there (bound before it is hidden).
inline bool hideProc(const char* keepAt = nullptr) {
  return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         (keepAt == nullptr || ::mount("/proc", keepAt, nullptr, MS_BIND | MS_REC, nullptr) == 0) &&
         ::mount("none", "/proc", "tmpfs", 0, nullptr) == 0;
}

}  // namespace orlith_test
