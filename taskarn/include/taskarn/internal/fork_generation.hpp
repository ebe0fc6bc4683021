#pragma once
// Which process an object belongs to. A child made by fork gets a copy of its
// parent's memory and descriptors but none of its other threads: an object made
// in the parent may wait for a thread that is not there, or hold descriptors
// whose state (an eventfd's counter) the two processes share.
#include <cstdint>

namespace taskarn::internal {

// The number of forks between the process that first called this and the
// calling one, made by whichever kind of fork (fork(), _Fork(), syscall(SYS_fork),
// clone without CLONE_VM), atfork handlers or none. An object records it when it
// is made and compares it when it is used. Where the kernel wipes a page in the
// child of every fork (MADV_WIPEONFORK, Linux 4.14+) a check is two loads, no
// system call, and the first check in the child advances it; elsewhere every
// check compares getpid() with the pid recorded with the generation.
[[nodiscard]] std::uint64_t forkGeneration() noexcept;

// Raises IOError (ECHILD) "<fun>: the process was started by the parent of this
// forked process".
[[noreturn]] void throwStartedByParent(const char* fun);

}  // namespace taskarn::internal
