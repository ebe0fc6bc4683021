// <taskarn/config.hpp> alone: describing a launch and printing the description.
#include <taskarn/config.hpp>

#include <sstream>
#include <string>

int main() {
  using namespace taskarn;
  const ProcessConfig<> raw = proc("printf", {"%s", "a b"});
  const auto moved = setEnv({{"A", "1"}}, setWorkingDir("/tmp", setCloseFds(true, raw)));
  const auto inherited = setEnvInherit(setWorkingDirInherit(moved));
  const auto sh = setShell("echo hi", inheritAllStreams(shell("true")));
  const ProcessConfig<> parsed = fromString("ls -l");
  std::ostringstream os;
  os << parsed;
  const bool ok = show(raw).find("printf") != std::string::npos && show(sh).find("echo hi") != std::string::npos &&
                  show(inherited) == show(raw) && !os.str().empty() && !show(setProc("ls", {}, sh)).empty();
  return ok ? 0 : 1;
}
