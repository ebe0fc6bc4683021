// check_taskarn_paths PREFIX: exits 0 when the installed taskarn reports PREFIX as its
// installation prefix and the directories under it, and the environment variables
// still override them; otherwise prints what differs and exits 1.
#include <cstdlib>
#include <iostream>
#include <string>

#include "taskarn/paths.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: check_taskarn_paths PREFIX\n";
    return 2;
  }
  namespace paths = taskarn::paths;
  const std::string prefix = argv[1];
  struct Dir {
    const char* var;
    std::string (*get)();
    const char* suffix;
  };
  const Dir dirs[] = {
      {"taskarn_bindir", paths::getBinDir, "/bin"},          {"taskarn_libdir", paths::getLibDir, "/lib"},
      {"taskarn_dynlibdir", paths::getDynLibDir, "/lib"},    {"taskarn_datadir", paths::getDataDir, "/share"},
      {"taskarn_libexecdir", paths::getLibexecDir, "/libexec"}, {"taskarn_sysconfdir", paths::getSysconfDir, "/etc"},
  };
  int failures = 0;
  auto expect = [&](const std::string& what, const std::string& got, const std::string& want) {
    if (got == want) return;
    std::cerr << what << ": " << got << ", expected " << want << '\n';
    ++failures;
  };
  expect("installPrefix()", paths::installPrefix(), prefix);
  for (const Dir& d : dirs) {
    ::unsetenv(d.var);
    expect(d.var, d.get(), prefix + d.suffix);
    ::setenv(d.var, "/elsewhere", 1);
    expect(std::string(d.var) + " set", d.get(), "/elsewhere");
    ::unsetenv(d.var);
  }
  expect("getDataFileName(\"a.txt\")", paths::getDataFileName("a.txt"), prefix + "/share/a.txt");
  return failures == 0 ? 0 : 1;
}
