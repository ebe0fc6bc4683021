#pragma once
#include "orlith/cxx20.hpp"
// Starting and stopping children, and the queries on a started child.
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>

#include "taskarn/config.hpp"
#include "taskarn/exceptions.hpp"
#include "taskarn/internal/os_process.hpp"
#include "taskarn/stm.hpp"
#include "taskarn/stream_settings.hpp"

namespace taskarn {

using ExitCodeSlot = std::shared_ptr<Slot<ExitCode>>;

// A started child. Copies share everything; nothing stops the child implicitly
// (a dropped record leaves the child running, and its waiter still reaps it).
template <class In, class Out, class Err>
struct Process {
  ProcessConfig<> pConfig;           // the configuration, streams inherited
  std::function<void()> pCleanup;    // stream releases, then the stop of the waiter
  In pStdin;
  Out pStdout;
  Err pStderr;
  ProcessHandle pHandle;
  ExitCodeSlot pExitCode;            // filled once with the exit status
};

namespace internal {

[[nodiscard]] CreateProcess creationRecord(const ProcessConfig<>& cfg, const StdStream& in, const StdStream& out,
                             const StdStream& err);

struct Waiting {
  ExitCodeSlot slot;
  std::function<void()> cleanup;
};
// Creates the empty exit-code slot and starts the waiter; the cleanup runs
// `streams` and then stops the waiter (terminating and reaping the child when
// the waiter had not recorded its exit). If the waiter cannot be started,
// `streams` runs and the failure propagates.
[[nodiscard]] Waiting startWaiter(const ProcessHandle& h, Release streams);

// After a failed start: closes the parent's pipe ends, terminates the child
// and reaps it.
void abandonChild(const Created& c) noexcept;

// Stops a started process that startProcess cannot return; failures are dropped.
void stopUnreturned(const std::function<void()>& cleanup) noexcept;

[[noreturn]] void throwRepeatedCreation();

// The status in the slot (retries while it is empty), checked: a failure raises
// ExitCodeException with cfg.
ExitCode checkedStatus(Tx& tx, const ExitCodeSlot& slot, const ProcessConfig<>& cfg);

}  // namespace internal

// Wires the streams, creates the child, runs the streams' creation phases and
// starts the exit-code waiter. If anything fails after the child exists, the
// child is terminated and reaped, and every pipe end is closed, before the
// failure propagates. A configuration that cannot be passed on faithfully
// (internal::checkLaunchable) raises std::invalid_argument before any stream
// setting runs. A launch scope that does not run its continuation exactly once
// raises std::logic_error; a child created before that is stopped first.
template <class I, class O, class E>
[[nodiscard]] Process<I, O, E> startProcess(const ProcessConfig<I, O, E>& config) {
  const ProcessConfig<> cfg0 = inheritAllStreams(config);
  internal::checkLaunchable("startProcess", cfg0.pcCmdSpec, cfg0.pcWorkingDir, cfg0.pcEnv);
  std::optional<Process<I, O, E>> result;
  int creations = 0;
  try {
    config.pcStdin.ssStream([&](const StdStream& sin) {
      config.pcStdout.ssStream([&](const StdStream& sout) {
        config.pcStderr.ssStream([&](const StdStream& serr) {
          if (++creations > 1) internal::throwRepeatedCreation();
          internal::Created created =
              internal::createProcess("startProcess", internal::creationRecord(cfg0, sin, sout, serr));
          try {
            auto streams = liftA2([](std::pair<I, O>&& io, E&& e) { return std::tuple<I, O, E>(std::move(io.first), std::move(io.second), std::move(e)); },
                                  liftA2([](I&& i, O&& o) { return std::pair<I, O>(std::move(i), std::move(o)); },
                                         config.pcStdin.ssCreate(cfg0, created.stdIn),
                                         config.pcStdout.ssCreate(cfg0, created.stdOut)),
                                  config.pcStderr.ssCreate(cfg0, created.stdErr));
            auto [values, release] = streams.runCleanup();
            internal::Waiting w = internal::startWaiter(created.handle, std::move(release));
            result.emplace(Process<I, O, E>{cfg0, std::move(w.cleanup), std::move(std::get<0>(values)),
                                            std::move(std::get<1>(values)), std::move(std::get<2>(values)),
                                            created.handle, std::move(w.slot)});
          } catch (...) {
            internal::abandonChild(created);
            throw;
          }
        });
      });
    });
  } catch (...) {
    // A launch scope failed after the child was created: nobody else can reach it.
    if (result) internal::stopUnreturned(result->pCleanup);
    throw;
  }
  if (creations > 1) {
    // The scope swallowed the failure of its second call.
    if (result) internal::stopUnreturned(result->pCleanup);
    internal::throwRepeatedCreation();
  }
  // A launch scope of the caller's own that returned without running its
  // continuation has created nothing.
  if (!result) throw std::logic_error("startProcess: a stream setting's launch phase did not run process creation");
  return std::move(*result);
}

// Releases the streams, then stops the waiter; if the waiter had not recorded
// the exit, sends the child SIGTERM, waits for it and records its status.
// Calling it again is harmless. In a child made by fork, a process the parent
// started is left to the parent: the stop returns at once and touches nothing.
template <class I, class O, class E>
void stopProcess(const Process<I, O, E>& p) {
  p.pCleanup();
}

// ---- queries ---------------------------------------------------------------

// Transactions: call with a Tx, or hand to atomically. A library thread of the
// process that started p fills its status: in a child made by fork, each query
// of a process the parent started whose status was not known at the fork raises
// IOError (ECHILD) "waitExitCode: the process was started by the parent of this
// forked process" at once (getExitCode too).
template <class I, class O, class E>
[[nodiscard]] auto waitExitCodeSTM(const Process<I, O, E>& p) {
  return [slot = p.pExitCode](Tx& tx) -> ExitCode { return slot->waitFull(tx); };
}
template <class I, class O, class E>
[[nodiscard]] auto getExitCodeSTM(const Process<I, O, E>& p) {
  return [slot = p.pExitCode](Tx& tx) -> std::optional<ExitCode> {
    const ExitCode* v = slot->read(tx);
    return v ? std::optional<ExitCode>(*v) : std::nullopt;
  };
}
// Waits for the status; a status other than success raises ExitCodeException
// with the stream-cleared configuration and empty outputs.
template <class I, class O, class E>
[[nodiscard]] auto checkExitCodeSTM(const Process<I, O, E>& p) {
  return [slot = p.pExitCode, cfg = std::make_shared<const ProcessConfig<>>(p.pConfig)](Tx& tx) {
    internal::checkedStatus(tx, slot, *cfg);
  };
}

template <class I, class O, class E>
[[nodiscard]] ExitCode waitExitCode(const Process<I, O, E>& p) {
  return atomically(waitExitCodeSTM(p));
}
template <class I, class O, class E>
[[nodiscard]] std::optional<ExitCode> getExitCode(const Process<I, O, E>& p) {
  return p.pExitCode->peek();
}
template <class I, class O, class E>
void checkExitCode(const Process<I, O, E>& p) {
  atomically(checkExitCodeSTM(p));
}

template <class I, class O, class E>
[[nodiscard]] const I& getStdin(const Process<I, O, E>& p) {
  return p.pStdin;
}
template <class I, class O, class E>
[[nodiscard]] const O& getStdout(const Process<I, O, E>& p) {
  return p.pStdout;
}
template <class I, class O, class E>
[[nodiscard]] const E& getStderr(const Process<I, O, E>& p) {
  return p.pStderr;
}
template <class I, class O, class E>
[[nodiscard]] const ProcessHandle& unsafeProcessHandle(const Process<I, O, E>& p) {
  return p.pHandle;
}

// "Running process: " and the configuration's printed form; the precedence
// never adds parentheses.
template <class I, class O, class E>
[[nodiscard]] std::string show(const Process<I, O, E>& p) {
  return "Running process: " + show(p.pConfig);
}
template <class I, class O, class E>
[[nodiscard]] std::string showsPrec(int /*prec*/, const Process<I, O, E>& p, std::string rest = {}) {
  return show(p) + rest;
}
template <class I, class O, class E>
std::ostream& operator<<(std::ostream& os, const Process<I, O, E>& p) {
  return os << show(p);
}

}  // namespace taskarn

template <class I, class O, class E>
struct orlith::Show<taskarn::Process<I, O, E>> {
  static void showsPrec(int prec, const taskarn::Process<I, O, E>& p, std::string& out) {
    out += taskarn::showsPrec(prec, p);
  }
};
