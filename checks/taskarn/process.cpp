// <taskarn/process.hpp> alone: starting a child, waiting for it, its streams and status.
#include <taskarn/process.hpp>

#include <optional>
#include <string>

int main() {
  using namespace taskarn;
  const auto config = setStdout(createPipe<STOutput>(), proc("true", {}));
  const Process<Unit, Handle, Unit> p = startProcess(config);
  const bool piped = getStdout(p).fd() >= 0;
  const ExitCode code = waitExitCode(p);
  const std::optional<ExitCode> after = getExitCode(p);
  checkExitCode(p);
  const ExitCode viaTx = atomically([&p](Tx& tx) { return waitExitCodeSTM(p)(tx); });
  stopProcess(p);
  (void)getStdin(p);
  (void)getStderr(p);
  return code == ExitSuccess && after == code && viaTx == code && piped && !show(p).empty() ? 0 : 1;
}
