// <taskarn/taskarn.hpp> alone: a run of a child that captures its output (each part's
// header has a fuller use).
#include <taskarn/taskarn.hpp>

int main() {
  using namespace taskarn;
  const LazyByteString out = readProcessStdout_(setStdin("hello\n", proc("cat", {})));
  return out.toStrict() == "hello\n" ? 0 : 1;
}
