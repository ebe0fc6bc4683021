// Creating children (posix_spawn, or fork when the user or group changes),
// waiting for them through a pidfd, and signalling them.
#include "taskarn/internal/os_process.hpp"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "taskarn/internal/task.hpp"

extern char** environ;

namespace taskarn {

namespace internal {

// SIGINT and SIGQUIT are ignored in the parent while a child that handles
// them itself is running.
class DelegatedInterrupts {
 public:
  void acquire() {
    std::lock_guard<std::mutex> lk(m_);
    if (count_++ == 0) {
      struct sigaction ign {};
      ign.sa_handler = SIG_IGN;
      sigemptyset(&ign.sa_mask);
      ::sigaction(SIGINT, &ign, &oldInt_);
      ::sigaction(SIGQUIT, &ign, &oldQuit_);
    }
  }
  void release() {
    std::lock_guard<std::mutex> lk(m_);
    if (--count_ == 0) {
      ::sigaction(SIGINT, &oldInt_, nullptr);
      ::sigaction(SIGQUIT, &oldQuit_, nullptr);
    }
  }
  [[nodiscard]] static DelegatedInterrupts& instance() {
    static DelegatedInterrupts* d = new DelegatedInterrupts;
    return *d;
  }

 private:
  std::mutex m_;
  int count_ = 0;
  struct sigaction oldInt_ {};
  struct sigaction oldQuit_ {};
};

// Whether waitid accepts a pidfd (Linux 5.4+); cleared on the first EINVAL.
std::atomic<bool> waitidTakesPidfd{true};

struct ProcState {
  std::mutex m;
  pid_t pid = -1;
  int pidfd = -1;
  std::optional<ExitCode> status;  // set once the child is reaped
  bool lost = false;               // reaped by someone else: never signal it
  bool delegated = false;

  ~ProcState() {
    if (pidfd >= 0) ::close(pidfd);
    if (delegated && !status) DelegatedInterrupts::instance().release();
  }

  // With m held: records how the child ended.
  void record(const siginfo_t& si) {
    if (si.si_code == CLD_EXITED) {
      status = ExitCode{si.si_status};
    } else if (si.si_code == CLD_KILLED || si.si_code == CLD_DUMPED) {
      status = ExitCode{-si.si_status};
    } else {
      status = ExitCode{-1};
    }
    if (delegated) DelegatedInterrupts::instance().release();
  }

  // waitid on this child: through the pidfd where possible, so that a pid
  // reused after someone else reaped the child can never be waited for.
  [[nodiscard]] int waitChild(siginfo_t& si, int options) const {
    if (pidfd >= 0 && waitidTakesPidfd.load(std::memory_order_relaxed)) {
      if (::waitid(static_cast<idtype_t>(kPidfdIdType), static_cast<id_t>(pidfd), &si, options) == 0) return 0;
      if (errno != EINVAL) return -1;
      waitidTakesPidfd.store(false, std::memory_order_relaxed);
    }
    return ::waitid(P_PID, static_cast<id_t>(pid), &si, options);
  }

  // With m held: reaps the child if it has exited. Never blocks, so the pid
  // stays valid (a zombie at worst) for as long as m is held and status is
  // empty.
  void reapLocked() {
    if (status) return;
    if (lost) throw IOError(ECHILD, "waitForProcess");
    for (;;) {
      siginfo_t si{};
      if (waitChild(si, WEXITED | WNOHANG) == 0) {
        if (si.si_pid != 0) record(si);
        return;
      }
      if (errno == EINTR) continue;
      if (errno == ECHILD) lost = true;
      throw IOError(errno, "waitForProcess");
    }
  }

  static constexpr int kPidfdIdType = 3;  // P_PIDFD
};

}  // namespace internal

pid_t ProcessHandle::pid() const noexcept { return st_->pid; }

namespace internal {

namespace {

std::atomic<bool> forcePolling{false};

[[nodiscard]] int pidfdOpen(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  errno = ENOSYS;
  return -1;
#endif
}

[[nodiscard]] int pidfdSendSignal(int pidfd, int sig) {
#ifdef SYS_pidfd_send_signal
  return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0));
#else
  (void)pidfd;
  (void)sig;
  errno = ENOSYS;
  return -1;
#endif
}

[[nodiscard]] bool pidfdSupported() {
  static const bool ok = [] {
    int fd = pidfdOpen(::getpid());
    if (fd < 0) return false;
    ::close(fd);
    return true;
  }();
  return ok;
}

// A descriptor that is closed when the owner goes out of scope.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(Fd&& o) noexcept : fd_(o.release()) {}
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      reset();
      fd_ = o.release();
    }
    return *this;
  }
  [[nodiscard]] int get() const noexcept { return fd_; }
  [[nodiscard]] int release() noexcept { return std::exchange(fd_, -1); }
  void reset() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// fd moved to a number above the standard streams (close-on-exec), so that
// setting up 0, 1 and 2 in the child cannot overwrite it.
[[nodiscard]] Fd aboveStdio(Fd fd, const std::string& fun) {
  if (fd.get() > 2) return fd;
  int n = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3);
  if (n < 0) throw IOError(errno, fun + ": fcntl");
  return Fd(n);
}

[[nodiscard]] std::pair<Fd, Fd> makePipe(const std::string& fun) {
  int p[2];
  if (::pipe2(p, O_CLOEXEC) != 0) throw IOError(errno, fun + ": pipe");
  Fd r(p[0]);
  Fd w(p[1]);
  return {aboveStdio(std::move(r), fun), aboveStdio(std::move(w), fun)};
}

void setNonblocking(int fd) {
  int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl | O_NONBLOCK);
}

// What one standard stream of the child becomes.
struct ChildStream {
  int source = -1;  // dup2 source in the child, -1 for none
  bool close = false;
};

class SpawnAttrs {
 public:
  SpawnAttrs() {
    if (int e = ::posix_spawnattr_init(&attr_)) throw IOError(e, "posix_spawnattr_init");
    if (int e = ::posix_spawn_file_actions_init(&fa_)) {
      ::posix_spawnattr_destroy(&attr_);
      throw IOError(e, "posix_spawn_file_actions_init");
    }
  }
  ~SpawnAttrs() {
    ::posix_spawn_file_actions_destroy(&fa_);
    ::posix_spawnattr_destroy(&attr_);
  }
  SpawnAttrs(const SpawnAttrs&) = delete;
  SpawnAttrs& operator=(const SpawnAttrs&) = delete;
  posix_spawnattr_t attr_;
  posix_spawn_file_actions_t fa_;
};

void check(int e, const std::string& what) {
  if (e != 0) throw IOError(e, what);
}

[[nodiscard]] std::vector<char*> cStrings(std::vector<std::string>& v) {
  std::vector<char*> out;
  out.reserve(v.size() + 1);
  for (auto& s : v) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// The program path as execvp would find it, searched in the parent's PATH.
[[nodiscard]] std::string searchPath(const std::string& prog) {
  if (prog.empty() || prog.find('/') != std::string::npos) return prog;
  const char* path = ::getenv("PATH");
  std::string dirs = path ? path : "/bin:/usr/bin";
  std::size_t start = 0;
  for (;;) {
    std::size_t end = dirs.find(':', start);
    std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string cand = (dir.empty() ? std::string(".") : dir) + "/" + prog;
    if (::access(cand.c_str(), X_OK) == 0) return cand;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return prog;
}

// In the forked child: only async-signal-safe calls.
[[noreturn]] void forkedChild(const CreateProcess& cp, const ChildStream (&streams)[3], const char* path,
                              char* const* argv, char* const* envp, int errWrite) {
  auto fail = [&](int stage) {
    int payload[2] = {stage, errno};
    [[maybe_unused]] ssize_t n = ::write(errWrite, payload, sizeof payload);
    ::_exit(127);
  };
  sigset_t none;
  sigemptyset(&none);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int s = 1; s < NSIG; ++s) ::sigaction(s, &dfl, nullptr);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (cp.newSession && ::setsid() < 0) fail(1);
  if (cp.createGroup && !cp.newSession && ::setpgid(0, 0) < 0) fail(1);
  if (cp.childGroup) {
    const gid_t g = *cp.childGroup;
    if (::setgroups(1, &g) < 0 && errno != EPERM) fail(2);
    if (::setgid(g) < 0) fail(2);
  }
  if (cp.childUser && ::setuid(*cp.childUser) < 0) fail(3);
  for (int i = 0; i < 3; ++i) {
    if (streams[i].source >= 0) {
      if (::dup2(streams[i].source, i) < 0) fail(4);
    } else if (streams[i].close) {
      ::close(i);
    }
  }
  if (cp.cwd && ::chdir(cp.cwd->c_str()) < 0) fail(5);
  if (cp.closeFds) ::syscall(SYS_close_range, 3U, ~0U, 0U);
  ::execve(path, argv, envp);
  fail(6);
  ::_exit(127);
}

[[nodiscard]] pid_t spawnWithFork(const std::string& fun, const CreateProcess& cp, const ChildStream (&streams)[3],
                    const std::string& path, char* const* argv, char* const* envp) {
  auto [errRead, errWrite] = makePipe(fun);
  // Every signal stays blocked from fork until the child has reset its
  // dispositions, so none of the application's handlers can run in the child.
  sigset_t all, old;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &old);
  pid_t pid = ::fork();
  if (pid == 0) forkedChild(cp, streams, path.c_str(), argv, envp, errWrite.get());
  const int forkErr = errno;
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (pid < 0) throw IOError(forkErr, fun + ": fork");
  errWrite.reset();
  int payload[2] = {0, 0};
  ssize_t n;
  do {
    n = ::read(errRead.get(), payload, sizeof payload);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return pid;
  int ws;
  while (::waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
  }
  static constexpr const char* stages[] = {"",      "setsid", "setgid", "setuid",
                                           "dup2",  "chdir",  "exec"};
  const int stage = payload[0] >= 1 && payload[0] <= 6 ? payload[0] : 6;
  throw IOError(payload[1], fun + ": " + stages[stage] + " failed for " + path);
}

// Every signal whose disposition the child resets to default. glibc's
// sigfillset leaves out the two signals it reserves for itself, and posix_spawn
// then starts the child with those ignored; their bits are set directly.
[[nodiscard]] sigset_t everySignal() {
  sigset_t all;
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
#ifdef __GLIBC__
  unsigned long word;
  std::memcpy(&word, &all, sizeof word);
  for (int sig = 32; sig < SIGRTMIN; ++sig) word |= 1UL << (sig - 1);
  std::memcpy(&all, &word, sizeof word);
#endif
  return all;
}

[[nodiscard]] pid_t spawnWithPosixSpawn(const std::string& fun, const CreateProcess& cp, const ChildStream (&streams)[3],
                          const std::string& prog, bool search, char* const* argv, char* const* envp) {
  SpawnAttrs sa;
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  sigset_t none;
  sigemptyset(&none);
  sigset_t all = everySignal();
  check(::posix_spawnattr_setsigmask(&sa.attr_, &none), fun + ": posix_spawnattr_setsigmask");
  check(::posix_spawnattr_setsigdefault(&sa.attr_, &all), fun + ": posix_spawnattr_setsigdefault");
  // A new session makes the child a group leader already (and setpgid would fail).
  if (cp.createGroup && !cp.newSession) {
    flags |= POSIX_SPAWN_SETPGROUP;
    check(::posix_spawnattr_setpgroup(&sa.attr_, 0), fun + ": posix_spawnattr_setpgroup");
  }
  if (cp.newSession) flags |= POSIX_SPAWN_SETSID;
  check(::posix_spawnattr_setflags(&sa.attr_, flags), fun + ": posix_spawnattr_setflags");
  for (int i = 0; i < 3; ++i) {
    if (streams[i].source >= 0) {
      check(::posix_spawn_file_actions_adddup2(&sa.fa_, streams[i].source, i), fun + ": adddup2");
    } else if (streams[i].close) {
      check(::posix_spawn_file_actions_addclose(&sa.fa_, i), fun + ": addclose");
    }
  }
  if (cp.cwd) check(::posix_spawn_file_actions_addchdir_np(&sa.fa_, cp.cwd->c_str()), fun + ": addchdir");
  if (cp.closeFds) check(::posix_spawn_file_actions_addclosefrom_np(&sa.fa_, 3), fun + ": addclosefrom");
  pid_t pid = -1;
  int e = search ? ::posix_spawnp(&pid, prog.c_str(), &sa.fa_, &sa.attr_, argv, envp)
                 : ::posix_spawn(&pid, prog.c_str(), &sa.fa_, &sa.attr_, argv, envp);
  if (e != 0) {
    std::string what = fun + ": cannot run " + prog;
    if (cp.cwd) what += " in " + *cp.cwd;
    throw IOError(e, what);
  }
  return pid;
}

}  // namespace

std::pair<Handle, Handle> createPipePair() {
  auto [r, w] = makePipe("createPipe");
  setNonblocking(r.get());
  Handle hr = Handle::adopt(r.release());
  Handle hw = Handle::adopt(w.release());
  return {hr, hw};
}

void checkLaunchable(std::string_view fun, const CmdSpec& cmd, const std::optional<std::string>& cwd,
                     const std::optional<EnvList>& env) {
  auto refuse = [&](const std::string& what) {
    throw std::invalid_argument(std::string(fun) + ": " + what);
  };
  auto hasNul = [](const std::string& s) { return s.find('\0') != std::string::npos; };
  static constexpr const char* nul = " contains a NUL byte";
  if (const auto* sc = std::get_if<ShellCommand>(&cmd)) {
    if (hasNul(sc->command)) refuse(std::string("the shell command (pcCmdSpec)") + nul);
  } else {
    const auto& rc = std::get<RawCommand>(cmd);
    if (hasNul(rc.program)) refuse(std::string("the program (pcCmdSpec)") + nul);
    for (std::size_t i = 0; i < rc.args.size(); ++i) {
      if (hasNul(rc.args[i])) refuse("argument " + std::to_string(i + 1) + " (pcCmdSpec)" + nul);
    }
  }
  if (cwd && hasNul(*cwd)) refuse(std::string("the working directory (pcWorkingDir)") + nul);
  if (env) {
    for (std::size_t i = 0; i < env->size(); ++i) {
      const auto& [name, value] = (*env)[i];
      const std::string entry = "environment entry " + std::to_string(i + 1) + " (pcEnv): ";
      if (name.empty()) refuse(entry + "the name is empty");
      if (hasNul(name)) refuse(entry + "the name" + nul);
      if (name.find('=') != std::string::npos) refuse(entry + "the name contains '='");
      if (hasNul(value)) refuse(entry + "the value" + nul);
    }
  }
}

Created createProcess(std::string_view funView, const CreateProcess& cp) {
  checkLaunchable(funView, cp.cmdspec, cp.cwd, cp.env);
  const std::string fun(funView);
  const StdStream* settings[3] = {&cp.stdIn, &cp.stdOut, &cp.stdErr};
  ChildStream streams[3];
  Fd childEnds[3];   // our pipe ends and copies for the child; closed on return
  Fd parentEnds[3];  // pipe ends kept by the parent
  std::optional<Handle::Use> uses[3];
  for (int i = 0; i < 3; ++i) {
    const StdStream& s = *settings[i];
    if (std::holds_alternative<CreatePipe>(s)) {
      auto [r, w] = makePipe(fun);
      if (i == 0) {
        childEnds[i] = std::move(r);
        parentEnds[i] = std::move(w);
      } else {
        childEnds[i] = std::move(w);
        parentEnds[i] = std::move(r);
      }
      setNonblocking(parentEnds[i].get());
      streams[i].source = childEnds[i].get();
    } else if (const auto* uh = std::get_if<UseHandle>(&s)) {
      uses[i].emplace(uh->handle);  // keeps the descriptor open during creation
      int fd = uses[i]->fd();
      if (fd <= 2) {
        // A copy above the standard streams, so the order of set-up cannot matter.
        int n = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        if (n < 0) throw IOError(errno, fun + ": fcntl");
        childEnds[i] = Fd(n);
        fd = n;
      }
      streams[i].source = fd;
    } else if (std::holds_alternative<NoStream>(s)) {
      streams[i].close = true;
    }
  }

  std::vector<std::string> args;
  std::string prog;
  bool search = false;
  if (const auto* sc = std::get_if<ShellCommand>(&cp.cmdspec)) {
    prog = "/bin/sh";
    args = {"/bin/sh", "-c", sc->command};
  } else {
    const auto& rc = std::get<RawCommand>(cp.cmdspec);
    prog = rc.program;
    search = prog.find('/') == std::string::npos;
    args.push_back(rc.program);
    args.insert(args.end(), rc.args.begin(), rc.args.end());
  }
  std::vector<char*> argv = cStrings(args);
  std::vector<std::string> envStrings;
  std::vector<char*> envp;
  if (cp.env) {
    envStrings.reserve(cp.env->size());
    for (const auto& [k, v] : *cp.env) envStrings.push_back(k + "=" + v);
    envp = cStrings(envStrings);
  }
  char* const* envArg = cp.env ? envp.data() : environ;

  auto st = std::make_shared<ProcState>();
  if (cp.delegateCtlc) {
    DelegatedInterrupts::instance().acquire();
    st->delegated = true;
  }
  try {
    if (cp.childGroup || cp.childUser) {
      st->pid = spawnWithFork(fun, cp, streams, search ? searchPath(prog) : prog, argv.data(), envArg);
    } else {
      st->pid = spawnWithPosixSpawn(fun, cp, streams, prog, search, argv.data(), envArg);
    }
  } catch (...) {
    if (st->delegated) {
      st->delegated = false;
      DelegatedInterrupts::instance().release();
    }
    throw;
  }
  // -1 without pidfd support (or while tests force that mode): waits then poll.
  st->pidfd = forcePolling.load() ? -1 : pidfdOpen(st->pid);

  Created out{std::nullopt, std::nullopt, std::nullopt, ProcessHandleAccess::make(st)};
  std::optional<Handle>* ends[3] = {&out.stdIn, &out.stdOut, &out.stdErr};
  for (int i = 0; i < 3; ++i) {
    if (parentEnds[i].get() >= 0) *ends[i] = Handle::adopt(parentEnds[i].release());
  }
  return out;  // childEnds close here
}

ExitCode waitForProcess(const ProcessHandle& h, const CancelToken* token) {
  ProcState& st = *ProcessHandleAccess::state(h);
  {
    std::lock_guard<std::mutex> lk(st.m);
    st.reapLocked();
    if (st.status) return *st.status;
  }
  if (st.pidfd < 0) {
    if (token) return pollExitCode(h, token);
    // Block until the child has exited without reaping it and without the
    // lock, so that other waits and stops of this child are not held up; the
    // reaping itself happens under the lock.
    for (;;) {
      siginfo_t si{};
      if (::waitid(P_PID, static_cast<id_t>(st.pid), &si, WEXITED | WNOWAIT) != 0 && errno == EINTR) continue;
      std::lock_guard<std::mutex> lk(st.m);
      st.reapLocked();
      if (st.status) return *st.status;
    }
  }
  for (;;) {
    pollfd fds[2] = {{st.pidfd, POLLIN, 0}, {token ? token->fd() : -1, POLLIN, 0}};
    int r = ::poll(fds, 2, -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      throw IOError(errno, "waitForProcess: poll");
    }
    if (fds[1].revents != 0) throw Cancelled{};
    std::lock_guard<std::mutex> lk(st.m);
    st.reapLocked();
    if (st.status) return *st.status;
  }
}

std::optional<ExitCode> getProcessExitCode(const ProcessHandle& h) {
  ProcState& st = *ProcessHandleAccess::state(h);
  std::lock_guard<std::mutex> lk(st.m);
  st.reapLocked();
  return st.status;
}

void terminateProcess(const ProcessHandle& h) {
  ProcState& st = *ProcessHandleAccess::state(h);
  std::lock_guard<std::mutex> lk(st.m);
  if (st.status || st.lost) return;
  // Through the pidfd the signal can only reach our child, even if someone
  // else reaped it and its pid now names another process.
  if (st.pidfd >= 0) {
    if (pidfdSendSignal(st.pidfd, SIGTERM) == 0 || errno == ESRCH) return;
    if (errno != ENOSYS) throw IOError(errno, "terminateProcess");
  }
  // Without a pidfd: not reaped by us yet, so unless the application reaps
  // children itself the pid still names our child (possibly a zombie).
  if (::kill(st.pid, SIGTERM) != 0 && errno != ESRCH) throw IOError(errno, "terminateProcess");
}

bool runtimeCanBlock() { return pidfdSupported() && !forcePolling.load(); }

void setForcePolling(bool on) { forcePolling.store(on); }

std::uint64_t contextSwitchIntervalNs() { return 20'000'000; }

long long PollSchedule::next() {
  if (first_) {
    first_ = false;
    return d_;
  }
  if (cap_ == 0) {
    const std::uint64_t q = intervalNs_ / 1000;
    cap_ = q < 1 ? 1 : static_cast<long long>(q);
  }
  d_ = 2 * d_ < cap_ ? 2 * d_ : cap_;
  return d_;
}

ExitCode pollExitCode(const ProcessHandle& h, const CancelToken* token) {
  PollSchedule schedule(contextSwitchIntervalNs());
  for (;;) {
    cancellableDelay(schedule.next(), token);
    if (auto ec = getProcessExitCode(h)) return *ec;
  }
}

}  // namespace internal
}  // namespace taskarn
