// Installation directories, overridable through environment variables.
#include "taskarn/paths.hpp"

#include <cstdlib>

#include "paths_config.hpp"
#include "orlith/value/lifetime.hpp"

namespace taskarn::paths {

const Version version{{TASKARN_VERSION_COMPONENTS}, {}};

const std::string& installPrefix() {
  static const orlith::NeverDestroyed<std::string> prefix(TASKARN_INSTALL_PREFIX);
  return *prefix;
}

namespace {

// The variable's value when set (even empty), else the default.
[[nodiscard]] std::string lookupDir(const char* var, const char* suffix) {
  if (const char* v = std::getenv(var)) return v;
  return installPrefix() + suffix;
}

}  // namespace

std::string getBinDir() { return lookupDir("taskarn_bindir", "/bin"); }
std::string getLibDir() { return lookupDir("taskarn_libdir", "/lib"); }
std::string getDynLibDir() { return lookupDir("taskarn_dynlibdir", "/lib"); }
std::string getDataDir() { return lookupDir("taskarn_datadir", "/share"); }
std::string getLibexecDir() { return lookupDir("taskarn_libexecdir", "/libexec"); }
std::string getSysconfDir() { return lookupDir("taskarn_sysconfdir", "/etc"); }

std::string getDataFileName(const std::string& name) {
  const std::string dir = getDataDir();
  if (dir.empty() || dir == ".") return name;
  if (name.empty()) return dir;
  if (dir.back() == pathSeparator) return dir + name;
  return dir + pathSeparator + name;
}

}  // namespace taskarn::paths
