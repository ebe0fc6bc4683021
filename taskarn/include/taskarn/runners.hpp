#pragma once
#include "orlith/cxx20.hpp"
// Runners: start a process, use it, stop it, in one scope. A trailing
// underscore marks the forms that check the exit status and raise
// ExitCodeException when it is not success.
#include <exception>
#include <tuple>
#include <type_traits>
#include <utility>

#include "taskarn/byte_streams.hpp"
#include "taskarn/process.hpp"

namespace taskarn {

// f(p); the child is stopped (terminated if still running) when f returns or fails.
template <class I, class O, class E, class F>
auto withProcessTerm(const ProcessConfig<I, O, E>& config, F&& f) {
  return bracket([&] { return startProcess(config); }, [](const Process<I, O, E>& p) { stopProcess(p); },
                 [&](const Process<I, O, E>& p) { return f(p); });
}
template <class I, class O, class E, class F>
auto withProcess(const ProcessConfig<I, O, E>& config, F&& f) {
  return withProcessTerm(config, std::forward<F>(f));
}

namespace internal {
// Runs f(p), then after(p), returning f's result.
template <class P, class F, class After>
auto useThen(const P& p, F& f, After after) {
  if constexpr (std::is_void_v<decltype(f(p))>) {
    f(p);
    after(p);
  } else {
    auto r = f(p);
    after(p);
    return r;
  }
}
}  // namespace internal

// f(p), then waits for the child's own exit.
template <class I, class O, class E, class F>
auto withProcessWait(const ProcessConfig<I, O, E>& config, F&& f) {
  return withProcessTerm(config, [&](const Process<I, O, E>& p) {
    return internal::useThen(p, f, [](const Process<I, O, E>& q) { (void)waitExitCode(q); });
  });
}

// f(p), then waits for the child's exit and checks it.
template <class I, class O, class E, class F>
auto withProcessWait_(const ProcessConfig<I, O, E>& config, F&& f) {
  return withProcessTerm(config, [&](const Process<I, O, E>& p) {
    return internal::useThen(p, f, [](const Process<I, O, E>& q) { checkExitCode(q); });
  });
}

// f(p); the release stops the child, then checks its status, so a child still
// running when f ends is reported as a failure.
template <class I, class O, class E, class F>
auto withProcessTerm_(const ProcessConfig<I, O, E>& config, F&& f) {
  auto release = [](const Process<I, O, E>& p) {
    std::exception_ptr stopFailure;
    try {
      stopProcess(p);
    } catch (...) {
      stopFailure = std::current_exception();
    }
    // A stop that failed before the status was known leaves nothing to check
    // (the check would wait forever).
    if (stopFailure && !getExitCode(p)) std::rethrow_exception(stopFailure);
    checkExitCode(p);
    if (stopFailure) std::rethrow_exception(stopFailure);
  };
  return bracket([&] { return startProcess(config); }, release, [&](const Process<I, O, E>& p) { return f(p); });
}
template <class I, class O, class E, class F>
auto withProcess_(const ProcessConfig<I, O, E>& config, F&& f) {
  return withProcessTerm_(config, std::forward<F>(f));
}

// The child's exit status; a failure is returned, not raised (runProcess_ raises it).
template <class I, class O, class E>
[[nodiscard]] ExitCode runProcess(const ProcessConfig<I, O, E>& config) {
  return withProcessTerm(config, [](const Process<I, O, E>& p) { return waitExitCode(p); });
}

template <class I, class O, class E>
void runProcess_(const ProcessConfig<I, O, E>& config) {
  withProcessTerm(config, [](const Process<I, O, E>& p) { checkExitCode(p); });
}

namespace internal {
// The check of an underscore read-runner: a failed status is raised with the
// captured output filled in.
template <class P>
void checkWithOutput(Tx& tx, const P& p, const LazyByteString* out, const LazyByteString* err) {
  try {
    checkExitCodeSTM(p)(tx);
  } catch (const ExitCodeException& e) {
    throw ExitCodeException(e.eceExitCode(), e.eceProcessConfig(), out ? *out : e.eceStdout(),
                            err ? *err : e.eceStderr());
  }
}
}  // namespace internal

// (status, output, error); a failed status is returned, not raised.
template <class I, class O, class E>
[[nodiscard]] std::tuple<ExitCode, LazyByteString, LazyByteString> readProcess(const ProcessConfig<I, O, E>& config) {
  auto cfg = setStderr(byteStringOutput(), setStdout(byteStringOutput(), config));
  return withProcessTerm(cfg, [](const auto& p) {
    return atomically([&](Tx& tx) {
      ExitCode ec = waitExitCodeSTM(p)(tx);
      LazyByteString out = p.pStdout(tx);
      LazyByteString err = p.pStderr(tx);
      return std::tuple<ExitCode, LazyByteString, LazyByteString>(ec, std::move(out), std::move(err));
    });
  });
}

template <class I, class O, class E>
[[nodiscard]] std::pair<LazyByteString, LazyByteString> readProcess_(const ProcessConfig<I, O, E>& config) {
  auto cfg = setStderr(byteStringOutput(), setStdout(byteStringOutput(), config));
  return withProcessTerm(cfg, [](const auto& p) {
    return atomically([&](Tx& tx) {
      LazyByteString out = p.pStdout(tx);
      LazyByteString err = p.pStderr(tx);
      internal::checkWithOutput(tx, p, &out, &err);
      return std::pair<LazyByteString, LazyByteString>(std::move(out), std::move(err));
    });
  });
}

namespace internal {
// One transaction: the status, then the capture.
template <class P>
[[nodiscard]] std::pair<ExitCode, LazyByteString> statusThenCapture(const P& p, const Capture& capture) {
  return atomically([&](Tx& tx) {
    ExitCode ec = waitExitCodeSTM(p)(tx);
    return std::pair<ExitCode, LazyByteString>(ec, capture(tx));
  });
}
// One transaction: the capture, then the check, which reports the capture as
// the run's standard output or standard error.
template <class P>
[[nodiscard]] LazyByteString captureThenCheck(const P& p, const Capture& capture, bool asStdout) {
  return atomically([&](Tx& tx) {
    LazyByteString bytes = capture(tx);
    checkWithOutput(tx, p, asStdout ? &bytes : nullptr, asStdout ? nullptr : &bytes);
    return bytes;
  });
}
}  // namespace internal

template <class I, class O, class E>
[[nodiscard]] std::pair<ExitCode, LazyByteString> readProcessStdout(const ProcessConfig<I, O, E>& config) {
  return withProcessTerm(setStdout(byteStringOutput(), config),
                         [](const auto& p) { return internal::statusThenCapture(p, p.pStdout); });
}

template <class I, class O, class E>
[[nodiscard]] LazyByteString readProcessStdout_(const ProcessConfig<I, O, E>& config) {
  return withProcessTerm(setStdout(byteStringOutput(), config),
                         [](const auto& p) { return internal::captureThenCheck(p, p.pStdout, true); });
}

template <class I, class O, class E>
[[nodiscard]] std::pair<ExitCode, LazyByteString> readProcessStderr(const ProcessConfig<I, O, E>& config) {
  return withProcessTerm(setStderr(byteStringOutput(), config),
                         [](const auto& p) { return internal::statusThenCapture(p, p.pStderr); });
}

template <class I, class O, class E>
[[nodiscard]] LazyByteString readProcessStderr_(const ProcessConfig<I, O, E>& config) {
  return withProcessTerm(setStderr(byteStringOutput(), config),
                         [](const auto& p) { return internal::captureThenCheck(p, p.pStderr, false); });
}

namespace internal {
// Runs the child with standard output and standard error sharing one pipe,
// whose read end is captured; use(p) runs after the parent's write end is closed.
template <class I, class O, class E, class Use>
auto withInterleaved(const ProcessConfig<I, O, E>& config, Use use) {
  return bracket([] { return createPipePair(); },
                 [](const std::pair<Handle, Handle>& rw) {
                   rw.first.close();
                   rw.second.close();
                 },
                 [&](const std::pair<Handle, Handle>& rw) {
                   const Handle r = rw.first;
                   const Handle w = rw.second;
                   auto out = mkStreamSpec<STOutput, Capture>(
                       UseHandle{w}, [r](const ProcessConfig<>& cfg, const std::optional<Handle>&) {
                         return byteStringFromHandle(cfg, r);
                       });
                   auto cfg = config.withStreams(config.pcStdin, std::move(out), useHandleOpen<STOutput>(w));
                   return withProcessTerm(cfg, [&](const auto& p) {
                     w.close();
                     return use(p);
                   });
                 });
}
}  // namespace internal

// (status, standard output and error in the order the child wrote them).
template <class I, class O, class E>
[[nodiscard]] std::pair<ExitCode, LazyByteString> readProcessInterleaved(const ProcessConfig<I, O, E>& config) {
  return internal::withInterleaved(config, [](const auto& p) { return internal::statusThenCapture(p, p.pStdout); });
}

template <class I, class O, class E>
[[nodiscard]] LazyByteString readProcessInterleaved_(const ProcessConfig<I, O, E>& config) {
  return internal::withInterleaved(config,
                                   [](const auto& p) { return internal::captureThenCheck(p, p.pStdout, true); });
}

}  // namespace taskarn
