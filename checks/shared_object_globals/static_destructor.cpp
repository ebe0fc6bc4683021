// A function-local static with a destructor: registered at exit by the function that
// makes it, at its first call. Nothing runs as the object is loaded.
// expect: fail
// prints: libcheck_so_static_destructor.so registers functions to run at exit (__cxa_atexit), from:
// prints:   greetingLength()
#include <string>

std::size_t greetingLength() {
  static const std::string text(40, 'x');
  return text.size();
}
