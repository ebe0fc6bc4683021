// Installation directories, overridable through environment variables.
#include "taskarn/paths.hpp"

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "paths_config.hpp"
#include "orlith/value/lifetime.hpp"
#include "taskarn/internal/install_prefix.hpp"

namespace taskarn {

namespace internal {

namespace {

// The non-empty components of a "/"-separated path other than ".".
[[nodiscard]] std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> out;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (!part.empty() && part != ".") out.push_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return out;
}

}  // namespace

std::string installPrefixFor(std::string_view libraryFile, std::string_view libdir, std::string_view configured) {
  const std::string fallback(configured);
  if (libraryFile.empty() || libraryFile.front() != '/') return fallback;
  if (!libdir.empty() && libdir.front() == '/') return fallback;
  const std::vector<std::string_view> lib = components(libdir);
  for (std::string_view part : lib) {
    if (part == "..") return fallback;
  }
  std::vector<std::string_view> dir = components(libraryFile);
  if (dir.empty()) return fallback;
  dir.pop_back();  // the file's own name
  if (dir.size() < lib.size()) return fallback;
  const std::size_t keep = dir.size() - lib.size();
  for (std::size_t i = 0; i < lib.size(); ++i) {
    if (dir[keep + i] != lib[i]) return fallback;
  }
  if (keep == 0) return "/";
  std::string prefix;
  for (std::size_t i = 0; i < keep; ++i) {
    prefix += '/';
    prefix += dir[i];
  }
  return prefix;
}

std::string dirUnder(std::string_view prefix, std::string_view suffix) {
  while (!prefix.empty() && prefix.back() == '/') prefix.remove_suffix(1);
  std::string out(prefix);
  out += suffix;
  return out;
}

namespace {

// The file mapped at address `at`, as the kernel names it in /proc/self/maps: an
// absolute path, whatever the working directory; empty when it cannot be read.
[[nodiscard]] std::string mappedFile(const void* at) {
  std::unique_ptr<std::FILE, decltype(&std::fclose)> maps(std::fopen("/proc/self/maps", "re"), &std::fclose);
  if (!maps) return {};
  const auto addr = reinterpret_cast<std::uintptr_t>(at);
  char* line = nullptr;
  std::size_t cap = 0;
  std::string found;
  while (::getline(&line, &cap, maps.get()) > 0) {
    // "low-high perms offset dev inode   path"
    char* end = nullptr;
    const std::uintptr_t low = std::strtoull(line, &end, 16);
    if (*end != '-') continue;
    const std::uintptr_t high = std::strtoull(end + 1, &end, 16);
    if (addr < low || addr >= high) continue;
    std::string_view rest(end);
    const std::size_t slash = rest.find('/');
    if (slash != std::string_view::npos) {
      rest.remove_prefix(slash);
      while (!rest.empty() && rest.back() == '\n') rest.remove_suffix(1);
      found = rest;
    }
    break;
  }
  std::free(line);
  return found;
}

// Where the loader found this library: the absolute path of its file with
// symbolic links resolved, or empty when that cannot be told. A relative name
// from the loader (a relative LD_LIBRARY_PATH or dlopen path) resolves only
// against the working directory of the time of loading, so the kernel's name of
// the mapping is taken instead: no code of the library runs at load time.
[[nodiscard]] const std::string& loadedLibraryFile() {
  static constinit orlith::BuiltOnce<std::string> file;
  return file.get([] {
    static const char anchor = 0;  // any object of this library
    Dl_info info{};
    if (::dladdr(&anchor, &info) == 0 || info.dli_fname == nullptr) return std::string();
    const std::string name = info.dli_fname[0] == '/' ? std::string(info.dli_fname) : mappedFile(&anchor);
    if (name.empty()) return std::string();
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(name.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
  });
}

}  // namespace

}  // namespace internal

namespace paths {

namespace {
constexpr int versionComponents[] = {TASKARN_VERSION_COMPONENTS};
}  // namespace

constinit const Version version{versionComponents, {}};

const std::string& installPrefix() {
  static constinit orlith::BuiltOnce<std::string> prefix;
  return prefix.get([] {
    return internal::installPrefixFor(internal::loadedLibraryFile(), TASKARN_INSTALL_LIBDIR, TASKARN_INSTALL_PREFIX);
  });
}

namespace {

// The variable's value when set (even empty), else the default.
[[nodiscard]] std::string lookupDir(const char* var, const char* suffix) {
  if (const char* v = std::getenv(var)) return v;
  return internal::dirUnder(installPrefix(), suffix);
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

}  // namespace paths
}  // namespace taskarn
