#pragma once
#include "orlith/cxx20.hpp"
// taskarn: describe, start, wait for and stop child processes. This header includes
// everything the library exports.
//
//   #include "taskarn/taskarn.hpp"
//   using namespace taskarn;
//
//   // Run a command, feed it input, capture what it prints.
//   auto [code, out, err] = readProcess(setStdin("hello\n", proc("cat", {})));
//
//   // The checking runners (trailing underscore) throw ExitCodeException on failure.
//   auto lines = readProcessStdout_(shell("printf 'a\\nb\\n' | wc -l"));
//
//   // Start, then wait for it or stop it (stopProcess sends SIGTERM and reaps it).
//   auto p = startProcess(proc("sleep", {"1"}));
//   ExitCode c = waitExitCode(p);
//   stopProcess(p);
//
// Cost: a run is one clone that shares memory until exec, as posix_spawn does, plus one
// waiter thread, and one thread per captured or fed stream; output is read in 64 KiB
// chunks. A pipe that nobody reads fills and blocks the child: capture it or send it to
// the null device.
#include "taskarn/byte_streams.hpp"
#include "taskarn/config.hpp"
#include "taskarn/exceptions.hpp"
#include "taskarn/handle.hpp"
#include "taskarn/paths.hpp"
#include "taskarn/process.hpp"
#include "taskarn/runners.hpp"
#include "taskarn/stm.hpp"
#include "taskarn/stream_settings.hpp"
#include "taskarn/types.hpp"
