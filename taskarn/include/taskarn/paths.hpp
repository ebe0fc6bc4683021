#pragma once
#include "orlith/cxx20.hpp"
// Where the library's files were installed. Each directory can be overridden at
// run time by an environment variable, read afresh at every call; unset, the
// directory under the installation prefix is used.
#include <string>
#include <vector>

namespace taskarn::paths {

struct Version {
  std::vector<int> versionBranch;
  std::vector<std::string> versionTags;
  [[nodiscard]] friend bool operator==(const Version&, const Version&) = default;
};

extern const Version version;
inline constexpr char pathSeparator = '/';

[[nodiscard]] std::string getBinDir();      // taskarn_bindir, default <prefix>/bin
[[nodiscard]] std::string getLibDir();      // taskarn_libdir, default <prefix>/lib
[[nodiscard]] std::string getDynLibDir();   // taskarn_dynlibdir, default <prefix>/lib
[[nodiscard]] std::string getDataDir();     // taskarn_datadir, default <prefix>/share
[[nodiscard]] std::string getLibexecDir();  // taskarn_libexecdir, default <prefix>/libexec
[[nodiscard]] std::string getSysconfDir();  // taskarn_sysconfdir, default <prefix>/etc

// The data directory joined with name: name alone when the directory is empty
// or ".", the directory alone when name is empty, no doubled "/".
[[nodiscard]] std::string getDataFileName(const std::string& name);

// The installation prefix: the prefix the library file lies under, found from
// the file's own place when the program loads it (so `cmake --install --prefix`
// and a later move of the whole prefix are both followed). A library that does
// not lie in <prefix>/<libdir>, as in its build tree, reports the prefix
// configured at build time (CMAKE_INSTALL_PREFIX).
[[nodiscard]] const std::string& installPrefix();

}  // namespace taskarn::paths
