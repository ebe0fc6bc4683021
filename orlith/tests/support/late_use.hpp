#pragma once
// Using a library from destructors that run late, in a child process (call
// exitAfterLateUse inside EXPECT_EXIT, expecting status 0):
//   - a static's destructor, after the exiting thread's thread-locals are gone;
//   - a thread_local's destructor, made before the thread's first use of the library,
//     so it runs after whatever that use left on the thread;
//   - the destructor of a global constructed before main, which runs after every
//     function-local static the library built on first use.
// The use runs once first (status 3 if it fails then), then again from the destructor
// (status 2 if it fails there).
#include <cstdlib>
#include <thread>

namespace orlith_test {

enum class LatePlace { StaticDestructor, ThreadLocalDestructor, GlobalConstructedBeforeMain };
inline constexpr LatePlace latePlaces[] = {LatePlace::StaticDestructor, LatePlace::ThreadLocalDestructor,
                                           LatePlace::GlobalConstructedBeforeMain};

inline const char* placeName(LatePlace p) {
  switch (p) {
    case LatePlace::StaticDestructor:
      return "a static's destructor";
    case LatePlace::ThreadLocalDestructor:
      return "a thread_local's destructor";
    case LatePlace::GlobalConstructedBeforeMain:
      return "the destructor of a global constructed before main";
  }
  return "";
}

// Runs `use` when destroyed; a wrong result ends the process with status 2.
struct LateUse {
  bool (*use)() = nullptr;
  ~LateUse() {
    if (use && !use()) std::_Exit(2);
  }
};

// Constant-initialised, so its destructor is registered before main runs.
inline LateUse constructedBeforeMain;

[[noreturn]] inline void exitAfterLateUse(LatePlace place, bool (*use)()) {
  switch (place) {
    case LatePlace::StaticDestructor: {
      if (!use()) std::_Exit(3);  // the thread's reusable state now exists
      static LateUse late;
      late.use = use;
      break;
    }
    case LatePlace::ThreadLocalDestructor:
      std::thread([use] {
        thread_local LateUse late;  // destroyed after what the library makes on this thread
        late.use = use;
        if (!use()) std::_Exit(3);
      }).join();
      break;
    case LatePlace::GlobalConstructedBeforeMain:
      if (!use()) std::_Exit(3);  // builds the library's cached parsers and tables
      constructedBeforeMain.use = use;
      break;
  }
  std::exit(0);
}

}  // namespace orlith_test
