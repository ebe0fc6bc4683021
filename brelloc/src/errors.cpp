/*
 * Builds the ErrorCall objects for the map's failure cases and returns them instead of throwing,
 * so raising is up to the caller. Most pair a fixed message with a fixed source position through
 * errorAt; the failed key lookup works from the call stack it is handed instead.
 */
#include "brelloc/internal/errors.hpp"

namespace brelloc::internal {

constinit const char* const packageId = "brelloc-0.1.0";

namespace {
constexpr const char* mapModule = "Brelloc.HashMap.Internal";
constexpr const char* mapFile = "./Brelloc/HashMap/Internal";
}  // namespace

orlith::ErrorCall undefinedElementError() {
  return orlith::errorAt("Brelloc.HashMap.Internal.Array: Undefined element", packageId,
                           "Brelloc.HashMap.Internal.Array", "./Brelloc/HashMap/Internal/Array", 437, 17, 22);
}

orlith::ErrorCall keyNotFoundError(const orlith::CallStack& caller, bool frozen) {
  const char* message = "Brelloc.HashMap.Internal.(!): key not found";
  if (frozen) return orlith::ErrorCall(message, caller);
  // Works on a copy because caller is const. The new entry goes in front of the caller's own
  // entries; a frozen stack was already returned above without it.
  orlith::CallStack stack = caller;
  stack.entries.insert(stack.entries.begin(),
                       orlith::SrcLoc{"error", packageId, mapModule, mapFile, 740, 16, 740, 21});
  return orlith::ErrorCall(message, std::move(stack));
}

orlith::ErrorCall testBottomError() {
  return orlith::errorAt("Brelloc.HashMap.alterF internal error: hit test_bottom", packageId, mapModule, mapFile,
                           1283, 15, 20);
}

orlith::ErrorCall gunfoldError() { return orlith::errorAt("gunfold", packageId, mapModule, mapFile, 303, 14, 19); }

orlith::ErrorCall bogusError() {
  return orlith::errorAt("Brelloc.HashMap.alterF internal error: hit bogus#", packageId, mapModule, mapFile, 1288,
                           12, 17);
}

}  // namespace brelloc::internal
