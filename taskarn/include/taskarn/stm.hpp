#pragma once
#include "orlith/cxx20.hpp"
// A small transactional layer over one-shot result slots.
//
// A slot starts empty and is filled at most once, with a value or a failure; it
// is never emptied. A
// transaction is a callable taking a `Tx&`; it reads slots through the Tx, and
// calls `retry()` (or reads an empty slot with `waitFull`) when something it
// needs is not there yet. `atomically` then waits until one of the slots that the
// run found empty has been filled and runs the callable again. Because slots only
// ever go from empty to full, every value a run has seen stays valid, so the
// reads of one run are consistent without any locking across slots.
//
// An exception thrown by the callable abandons the transaction and reaches the
// caller of `atomically`. Code inside a transaction must not swallow
// `taskarn::Retry` (catch specific exception types, not `...`).
//
// The slots of a started process (its exit status, its captured streams) are
// filled by the library's threads of the process that started it. Read while
// still empty in a child made by fork, where those threads did not come along,
// such a slot raises IOError (ECHILD) at once instead of waiting for ever; what
// it held at the fork stays readable. A full slot never changes, so it is read
// without its lock, and the check of an empty one comes before the lock, which one
// of those threads may have held at the fork.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "taskarn/internal/fork_generation.hpp"

namespace taskarn {

// Thrown by `retry`; caught only by `atomically`.
struct Retry {};

namespace internal {

// Woken when any slot it is registered with is filled.
class TxWaiter {
 public:
  void wake() {
    std::lock_guard<std::mutex> lk(m_);
    woken_ = true;
    cv_.notify_all();
  }
  void wait() {
    std::unique_lock<std::mutex> lk(m_);
    cv_.wait(lk, [&] { return woken_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool woken_ = false;
};

// Made with a slot that a library thread of this process fills; `fun` names the
// function in the error raised when the slot is read empty in a forked child.
struct FilledByLibraryThread {
  const char* fun;
};

class SlotBase {
 public:
  SlotBase() = default;
  explicit SlotBase(FilledByLibraryThread f) : filler_(f.fun), generation_(forkGeneration()) {}
  virtual ~SlotBase() = default;
  // Registers w unless the slot is already full; returns false when full.
  bool addWaiter(const std::shared_ptr<TxWaiter>& w) {
    std::lock_guard<std::mutex> lk(m_);
    if (full_) return false;
    waiters_.push_back(w);
    return true;
  }
  void removeWaiter(const std::shared_ptr<TxWaiter>& w) {
    std::lock_guard<std::mutex> lk(m_);
    waiters_.erase(std::remove(waiters_.begin(), waiters_.end(), w), waiters_.end());
  }

 protected:
  // Called with m_ held after the value is stored.
  [[nodiscard]] std::vector<std::shared_ptr<TxWaiter>> markFullLocked() {
    full_.store(true, std::memory_order_release);
    return std::exchange(waiters_, {});
  }
  // Whether the slot is full; once it is, its value or failure never changes, so
  // they are read without m_.
  [[nodiscard]] bool fullNow() const noexcept { return full_.load(std::memory_order_acquire); }
  // On a read of the slot found empty, before m_ is taken: raises in a child made
  // by fork when the thread that fills the slot is the parent's. That thread did
  // not come along, and it may have held m_ at the fork.
  void checkFiller() const {
    if (filler_ != nullptr && generation_ != forkGeneration()) throwStartedByParent(filler_);
  }
  mutable std::mutex m_;
  std::atomic<bool> full_{false};  // set with m_ held once the value or failure is stored

 private:
  std::vector<std::shared_ptr<TxWaiter>> waiters_;
  const char* filler_ = nullptr;  // set for a slot a library thread fills
  std::uint64_t generation_ = 0;  // the fork generation of the process that made it
};

}  // namespace internal

// The context of one transaction run: remembers the slots found empty.
class Tx {
 public:
  void noteEmpty(std::shared_ptr<internal::SlotBase> s) { empty_.push_back(std::move(s)); }
  [[nodiscard]] const std::vector<std::shared_ptr<internal::SlotBase>>& emptyReads() const noexcept { return empty_; }

 private:
  std::vector<std::shared_ptr<internal::SlotBase>> empty_;
};

[[noreturn]] inline void retry() { throw Retry{}; }

// A one-shot slot holding a T once filled, or, once failed, the exception that
// every read raises.
template <class T>
class Slot : public internal::SlotBase, public std::enable_shared_from_this<Slot<T>> {
 public:
  Slot() = default;
  explicit Slot(internal::FilledByLibraryThread f) : internal::SlotBase(f) {}

  // The stored value, or nullptr while empty (the read is recorded in tx so that
  // a retry waits for this slot). A filled value never changes, so the pointer
  // stays valid while the slot lives.
  const T* read(Tx& tx) const {
    if (!fullNow()) {
      checkFiller();
      std::lock_guard<std::mutex> lk(m_);
      if (!full_.load(std::memory_order_relaxed)) {
        tx.noteEmpty(std::const_pointer_cast<Slot<T>>(this->shared_from_this()));
        return nullptr;
      }
    }
    if (failure_) std::rethrow_exception(failure_);
    return &*value_;
  }
  // The stored value; retries the transaction while the slot is empty.
  const T& waitFull(Tx& tx) const {
    const T* v = read(tx);
    if (v == nullptr) retry();
    return *v;
  }
  // Outside any transaction: the value if filled (a failed slot raises its
  // failure).
  [[nodiscard]] std::optional<T> peek() const {
    if (!fullNow()) {
      checkFiller();
      std::lock_guard<std::mutex> lk(m_);
      if (!full_.load(std::memory_order_relaxed)) return std::nullopt;
    }
    if (failure_) std::rethrow_exception(failure_);
    return value_;
  }
  // Whether the slot holds a value or a failure.
  [[nodiscard]] bool full() const noexcept { return fullNow(); }
  // Fills the slot if it is empty; returns whether it did.
  bool fillIfEmpty(T v) {
    std::vector<std::shared_ptr<internal::TxWaiter>> toWake;
    {
      std::lock_guard<std::mutex> lk(m_);
      if (full_) return false;
      value_.emplace(std::move(v));
      toWake = markFullLocked();
    }
    for (auto& w : toWake) w->wake();
    return true;
  }
  // Fails the slot if it is empty: from then on every read raises e, and
  // transactions waiting for the slot run again and raise it. Returns whether
  // it did.
  bool failIfEmpty(std::exception_ptr e) {
    std::vector<std::shared_ptr<internal::TxWaiter>> toWake;
    {
      std::lock_guard<std::mutex> lk(m_);
      if (full_) return false;
      failure_ = std::move(e);
      toWake = markFullLocked();
    }
    for (auto& w : toWake) w->wake();
    return true;
  }

 private:
  std::optional<T> value_;
  std::exception_ptr failure_;
};

template <class T>
[[nodiscard]] std::shared_ptr<Slot<T>> newEmptySlot() {
  return std::make_shared<Slot<T>>();
}

namespace internal {
// An empty slot that a library thread of this process fills.
template <class T>
[[nodiscard]] std::shared_ptr<Slot<T>> newLibraryFilledSlot(const char* fun) {
  return std::make_shared<Slot<T>>(FilledByLibraryThread{fun});
}
}  // namespace internal

// A transaction yielding T.
template <class T>
using STM = std::function<T(Tx&)>;

// Runs f as one transaction, rerunning it after each retry once a slot it found
// empty has been filled.
template <class F>
auto atomically(F&& f) -> decltype(f(std::declval<Tx&>())) {
  for (;;) {
    Tx tx;
    try {
      return f(tx);
    } catch (const Retry&) {
      if (tx.emptyReads().empty()) throw std::logic_error("atomically: retry without reading any empty slot");
      auto w = std::make_shared<internal::TxWaiter>();
      bool mustWait = true;
      for (const auto& s : tx.emptyReads()) {
        if (!s->addWaiter(w)) {
          mustWait = false;
          break;
        }
      }
      if (mustWait) w->wait();
      for (const auto& s : tx.emptyReads()) s->removeWaiter(w);
    }
  }
}

}  // namespace taskarn
