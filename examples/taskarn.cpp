// Runs a few small commands and prints what they produced.
#include <iostream>

#include "taskarn/taskarn.hpp"

int main() {
  using namespace taskarn;
  auto [code, out, err] = readProcess(setStdin("hello\n", proc("cat", {})));
  std::cout << "cat: " << code << ", output " << out;

  auto lines = readProcessStdout_(shell("printf 'one\\ntwo\\n' | wc -l"));
  std::cout << "wc -l: " << lines;

  try {
    runProcess_(shell("exit 3"));
  } catch (const ExitCodeException& e) {
    std::cout << e.what();
  }
  return 0;
}
