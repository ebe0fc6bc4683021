// A global that a function call initialises as the object is loaded; nothing is
// registered at exit.
// expect: fail
// prints: libcheck_so_dynamic_initialiser.so runs code of its own when it is loaded or unloaded (.init_array, .fini_array):
// prints:   _GLOBAL__sub_I_dynamic_initialiser.cpp
#include <cstdlib>

namespace {
int fromEnvironment() { return std::getenv("HOME") != nullptr ? 1 : 0; }
const int hasHome = fromEnvironment();
}  // namespace

int homeKnown() { return hasHome; }
