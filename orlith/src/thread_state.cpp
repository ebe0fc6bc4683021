// State kept per thread whose identity matters to every module that uses the headers:
// the number a thread stamps on the deferred values it claims, the list of a running
// release, the bounds of its stacks, the per-thread state's exit list. Held here, in one
// copy, so that modules built with hidden symbols share it.
#include <dlfcn.h>
#include <link.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "orlith/text/parse.hpp"
#include "orlith/value/lazy.hpp"
#include "orlith/value/lifetime.hpp"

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

// The thread's own stack; where that cannot be found, its alternate stack, the only one
// deep work can then measure (hasRoomOffThreadStack reads that when it needs it).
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
  if (b.stack.high == 0) readAlternateStack(b.stack);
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
  if (s.high == 0) {
    // The thread's own stack is unknown: no end to measure against but the alternate
    // stack's as last read.
    if (!onAlternateStack() || roomOnAlternateStack()) return true;
    readAlternateStack(s);
    return !onAlternateStack() || roomOnAlternateStack();
  }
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
