#pragma once
// Runs a test's work on a stack the program switched to: in a signal handler on an
// alternate signal stack from mmap, or on a ucontext fiber whose stack comes from the
// heap. Both hand back fn's exception. Work that overflows such a stack crashes the
// process, so tests call these in a child (EXPECT_EXIT).
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>

#if defined(__SANITIZE_ADDRESS__)
#define ORLITH_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORLITH_TEST_ASAN 1
#endif
#endif
#ifdef ORLITH_TEST_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

namespace orlith_test {

// The smallest alternate signal stack that deep work is documented to handle: 64 KiB,
// 256 KiB where the address sanitizer makes frames larger.
#ifdef ORLITH_TEST_ASAN
inline constexpr std::size_t smallAlternateStackBytes = std::size_t{256} << 10;
#else
inline constexpr std::size_t smallAlternateStackBytes = std::size_t{64} << 10;
#endif

// Linux's SS_AUTODISARM (of linux/signal.h, which cannot be included beside signal.h):
// the kernel disarms the alternate stack while a handler runs on it.
inline constexpr int ssAutoDisarm = static_cast<int>(1U << 31);

namespace switched_stack_detail {

// The work to run on the other stack, found there through a static (a signal handler
// and a fiber's entry take no argument).
struct Job {
  void (*call)(void*) = nullptr;
  void* fn = nullptr;
  std::exception_ptr error;
#ifdef ORLITH_TEST_ASAN
  // The stack a fiber returns to, for the address sanitizer.
  const void* backBottom = nullptr;
  std::size_t backSize = 0;
#endif
  void run() noexcept {
    try {
      call(fn);
    } catch (...) {
      error = std::current_exception();
    }
  }
};

inline Job*& current() noexcept {
  static Job* job = nullptr;
  return job;
}

template <class F>
Job jobFor(F& fn) {
  Job job;
  job.call = [](void* f) { (*static_cast<std::remove_reference_t<F>*>(f))(); };
  job.fn = static_cast<void*>(&fn);
  return job;
}

}  // namespace switched_stack_detail

// An alternate signal stack of `bytes` from mmap, outside the thread's own stack, with
// an inaccessible page below it so that work running past its end crashes: while it
// lives it is the thread's alternate stack (set with `flags`, e.g. SS_AUTODISARM), and
// SIGUSR1 has a handler that runs on it (SA_NODEFER: a handler may raise it again).
// run(fn) raises SIGUSR1 on the calling thread and calls fn() in the handler. The
// thread's alternate stack and the signal's action are put back at the end.
class SignalStack {
 public:
  explicit SignalStack(std::size_t bytes, int flags = 0) : bytes_(bytes + pageBytes()) {
    void* at = ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) throw std::bad_alloc();
    memory_ = static_cast<unsigned char*>(at);
    if (::mprotect(memory_, pageBytes(), PROT_NONE) != 0) fail("mprotect");
    stack_t ss{};
    ss.ss_sp = memory_ + pageBytes();
    ss.ss_size = bytes;
    ss.ss_flags = flags;
    if (::sigaltstack(&ss, &oldStack_) != 0) fail("sigaltstack");
    struct sigaction action {};
    action.sa_handler = [](int) { switched_stack_detail::current()->run(); };
    action.sa_flags = SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGUSR1, &action, &oldAction_);
  }
  SignalStack(const SignalStack&) = delete;
  SignalStack& operator=(const SignalStack&) = delete;
  ~SignalStack() {
    ::sigaction(SIGUSR1, &oldAction_, nullptr);
    ::sigaltstack(&oldStack_, nullptr);
    ::munmap(memory_, bytes_);
  }

  // Makes the top `bytes` of the stack the thread's alternate stack, and everything below
  // them inaccessible.
  void narrowTo(std::size_t bytes) {
    unsigned char* const low = memory_ + bytes_ - bytes;
    if (::mprotect(memory_, static_cast<std::size_t>(low - memory_), PROT_NONE) != 0) fail("mprotect");
    stack_t ss{};
    ss.ss_sp = low;
    ss.ss_size = bytes;
    if (::sigaltstack(&ss, nullptr) != 0) fail("sigaltstack");
  }

  template <class F>
  void run(F&& fn) {
    namespace d = switched_stack_detail;
    d::Job job = d::jobFor(fn);
    d::Job* const outer = d::current();
    d::current() = &job;
    ::raise(SIGUSR1);
    d::current() = outer;
    if (job.error) std::rethrow_exception(job.error);
  }

 private:
  static std::size_t pageBytes() noexcept { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }
  [[noreturn]] void fail(const char* what) {
    ::munmap(memory_, bytes_);
    throw std::runtime_error(std::string("SignalStack: ") + what);
  }

  std::size_t bytes_;
  unsigned char* memory_ = nullptr;
  stack_t oldStack_{};
  struct sigaction oldAction_ {};
};

// Calls fn() in a signal handler on a SignalStack of `bytes` made for the call.
template <class F>
void onSignalStack(F&& fn, std::size_t bytes = smallAlternateStackBytes, int flags = 0) {
  SignalStack stack(bytes, flags);
  stack.run(fn);
}

// Calls fn() on a ucontext fiber whose stack is `bytes` from malloc.
template <class F>
void onHeapFiber(F&& fn, std::size_t bytes) {
  namespace d = switched_stack_detail;
  void* stack = std::malloc(bytes);
  if (stack == nullptr) throw std::bad_alloc();
  d::Job job = d::jobFor(fn);
  d::current() = &job;
  ucontext_t fiber{};
  ucontext_t back{};
  ::getcontext(&fiber);
  fiber.uc_stack.ss_sp = stack;
  fiber.uc_stack.ss_size = bytes;
  fiber.uc_link = &back;
  ::makecontext(&fiber, +[] {
    d::Job* j = d::current();
#ifdef ORLITH_TEST_ASAN
    __sanitizer_finish_switch_fiber(nullptr, &j->backBottom, &j->backSize);
#endif
    j->run();
#ifdef ORLITH_TEST_ASAN
    __sanitizer_start_switch_fiber(nullptr, j->backBottom, j->backSize);
#endif
  }, 0);
#ifdef ORLITH_TEST_ASAN
  void* fakeStack = nullptr;
  __sanitizer_start_switch_fiber(&fakeStack, stack, bytes);
#endif
  ::swapcontext(&back, &fiber);
#ifdef ORLITH_TEST_ASAN
  __sanitizer_finish_switch_fiber(fakeStack, nullptr, nullptr);
#endif
  d::current() = nullptr;
  std::free(stack);
  if (job.error) std::rethrow_exception(job.error);
}

}  // namespace orlith_test
