#pragma once
#include "orlith/cxx20.hpp"
// Feeding bytes to a child's standard input and capturing its output into bytes,
// each through a pipe and a lightweight thread of its own.
#include <utility>

#include "taskarn/config.hpp"
#include "taskarn/exceptions.hpp"
#include "taskarn/stm.hpp"
#include "taskarn/stream_settings.hpp"

namespace taskarn {

// The value of a captured stream: a transaction that waits until the reader has
// finished, then yields the bytes or raises the reader's
// ByteStringOutputException. It only reads, so it can be run any number of
// times, alone or inside a larger transaction. In a child made by fork, a capture
// of the parent's not finished at the fork raises IOError (ECHILD)
// "byteStringFromHandle: the process was started by the parent of this forked
// process" at once: its reader is the parent's thread.
using Capture = STM<LazyByteString>;

// Starts a reader thread on h and returns at once with (capture, release that
// closes h). The configuration only serves to build a failure.
[[nodiscard]] std::pair<Capture, Release> byteStringFromHandle(const ProcessConfig<>& config, const Handle& h);

// Feeds bytes to the child's standard input from a writer thread, which closes
// the pipe when done. A child that exits without reading everything ends the
// writer quietly; the release closes the pipe.
[[nodiscard]] StreamSpec<STInput, Unit> byteStringInput(LazyByteString bytes);

// Captures the stream into bytes.
[[nodiscard]] const StreamSpec<STOutput, Capture>& byteStringOutput();

namespace internal {
// For tests only: has the building of byteStringOutput's setting (at the first call
// in a process) call hook first; nullptr for none.
void setOutputSettingHookForTests(void (*hook)()) noexcept;
}  // namespace internal

}  // namespace taskarn
