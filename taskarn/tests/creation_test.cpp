// How children are created: unseen by whatever interposes the C library's clone,
// where the system refuses the newer calls and flags that creation uses, with every
// descriptor above the standard streams closed, and with the program looked for in
// PATH as execvp looks for it.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "forked_child.hpp"
#include "hidden_proc.hpp"
#include "helpers.hpp"
#include "refused_calls.hpp"
#include "taskarn/taskarn.hpp"

using namespace taskarn;
using taskarn_test::children;
using taskarn_test::inForkedChild;
using taskarn_test::RefusedCall;
using taskarn_test::refused;
using taskarn_test::refusedWhenFirstArgIs;
using taskarn_test::refusedWithBits;
using taskarn_test::refuseSystemCalls;

namespace {

// Calls of the C library's clone through its exported symbol: what a sanitizer's
// interceptor or a preloaded library sees (the thread sanitizer's takes each for a
// fork and resets its state in the child, which with CLONE_VM is the parent's).
std::atomic<int> interposedClones{0};

}  // namespace

// Interposes the C library's clone for the whole test program, as the sanitizers'
// interceptors do: counts the call and makes it.
extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) noexcept {
  interposedClones.fetch_add(1);
  // The optional arguments, as far as the flags say the caller passed them.
  void* ptid = nullptr;
  void* tls = nullptr;
  void* ctid = nullptr;
  const int childTid = CLONE_CHILD_SETTID | CLONE_CHILD_CLEARTID;
  std::va_list rest;
  va_start(rest, arg);
  if ((flags & (CLONE_PARENT_SETTID | CLONE_PIDFD | CLONE_SETTLS | childTid)) != 0) ptid = va_arg(rest, void*);
  if ((flags & (CLONE_SETTLS | childTid)) != 0) tls = va_arg(rest, void*);
  if ((flags & childTid) != 0) ctid = va_arg(rest, void*);
  va_end(rest);
  using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
  static const auto next = reinterpret_cast<Clone>(::dlsym(RTLD_NEXT, "clone"));
  return next(fn, stack, flags, arg, ptid, tls, ctid);
}

namespace {

// Whether the library makes the clone system call itself on this architecture.
#if defined(__x86_64__)
constexpr bool ownClone = true;
#else
constexpr bool ownClone = false;
#endif

TEST(Creation, NoInterposerOfCloneSeesTheChildBeingMade) {
  if (!ownClone) GTEST_SKIP() << "children are made through the C library's clone on this architecture";
  const int before = interposedClones.load();
  EXPECT_EQ(readProcessStdout_(proc("echo", {"run"})), "run\n");
  EXPECT_EQ(runProcess(setChildUser(::geteuid(), setCloseFds(true, proc("true", {})))), ExitSuccess);
  EXPECT_THROW((void)runProcess(proc("/nonexistent/program", {})), IOError);
  EXPECT_EQ(interposedClones.load() - before, 0);
}

// What one run gave, for comparing: its status or output, or the error.
template <class F>
std::string outcomeOf(F run) {
  try {
    return run();
  } catch (const std::exception& e) {
    return std::string("threw ") + e.what();
  }
}

// Runs, captures, waits for and stops children, twice over (the second time after
// whatever the first remembered), and starts one whose program is missing; returns
// what went otherwise than expected.
std::string runCaptureWaitStop() {
  std::string wrong;
  auto expect = [&](const char* what, const std::string& got, const std::string& want) {
    if (got != want) wrong += std::string(what) + ": " + got + "; ";
  };
  for (int round = 0; round < 2; ++round) {
    expect("run", outcomeOf([] { return show(runProcess(shell("exit 3"))); }), "ExitFailure 3");
    expect("capture", outcomeOf([] { return readProcessStdout_(proc("echo", {"run"})).toStrict(); }), "run\n");
    expect("wait", outcomeOf([] {
             auto p = startProcess(shell("exit 4"));
             const ExitCode ec = waitExitCode(p);
             stopProcess(p);
             return show(ec);
           }),
           "ExitFailure 4");
    expect("stop", outcomeOf([] {
             auto p = startProcess(proc("sleep", {"30"}));
             stopProcess(p);
             return show(*getExitCode(p));
           }),
           "ExitFailure (-15)");
    expect("missing program", outcomeOf([] { return show(runProcess(proc("/nonexistent/program", {}))); }),
           "threw startProcess: cannot run /nonexistent/program: No such file or directory");
  }
  if (!children().empty()) wrong += "a child was left unreaped; ";
  return wrong;
}

constexpr std::uint32_t clonePidfd = CLONE_PIDFD;
constexpr std::uint32_t pPidfd = 3;  // waitid's P_PIDFD

// A sandbox's filter, or an older kernel, refuses the calls and flags pidfds need:
// children are still made, waited for and stopped, by pid where nothing else works.
TEST(Refusal, RunsWorkWhereTheSystemRefusesPidfds) {
  struct Case {
    const char* name;
    std::vector<RefusedCall> calls;
  };
  const Case cases[] = {
      {"clone refuses CLONE_PIDFD with EPERM", {refusedWithBits(SYS_clone, EPERM, clonePidfd)}},
      {"clone refuses CLONE_PIDFD with ENOSYS", {refusedWithBits(SYS_clone, ENOSYS, clonePidfd)}},
      {"clone refuses CLONE_PIDFD with EINVAL (before Linux 5.2)",
       {refusedWithBits(SYS_clone, EINVAL, clonePidfd)}},
      {"CLONE_PIDFD and pidfd_open refused",
       {refusedWithBits(SYS_clone, EPERM, clonePidfd), refused(SYS_pidfd_open, EPERM)}},
      {"CLONE_PIDFD refused, pidfd_open missing",
       {refusedWithBits(SYS_clone, ENOSYS, clonePidfd), refused(SYS_pidfd_open, ENOSYS)}},
      {"pidfd_open and pidfd_send_signal refused (a filter older than them)",
       {refused(SYS_pidfd_open, EPERM), refused(SYS_pidfd_send_signal, EPERM)}},
      {"waitid refuses P_PIDFD (before Linux 5.4)", {refusedWhenFirstArgIs(SYS_waitid, EINVAL, pPidfd)}},
  };
  for (const auto& c : cases) {
    const int clonesBefore = interposedClones.load();
    const std::string wrong = inForkedChild([&] {
      if (auto e = refuseSystemCalls(c.calls); !e.empty()) return e;
      return runCaptureWaitStop();
    });
    EXPECT_EQ(wrong, "") << c.name;
    if (ownClone) {
      EXPECT_EQ(interposedClones.load(), clonesBefore) << c.name;
    }
  }
}

// With SIGCHLD ignored the system discards a child's status when it exits. A pidfd
// from pidfd_open, where clone made none, still gives it (the kernel keeps it for the
// pidfd); without pidfds it is reported lost, as the waits say where pidfds never
// existed: it is never made up and no wait hangs. The child exits only once its
// input arrives, after its creation has ended.
TEST(Refusal, AStatusTheSystemDiscardsIsReadThroughAPidfdOrReportedLost) {
  const std::string lost =
      "threw waitForProcess: the child's exit status is lost: SIGCHLD is ignored (SIG_IGN or SA_NOCLDWAIT), so "
      "the system discarded it: No child processes";
  struct Case {
    const char* name;
    std::vector<RefusedCall> calls;
    std::string expected;
  };
  const Case cases[] = {
      {"CLONE_PIDFD refused, pidfd_open allowed", {refusedWithBits(SYS_clone, EPERM, clonePidfd)}, "ExitFailure 3"},
      {"CLONE_PIDFD and pidfd_open refused",
       {refusedWithBits(SYS_clone, EPERM, clonePidfd), refused(SYS_pidfd_open, EPERM)},
       lost},
  };
  for (const auto& c : cases) {
    const std::string wrong = inForkedChild([&] {
      if (auto e = refuseSystemCalls(c.calls); !e.empty()) return e;
      ::signal(SIGCHLD, SIG_IGN);
      const std::string got = outcomeOf(
          [] { return show(runProcess(setStdin(byteStringInput("go\n"), shell("read go; exit 3")))); });
      return got == c.expected ? std::string() : "got " + got;
    });
    EXPECT_EQ(wrong, "") << c.name;
  }
}

// Opens an inheritable descriptor numbered fd (or the lowest free one when fd is -1).
int inheritable(int fd = -1) {
  const int n = ::open("/dev/null", O_RDWR);
  if (n < 0 || fd < 0 || n == fd) return n;
  const int moved = ::dup2(n, fd);
  ::close(n);
  return moved;
}

// setCloseFds(true) closes every descriptor above 2 and none of 0, 1 and 2, wherever
// close_range is missing and whatever the limits: descriptors far above both limits
// (opened before they were lowered) are closed too, more of them than one read of
// /proc/self/fd lists, after the directory's own descriptor, which has a lower number.
// Where /proc/self/fd opens but cannot be read, or is not the kernel's (a directory that
// lists nothing), the last resort closes every number below the hard limit (it cannot
// reach the ones above it).
TEST(CloseFds, EveryDescriptorAboveTheStandardStreamsIsClosed) {
  struct Case {
    const char* name;
    std::vector<RefusedCall> calls;
    bool procOverlaid = false;  // /proc a tmpfs holding an empty self/fd, in a mount namespace
  };
  const Case cases[] = {
      {"close_range available", {}},
      {"close_range missing (before Linux 5.9)", {refused(SYS_close_range, ENOSYS)}},
      {"close_range refused by a filter", {refused(SYS_close_range, EPERM)}},
      {"close_range and getdents64 refused with EPERM",
       {refused(SYS_close_range, EPERM), refused(SYS_getdents64, EPERM)}},
      {"close_range and getdents64 refused with EFAULT",
       {refused(SYS_close_range, EPERM), refused(SYS_getdents64, EFAULT)}},
      {"close_range and getdents64 refused with EACCES",
       {refused(SYS_close_range, ENOSYS), refused(SYS_getdents64, EACCES)}},
      {"close_range refused, /proc/self/fd an empty directory of a tmpfs", {refused(SYS_close_range, EPERM)}, true},
  };
  constexpr int kHigh = 200;  // descriptors above the lowered limits
  rlimit lim{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &lim), 0);
  const rlim_t high = lim.rlim_max == RLIM_INFINITY || lim.rlim_max > 15001 ? 15000 : lim.rlim_max - 1;
  if (high < 512) GTEST_SKIP() << "the hard limit of descriptors is too low to show the fault";
  // Where /proc is overlaid, the kernel's stays visible here for the probe.
  std::string kernelProc = (std::filesystem::temp_directory_path() / "taskarn-proc-XXXXXX").string();
  ASSERT_NE(::mkdtemp(kernelProc.data()), nullptr);
  std::string skipped;
  for (const auto& c : cases) {
    const bool listable = c.calls.size() < 2 && !c.procOverlaid;
    const std::string procDir = c.procOverlaid ? kernelProc : "/proc";
    const std::string wrong = inForkedChild([&] {
      if (c.procOverlaid && (!orlith_test::hideProc(kernelProc.c_str()) || ::mkdir("/proc/self", 0755) != 0 ||
                             ::mkdir("/proc/self/fd", 0755) != 0)) {
        return std::string("skip: ") + std::strerror(errno);
      }
      rlimit raised{high + 1, lim.rlim_max};
      if (lim.rlim_cur <= high && ::setrlimit(RLIMIT_NOFILE, &raised) != 0) return std::string("setrlimit");
      if (inheritable() < 0) return std::string("open");
      for (int i = 0; i < kHigh; ++i) {
        if (inheritable(static_cast<int>(high) - i) < 0) return std::string("open");
      }
      rlimit lowered{256, 256};
      if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0) return std::string("setrlimit");
      if (auto e = refuseSystemCalls(c.calls); !e.empty()) return e;
      if (listable) {
        // The listing comes back through the child's standard output; 3 is ls's own
        // descriptor of the directory it lists.
        const auto ls = setCloseFds(true, proc("ls", {"/proc/self/fd"}));
        const std::string listed = outcomeOf([&] { return readProcessStdout_(ls).toStrict(); });
        return listed == "0\n1\n2\n3\n" ? std::string() : "listed " + listed;
      }
      // Where no directory can be read, bash prints which numbers below the hard
      // limit it has open (each one's entry in /proc, looked up by name); its status
      // is that of the last probe.
      const auto probe = setCloseFds(
          true, proc("bash", {"-c", "for fd in {0..255}; do [ -L " + procDir + "/$$/fd/$fd ] && echo $fd; done"}));
      const std::string open = outcomeOf([&] { return readProcessStdout(probe).second.toStrict(); });
      return open == "0\n1\n2\n" ? std::string() : "open: " + open;
    });
    if (wrong.rfind("skip: ", 0) == 0) {
      skipped += std::string(c.name) + " (" + wrong.substr(6) + "); ";
      continue;
    }
    EXPECT_EQ(wrong, "") << c.name;
  }
  ::rmdir(kernelProc.c_str());
  if (!skipped.empty()) GTEST_SKIP() << "cannot set up here: " << skipped;
}

// Where neither close_range nor /proc can be had, the last resort closes every number
// below the hard limit, not only below the soft one.
TEST(CloseFds, WithoutProcTheLastResortClosesBelowTheHardLimit) {
  const std::string result = inForkedChild([] {
    // /proc hidden by an empty file system, in a mount namespace of this child's own.
    if (!orlith_test::hideProc()) return std::string("skip: ") + std::strerror(errno);
    if (inheritable() < 0 || inheritable(900) != 900) return std::string("open");
    rlimit lim{64, 1024};
    if (::setrlimit(RLIMIT_NOFILE, &lim) != 0) return std::string("setrlimit");
    if (auto e = refuseSystemCalls({refused(SYS_close_range, ENOSYS)}); !e.empty()) return e;
    // bash prints which of these descriptors it has open (dash takes no number above
    // 9); its status is that of the last probe, so only the output counts.
    const auto probe = setStdin(nullStream<STInput>(),
                                setCloseFds(true, proc("bash", {"-c", "for fd in 0 1 2 3 4 5 900; do "
                                                                      "{ true <&$fd; } 2>/dev/null && echo $fd; done"})));
    const std::string open = outcomeOf([&] { return readProcessStdout(probe).second.toStrict(); });
    return open == "0\n1\n2\n" ? std::string() : "open: " + open;
  });
  if (result.rfind("skip: ", 0) == 0) GTEST_SKIP() << "cannot hide /proc here: " << result.substr(6);
  EXPECT_EQ(result, "");
}

// The program is looked for in PATH as execvp looks for it.
class ProgramSearch : public testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "taskarn-search-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    for (const char* d : {"found", "noexec", "empty"}) std::filesystem::create_directory(root_ / d);
    write(root_ / "found" / "hello", "#!/bin/sh\necho hello\n", 0755);
    write(root_ / "noexec" / "hello", "#!/bin/sh\necho wrong one\n", 0644);  // EACCES, even for root
    write(root_ / "file", "", 0644);                                         // file/hello: ENOTDIR
    if (const char* p = std::getenv("PATH")) path_ = p;
  }
  void TearDown() override {
    if (path_) {
      ::setenv("PATH", path_->c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  static void write(const std::filesystem::path& file, const std::string& text, mode_t mode) {
    std::ofstream(file) << text;
    ::chmod(file.c_str(), mode);
  }
  std::string dir(const char* name) const { return (root_ / name).string(); }

 private:
  std::filesystem::path root_;
  std::optional<std::string> path_;
};

TEST_F(ProgramSearch, EntriesThatCannotHoldTheProgramArePassedOver) {
  const std::string found = dir("found"), noexec = dir("noexec"), empty = dir("empty"), file = dir("file");
  const std::string tooLong = "/" + std::string(5000, 'x');
  const std::string runs = "hello\n";
  const std::string denied = std::strerror(EACCES), missing = std::strerror(ENOENT);
  // hello at the end of a path longer than any file name, made of short names.
  std::filesystem::path deep = found;
  while (deep.native().size() <= NAME_MAX) deep /= "directory";
  std::filesystem::create_directories(deep);
  std::filesystem::create_symlink(found + "/hello", deep / "hello");
  struct Case {
    std::string path;
    std::string expected;
    std::string program = "hello";
  };
  const Case cases[] = {
      // PATH, then what running the program gives: its output or the error.
      {"/nonexistent-dir:" + found, runs},
      {file + ":" + found, runs},             // ENOTDIR goes on
      {noexec + ":" + found, runs},           // EACCES goes on
      {tooLong + ":" + found, runs},          // a name too long for the system is left out
      {noexec + ":" + empty, denied},         // a refusal is remembered
      {noexec + ":" + file, denied},
      {noexec + ":" + tooLong, denied},
      {"/nonexistent-dir:" + file + ":" + empty, missing},
      {empty, runs, (deep / "hello").string()},  // a path is not searched for, however long
  };
  for (const auto& [path, expected, program] : cases) {
    ASSERT_EQ(::setenv("PATH", path.c_str(), 1), 0);
    std::string got;
    try {
      got = readProcessStdout_(proc(program, {})).toStrict();
    } catch (const IOError& e) {
      got = std::strerror(e.code().value());
    }
    EXPECT_EQ(got, expected) << program.substr(0, 100) << ", PATH=" << path.substr(0, 100);
  }
  // A name too long for any file fails as execvp fails for it, whatever PATH holds,
  // before any file is tried: with every exec refused with EXDEV, the error is still
  // ENAMETOOLONG. (A name as long as NAME_MAX is looked for.)
  ASSERT_EQ(::setenv("PATH", found.c_str(), 1), 0);
  const std::string wrong = inForkedChild([] {
    if (auto e = refuseSystemCalls({refused(SYS_execve, EXDEV)}); !e.empty()) return e;
    std::string wrong;
    for (const std::size_t length : {NAME_MAX, NAME_MAX + 1, 300, 5000}) {
      const std::string name(length, 'h');
      std::string got = outcomeOf([&] { return show(runProcess(proc(name, {}))); });
      if (const auto at = got.find(name); at != std::string::npos) got.replace(at, length, "<name>");
      const std::string expected = std::string("threw startProcess: cannot run <name>: ") +
                                   std::strerror(length > NAME_MAX ? ENAMETOOLONG : EXDEV);
      if (got != expected) wrong += std::to_string(length) + ": " + got + "; ";
    }
    return wrong;
  });
  EXPECT_EQ(wrong, "");
}

}  // namespace
