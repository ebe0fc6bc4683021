// <taskarn/runners.hpp> alone: running a child in one scope and capturing its output.
#include <taskarn/runners.hpp>

#include <string>

int main() {
  using namespace taskarn;
  auto [code, out, err] = readProcess(setStdin("hello\n", proc("cat", {})));
  const LazyByteString lines = readProcessStdout_(shell("printf 'a\\nb\\n'"));
  const ExitCode status = runProcess(shell("exit 3"));
  bool threw = false;
  try {
    runProcess_(shell("exit 4"));
  } catch (const ExitCodeException& e) {
    threw = e.eceExitCode() == ExitFailure(4);
  }
  const ExitCode waited = withProcessWait(proc("true", {}), [](const Process<Unit, Unit, Unit>& p) { return waitExitCode(p); });
  const auto both = readProcessInterleaved_(shell("echo x; echo y >&2"));
  const bool ok = code == ExitSuccess && out.toStrict() == "hello\n" && err.empty() && lines.toStrict() == "a\nb\n" &&
                  status == ExitFailure(3) && threw && waited == ExitSuccess && both.size() == 4;
  return ok ? 0 : 1;
}
