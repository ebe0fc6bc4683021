#pragma once
// State of the whole process that a child made by fork cannot share (worker
// threads that did not come along, a lock one of them may have held). Objects of
// their own (a started process's state and slots, handles, cancel tokens) tell
// the process they belong to by the fork generation they record when made
// (internal::forkGeneration).
#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "taskarn/internal/fork_generation.hpp"

namespace taskarn::internal {

// A PerProcess<T> made known to the fork check (src/fork_generation.cpp): the
// check that first notices a fork, in the child, has the parent's T left behind
// at once.
struct PerProcessHolder {
  void (*leaveBehindOlderThan)(std::uint64_t generation) noexcept;
  PerProcessHolder* next = nullptr;
};
void addPerProcessHolder(PerProcessHolder& h) noexcept;

// PerProcess<T>::get(): this process's T, made on first use and never destroyed
// (threads may still use it while the program exits). Each T is kept with the
// fork generation of the process that made it: in a child made by any kind of
// fork, the parent's T is left behind, still reachable so that leak checkers do
// not report it, and the child's first use makes its own. T may define
// `void leftInForkedChild() noexcept`, run once in the child on the T left
// behind, by the first check of the fork generation that notices the fork (or
// the pthread_atfork child handler registered for such a T, which makes that
// check at once in a child made by fork()). It may make only async-signal-safe
// calls, and reads the parent's T as it was at the fork.
template <class T>
class PerProcess {
 public:
  [[nodiscard]] static T& get() {
    const std::uint64_t generation = forkGeneration();
    for (;;) {
      Node* p = current_.load(std::memory_order_acquire);
      if (p != nullptr) {
        if (p->generation == generation) return p->value;
        leaveBehind(p);
        continue;
      }
      knownToTheForkCheck();
      auto* fresh = new Node(generation);
      if (current_.compare_exchange_strong(p, fresh, std::memory_order_acq_rel)) return fresh->value;
      delete fresh;
    }
  }

 private:
  struct Node {
    explicit Node(std::uint64_t g) : generation(g) {}
    T value;
    const std::uint64_t generation;  // of the process that made it
    Node* before = nullptr;          // left behind earlier
  };

  static constexpr bool kHasHook = requires(T& t) { t.leftInForkedChild(); };

  // Unpublishes p; the one thread that does runs its hook.
  static void leaveBehind(Node* p) noexcept {
    Node* expected = p;
    if (!current_.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel)) return;
    if constexpr (kHasHook) p->value.leftInForkedChild();
    p->before = retired_.load(std::memory_order_relaxed);
    while (!retired_.compare_exchange_weak(p->before, p, std::memory_order_release, std::memory_order_relaxed)) {
    }
  }
  static void leaveBehindOlderThan(std::uint64_t generation) noexcept {
    Node* p = current_.load(std::memory_order_acquire);
    if (p != nullptr && p->generation != generation) leaveBehind(p);
  }
  // Before the first T is made (no guarded static: a fork may come at any point).
  static void knownToTheForkCheck() noexcept {
    if (registered_.exchange(true, std::memory_order_acq_rel)) return;
    addPerProcessHolder(holder_);
    if constexpr (kHasHook) ::pthread_atfork(nullptr, nullptr, &afterForkInChild);
  }
  static void afterForkInChild() noexcept { (void)forkGeneration(); }

  static constinit inline std::atomic<Node*> current_{nullptr};
  static constinit inline std::atomic<Node*> retired_{nullptr};
  static constinit inline std::atomic<bool> registered_{false};
  static constinit inline PerProcessHolder holder_{&leaveBehindOlderThan, nullptr};
};

}  // namespace taskarn::internal
