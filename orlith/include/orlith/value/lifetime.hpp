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
// (work stacks, free lists). Once the thread's T is destroyed at thread exit, a call
// gets a T of its own that lives for that call.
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

// Tag tells apart two uses of the same T. with(fn) calls fn(T&) with this thread's T
// and returns what fn returns (which must not refer to the T). Calls may nest (fn may
// call with again on the same thread and gets the same T), so fn must leave the T
// usable for an enclosing call; once the thread's T is gone, each call has its own.
// The thread's T is made on the first call; the pointer and the flag that find it
// have no destructor, so they stay readable after the thread's thread-locals are
// destroyed, and then tell that the T is gone.
template <class T, class Tag = T>
class PerThread {
 public:
  template <class F>
  static decltype(auto) with(F&& fn) {
    if (T* mine = get()) return std::forward<F>(fn)(*mine);
    T own{};
    return std::forward<F>(fn)(own);
  }

  // This thread's T, or null once it is destroyed.
  static T* get() {
    if (T* mine = pointer()) return mine;
    if (gone()) return nullptr;
    thread_local Holder holder;
    return &holder.value;
  }

 private:
  struct Holder {
    T value{};
    Holder() noexcept(std::is_nothrow_default_constructible_v<T>) { pointer() = &value; }
    ~Holder() {
      pointer() = nullptr;
      gone() = true;
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
  };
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
