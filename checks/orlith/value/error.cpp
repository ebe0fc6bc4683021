// <orlith/value/error.hpp> alone: raising and describing an error with its call-stack record.
#include <orlith/value/error.hpp>

#include <string>

int main() {
  try {
    throw orlith::errorAt("bad index", "pkg", "Mod", "Mod.hs", 3, 4, 9);
  } catch (const orlith::ErrorCall& e) {
    const bool ok = std::string(e.what()) == "bad index" && e.callStack() && e.describe().find("Mod.hs") != std::string::npos &&
                    !orlith::prettyCallStack(*e.callStack()).empty();
    return ok ? 0 : 1;
  }
  return 1;
}
