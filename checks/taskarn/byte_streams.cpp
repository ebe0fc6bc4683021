// <taskarn/byte_streams.hpp> alone: a launch that feeds bytes to a child and captures its output.
#include <taskarn/byte_streams.hpp>

#include <string>

int main() {
  using namespace taskarn;
  const StreamSpec<STInput, Unit> in = byteStringInput(LazyByteString("abc"));
  const StreamSpec<STOutput, Capture>& out = byteStringOutput();
  const ProcessConfig<Unit, Capture, Unit> config = setStdout(out, setStdin(in, proc("cat", {})));
  return show(config).find("cat") != std::string::npos ? 0 : 1;
}
