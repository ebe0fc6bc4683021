// taskarn next to the bare system calls it is built on: spawning and waiting
// for /bin/true, reading a child's output, reading both of its streams.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "taskarn/taskarn.hpp"

extern char** environ;

namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr long long kGiB = 1LL << 30;
constexpr long long kBothStreams = 64LL << 20;

pid_t spawn(const char* path, std::vector<std::string> args, int outFd, int errFd) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (outFd >= 0) posix_spawn_file_actions_adddup2(&fa, outFd, 1);
  if (errFd >= 0) posix_spawn_file_actions_adddup2(&fa, errFd, 2);
  std::vector<char*> argv{const_cast<char*>(path)};
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, path, &fa, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

void reap(pid_t pid) {
  int st;
  while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
}

void BM_SpawnWait_Bare(benchmark::State& state) {
  for (auto _ : state) reap(spawn("/bin/true", {}, -1, -1));
}
BENCHMARK(BM_SpawnWait_Bare)->UseRealTime();

void BM_SpawnWait_Taskarn(benchmark::State& state) {
  const auto cfg = taskarn::proc("/bin/true", {});
  for (auto _ : state) benchmark::DoNotOptimize(taskarn::runProcess(cfg));
}
BENCHMARK(BM_SpawnWait_Taskarn)->UseRealTime();

void BM_ReadProcessEcho_Taskarn(benchmark::State& state) {
  const auto cfg = taskarn::proc("echo", {"hello"});
  for (auto _ : state) benchmark::DoNotOptimize(taskarn::readProcess(cfg));
}
BENCHMARK(BM_ReadProcessEcho_Taskarn)->UseRealTime();

// A byte through a pipe's two handles: each call checks the fork generation as it
// takes the handle into use.
void BM_HandleWriteRead_Taskarn(benchmark::State& state) {
  auto [r, w] = taskarn::internal::createPipePair();
  for (auto _ : state) {
    w.writeAll("x");
    benchmark::DoNotOptimize(r.readSome(1));
  }
  r.close();
  w.close();
}
BENCHMARK(BM_HandleWriteRead_Taskarn);

// The exit code of a process that has ended: a read of its filled slot.
void BM_ExitCodeOfEnded_Taskarn(benchmark::State& state) {
  auto p = taskarn::startProcess(taskarn::proc("/bin/true", {}));
  (void)taskarn::waitExitCode(p);
  for (auto _ : state) benchmark::DoNotOptimize(taskarn::getExitCode(p));
  taskarn::stopProcess(p);
}
BENCHMARK(BM_ExitCodeOfEnded_Taskarn);

// Both loops in one benchmark, alternating which goes first, so that drift in
// the machine's load hits both alike; the counter is taskarn's total time over
// the bare loop's.
template <class Bare, class Ours>
void pairedRatio(benchmark::State& state, Bare bare, Ours ours) {
  using Clock = std::chrono::steady_clock;
  Clock::duration bareTime{}, ourTime{};
  bool bareFirst = true;
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      const auto t0 = Clock::now();
      if (bareFirst == (k == 0)) {
        bare();
        bareTime += Clock::now() - t0;
      } else {
        ours();
        ourTime += Clock::now() - t0;
      }
    }
    bareFirst = !bareFirst;
  }
  state.counters["taskarn/bare"] = std::chrono::duration<double>(ourTime) / std::chrono::duration<double>(bareTime);
}

void BM_SpawnWait_PairedRatio(benchmark::State& state) {
  const auto cfg = taskarn::proc("/bin/true", {});
  pairedRatio(
      state, [] { reap(spawn("/bin/true", {}, -1, -1)); }, [&] { benchmark::DoNotOptimize(taskarn::runProcess(cfg)); });
}
BENCHMARK(BM_SpawnWait_PairedRatio)->UseRealTime()->MinTime(3.0);

// The producer of the 1 GiB benchmarks.
const std::vector<std::string> kHeadArgs = {"-c", std::to_string(kGiB), "/dev/zero"};

// A 64 KiB chunk as a plain read loop keeps it: allocated, never cleared.
struct Kept {
  std::unique_ptr<char[]> bytes;
  std::size_t size;
};

// Reads fd to end of file into fresh 64 KiB buffers and keeps each one.
std::vector<Kept> readAllKept(int fd) {
  std::vector<Kept> chunks;
  for (;;) {
    std::unique_ptr<char[]> buf(new char[kChunk]);
    ssize_t n = read(fd, buf.get(), kChunk);
    if (n <= 0) break;
    chunks.push_back({std::move(buf), static_cast<std::size_t>(n)});
  }
  return chunks;
}

// 1 GiB from head through a pipe, read by the bare loop on a thread of its own
// (like the capture's reader, so kept bytes come from a thread arena in both).
std::size_t bareReadStdout() {
  int p[2];
  pipe2(p, O_CLOEXEC);
  pid_t pid = spawn("/usr/bin/head", kHeadArgs, p[1], -1);
  close(p[1]);
  std::vector<Kept> chunks;
  std::thread reader([&] { chunks = readAllKept(p[0]); });
  reader.join();
  close(p[0]);
  reap(pid);
  std::size_t total = 0;
  for (const auto& c : chunks) total += c.size;
  return total;
}

std::size_t taskarnReadStdout() {
  static const auto cfg = taskarn::proc("/usr/bin/head", kHeadArgs);
  auto [code, out] = taskarn::readProcessStdout(cfg);
  return out.size();
}

void BM_ReadStdout1GiB_BareKeepingChunks(benchmark::State& state) {
  for (auto _ : state) {
    if (bareReadStdout() != static_cast<std::size_t>(kGiB)) state.SkipWithError("short read");
  }
  state.SetBytesProcessed(state.iterations() * kGiB);
}
BENCHMARK(BM_ReadStdout1GiB_BareKeepingChunks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ReadStdout1GiB_Taskarn(benchmark::State& state) {
  for (auto _ : state) {
    if (taskarnReadStdout() != static_cast<std::size_t>(kGiB)) state.SkipWithError("short read");
  }
  state.SetBytesProcessed(state.iterations() * kGiB);
}
BENCHMARK(BM_ReadStdout1GiB_Taskarn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The two 1 GiB reads alternating in one loop.
void BM_ReadStdout1GiB_PairedRatio(benchmark::State& state) {
  pairedRatio(
      state, [] { benchmark::DoNotOptimize(bareReadStdout()); },
      [] { benchmark::DoNotOptimize(taskarnReadStdout()); });
}
BENCHMARK(BM_ReadStdout1GiB_PairedRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

void BM_ReadStdout1GiB_BareDiscarding(benchmark::State& state) {
  std::unique_ptr<char[]> buf(new char[kChunk]);
  for (auto _ : state) {
    int p[2];
    pipe2(p, O_CLOEXEC);
    pid_t pid = spawn("/usr/bin/head", kHeadArgs, p[1], -1);
    close(p[1]);
    while (read(p[0], buf.get(), kChunk) > 0) {
    }
    close(p[0]);
    reap(pid);
  }
  state.SetBytesProcessed(state.iterations() * kGiB);
}
BENCHMARK(BM_ReadStdout1GiB_BareDiscarding)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

const std::string kBothCmd = "dd if=/dev/zero bs=1048576 count=64 status=none & "
                             "dd if=/dev/zero bs=1048576 count=64 status=none >&2; wait";

// Both streams read by one thread of its own with poll, every chunk kept.
void bareReadBoth() {
  int out[2], err[2];
  pipe2(out, O_CLOEXEC);
  pipe2(err, O_CLOEXEC);
  pid_t pid = spawn("/bin/sh", {"-c", kBothCmd}, out[1], err[1]);
  close(out[1]);
  close(err[1]);
  std::vector<Kept> chunks[2];
  std::thread reader([&] {
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    while (open > 0) {
      poll(fds, 2, -1);
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        std::unique_ptr<char[]> buf(new char[kChunk]);
        ssize_t n = read(fds[i].fd, buf.get(), kChunk);
        if (n <= 0) {
          close(fds[i].fd);
          fds[i].fd = -1;
          --open;
        } else {
          chunks[i].push_back({std::move(buf), static_cast<std::size_t>(n)});
        }
      }
    }
  });
  reader.join();
  reap(pid);
  benchmark::DoNotOptimize(chunks);
}

std::size_t taskarnReadBoth() {
  static const auto cfg = taskarn::shell(kBothCmd);
  auto [code, out, err] = taskarn::readProcess(cfg);
  return out.size() + err.size();
}

void BM_ReadBothStreams64MiB_Bare(benchmark::State& state) {
  for (auto _ : state) bareReadBoth();
  state.SetBytesProcessed(state.iterations() * 2 * kBothStreams);
}
BENCHMARK(BM_ReadBothStreams64MiB_Bare)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadBothStreams64MiB_Taskarn(benchmark::State& state) {
  for (auto _ : state) {
    if (taskarnReadBoth() != static_cast<std::size_t>(2 * kBothStreams)) state.SkipWithError("short read");
  }
  state.SetBytesProcessed(state.iterations() * 2 * kBothStreams);
}
BENCHMARK(BM_ReadBothStreams64MiB_Taskarn)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two reads of both streams alternating in one loop.
void BM_ReadBothStreams64MiB_PairedRatio(benchmark::State& state) {
  pairedRatio(state, [] { bareReadBoth(); }, [] { benchmark::DoNotOptimize(taskarnReadBoth()); });
}
BENCHMARK(BM_ReadBothStreams64MiB_PairedRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
