// Installation directories and data-file names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <type_traits>

#include "taskarn/internal/install_prefix.hpp"
#include "taskarn/paths.hpp"

using namespace taskarn::paths;

namespace {

// Sets or unsets one variable for the duration of a test.
class EnvVar {
 public:
  // A null value means the variable is unset for the test. The earlier value is saved before set
  // runs, since set overwrites it.
  EnvVar(const char* name, const char* value) : name_(name) {
    // Copied into a string because the pointer getenv gives may no longer be valid once setenv or
    // unsetenv has changed the variable.
    if (const char* old = std::getenv(name)) old_ = old;
    set(value);
  }
  // Tells "was absent" from "was empty": no saved value passes null and unsets the variable, while
  // a saved "" sets it to empty again.
  ~EnvVar() { set(old_ ? old_->c_str() : nullptr); }
  void set(const char* value) {
    if (value) {
      ::setenv(name_, value, 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // The pointer alone is kept, so the name must outlive this object; string literals do.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Paths, DirectoriesFollowTheirVariables) {
  struct Case {
    const char* var;
    std::string (*get)();
    const char* suffix;
  };
  // The two library directories share the suffix "/lib", so their defaults coincide.
  const Case cases[] = {
      {"taskarn_bindir", getBinDir, "/bin"},       {"taskarn_libdir", getLibDir, "/lib"},
      {"taskarn_dynlibdir", getDynLibDir, "/lib"}, {"taskarn_datadir", getDataDir, "/share"},
      {"taskarn_libexecdir", getLibexecDir, "/libexec"}, {"taskarn_sysconfdir", getSysconfDir, "/etc"},
  };
  for (const auto& c : cases) {
    EnvVar v(c.var, nullptr);
    EXPECT_EQ(c.get(), installPrefix() + c.suffix) << c.var;
    // A variable that is set but empty still counts as set: the result is "", not the default
    // under the prefix.
    v.set("");
    EXPECT_EQ(c.get(), "") << c.var;
    v.set("/x/y");
    EXPECT_EQ(c.get(), "/x/y") << c.var;
    v.set("relative/");  // returned as is, read afresh at every call
    EXPECT_EQ(c.get(), "relative/") << c.var;
  }
  // Both are unset together, so that the comparison is between the two defaults and not values
  // from the environment.
  EnvVar lib("taskarn_libdir", nullptr), dyn("taskarn_dynlibdir", nullptr);
  EXPECT_EQ(getLibDir(), getDynLibDir());
}

TEST(Paths, DataFileNames) {
  struct Case {
    const char* dir;
    std::string name, expected;
  };
  // One separator is put between directory and name unless the directory already ends in one.
  // Directories "." and "" add nothing, and an empty name leaves the directory as it is. A name's
  // own leading slash is kept, hence "/opt/d//abs".
  const Case cases[] = {
      {"/opt/d", "a.txt", "/opt/d/a.txt"}, {"/opt/d/", "a.txt", "/opt/d/a.txt"}, {".", "a.txt", "a.txt"},
      {"", "a.txt", "a.txt"},              {"/opt/d", "", "/opt/d"},              {".", "", ""},
      {"/opt/d", "/abs", "/opt/d//abs"},   {"d", "../x", "d/../x"},
  };
  for (const auto& c : cases) {
    EnvVar v("taskarn_datadir", c.dir);
    EXPECT_EQ(getDataFileName(c.name), c.expected) << c.dir << " + " << c.name;
  }
}

TEST(InstallPrefix, FoundFromTheLibraryFilesPlace) {
  struct Case {
    const char* file;
    const char* libdir;
    const char* prefix;
  };
  const char* configured = "/usr/local";
  // The file name is dropped, then libdir's components are matched from the end:
  // "/usr/lib/x86_64-linux-gnu" less "lib/x86_64-linux-gnu" leaves "/usr". Whole components must
  // match, so "mylib" does not pass for "lib", while "." and doubled slashes in libdir do not
  // count.
  const Case cases[] = {
      {"/opt/libs/lib/libtaskarn.so.0", "lib", "/opt/libs"},
      {"/opt/libs/lib64/libtaskarn.so.0", "lib64", "/opt/libs"},
      {"/usr/lib/x86_64-linux-gnu/libtaskarn.so.0", "lib/x86_64-linux-gnu", "/usr"},
      {"/usr/lib/x86_64-linux-gnu/libtaskarn.so.0", "./lib//x86_64-linux-gnu/", "/usr"},
      {"/lib/libtaskarn.so.0", "lib", "/"},
      {"/opt/libs/libtaskarn.so.0", "", "/opt/libs"},
      // Not under <prefix>/<libdir>: the configured prefix.
      {"/home/me/src/build/taskarn/libtaskarn.so.0", "lib", configured},
      {"/opt/libs/lib/sub/libtaskarn.so.0", "lib", configured},
      {"/opt/libs/mylib/libtaskarn.so.0", "lib", configured},
      {"/opt/libs/lib64/libtaskarn.so.0", "lib", configured},
      {"/usr/lib/libtaskarn.so.0", "lib/x86_64-linux-gnu", configured},
      {"/libtaskarn.so.0", "lib", configured},
      {"/opt/libs/lib/libtaskarn.so.0", "/opt/libs/lib", configured},
      {"/opt/libs/lib/libtaskarn.so.0", "../lib", configured},
      // A libdir that climbs is refused even where its components match the file's.
      {"/opt/libs/sub/../lib/libtaskarn.so.0", "sub/../lib", configured},
      {"/opt/libs/lib/../libtaskarn.so.0", "lib/..", configured},
      {"lib/libtaskarn.so.0", "lib", configured},
      {"", "lib", configured},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(taskarn::internal::installPrefixFor(c.file, c.libdir, configured), c.prefix)
        << c.file << " in " << c.libdir;
  }
}

TEST(InstallPrefix, DirectoriesUnderAPrefix) {
  using taskarn::internal::dirUnder;
  // The suffix brings its own slash, so one that ends the prefix must not be doubled: "/" with
  // "/etc" gives "/etc", not "//etc".
  EXPECT_EQ(dirUnder("/opt/libs", "/bin"), "/opt/libs/bin");
  EXPECT_EQ(dirUnder("/opt/libs/", "/share"), "/opt/libs/share");
  EXPECT_EQ(dirUnder("/", "/etc"), "/etc");
  EXPECT_EQ(dirUnder("", "/lib"), "/lib");
}

// Constant data: valid before any constructor runs (a global of another library
// may read it from its own constructor) and never destroyed.
static_assert(std::is_trivially_destructible_v<Version>);

TEST(Paths, VersionAndSeparator) {
  EXPECT_EQ(version.versionBranch.size(), 4u);
  EXPECT_EQ(version, version);
  // Guards against an equality that holds for everything, which the line above would not notice.
  EXPECT_FALSE(version == Version{});
  EXPECT_TRUE(version.versionTags.empty());
  EXPECT_EQ(pathSeparator, '/');
}

}  // namespace
