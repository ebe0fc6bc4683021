#pragma once
#include "orlith/cxx20.hpp"
// Where the library's files were installed. Each directory can be overridden at
// run time by an environment variable, read afresh at every call; unset, the
// directory under the installation prefix is used.
#include <span>
#include <string>
#include <string_view>

namespace taskarn::paths {

// A version: its numeric components and its tags. Constant data: views of
// arrays that live as long as the program, valid before any constructor runs
// and never destroyed.
struct Version {
  std::span<const int> versionBranch;
  std::span<const std::string_view> versionTags;
  [[nodiscard]] friend constexpr bool operator==(const Version& a, const Version& b) {
    return equal(a.versionBranch, b.versionBranch) && equal(a.versionTags, b.versionTags);
  }

 private:
  template <class T>
  [[nodiscard]] static constexpr bool equal(std::span<const T> a, std::span<const T> b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!(a[i] == b[i])) return false;
    }
    return true;
  }
};

// This library's version (major, minor, patch, 0; no tags), constant-initialised.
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
