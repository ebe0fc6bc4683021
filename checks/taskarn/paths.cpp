// <taskarn/paths.hpp> alone: the installation directories.
#include <taskarn/paths.hpp>

#include <string>

int main() {
  const std::string file = taskarn::paths::getDataFileName("x");
  const bool ok = !taskarn::paths::getBinDir().empty() && !taskarn::paths::getLibDir().empty() && !taskarn::paths::getDynLibDir().empty() &&
                  !taskarn::paths::getDataDir().empty() && !taskarn::paths::getLibexecDir().empty() && !taskarn::paths::getSysconfDir().empty() &&
                  file.size() > 1 && !taskarn::paths::installPrefix().empty();
  return ok ? 0 : 1;
}
