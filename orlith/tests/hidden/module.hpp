#pragma once
// A shared library built with hidden symbols (-fvisibility=hidden, as plugins are): it
// has its own copy of every inline function and static of the headers it uses, and
// shows only these functions.
#include <optional>

#include "orlith/generic/data.hpp"
#include "orlith/value/lazy.hpp"

namespace hidden_module {

// x.force(), through the module's own copy of the forcing code.
__attribute__((visibility("default"))) int force(const orlith::Lazy<int>& x);

// The constructors of x, from the module's own descriptors.
__attribute__((visibility("default"))) orlith::Constr constrOf(const std::optional<int>& x);
__attribute__((visibility("default"))) orlith::Constr constrOf(int x);

}  // namespace hidden_module
