// Telling a child made by any kind of fork from its parent: fork(), _Fork(),
// syscall(SYS_fork), clone without CLONE_VM, also before or without the atfork
// handlers (an application's own one registered before ours runs first).
#include "taskarn/internal/fork_generation.hpp"

#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <new>

#include "per_process.hpp"

#ifndef MADV_WIPEONFORK
#define MADV_WIPEONFORK 18
#endif

namespace taskarn::internal {

namespace {

// The mark: a word on a page of its own that the kernel gives every child made
// by a fork-like clone zeroed (MADV_WIPEONFORK, Linux 4.14+), before any code of
// the child runs. Ready in a process that knows its generation; wiped in a child
// that has not noticed its fork yet; claimed while one of its threads records it.
enum Mark : std::uint32_t { kWiped = 0, kClaimed = 1, kReady = 2 };

// The page's word, once mapped (or refusedMark where the kernel refuses
// MADV_WIPEONFORK or the page cannot be had); null until this process, or an
// ancestor that it copied, first asks for the generation. Installed by
// compare-exchange, so no set-up that a thread left half done at a fork can
// hold up the child.
constinit std::atomic<std::uint32_t> refusedMark{kWiped};
constinit std::atomic<std::atomic<std::uint32_t>*> mark{nullptr};

// The generation where the mark works: copied into the child with the rest of
// memory, advanced there by the thread that claims the wiped mark.
constinit std::atomic<std::uint64_t> forks{0};

// Where the mark is refused: the generation (high half) and the pid of the
// process it belongs to (low half, 0 before the first use), compared with
// getpid() at every check.
constinit std::atomic<std::uint64_t> generationAndPid{0};

// The PerProcess holders, so that the check that notices a fork leaves their
// parent's state behind at once. Pushed to, never popped.
constinit std::atomic<PerProcessHolder*> holders{nullptr};

void leaveParentsStateBehind(std::uint64_t generation) noexcept {
  for (PerProcessHolder* h = holders.load(std::memory_order_acquire); h != nullptr; h = h->next) {
    h->leaveBehindOlderThan(generation);
  }
}

// The mark of this process, mapped on its first use.
[[nodiscard]] std::atomic<std::uint32_t>* installMark() noexcept {
  std::atomic<std::uint32_t>* mine = &refusedMark;
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  const auto size = static_cast<std::size_t>(pageSize > 0 ? pageSize : 4096);
  void* page = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page != MAP_FAILED) {
    if (::madvise(page, size, MADV_WIPEONFORK) == 0) {
      mine = ::new (page) std::atomic<std::uint32_t>(kReady);
    } else {
      ::munmap(page, size);
    }
  }
  std::atomic<std::uint32_t>* expected = nullptr;
  if (mark.compare_exchange_strong(expected, mine, std::memory_order_acq_rel)) return mine;
  if (mine != &refusedMark) ::munmap(page, size);
  return expected;
}

// Where the mark is refused: a system call per check.
[[nodiscard]] std::uint64_t generationByPid() noexcept {
  const auto me = static_cast<std::uint32_t>(::getpid());
  std::uint64_t seen = generationAndPid.load(std::memory_order_acquire);
  for (;;) {
    const auto owner = static_cast<std::uint32_t>(seen);
    const std::uint64_t generation = seen >> 32;
    if (owner == me) return generation;
    // Owned by no process yet (the first use), or by the parent: this is a child.
    const std::uint64_t next = owner == 0 ? generation : generation + 1;
    if (generationAndPid.compare_exchange_weak(seen, next << 32 | me, std::memory_order_acq_rel)) {
      if (owner != 0) leaveParentsStateBehind(next);
      return next;
    }
  }
}

[[gnu::cold, gnu::noinline]] std::uint64_t forkGenerationSlow() noexcept {
  for (;;) {
    std::atomic<std::uint32_t>* m = mark.load(std::memory_order_acquire);
    // No mark yet: no generation was ever handed out in this process's memory, so
    // whether or not it was forked before, it starts where it stands.
    if (m == nullptr) m = installMark();
    if (m == &refusedMark) return generationByPid();
    std::uint32_t state = m->load(std::memory_order_acquire);
    if (state == kReady) return forks.load(std::memory_order_relaxed);
    if (state == kWiped && m->compare_exchange_strong(state, kClaimed, std::memory_order_acq_rel)) {
      const std::uint64_t generation = forks.fetch_add(1, std::memory_order_relaxed) + 1;
      leaveParentsStateBehind(generation);
      m->store(kReady, std::memory_order_release);
      return generation;
    }
    // Another thread of this process is recording the fork (a few instructions).
    ::sched_yield();
  }
}

}  // namespace

std::uint64_t forkGeneration() noexcept {
  const std::atomic<std::uint32_t>* m = mark.load(std::memory_order_acquire);
  if (m != nullptr && m->load(std::memory_order_acquire) == kReady) return forks.load(std::memory_order_relaxed);
  return forkGenerationSlow();
}

void addPerProcessHolder(PerProcessHolder& h) noexcept {
  PerProcessHolder* head = holders.load(std::memory_order_relaxed);
  do {
    h.next = head;
  } while (!holders.compare_exchange_weak(head, &h, std::memory_order_release, std::memory_order_relaxed));
}

}  // namespace taskarn::internal
