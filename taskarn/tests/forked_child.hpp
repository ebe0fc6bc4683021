#pragma once
// Running part of a test in a child made by fork: for what must not outlive the test
// (a system-call filter, changed limits or signal dispositions) or what a forked
// process itself must do.
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace taskarn_test {

#if defined(__SANITIZE_THREAD__)
inline constexpr bool threadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool threadSanitizer = true;
#else
inline constexpr bool threadSanitizer = false;
#endif
#else
inline constexpr bool threadSanitizer = false;
#endif

// In a child made by fork: threads started from now on get stacks twice the default
// size. g++ 12's thread sanitizer keeps the ids of the threads that were running in the
// parent at fork, and ends the child ("dup thread with used id") when a new thread gets
// one of them, which is what happens when it is given such a thread's cached stack;
// the C library gives a cached stack only to a thread that fits in it. (Threads after
// a fork of a threaded process also need TSAN_OPTIONS=die_after_fork=0.)
inline void noThreadIdsOfTheParent() {
  pthread_attr_t attr;
  if (::pthread_getattr_default_np(&attr) != 0) return;
  std::size_t size = 0;
  if (::pthread_attr_getstacksize(&attr, &size) == 0 && ::pthread_attr_setstacksize(&attr, 2 * size) == 0) {
    ::pthread_setattr_default_np(&attr);
  }
  ::pthread_attr_destroy(&attr);
}

// Waits (a few seconds at most) until every other thread of this process sleeps.
// The sanitizers' allocator is not made safe across fork: a child forked while
// another thread is inside malloc or free can hang in its first allocation.
inline void quietBeforeFork() {
  const std::string self = std::to_string(::syscall(SYS_gettid));
  for (int attempt = 0; attempt < 400; ++attempt) {
    bool quiet = true;
    if (DIR* d = ::opendir("/proc/self/task")) {
      while (dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.' || e->d_name == self) continue;
        std::ifstream f(std::string("/proc/self/task/") + e->d_name + "/stat");
        std::string line;
        std::getline(f, line);
        const auto close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'R') quiet = false;
      }
      ::closedir(d);
    }
    if (quiet) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Runs body in a child made by makeChild (fork by default), under an alarm that ends
// it if it hangs, and `meanwhile` in this process while the child runs. Returns what
// the body reported ("" when all held) or how the child ended.
inline std::string inForkedChild(const std::function<std::string()>& body,
                                 const std::function<void()>& meanwhile = {}, pid_t (*makeChild)() = &::fork) {
  quietBeforeFork();
  int p[2];
  if (::pipe2(p, O_CLOEXEC) != 0) return "pipe2 failed";
  const pid_t pid = makeChild();
  if (pid < 0) return "fork failed";
  if (pid == 0) {
    ::close(p[0]);
    ::alarm(20);
    if (threadSanitizer) noThreadIdsOfTheParent();
    std::string msg;
    try {
      msg = body();
    } catch (const std::exception& e) {
      msg = std::string("threw ") + e.what();
    }
    for (std::size_t done = 0; done < msg.size();) {
      const ssize_t n = ::write(p[1], msg.data() + done, msg.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::_exit(msg.empty() ? 0 : 1);
  }
  ::close(p[1]);
  if (meanwhile) meanwhile();
  std::string msg;
  char buf[512];
  for (;;) {
    const ssize_t n = ::read(p[0], buf, sizeof buf);
    if (n > 0) {
      msg.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(p[0]);
  int ws = 0;
  while (::waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(ws)) {
    return msg + (WTERMSIG(ws) == SIGALRM ? "hung" : "ended by signal " + std::to_string(WTERMSIG(ws)));
  }
  if (WEXITSTATUS(ws) != 0 && msg.empty()) return "exited with " + std::to_string(WEXITSTATUS(ws));
  return msg;
}

// In a child made by fork: runs this test program afresh, on the tests that filter (a
// GoogleTest filter) names, all of them whatever shard of the tests this process runs:
// left in the environment, GoogleTest's sharding would hand them to one shard's
// number and run none of them under any other. The program gets longer than the alarm
// of inForkedChild (which exec keeps), so that a child it forks that hangs is reported
// by the program. Returns only when the exec fails.
inline std::string runThisProgramAgain(const std::string& filter) {
  ::unsetenv("GTEST_TOTAL_SHARDS");
  ::unsetenv("GTEST_SHARD_INDEX");
  ::alarm(60);
  const std::string arg = "--gtest_filter=" + filter;
  ::execl("/proc/self/exe", "/proc/self/exe", arg.c_str(), static_cast<char*>(nullptr));
  return std::string("exec failed: ") + std::strerror(errno);
}

}  // namespace taskarn_test
