// The exit-code waiter and the stop of a started process.
#include "taskarn/process.hpp"

#include "taskarn/internal/fork_generation.hpp"
#include "taskarn/internal/task.hpp"

namespace taskarn::internal {

namespace {

// Stops the waiter; if it had recorded neither the exit nor why it cannot be
// known, terminates the child, waits for it and records its status. A failure
// of that is recorded in the slot too (so that no later wait for the slot
// waits for ever) and raised.
void stopWaiterAndReap(const Task<ExitCode>& waiter, const ProcessHandle& h, const ExitCodeSlot& slot) {
  waiter.cancel();
  if (waiter.waitOutcome() || slot->full()) return;
  try {
    terminateProcess(h);
    slot->fillIfEmpty(waitForProcess(h, nullptr));
  } catch (...) {
    slot->failIfEmpty(std::current_exception());
    throw;
  }
}

}  // namespace

CreateProcess creationRecord(const ProcessConfig<>& cfg, const StdStream& in, const StdStream& out,
                             const StdStream& err) {
  CreateProcess cp;
  cp.cmdspec = cfg.pcCmdSpec;
  cp.cwd = cfg.pcWorkingDir;
  cp.env = cfg.pcEnv;
  cp.stdIn = in;
  cp.stdOut = out;
  cp.stdErr = err;
  cp.closeFds = cfg.pcCloseFds;
  cp.createGroup = cfg.pcCreateGroup;
  cp.delegateCtlc = cfg.pcDelegateCtlc;
  cp.detachConsole = cfg.pcDetachConsole;
  cp.createNewConsole = cfg.pcCreateNewConsole;
  cp.newSession = cfg.pcNewSession;
  cp.childGroup = cfg.pcChildGroup;
  cp.childUser = cfg.pcChildUser;
  return cp;
}

Waiting startWaiter(const ProcessHandle& h, Release streams) {
  ExitCodeSlot slot = newLibraryFilledSlot<ExitCode>("waitExitCode");
  std::optional<Task<ExitCode>> waiter;
  try {
    waiter.emplace(Task<ExitCode>::start([h, slot](const CancelToken& token) {
      try {
        ExitCode ec = runtimeCanBlock() ? waitForProcess(h, &token) : pollExitCode(h, &token);
        slot->fillIfEmpty(ec);
        return ec;
      } catch (const Cancelled&) {
        throw;  // the stop goes on from here
      } catch (...) {
        // The status cannot be had (the child was reaped behind our back):
        // whoever waits for it gets the reason.
        slot->failIfEmpty(std::current_exception());
        throw;
      }
    }));
  } catch (...) {
    streams();
    throw;
  }
  auto cleanup = [streams = std::move(streams), waiter = *waiter, h, slot] {
    // In a child made by fork the process, its waiter and its streams' releases
    // are the parent's (the waiter's outcome would never come here): all of it is
    // left to the parent.
    if (!startedByThisProcess(h)) return;
    std::exception_ptr failure;
    try {
      streams();
    } catch (...) {
      failure = std::current_exception();
    }
    stopWaiterAndReap(waiter, h, slot);
    if (failure) std::rethrow_exception(failure);
  };
  return Waiting{std::move(slot), std::move(cleanup)};
}

void abandonChild(const Created& c) noexcept {
  for (const auto* end : {&c.stdIn, &c.stdOut, &c.stdErr}) {
    if (*end) (*end)->close();
  }
  try {
    terminateProcess(c.handle);
    waitForProcess(c.handle, nullptr);
  } catch (...) {
    // The child cannot be signalled or waited for here: leave the reaping to a
    // thread of its own so that it does not stay a zombie.
    try {
      startThread([h = c.handle] { waitForProcess(h, nullptr); });
    } catch (...) {
    }
  }
}

void stopUnreturned(const std::function<void()>& cleanup) noexcept {
  try {
    cleanup();
  } catch (...) {
  }
}

void throwRepeatedCreation() {
  throw std::logic_error("startProcess: a stream setting's launch phase ran process creation more than once");
}

void throwStartedByParent(const char* fun) {
  throw IOError(ECHILD, std::string(fun) + ": the process was started by the parent of this forked process");
}

ExitCode checkedStatus(Tx& tx, const ExitCodeSlot& slot, const ProcessConfig<>& cfg) {
  const ExitCode ec = slot->waitFull(tx);
  if (!ec.isSuccess()) throw ExitCodeException(ec, cfg);
  return ec;
}

}  // namespace taskarn::internal
