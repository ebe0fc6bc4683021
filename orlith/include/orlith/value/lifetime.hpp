#pragma once
#include "orlith/cxx20.hpp"
// State the libraries keep for the whole run of a program or a thread, usable from
// destructors that run late: a static's (after the thread's thread-locals are gone),
// a thread_local's made before the library's own on that thread, a global's
// constructed before main (after every function-local static built later is gone).
//
// NeverDestroyed<T>: a T built in place in static storage and never destroyed, for
// cached parsers, tables and shared values held in function-local statics. It has no
// destructor, so nothing is registered to run at exit; what the T allocates stays
// reachable from static storage, so leak checkers do not report it.
//
// PerThread<T, Tag>: a T per thread, reused from call to call, for scratch memory
// (work stacks, free lists). Where the thread has no T (destroyed as the thread exits,
// or memory short), a call gets a T of its own that lives for that call.
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace orlith {

template <class T>
class NeverDestroyed {
 public:
  template <class... Args>
  explicit NeverDestroyed(Args&&... args) {
    ::new (static_cast<void*>(storage_)) T(std::forward<Args>(args)...);
  }
  NeverDestroyed(const NeverDestroyed&) = delete;
  NeverDestroyed& operator=(const NeverDestroyed&) = delete;

  T& get() noexcept { return *std::launder(reinterpret_cast<T*>(storage_)); }
  const T& get() const noexcept { return *std::launder(reinterpret_cast<const T*>(storage_)); }
  T& operator*() noexcept { return get(); }
  const T& operator*() const noexcept { return get(); }
  T* operator->() noexcept { return &get(); }
  const T* operator->() const noexcept { return &get(); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

namespace detail {

// A piece of per-thread state to destroy when its thread exits.
struct ThreadExitNode {
  void (*destroy)(ThreadExitNode*) noexcept = nullptr;
  ThreadExitNode* next = nullptr;
};

// Has node->destroy(node) called when the calling thread exits: after the thread's
// thread_local objects are destroyed, nodes registered later first. Nothing runs for
// the thread that calls exit(): what it registered stays as it is. False, and nothing
// registered, when the thread is already exiting or the registration cannot be had
// (memory short): the caller then keeps no state for the thread. The module holding
// destroy stays loaded from then on. Allocates nothing once the thread has registered
// a node.
[[nodiscard]] bool atThreadExit(ThreadExitNode* node) noexcept;

// The calling thread's object that `shared`, a function of liborlith.so, gives: state
// that every module must see as one (a module built with hidden symbols has its own
// copy of every header's thread_local). Reached through a pointer this module keeps
// per thread, so that only a thread's first use calls into the library.
template <auto shared>
[[nodiscard]] inline auto& threadShared() noexcept {
  thread_local constinit std::remove_reference_t<decltype(shared())>* mine = nullptr;
  if (mine == nullptr) mine = &shared();
  return *mine;
}

// The calling thread's stacks as liborlith.so keeps them, one record per thread: its own
// stack, [low, high), found on the thread's first call (both 0 when it cannot be found);
// its signal alternate stack, [altLow, altHigh), as last read (both 0 when it has none);
// and what the deep work under way on the thread needs to know when to read that again
// (DeepStep below).
struct ThreadStack {
  std::uintptr_t low = 0;
  std::uintptr_t high = 0;
  std::uintptr_t altLow = 0;
  std::uintptr_t altHigh = 0;
  std::uintptr_t origin = 0;          // the frame of the first step of the work under way; 0: none
  std::uintptr_t readAgainBelow = 0;  // a step below this frame reads the alternate stack again
};
[[nodiscard]] ThreadStack& sharedThreadStack() noexcept;
// Reads the calling thread's signal alternate stack into s.altLow and s.altHigh (a
// system call), in liborlith.so.
void readAlternateStack(ThreadStack& s) noexcept;

// Bytes of stack left below the frame `here` as s knows the stacks: down to the low end
// of the alternate stack for a frame inside that (a signal handler running on it), else
// down to the low end of the thread's own stack; 0 for a frame on neither (a fiber's
// stack from the heap, say, whose end is unknown); SIZE_MAX when the thread's stack
// cannot be found.
[[nodiscard]] inline std::size_t stackLeft(const ThreadStack& s, std::uintptr_t here) noexcept {
  if (here >= s.altLow && here < s.altHigh) return here - s.altLow;
  if (s.high == 0) return SIZE_MAX;
  if (here >= s.high || here < s.low) return 0;
  return here - s.low;
}

#if defined(__SANITIZE_ADDRESS__)
#define ORLITH_LARGE_FRAMES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORLITH_LARGE_FRAMES 1
#endif
#endif
// Stack kept free below a step of deep work before it goes deeper: room for the work
// between two steps (callers' functions, allocation, the forcing of a deferred value),
// larger where frames are.
#ifdef ORLITH_LARGE_FRAMES
inline constexpr std::size_t deepStackReserve = std::size_t{256} << 10;
#else
inline constexpr std::size_t deepStackReserve = std::size_t{64} << 10;
#endif
#undef ORLITH_LARGE_FRAMES

// How far a piece of deep work goes below its first step before it reads the thread's
// alternate stack again.
inline constexpr std::size_t deepStackReadAgain = deepStackReserve / 4;

// A step of deep work (withStackRoom, a parser call): made at the start of the step and
// kept while it runs; hasRoom() tells whether the step may go deeper on the stack it runs
// on, or must move to another.
//
// A signal handler may run on an alternate stack carved from the thread's own stack (a
// local array): its frames lie within the thread's bounds, yet the room below them ends
// at the alternate stack's low end. The kernel tells the alternate stack
// (sigaltstack(nullptr, &ss)), but that is a system call: 1.1 us on the development
// machine, where a level of a lazy fold that forces the rest costs 0.3 us and a whole
// read<int> 0.1 us (brelloc/bench/deep_work_bench.cpp, medians of interleaved runs).
// Read at every step, it made such folds of 10 to 1000 entries 5 to 6 times slower;
// read at the first step of every piece of work, small reads 3 to 15 times slower. So the per-step test
// stays a comparison with the thread's record, and the alternate stack is read when the
// thread's stack is found, once a piece of work has gone deepStackReadAgain below its
// first step (one system call per piece that deep: a fold of 30 levels 20% slower, one
// of 100 or more within the noise), and before a move (which costs far more), so that
// no move is decided on a stale reading. A piece of work starts at a step whose frame
// lies above the first step of the work under way: after that work ended, or on another
// stack (a signal handler's, during that work).
// What no reading tells apart: a fiber whose stack is carved from the thread's own; an
// alternate stack read only after the work started on it, with less room than the
// handler's frames, deepStackReadAgain and a move take (the tests check that 64 KiB,
// 256 KiB under ASan, are enough); one the kernel disarms while its handler runs
// (SS_AUTODISARM).
class DeepStep {
 public:
  DeepStep() noexcept
      : s_(threadShared<&sharedThreadStack>()),
        here_(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0))),
        outerOrigin_(s_.origin) {
    if (here_ > s_.origin) {
      s_.origin = here_;
      s_.readAgainBelow = here_ > deepStackReadAgain ? here_ - deepStackReadAgain : 0;
    }
  }
  DeepStep(const DeepStep&) = delete;
  DeepStep& operator=(const DeepStep&) = delete;
  ~DeepStep() { s_.origin = outerOrigin_; }

  // More than deepStackReserve left below this step on the stack it runs on.
  [[nodiscard]] bool hasRoom() noexcept {
    if (here_ < s_.readAgainBelow) {
      readAlternateStack(s_);
      s_.readAgainBelow = 0;
    }
    if (stackLeft(s_, here_) >= deepStackReserve) return true;
    readAlternateStack(s_);
    return stackLeft(s_, here_) >= deepStackReserve;
  }

 private:
  ThreadStack& s_;
  std::uintptr_t here_;
  std::uintptr_t outerOrigin_;
};

}  // namespace detail

// Tag tells apart two uses of the same T. with(fn) calls fn(T&) with this thread's T
// and returns what fn returns (which must not refer to the T). Calls may nest (fn may
// call with again on the same thread and gets the same T), so fn must leave the T
// usable for an enclosing call. The thread's T is made on the first call and destroyed
// when the thread exits, after its thread_local objects (detail::atThreadExit); the T
// of the thread that ends the program is never destroyed. Where there is no thread's T
// (it is destroyed, or memory for it cannot be had), each call has a T of its own for
// its duration. The pointer and the flag that find the T have no destructor, so they
// stay readable all through the thread's exit.
template <class T, class Tag = T>
class PerThread {
 public:
  template <class F>
  static decltype(auto) with(F&& fn) {
    if (T* mine = get()) return std::forward<F>(fn)(*mine);
    T own{};
    return std::forward<F>(fn)(own);
  }

  // This thread's T, or null where there is none.
  static T* get() {
    if (T* mine = pointer()) return mine;
    if (gone()) return nullptr;
    Holder* h = new (std::nothrow) Holder;
    if (h == nullptr) return nullptr;
    if (!detail::atThreadExit(h)) {
      delete h;
      return nullptr;
    }
    pointer() = &h->value;
    return &h->value;
  }

 private:
  struct Holder : detail::ThreadExitNode {
    T value{};
    Holder() { destroy = &destroyHolder; }
  };
  static void destroyHolder(detail::ThreadExitNode* node) noexcept {
    pointer() = nullptr;
    gone() = true;
    delete static_cast<Holder*>(node);
  }
  static T*& pointer() noexcept {
    thread_local constinit T* p = nullptr;
    return p;
  }
  static bool& gone() noexcept {
    thread_local constinit bool g = false;
    return g;
  }
};

}  // namespace orlith
