#include "brelloc/internal/errors.hpp"

namespace brelloc::internal {

const char* const packageId = "brelloc-0.1.0";

namespace {
constexpr const char* mapModule = "Brelloc.HashMap.Internal";
constexpr const char* mapFile = "./Brelloc/HashMap/Internal";
}  // namespace

platform::ErrorCall undefinedElementError() {
  return platform::errorAt("Brelloc.HashMap.Internal.Array: Undefined element", packageId,
                           "Brelloc.HashMap.Internal.Array", "./Brelloc/HashMap/Internal/Array", 437, 17, 22);
}

platform::ErrorCall keyNotFoundError(const platform::CallStack& caller, bool frozen) {
  const char* message = "Brelloc.HashMap.Internal.(!): key not found";
  if (frozen) return platform::ErrorCall(message, caller);
  platform::CallStack stack = caller;
  stack.entries.insert(stack.entries.begin(),
                       platform::SrcLoc{"error", packageId, mapModule, mapFile, 740, 16, 740, 21});
  return platform::ErrorCall(message, std::move(stack));
}

platform::ErrorCall testBottomError() {
  return platform::errorAt("Brelloc.HashMap.alterF internal error: hit test_bottom", packageId, mapModule, mapFile,
                           1283, 15, 20);
}

platform::ErrorCall gunfoldError() { return platform::errorAt("gunfold", packageId, mapModule, mapFile, 303, 14, 19); }

platform::ErrorCall bogusError() {
  return platform::errorAt("Brelloc.HashMap.alterF internal error: hit bogus#", packageId, mapModule, mapFile, 1288,
                           12, 17);
}

}  // namespace brelloc::internal
