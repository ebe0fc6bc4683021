// A function-local static built on first use without a guard (orlith::BuiltOnce): no
// guard, nothing run as the object is loaded, nothing registered at exit.
// expect: pass
#include <string>

#include "orlith/value/lifetime.hpp"

const std::string& greeting() {
  static constinit orlith::BuiltOnce<std::string> text;
  return text.get([] { return std::string(40, 'x'); });
}
