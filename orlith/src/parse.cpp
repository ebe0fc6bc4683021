// The stack handling of the text parsers: where a thread's stack ends, and carrying a
// parse over to a large stack of its own when the thread's runs short.
#include <pthread.h>

#include "orlith/text/parse.hpp"
#include "orlith/value/lazy.hpp"

namespace orlith::detail {

void findStackBounds(ParseThread& t) noexcept {
  t.boundsKnown = true;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
  void* addr = nullptr;
  std::size_t size = 0;
  if (pthread_attr_getstack(&attr, &addr, &size) == 0 && size > 0) {
    t.low = reinterpret_cast<std::uintptr_t>(addr);
    t.high = t.low + size;
  }
  pthread_attr_destroy(&attr);
}

bool continueOnParseStack(const ParseThread& t, bool (*again)(void*), void* state) {
  if (t.onParseStack) return true;
  const int depth = t.depth;
  ParseMemo* const memo = t.memo;
  return runOnLargeStack(
      [&]() -> bool {
        ParseThread& there = parseThread();
        there.depth = depth;
        there.memo = memo;
        there.onParseStack = true;
        return again(state);
      },
      parseStackBytes);
}

}  // namespace orlith::detail
