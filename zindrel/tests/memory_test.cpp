// The size guard against the memory this process may use: address-space and data
// limits, and control-group memory limits.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include <gmpxx.h>

#include "zindrel/internal/convert.hpp"
#include "zindrel/zindrel.hpp"

namespace zi = zindrel::internal;

#if defined(__SANITIZE_ADDRESS__)
#define ZINDREL_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZINDREL_TEST_ASAN 1
#endif
#endif

#ifndef ZINDREL_TEST_ASAN
namespace {

// Exit codes of the child below.
enum Outcome { Returned = 0, BadAlloc = 1, WrongValue = 2, OtherException = 3, NoLimit = 4 };

// Runs `convert` in a child process under `resource` limited to `bytes`, so the test
// process keeps its own limits; returns the child's wait status.
int underLimit(int resource, std::uint64_t bytes, const std::function<bool()>& convert) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const rlimit limit{bytes, bytes};
    if (::setrlimit(resource, &limit) != 0) ::_exit(NoLimit);
    int outcome = Returned;
    try {
      if (!convert()) outcome = WrongValue;
    } catch (const std::bad_alloc&) {
      outcome = BadAlloc;
    } catch (...) {
      outcome = OtherException;
    }
    ::_exit(outcome);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) ADD_FAILURE() << "no child";
  return status;
}

std::string describe(int status) {
  if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
  return "exit " + std::to_string(WEXITSTATUS(status));
}

}  // namespace
#endif

// A result far larger than the limit allows ends in std::bad_alloc before GMP is
// asked for the memory (GMP would abort the process); one that fits is converted.
TEST(SizeGuard, RespectsAddressSpaceAndDataLimits) {
#ifdef ZINDREL_TEST_ASAN
  GTEST_SKIP() << "the address sanitizer reserves terabytes of shadow memory, so no address-space or data limit can be set";
#else
  const std::uint64_t gib = std::uint64_t{1} << 30;
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    const char* name = resource == RLIMIT_AS ? "address space" : "data";
    // Needing 60 GB (beyond this machine's memory too) and 10 GB.
    for (std::int64_t length : {std::int64_t{12'000'000'000}, std::int64_t{2'000'000'000}}) {
      const int status = underLimit(resource, 2 * gib, [length] {
        return zindrel::stringToIntegerWithLen(U"12", length) != 0;
      });
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == BadAlloc)
          << name << ", length " << length << ": " << describe(status);
    }

    constexpr std::int64_t length = 20'000'000;  // even: "12" fills the top cell
    const int status = underLimit(resource, 2 * gib, [] {
      mpz_class expected;
      mpz_ui_pow_ui(expected.get_mpz_t(), 10, length - 2);
      expected *= 12;
      return zindrel::stringToIntegerWithLen(U"12", length) == expected;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == Returned) << name << ": " << describe(status);
  }
#endif
}

namespace {

// A cgroup file system in a temporary directory.
class CgroupTree {
 public:
  CgroupTree() {
    char pattern[] = "/tmp/zindrel-cgroup-XXXXXX";
    root_ = ::mkdtemp(pattern);
  }
  ~CgroupTree() { std::filesystem::remove_all(root_); }
  const std::string& root() const { return root_; }
  void write(const std::string& file, const std::string& text) const {
    const std::filesystem::path path = root_ + file;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }

 private:
  std::string root_;
};

}  // namespace

TEST(SizeGuard, ReadsControlGroupLimits) {
  const CgroupTree v2;
  // The group itself has no limit; its parent leaves 1000 - (700 - 300) = 600.
  v2.write("/a/b/memory.max", "max\n");
  v2.write("/a/b/memory.current", "500\n");
  v2.write("/a/memory.max", "1000\n");
  v2.write("/a/memory.current", "700\n");
  v2.write("/a/memory.stat", "anon 400\nfile 300\nkernel 0\n");
  v2.write("/memory.max", "5000\n");  // a root group reports no limit, but one is honoured
  v2.write("/memory.current", "100\n");

  const CgroupTree v1;
  v1.write("/memory/x/memory.limit_in_bytes", "2000\n");
  v1.write("/memory/x/memory.usage_in_bytes", "1500\n");
  v1.write("/memory/x/memory.stat", "cache 9\nrss 1000\ntotal_cache 500\ntotal_rss 1000\n");
  v1.write("/memory/memory.limit_in_bytes", "9223372036854771712\n");
  v1.write("/memory/memory.usage_in_bytes", "123456\n");

  struct Case {
    const char* what;
    std::string membership;
    const CgroupTree& tree;
    std::uint64_t headroom;
  };
  const Case cases[] = {
      {"v2, limit at the parent", "0::/a/b\n", v2, 600},
      {"v2, group without files", "0::/elsewhere\n", v2, 4900},
      {"v2 at the root", "0::/\n", v2, 4900},
      {"v1 memory controller", "9:name=systemd:/\n4:memory:/x\n1:cpu:/y\n", v1, 1000},
      {"v1 without a memory line", "1:cpu,cpuacct:/x\n", v1, UINT64_MAX},
      {"v1 memory among other controllers", "4:cpu,memory:/x\n", v1, 1000},
      {"no groups", "", v2, UINT64_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zi::cgroupMemoryHeadroom(c.membership, c.tree.root()), c.headroom) << c.what;
  }
  // Usage beyond the limit leaves nothing.
  const CgroupTree full;
  full.write("/g/memory.max", "100\n");
  full.write("/g/memory.current", "150\n");
  EXPECT_EQ(zi::cgroupMemoryHeadroom("0::/g\n", full.root()), 0u);
}
