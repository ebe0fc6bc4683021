#pragma once
// A shared library built with hidden symbols (-fvisibility=hidden, as plugins are): it
// has its own copy of every inline function and static of the headers it uses, and
// shows only these functions.
#include "orlith/value/lazy.hpp"

namespace hidden_module {

// x.force(), through the module's own copy of the forcing code.
__attribute__((visibility("default"))) int force(const orlith::Lazy<int>& x);

}  // namespace hidden_module
