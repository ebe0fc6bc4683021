#pragma once
// State of the whole process that a child made by fork cannot share (worker
// threads that did not come along, a lock one of them may have held). Objects of
// their own (a started process's state and slots, handles, cancel tokens) tell
// the process they belong to by the fork generation they record when made
// (internal::forkGeneration).
#include <pthread.h>

#include <atomic>

namespace taskarn::internal {

// PerProcess<T>::get(): this process's T, made on first use and never destroyed
// (threads may still use it while the program exits). In the child after fork,
// the parent's T is left behind, still reachable through T::before so that leak
// checkers do not report it, and the child's first use makes its own. T may
// define `void leftInForkedChild() noexcept`, run in the child on the T left
// behind; like the whole child handler it may make only async-signal-safe calls.
template <class T>
class PerProcess {
 public:
  [[nodiscard]] static T& get() {
    for (;;) {
      T* p = current_.load(std::memory_order_acquire);
      if (p != nullptr) return *p;
      static const bool registered = ::pthread_atfork(nullptr, nullptr, &afterForkInChild) == 0;
      (void)registered;
      auto* fresh = new T;
      if (current_.compare_exchange_strong(p, fresh, std::memory_order_acq_rel)) return *fresh;
      delete fresh;
    }
  }

 private:
  static void afterForkInChild() noexcept {
    T* old = current_.exchange(nullptr);
    if (old == nullptr) return;
    if constexpr (requires { old->leftInForkedChild(); }) old->leftInForkedChild();
    old->before = retired_;
    retired_ = old;
  }

  static constinit inline std::atomic<T*> current_{nullptr};
  static constinit inline T* retired_ = nullptr;
};

}  // namespace taskarn::internal
