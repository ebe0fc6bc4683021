// <taskarn/taskarn.hpp> alone: the examples at the top of the header.
#include <taskarn/taskarn.hpp>

int main() {
  using namespace taskarn;
  auto [code, out, err] = readProcess(setStdin("hello\n", proc("cat", {})));
  auto lines = readProcessStdout_(shell("printf 'a\\nb\\n' | wc -l"));
  auto p = startProcess(proc("sleep", {"0"}));
  ExitCode c = waitExitCode(p);
  stopProcess(p);
  return code == ExitSuccess && out.toStrict() == "hello\n" && err.empty() && !lines.empty() && c == ExitSuccess ? 0 : 1;
}
