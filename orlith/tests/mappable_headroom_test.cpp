// What the process may still map under its address-space and data-segment limits. Each
// case sets its limits in a child process, so that they stay there.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "orlith/value/lazy.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define HEADROOM_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HEADROOM_TEST_ASAN 1
#endif
#endif

namespace {

// Bytes mapped now and bytes of data now, as /proc/self/statm counts them.
struct Mapped {
  std::uint64_t size = 0;
  std::uint64_t data = 0;
};

[[maybe_unused]] Mapped mappedNow() {  // not used where the sanitizer skips the test
  Mapped m;
  std::FILE* f = std::fopen("/proc/self/statm", "re");
  if (f == nullptr) return m;
  unsigned long long field[6] = {};
  for (unsigned long long& x : field)
    if (std::fscanf(f, "%llu", &x) != 1) break;
  std::fclose(f);
  const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  m.size = field[0] * page;
  m.data = field[5] * page;
  return m;
}

}  // namespace

// The headroom is the smaller of what each limit leaves, whichever of the two is lower,
// and what one limit alone leaves when the other is not set.
TEST(MappableHeadroom, IsTheLeastOfWhatEachLimitLeaves) {
#ifdef HEADROOM_TEST_ASAN
  GTEST_SKIP() << "the address sanitizer reserves terabytes of shadow memory, so no address-space or data limit can be set";
#else
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit l{};
    if (::getrlimit(resource, &l) != 0 || l.rlim_max != RLIM_INFINITY)
      GTEST_SKIP() << "a hard address-space or data limit is set already, so the cases cannot set theirs";
  }
  constexpr std::uint64_t mib = std::uint64_t{1} << 20;
  constexpr std::uint64_t unset = ~std::uint64_t{0};
  struct Case {
    const char* what;
    std::uint64_t asRoom;    // left above what is mapped now; `unset`: no limit
    std::uint64_t dataRoom;  // left above the data now; `unset`: no limit
    std::uint64_t want;
  };
  const std::vector<Case> cases = {
      {"data limit below the address-space limit", 4096 * mib, 256 * mib, 256 * mib},
      {"address-space limit below the data limit", 256 * mib, 4096 * mib, 256 * mib},
      {"data limit alone", unset, 256 * mib, 256 * mib},
      {"address-space limit alone", 256 * mib, unset, 256 * mib},
  };
  for (const Case& c : cases) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const Mapped now = mappedNow();
      if (now.size == 0) ::_exit(3);
      auto limit = [](int resource, std::uint64_t base, std::uint64_t room) {
        const rlim_t value = room == unset ? RLIM_INFINITY : static_cast<rlim_t>(base + room);
        const rlimit l{value, value};
        return ::setrlimit(resource, &l) == 0;
      };
      if (!limit(RLIMIT_AS, now.size, c.asRoom) || !limit(RLIMIT_DATA, now.data, c.dataRoom)) ::_exit(3);
      const std::size_t got = orlith::mappableHeadroom();
      // What is mapped moves a little between the two readings.
      const std::uint64_t slack = 16 * mib;
      const bool near = got + slack >= c.want && got <= c.want + slack;
      if (!near) std::fprintf(stderr, "%s: headroom %zu, want about %llu\n", c.what, got, static_cast<unsigned long long>(c.want));
      ::_exit(near ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << c.what << ": ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.what << " (1: headroom off, 3: limits not set)";
  }
#endif
}
