// Globals that are all constant: nothing runs as the object is loaded or unloaded, and
// nothing is registered at exit. A thread_local's destructor runs when its thread
// ends (__cxa_thread_atexit), which the check leaves alone.
// expect: pass
#include <array>
#include <atomic>
#include <string>
#include <string_view>

namespace {
constexpr std::array<std::string_view, 3> names{"one", "two", "three"};
constinit std::atomic<int> calls{0};
constinit const char* lastName = nullptr;
thread_local std::string scratch;
}  // namespace

std::string_view nameOf(int i) {
  calls.fetch_add(1, std::memory_order_relaxed);
  lastName = names[static_cast<unsigned>(i) % names.size()].data();
  scratch = lastName;
  return names[static_cast<unsigned>(i) % names.size()];
}
