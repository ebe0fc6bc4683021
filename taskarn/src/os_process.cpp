// Creating children (clone with a pidfd, sharing memory until exec as
// posix_spawn does), waiting for them through the pidfd, and signalling them. What
// the child itself runs until exec is in child.cpp.
#include "taskarn/internal/os_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>

#include "taskarn/internal/fork_generation.hpp"
#include "taskarn/internal/task.hpp"
#include "child.hpp"
#include "per_process.hpp"
#include "raw_clone.hpp"

extern char** environ;

namespace taskarn {

namespace internal {

namespace {

constexpr int kClonePidfd = 0x00001000;  // CLONE_PIDFD

// What the kernel tells about a process through its pidfd (PIDFD_GET_INFO).
// Since Linux 6.15 it keeps the wait status of an exited child for as long as a
// pidfd of it is open, also after someone else reaped it.
struct PidfdInfo {
  std::uint64_t mask;
  std::uint64_t cgroupid;
  std::uint32_t pid, tgid, ppid, ruid, rgid, euid, egid, suid, sgid, fsuid, fsgid;
  std::int32_t exitCode;
  std::uint32_t coredumpMask;
  std::uint32_t spare;
};
constexpr unsigned long kPidfdGetInfo = _IOWR(0xFF, 11, PidfdInfo);
constexpr std::uint64_t kPidfdInfoExit = 1U << 3;

// The wait status the kernel kept for a child of ours that is gone, or -1 when
// it keeps none. The status is stored as the reaping ends, so a moment after
// the reaper's wait it may not be there yet: asked again for up to 10 ms.
[[nodiscard]] int keptWaitStatus(int pidfd) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    PidfdInfo info{};
    info.mask = kPidfdInfoExit;
    if (::ioctl(pidfd, kPidfdGetInfo, &info) == 0) {
      if ((info.mask & kPidfdInfoExit) != 0) return info.exitCode;
    } else if (errno != ESRCH && errno != EINTR) {
      return -1;  // a kernel that keeps no status
    }
    timespec pause{0, 100'000};
    ::nanosleep(&pause, nullptr);
  }
  return -1;
}

// Why a child's exit status could not be had.
[[nodiscard]] std::string lostStatusReason() {
  struct sigaction sa {};
  if (::sigaction(SIGCHLD, nullptr, &sa) == 0 && (sa.sa_handler == SIG_IGN || (sa.sa_flags & SA_NOCLDWAIT) != 0)) {
    return "the child's exit status is lost: SIGCHLD is ignored (SIG_IGN or SA_NOCLDWAIT), so the system discarded it";
  }
  return "the child's exit status is lost: another waiter in this process reaped the child";
}

}  // namespace

// SIGINT and SIGQUIT are ignored in the parent while a child that handles
// them itself is running. A forked child starts afresh: it runs none of its
// parent's children, so it gets back the dispositions the parent had saved
// (at once after fork(), by an atfork handler; after _Fork() or
// syscall(SYS_fork), which run none, at its first check of the fork
// generation), and releases of its parent's children do not count (a ticket is
// the fork generation of the process that acquired it).
class DelegatedInterrupts {
 public:
  // Returns the ticket that release takes.
  [[nodiscard]] std::uint64_t acquire() {
    std::lock_guard<std::mutex> lk(m_);
    if (count_++ == 0) {
      struct sigaction ign {};
      ign.sa_handler = SIG_IGN;
      sigemptyset(&ign.sa_mask);
      ::sigaction(SIGINT, &ign, &oldInt_);
      ::sigaction(SIGQUIT, &ign, &oldQuit_);
    }
    return generation_;
  }
  void release(std::uint64_t ticket) {
    std::lock_guard<std::mutex> lk(m_);
    if (ticket != generation_) return;  // acquired in the parent process
    if (--count_ == 0) {
      ::sigaction(SIGINT, &oldInt_, nullptr);
      ::sigaction(SIGQUIT, &oldQuit_, nullptr);
    }
  }
  [[nodiscard]] static DelegatedInterrupts& instance() { return PerProcess<DelegatedInterrupts>::get(); }

 private:
  // The parent's state, left behind in a child made by any kind of fork
  // (PerProcess: the lock may have been held by a thread that did not come
  // along): the child gets back the dispositions the parent had saved. Only
  // async-signal-safe calls.
  friend class PerProcess<DelegatedInterrupts>;
  void leftInForkedChild() noexcept {
    if (count_ > 0) {
      ::sigaction(SIGINT, &oldInt_, nullptr);
      ::sigaction(SIGQUIT, &oldQuit_, nullptr);
    }
  }

  std::mutex m_;
  int count_ = 0;
  std::uint64_t generation_ = forkGeneration();
  struct sigaction oldInt_ {};
  struct sigaction oldQuit_ {};
};

// Whether waitid accepts a pidfd (Linux 5.4+); cleared on the first EINVAL.
constinit std::atomic<bool> waitidTakesPidfd{true};

constexpr int kPidfdIdType = 3;  // P_PIDFD

// waitid on the child pid: through its pidfd where there is one and waitid takes it
// (Linux 5.4+; a kernel that makes pidfds with clone from 5.2 refuses it with EINVAL,
// remembered), so that a pid reused after someone else reaped the child can never be
// waited for.
[[nodiscard]] int waitChild(pid_t pid, int pidfd, siginfo_t& si, int options) {
  if (pidfd >= 0 && waitidTakesPidfd.load(std::memory_order_relaxed)) {
    if (::waitid(static_cast<idtype_t>(kPidfdIdType), static_cast<id_t>(pidfd), &si, options) == 0) return 0;
    if (errno != EINVAL) return -1;
    waitidTakesPidfd.store(false, std::memory_order_relaxed);
  }
  return ::waitid(P_PID, static_cast<id_t>(pid), &si, options);
}

// The state of one created child. In a child made by fork, a state made by the
// parent (generation differs) is never waited for, queried or signalled: the
// child is not this process's, and m may be held by a thread that did not come
// along.
struct ProcState {
  std::mutex m;
  std::uint64_t generation = forkGeneration();  // of the process that created the child
  pid_t pid = -1;
  int pidfd = -1;
  std::optional<ExitCode> status;  // set once the child is reaped
  bool lost = false;               // reaped by someone else, status unknown: never signal it
  std::string lostReason;
  bool delegated = false;
  std::uint64_t delegation = 0;    // DelegatedInterrupts' ticket

  ~ProcState() {
    if (pidfd >= 0) ::close(pidfd);
    if (delegated && !status) DelegatedInterrupts::instance().release(delegation);
  }

  // With m held: records how the child ended, from a wait status.
  void record(int ws) {
    if (WIFEXITED(ws)) {
      status = ExitCode{WEXITSTATUS(ws)};
    } else if (WIFSIGNALED(ws)) {
      status = ExitCode{-WTERMSIG(ws)};
    } else {
      status = ExitCode{-1};
    }
    if (delegated) DelegatedInterrupts::instance().release(delegation);
  }
  void record(const siginfo_t& si) {
    if (si.si_code == CLD_EXITED) {
      record(W_EXITCODE(si.si_status, 0));
    } else if (si.si_code == CLD_KILLED || si.si_code == CLD_DUMPED) {
      record(W_EXITCODE(0, si.si_status));
    } else {
      record(-1);
    }
  }

  // With m held: reaps the child if it has exited. Never blocks, so the pid
  // stays valid (a zombie at worst) for as long as m is held and status is
  // empty. When someone else reaped the child (the application's own waits,
  // or the system because SIGCHLD is ignored), the status is read from what
  // the kernel kept for the pidfd; where it kept none, the wait fails with
  // IOError (ECHILD) saying why, now and at every later call.
  void reapLocked() {
    if (status) return;
    if (lost) throw IOError(ECHILD, "waitForProcess: " + lostReason);
    for (;;) {
      siginfo_t si{};
      if (waitChild(pid, pidfd, si, WEXITED | WNOHANG) == 0) {
        if (si.si_pid != 0) record(si);
        return;
      }
      if (errno == EINTR) continue;
      if (errno != ECHILD) throw IOError(errno, "waitForProcess");
      if (pidfd >= 0) {
        const int ws = keptWaitStatus(pidfd);
        if (ws >= 0) {
          record(ws);
          return;
        }
      }
      lost = true;
      lostReason = lostStatusReason();
      throw IOError(ECHILD, "waitForProcess: " + lostReason);
    }
  }

};

}  // namespace internal

pid_t ProcessHandle::pid() const noexcept { return st_->pid; }

namespace internal {

namespace {

constinit std::atomic<bool> forcePolling{false};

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

// Whether pidfd_open works here, found by the first thread that needs to know
// (often the first waiter) and kept in an atomic: a child forked while a thread
// of its parent was finding it out finds it out again instead of waiting for a
// thread that did not come along. Two threads finding it at once is harmless.
enum PidfdProbe : int { kPidfdUnknown, kPidfdWorks, kPidfdRefused };
constinit std::atomic<int> pidfdProbe{kPidfdUnknown};
constinit std::atomic<void (*)()> pidfdProbeHook{nullptr};

[[nodiscard]] bool pidfdSupported() {
  int known = pidfdProbe.load(std::memory_order_relaxed);
  if (known == kPidfdUnknown) {
    if (auto* hook = pidfdProbeHook.load()) hook();
    const int fd = pidfdOpen(::getpid());
    if (fd >= 0) ::close(fd);
    known = fd >= 0 ? kPidfdWorks : kPidfdRefused;
    pidfdProbe.store(known, std::memory_order_relaxed);
  }
  return known == kPidfdWorks;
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

[[nodiscard]] std::vector<char*> cStrings(std::vector<std::string>& v) {
  std::vector<char*> out;
  out.reserve(v.size() + 1);
  for (auto& s : v) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// The files to try in turn for the program, as execvp would: prog itself when it
// names a path (or is empty, which names no file), else prog in each directory of the
// parent's PATH, leaving out a directory whose name with prog's is too long for the
// system to take (it could only end the search with ENAMETOOLONG). A prog longer than
// any file name is in no directory: no file is tried, and notFound, the error of a
// search that finds nothing (ENOENT), becomes ENAMETOOLONG, as execvp fails for it.
[[nodiscard]] std::vector<std::string> programCandidates(const std::string& prog, bool search, int& notFound) {
  if (!search || prog.empty()) return {prog};
  if (prog.size() > NAME_MAX) {
    notFound = ENAMETOOLONG;
    return {};
  }
  const char* path = ::getenv("PATH");
  std::string dirs = path ? path : "/bin:/usr/bin";
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = dirs.find(':', start);
    std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + prog;
    if (candidate.size() < PATH_MAX) out.push_back(std::move(candidate));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

// The stack for the child of clone, released when the child has execed or exited,
// with the child's report (ChildReport) in the bytes above the stack's top, where
// the child's first frames touch the same page. Shared with the child (MAP_SHARED)
// when the child gets a copy of the memory instead of the parent's, so that its
// report still reaches the parent; private otherwise.
class ChildStack {
 public:
  static constexpr std::size_t kSize = 64 * 1024;
  static constexpr std::size_t kReportRoom = 64;
  ChildStack(const std::string& fun, bool shared)
      : p_(::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, (shared ? MAP_SHARED : MAP_PRIVATE) | MAP_ANONYMOUS | MAP_STACK,
                  -1, 0)) {
    if (p_ == MAP_FAILED) throw IOError(errno, fun + ": mmap");
    report_ = ::new (top()) ChildReport{};
  }
  ~ChildStack() { ::munmap(p_, kSize); }
  ChildStack(const ChildStack&) = delete;
  ChildStack& operator=(const ChildStack&) = delete;
  [[nodiscard]] void* top() const { return static_cast<char*>(p_) + (kSize - kReportRoom); }
  [[nodiscard]] ChildReport& report() const { return *report_; }

 private:
  void* p_;
  ChildReport* report_ = nullptr;
};

// Reaps a child that failed before exec.
void reapFailedChild(pid_t pid, int pidfd) {
  siginfo_t si{};
  while (waitChild(pid, pidfd, si, WEXITED) != 0 && errno == EINTR) {
  }
}

// Whether clone refused CLONE_PIDFD (EINVAL from a kernel before 5.2, EPERM or ENOSYS
// from a sandbox's system-call filter): remembered, so that later runs do not make the
// refused call again. (Whether pidfd_open works is found once, by pidfdSupported.)
constinit std::atomic<bool> clonePidfdRefused{false};

// clone(2) starting childMain(plan) on the stack ending at stackTop; the pid, or
// -errno. Through the library's own trampoline where it has one for the
// architecture, else through the C library's clone.
[[nodiscard]] long cloneChild(unsigned long flags, void* stackTop, int* pidfd, ChildPlan& plan) {
#if TASKARN_RAW_CLONE
  return taskarn_raw_clone(flags, stackTop, pidfd, childMain, &plan);
#else
  const pid_t pid = ::clone(childMain, stackTop, static_cast<int>(flags), &plan, pidfd);
  return pid < 0 ? -errno : pid;
#endif
}

// A pidfd for a child created without one (pidfd_open, where this process found it
// to work), or -1. The child is not
// reaped by us yet, so its pid still names it, unless the application reaps children
// itself and the pid was taken again meanwhile, or SIGCHLD is ignored and the child
// has exited already (then there is none, and the waits fail as without pidfds).
[[nodiscard]] int pidfdOfNewChild(pid_t pid) { return pidfdSupported() ? pidfdOpen(pid) : -1; }

// Creates the child with clone: it shares the parent's memory (a child that changes
// its user or group gets a copy) and the parent waits until it has execed (as
// posix_spawn does), and the kernel hands back a pidfd made together with the child,
// so that the child can be waited for, signalled and its exit status read whoever
// reaps it. Where clone refuses
// CLONE_PIDFD the child is made without it (remembered for later runs). Returns
// the pid; sets pidfd (-1 when none was made with the child; an older kernel may
// also ignore the flag and make none).
[[nodiscard]] pid_t spawnChild(const std::string& fun, const CreateProcess& cp, const ChildStream (&streams)[3],
                               const std::string& prog, bool search, char* const* argv, char* const* envp,
                               int& pidfd) {
  ChildPlan plan;
  std::vector<std::string> candidates = programCandidates(prog, search, plan.notFound);
  std::vector<char*> paths = cStrings(candidates);
  for (int i = 0; i < 3; ++i) plan.streams[i] = streams[i];
  plan.newSession = cp.newSession;
  // A new session makes the child a group leader already (and setpgid would fail).
  plan.createGroup = cp.createGroup && !cp.newSession;
  plan.setGroup = cp.childGroup.has_value();
  plan.group = cp.childGroup.value_or(0);
  plan.setUser = cp.childUser.has_value();
  plan.user = cp.childUser.value_or(0);
  plan.cwd = cp.cwd ? cp.cwd->c_str() : nullptr;
  plan.closeFds = cp.closeFds;
  if (cp.closeFds) {
    rlimit lim{};
    const bool known = ::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_max != RLIM_INFINITY;
    plan.fdLimit = known && lim.rlim_max < static_cast<rlim_t>(INT_MAX) ? static_cast<long>(lim.rlim_max) : INT_MAX;
  }
  plan.paths = paths.data();
  plan.argv = argv;
  plan.envp = envp;
  // A child that changes its user or group gets a copy of the memory instead of
  // the parent's (the parent still waits until it has execed): the kernel clears
  // the dumpable flag of the memory a setuid or setgid acts on, which would leave
  // the parent without core dumps and with a /proc/self owned by root. The copy
  // costs what fork costs, so the other children share the memory.
  const bool ownMemory = plan.setUser || plan.setGroup;
  ChildStack stack(fun, ownMemory);
  plan.report = &stack.report();
  // Every signal stays blocked from clone until the child has reset its
  // dispositions, so none of the application's handlers can run in it. (glibc keeps
  // its two reserved signals out of the set; only its own handlers take them, and it
  // sends them to this process's threads, never to the child.)
  sigset_t all, old;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &old);
  const unsigned long flags = (ownMemory ? 0UL : CLONE_VM) | CLONE_VFORK | SIGCHLD;
  pidfd = -1;
  const bool withPidfd = !clonePidfdRefused.load(std::memory_order_relaxed);
  long made = withPidfd ? cloneChild(flags | kClonePidfd, stack.top(), &pidfd, plan) : 0;
  if (!withPidfd || made == -EINVAL || made == -EPERM || made == -ENOSYS) {
    if (withPidfd) clonePidfdRefused.store(true, std::memory_order_relaxed);
    pidfd = -1;
    made = cloneChild(flags, stack.top(), nullptr, plan);
  }
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (made < 0) throw IOError(static_cast<int>(-made), fun + ": clone");
  const auto pid = static_cast<pid_t>(made);
  const int stage = plan.report->stage;
  const int err = plan.report->err;
  if (stage == kNone) return pid;
  reapFailedChild(pid, pidfd);
  if (pidfd >= 0) ::close(pidfd);
  pidfd = -1;
  if (stage == kExec || stage == kChdir) {
    std::string what = fun + ": cannot run " + prog;
    if (cp.cwd) what += " in " + *cp.cwd;
    throw IOError(err, what);
  }
  static constexpr const char* stages[] = {"", "setsid", "setpgid", "setgid", "setuid", "dup2"};
  throw IOError(err, fun + ": " + stages[stage] + " failed for " + prog);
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
    st->delegation = DelegatedInterrupts::instance().acquire();
    st->delegated = true;
  }
  int pidfd = -1;
  try {
    st->pid = spawnChild(fun, cp, streams, prog, search, argv.data(), envArg, pidfd);
  } catch (...) {
    if (st->delegated) {
      st->delegated = false;
      DelegatedInterrupts::instance().release(st->delegation);
    }
    throw;
  }
  // Without a pidfd (or while tests force that mode) waits poll by pid.
  if (forcePolling.load()) {
    if (pidfd >= 0) ::close(pidfd);
    pidfd = -1;
  } else if (pidfd < 0) {
    pidfd = pidfdOfNewChild(st->pid);
  }
  st->pidfd = pidfd;

  Created out{std::nullopt, std::nullopt, std::nullopt, ProcessHandleAccess::make(st)};
  std::optional<Handle>* ends[3] = {&out.stdIn, &out.stdOut, &out.stdErr};
  for (int i = 0; i < 3; ++i) {
    if (parentEnds[i].get() >= 0) *ends[i] = Handle::adopt(parentEnds[i].release());
  }
  return out;  // childEnds close here
}

namespace {

// The state of a child this process created; a child of the parent's raises
// IOError (ECHILD) naming fun.
[[nodiscard]] ProcState& ownState(const ProcessHandle& h, const char* fun) {
  ProcState& st = *ProcessHandleAccess::state(h);
  if (st.generation != forkGeneration()) throwStartedByParent(fun);
  return st;
}

}  // namespace

ExitCode waitForProcess(const ProcessHandle& h, const CancelToken* token) {
  ProcState& st = ownState(h, "waitForProcess");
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
  ProcState& st = ownState(h, "getProcessExitCode");
  std::lock_guard<std::mutex> lk(st.m);
  st.reapLocked();
  return st.status;
}

void terminateProcess(const ProcessHandle& h) {
  ProcState& st = ownState(h, "terminateProcess");
  std::lock_guard<std::mutex> lk(st.m);
  if (st.status || st.lost) return;
  // Through the pidfd the signal can only reach our child, even if someone
  // else reaped it and its pid now names another process. Where that call is
  // missing, or refused (EPERM) by a sandbox's filter older than it while clone
  // still makes pidfds, by pid as without one.
  if (st.pidfd >= 0) {
    if (pidfdSendSignal(st.pidfd, SIGTERM) == 0 || errno == ESRCH) return;
    if (errno != ENOSYS && errno != EPERM) throw IOError(errno, "terminateProcess");
  }
  // Without a pidfd: not reaped by us yet, so unless the application reaps
  // children itself the pid still names our child (possibly a zombie).
  if (::kill(st.pid, SIGTERM) != 0 && errno != ESRCH) throw IOError(errno, "terminateProcess");
}

bool startedByThisProcess(const ProcessHandle& h) noexcept {
  return ProcessHandleAccess::state(h)->generation == forkGeneration();
}

bool runtimeCanBlock() { return pidfdSupported() && !forcePolling.load(); }

void setForcePolling(bool on) { forcePolling.store(on); }

void setPidfdProbeHookForTests(void (*hook)()) noexcept {
  pidfdProbeHook.store(hook);
  pidfdProbe.store(kPidfdUnknown);
}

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
