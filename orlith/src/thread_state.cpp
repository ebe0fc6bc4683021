// State kept per thread whose identity matters to every module that uses the headers:
// the number a thread stamps on the deferred values it claims, the list of a running
// release, the bounds of its stacks, the per-thread state's exit list. Held here, in one
// copy, so that modules built with hidden symbols share it.
#include <dlfcn.h>
#include <link.h>
#include <pthread.h>
#include <signal.h>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "orlith/text/parse.hpp"
#include "orlith/value/lazy.hpp"
#include "orlith/value/lifetime.hpp"

// The C library's (the dynamic loader's): the stack pointer as the program started.
extern "C" void* __libc_stack_end;

namespace orlith::detail {

namespace {

// ---- exit of a thread ----

struct ExitList {
  ThreadExitNode* head = nullptr;
  bool registered = false;  // the key holds a value for this thread
  bool exiting = false;
};
thread_local constinit ExitList exitList;

pthread_key_t exitKey;
bool exitKeyMade = false;
pthread_once_t exitKeyOnce = PTHREAD_ONCE_INIT;

void runExits(void*) {
  ExitList& l = exitList;
  l.exiting = true;
  while (ThreadExitNode* n = l.head) {
    l.head = n->next;
    n->destroy(n);
  }
}

void makeExitKey() { exitKeyMade = ::pthread_key_create(&exitKey, &runExits) == 0; }

// The destroy functions whose modules are kept loaded: a module unloaded while a thread
// holds a node of it would leave that thread a function that is gone.
constexpr std::size_t pinnedSlots = 64;
std::atomic<void*> pinned[pinnedSlots];

bool keepLoaded(void (*fn)(ThreadExitNode*) noexcept) noexcept {
  void* const key = reinterpret_cast<void*>(fn);
  for (std::atomic<void*>& slot : pinned) {
    void* at = slot.load(std::memory_order_acquire);
    if (at == key) return true;
    if (at == nullptr) break;
  }
  Dl_info info{};
  link_map* module = nullptr;
  if (::dladdr1(key, &info, reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP) == 0 || module == nullptr) return false;
  // The main program (no name in its link map) is never unloaded.
  if (module->l_name != nullptr && module->l_name[0] != '\0') {
    void* handle = ::dlopen(module->l_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    if (handle == nullptr) return false;
    ::dlclose(handle);
  }
  for (std::atomic<void*>& slot : pinned) {
    void* expected = nullptr;
    if (slot.compare_exchange_strong(expected, key, std::memory_order_acq_rel) || expected == key) break;
  }
  return true;
}

// ---- the stack ----

struct StackBounds {
  bool known = false;
  ThreadStack stack;
};
thread_local constinit StackBounds stackBounds;

// The main thread's stack where the system will not say (pthread_getattr_np reads
// /proc/self/maps for it, which a chroot or a sandbox may lack): it ends at the page
// above the program's file name, the first thing the kernel put on it, and reaches down
// as far as RLIMIT_STACK lets it grow, taken at no more than 8 MiB: the room the kernel
// left below it for the limit set at exec may be no larger, and a limit raised since
// does not move what was mapped below. A smaller stack only moves deep work sooner. The
// C library's record of where the stack stood at start-up must lie inside the result,
// or the main thread's stack stays unknown (a loader that moved the program elsewhere).
void estimateMainStack(ThreadStack& s) noexcept {
  const auto* name = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
  if (name == nullptr) return;
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto nameEnd = reinterpret_cast<std::uintptr_t>(name + std::strlen(name) + 1) + sizeof(void*);
  const std::uintptr_t top = (nameEnd + page - 1) / page * page;
  std::uintptr_t size = std::uintptr_t{8} << 20;
  rlimit limit{};
  if (::getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur < size) size = limit.rlim_cur / page * page;
  const auto start = reinterpret_cast<std::uintptr_t>(__libc_stack_end);
  if (size > top || start < top - size || start >= top) return;
  s.low = top - size;
  s.high = top;
}

// The thread's own stack: from the system, else, for the main thread, from what the
// kernel put on it. Where neither can be had (a thread the C library did not start, no
// memory for the query), the bounds stay 0 and every frame counts as off the thread's
// stack, so that deep work moves to a large stack unless it runs on an alternate stack
// it can measure.
void findStackBounds(StackBounds& b) noexcept {
  b.known = true;
  pthread_attr_t attr;
  if (::pthread_getattr_np(::pthread_self(), &attr) == 0) {
    void* addr = nullptr;
    std::size_t size = 0;
    if (::pthread_attr_getstack(&attr, &addr, &size) == 0 && size > 0) {
      b.stack.low = reinterpret_cast<std::uintptr_t>(addr);
      b.stack.high = b.stack.low + size;
    }
    ::pthread_attr_destroy(&attr);
  }
  if (b.stack.high == 0 && ::getpid() == static_cast<pid_t>(::syscall(SYS_gettid))) estimateMainStack(b.stack);
}

// ---- deferred values and parsers ----

thread_local constinit std::uint32_t threadNumberOfThread = 0;
constinit std::atomic<std::uint32_t> nextThreadNumber{1};
thread_local constinit void* releaseListOfThread = nullptr;
thread_local constinit ParseThread parseThreadState;

}  // namespace

bool atThreadExit(ThreadExitNode* node) noexcept {
  ExitList& l = exitList;
  if (l.exiting) return false;
  if (!keepLoaded(node->destroy)) return false;
  if (!l.registered) {
    ::pthread_once(&exitKeyOnce, &makeExitKey);
    if (!exitKeyMade || ::pthread_setspecific(exitKey, &l) != 0) return false;
    l.registered = true;
  }
  node->next = l.head;
  l.head = node;
  return true;
}

ThreadStack& sharedThreadStack() noexcept {
  StackBounds& b = stackBounds;
  if (!b.known) findStackBounds(b);
  return b.stack;
}

void readAlternateStack(ThreadStack& s) noexcept {
  stack_t ss{};
  if (::sigaltstack(nullptr, &ss) == 0 && (ss.ss_flags & SS_DISABLE) == 0 && ss.ss_size > 0) {
    s.altLow = reinterpret_cast<std::uintptr_t>(ss.ss_sp);
    s.altHigh = s.altLow + ss.ss_size;
  } else {
    s.altLow = 0;
    s.altHigh = 0;
  }
}

bool hasRoomOffThreadStack(ThreadStack& s, std::uintptr_t here, bool& held) noexcept {
  const auto onAlternateStack = [&] { return here - s.altLow < s.altHigh - s.altLow; };
  const auto roomOnAlternateStack = [&] { return here - s.altLow >= deepStackReserve; };
  // A reading held by a step under way still gives the end of the stack this frame is on.
  if (s.altHeld && onAlternateStack()) return roomOnAlternateStack();
  readAlternateStack(s);
  s.altHeld = onAlternateStack();
  held = held || s.altHeld;
  return s.altHeld && roomOnAlternateStack();
}

std::uint32_t& sharedThreadNumberSlot() noexcept { return threadNumberOfThread; }

std::uint32_t drawThreadNumber() noexcept {
  std::uint32_t n = 0;
  do n = nextThreadNumber.fetch_add(1, std::memory_order_relaxed) & 0x3FFFFFFF;
  while (n == 0);
  return n;
}

void*& sharedReleaseListSlot() noexcept { return releaseListOfThread; }

ParseThread& sharedParseThread() noexcept { return parseThreadState; }

}  // namespace orlith::detail
