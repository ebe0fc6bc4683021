#pragma once
#include "orlith/cxx20.hpp"
// State the libraries keep for the whole run of a program or a thread, usable from
// destructors that run late: a static's (after the thread's thread-locals are gone),
// a thread_local's made before the library's own on that thread, a global's
// constructed before main (after every function-local static built later is gone).
//
// BuiltOnce<T>: a T built on first use and never destroyed, for cached parsers, tables
// and shared values held in function-local statics. Declared `static constinit`, it has
// no guard: the first use builds the T and publishes it with one compare-exchange, and
// no thread ever waits for another, so a child made by fork while another thread was
// building it builds its own at once. What the T allocates stays reachable from static
// storage, so leak checkers do not report it.
//
// NeverDestroyed<T>: a T built in place and never destroyed, for a namespace-scope
// object that must outlive every destructor that may use it. It has no destructor, so
// nothing is registered to run at exit.
//
// PerThread<T, Tag>: a T per thread, reused from call to call, for scratch memory
// (work stacks, free lists). Where the thread has no T (destroyed as the thread exits,
// or memory short), a call gets a T of its own that lives for that call.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace orlith {

template <class T>
class BuiltOnce {
 public:
  constexpr BuiltOnce() noexcept = default;
  BuiltOnce(const BuiltOnce&) = delete;
  BuiltOnce& operator=(const BuiltOnce&) = delete;

  // The T, built from make() (a T, or what constructs one) on the first call. Threads
  // whose first calls meet may each run make(), which must therefore have no effect
  // but its result; the first T published is kept and the others are destroyed. A
  // make() that throws publishes nothing: the next call runs it again.
  template <class Make>
  [[nodiscard]] T& get(Make&& make) {
    if (T* p = value_.load(std::memory_order_acquire)) [[likely]]
      return *p;
    return build(make);
  }

 private:
  // The first use, out of line, so that every later one is a load and a test.
  template <class Make>
  [[gnu::noinline]] T& build(Make& make) {
    T* mine = new T(make());
    T* first = nullptr;
    if (value_.compare_exchange_strong(first, mine, std::memory_order_acq_rel, std::memory_order_acquire)) return *mine;
    delete mine;
    return *first;
  }

  std::atomic<T*> value_{nullptr};
};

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
// stack, [low, high), found on the thread's first call (both 0 when it cannot be found),
// and its signal alternate stack, [altLow, altHigh), as last read (both 0 when it has
// none). altHeld: a step of deep work still under way read it, from a frame inside it
// (OffStackStep below).
struct ThreadStack {
  std::uintptr_t low = 0;
  std::uintptr_t high = 0;
  std::uintptr_t altLow = 0;
  std::uintptr_t altHigh = 0;
  bool altHeld = false;
};
[[nodiscard]] ThreadStack& sharedThreadStack() noexcept;
// Reads the calling thread's signal alternate stack into s.altLow and s.altHigh (a
// system call), in liborlith.so.
void readAlternateStack(ThreadStack& s) noexcept;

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

// hasRoom() of an OffStackStep whose frame is `here`, in liborlith.so; sets held when the
// step read the alternate stack from a frame inside it.
[[nodiscard]] bool hasRoomOffThreadStack(ThreadStack& s, std::uintptr_t here, bool& held) noexcept;

// Where a step of deep work (withStackRoom, a parser call) stands, told at its start from
// its frame, `here`: on the thread's own stack with more than deepStackReserve left below
// it (the step goes on), on that stack short of it (the step moves to another), or off
// that stack (an OffStackStep, made in a frame of its own, decides).
//
// Nearly every step runs on the thread's own stack, and this is all such a step pays:
// two comparisons, no object to keep and no call, since it is made for every parser call
// of even the smallest read. Where the system does not tell the thread's stack, it is
// worked out for the main thread (src/thread_state.cpp); a thread whose stack is not
// known at all has none, and every frame of it counts as off it.
enum class StackPlace : unsigned char { roomy, cramped, offThreadStack };
[[nodiscard]] inline StackPlace stackPlace(std::uintptr_t here) noexcept {
  const ThreadStack& s = threadShared<&sharedThreadStack>();
  // One comparison for both ends: below low, the difference wraps round.
  if (here - s.low < s.high - s.low) [[likely]]
    return here - s.low >= deepStackReserve ? StackPlace::roomy : StackPlace::cramped;
  return StackPlace::offThreadStack;
}

// A step of deep work whose frame lies off the thread's own stack: made at the start of
// the step and kept while it runs; hasRoom() tells whether the step may go deeper on the
// stack it runs on, or must move to another.
//
// Such a frame (a signal handler's on an alternate stack, a fiber's, any frame of a
// thread whose stack is not known) needs the kernel's word on the alternate stack,
// sigaltstack(nullptr, &ss), a system call that costs about ten levels of a lazy fold
// forcing the rest (brelloc/bench/deep_work_bench.cpp). A step reads it unless a step
// still under way read it from a frame inside it and this frame lies inside it too: the
// thread is then still on that stack, which the kernel does not let the program change
// while the thread runs on it, and whose memory the reading step's frame keeps in use, so
// the reading still gives its low end. The step that read it holds the reading (altHeld)
// until it ends; any other reading takes it over, and the end of any step that held it
// lets it go, so a reading is trusted only while a step that made it runs. Steps nested
// in the step that read it read nothing; steps side by side each read it (a value with
// 1000 parts compared in a handler reads it about once per part). A frame inside the
// alternate stack so read is measured against its low end; any other frame moves at
// once: a fiber's, whose end is unknown, or a handler's on an alternate stack set with
// SS_AUTODISARM, which reads as none while the handler runs. A move off an alternate
// stack is decided on a reading made by a step still under way on it, never on a stale
// one.
// What this does not cover: a fiber's stack or an alternate stack carved from the
// thread's own stack (a local array, alloca), whose frames pass for the thread's and are
// measured against its low end, so deep work there runs past that stack's end, through
// whatever lies below it on the thread's stack; an alternate stack too small for the
// handler's frames, its first step and a move (the tests check that 64 KiB, 256 KiB
// under ASan, are enough); deep work left by longjmp, which ends none of its steps, so
// a reading can stay held after its stack is gone.
class OffStackStep {
 public:
  OffStackStep() noexcept
      : s_(threadShared<&sharedThreadStack>()), here_(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0))) {}
  OffStackStep(const OffStackStep&) = delete;
  OffStackStep& operator=(const OffStackStep&) = delete;
  ~OffStackStep() {
    if (held_) s_.altHeld = false;
  }

  // More than deepStackReserve left below this step on the alternate stack it runs on.
  [[nodiscard]] bool hasRoom() noexcept { return hasRoomOffThreadStack(s_, here_, held_); }

 private:
  ThreadStack& s_;
  std::uintptr_t here_;
  bool held_ = false;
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
