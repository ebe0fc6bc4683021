#pragma once
// Creation and control of child processes at the operating-system level:
// the creation record, the child's handle, waits, the termination signal.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "taskarn/handle.hpp"
#include "taskarn/types.hpp"

namespace taskarn {

// How process creation wires one standard stream of the child.
struct Inherit {};
struct UseHandle {
  Handle handle;
};
struct CreatePipe {};
struct NoStream {};  // the child's descriptor is closed
using StdStream = std::variant<Inherit, UseHandle, CreatePipe, NoStream>;

namespace internal {
struct ProcState;
struct ProcessHandleAccess;
class CancelToken;
}  // namespace internal

// The handle of a created child. Copies share it. The child is reaped exactly
// once; later waits give the stored status.
class ProcessHandle {
 public:
  [[nodiscard]] pid_t pid() const noexcept;
  [[nodiscard]] friend bool operator==(const ProcessHandle& a, const ProcessHandle& b) { return a.st_ == b.st_; }

 private:
  friend struct internal::ProcessHandleAccess;
  explicit ProcessHandle(std::shared_ptr<internal::ProcState> st) : st_(std::move(st)) {}
  std::shared_ptr<internal::ProcState> st_;
};

namespace internal {

struct CreateProcess {
  CmdSpec cmdspec;
  std::optional<std::string> cwd;
  std::optional<EnvList> env;
  StdStream stdIn = Inherit{};
  StdStream stdOut = Inherit{};
  StdStream stdErr = Inherit{};
  bool closeFds = false;
  bool createGroup = false;
  bool delegateCtlc = false;
  bool detachConsole = false;     // no meaning on Linux
  bool createNewConsole = false;  // no meaning on Linux
  bool newSession = false;
  std::optional<gid_t> childGroup;
  std::optional<uid_t> childUser;
};

struct Created {
  std::optional<Handle> stdIn, stdOut, stdErr;  // parent ends of the pipes made
  ProcessHandle handle;
};

// Refuses, with std::invalid_argument naming `fun` and the field, what the
// operating system cannot pass on faithfully: a NUL byte in the program, an
// argument, the shell command, the working directory or an environment name or
// value (it would silently cut the text short), and an environment name that
// is empty or contains '=' (it would set another variable).
void checkLaunchable(std::string_view fun, const CmdSpec& cmd, const std::optional<std::string>& cwd,
                     const std::optional<EnvList>& env);

// Creates the child. Every descriptor it opens is close-on-exec; the child's
// ends of the pipes are closed in the parent before it returns; the child
// starts with an empty signal mask and default dispositions. A failure (the
// program cannot be run, the working directory does not exist, ...) raises
// IOError whose location begins with `fun`, and leaves no child behind. A
// record that checkLaunchable refuses raises std::invalid_argument before
// anything is opened.
[[nodiscard]] Created createProcess(std::string_view fun, const CreateProcess& cp);

// An anonymous pipe (read end, write end), both close-on-exec.
[[nodiscard]] std::pair<Handle, Handle> createPipePair();

struct ProcessHandleAccess {
  [[nodiscard]] static const std::shared_ptr<ProcState>& state(const ProcessHandle& h) { return h.st_; }
  [[nodiscard]] static ProcessHandle make(std::shared_ptr<ProcState> st) { return ProcessHandle(std::move(st)); }
};

// In a child made by fork, the three below raise IOError (ECHILD) "<function>:
// the process was started by the parent of this forked process" for a child the
// parent created, before they touch anything of it.
//
// Blocking wait for the child's exit status that gives way to cancellation
// (throws Cancelled) when a token is given. Returns the stored status for a
// child already reaped.
ExitCode waitForProcess(const ProcessHandle& h, const CancelToken* token);
// Non-blocking query of the exit status.
[[nodiscard]] std::optional<ExitCode> getProcessExitCode(const ProcessHandle& h);
// Sends SIGTERM; does nothing for a child already reaped. Throws IOError.
void terminateProcess(const ProcessHandle& h);
// False in a child made by fork for the processes its parent started: their
// waiters did not come along, and their descriptors are shared with the parent.
// A comparison of fork generations, no system call.
[[nodiscard]] bool startedByThisProcess(const ProcessHandle& h) noexcept;

// Whether blocking waits for a child are available (pidfd support); when not,
// the exit-code waiter polls.
[[nodiscard]] bool runtimeCanBlock();
// Tests switch to the mode without pidfd support with this: waiters poll, and
// children created while it is on get no pidfd (waits and signals go by pid).
void setForcePolling(bool on);
// For tests only: forgets whether pidfd_open works, and has the next finding-out
// (on whichever thread needs it, often a waiter) call hook first; nullptr for none.
void setPidfdProbeHookForTests(void (*hook)()) noexcept;
// Nanoseconds between two polls at most, once the delays have grown.
[[nodiscard]] std::uint64_t contextSwitchIntervalNs();

// Delays of the polling waiter in microseconds: 1, 2, 4, ... while below the
// cap max(1, intervalNs / 1000), then the cap.
class PollSchedule {
 public:
  explicit PollSchedule(std::uint64_t intervalNs) : intervalNs_(intervalNs) {}
  long long next();

 private:
  std::uint64_t intervalNs_;
  long long cap_ = 0;  // 0 until first needed
  long long d_ = 1;
  bool first_ = true;
};

// The polling waiter's loop.
[[nodiscard]] ExitCode pollExitCode(const ProcessHandle& h, const CancelToken* token);

}  // namespace internal
}  // namespace taskarn
