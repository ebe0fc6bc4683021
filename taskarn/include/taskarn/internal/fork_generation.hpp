#pragma once
// Which process an object belongs to. A child made by fork gets a copy of its
// parent's memory and descriptors but none of its other threads: an object made
// in the parent may wait for a thread that is not there, or hold descriptors
// whose state (an eventfd's counter) the two processes share.
#include <cstdint>

namespace taskarn::internal {

// The number of forks between the process that first called this and the
// calling one: a pthread_atfork handler, registered by the first call, advances
// it in every child made by fork. An object records it when it is made and
// compares it when it is used; both are a plain load, no system call.
[[nodiscard]] std::uint64_t forkGeneration() noexcept;

// Raises IOError (ECHILD) "<fun>: the process was started by the parent of this
// forked process".
[[noreturn]] void throwStartedByParent(const char* fun);

}  // namespace taskarn::internal
