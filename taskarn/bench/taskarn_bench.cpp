// taskarn next to the bare system calls it is built on: spawning and waiting
// for /bin/true, reading a child's output, reading both of its streams.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "taskarn/taskarn.hpp"

extern char** environ;

namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr long long kGiB = 1LL << 30;
constexpr long long kBothStreams = 64LL << 20;

// dd writing `bytes` zero bytes to its standard output in 1 MiB blocks.
std::vector<std::string> ddArgs(long long bytes) {
  return {"if=/dev/zero", "bs=1048576", "count=" + std::to_string(bytes >> 20), "status=none"};
}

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

// Both loops in one benchmark, alternating which goes first, so that drift in
// the machine's load hits both alike; the counter is taskarn's time over the
// bare loop's.
void BM_SpawnWait_PairedRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const auto cfg = taskarn::proc("/bin/true", {});
  Clock::duration bare{}, ours{};
  bool bareFirst = true;
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      const auto t0 = Clock::now();
      if (bareFirst == (k == 0)) {
        reap(spawn("/bin/true", {}, -1, -1));
        bare += Clock::now() - t0;
      } else {
        benchmark::DoNotOptimize(taskarn::runProcess(cfg));
        ours += Clock::now() - t0;
      }
    }
    bareFirst = !bareFirst;
  }
  state.counters["taskarn/bare"] = std::chrono::duration<double>(ours) / std::chrono::duration<double>(bare);
}
BENCHMARK(BM_SpawnWait_PairedRatio)->UseRealTime()->MinTime(3.0);

// Reads fd to end of file into 64 KiB chunks, as the capture does.
std::vector<std::string> readAll(int fd) {
  std::vector<std::string> chunks;
  for (;;) {
    std::string buf(kChunk, '\0');
    ssize_t n = read(fd, buf.data(), buf.size());
    if (n <= 0) break;
    buf.resize(static_cast<std::size_t>(n));
    chunks.push_back(std::move(buf));
  }
  return chunks;
}

void BM_ReadStdout1GiB_BareKeepingChunks(benchmark::State& state) {
  for (auto _ : state) {
    int p[2];
    pipe2(p, O_CLOEXEC);
    pid_t pid = spawn("/bin/dd", ddArgs(kGiB), p[1], -1);
    close(p[1]);
    std::vector<std::string> chunks;
    // On a thread of its own, like the capture's reader: kept bytes then come
    // from a thread arena in both loops, not from the main heap.
    std::thread reader([&] { chunks = readAll(p[0]); });
    reader.join();
    close(p[0]);
    reap(pid);
    benchmark::DoNotOptimize(chunks.data());
  }
  state.SetBytesProcessed(state.iterations() * kGiB);
}
BENCHMARK(BM_ReadStdout1GiB_BareKeepingChunks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ReadStdout1GiB_BareDiscarding(benchmark::State& state) {
  std::string buf(kChunk, '\0');
  for (auto _ : state) {
    int p[2];
    pipe2(p, O_CLOEXEC);
    pid_t pid = spawn("/bin/dd", ddArgs(kGiB), p[1], -1);
    close(p[1]);
    while (read(p[0], buf.data(), buf.size()) > 0) {
    }
    close(p[0]);
    reap(pid);
  }
  state.SetBytesProcessed(state.iterations() * kGiB);
}
BENCHMARK(BM_ReadStdout1GiB_BareDiscarding)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ReadStdout1GiB_Taskarn(benchmark::State& state) {
  const auto cfg = taskarn::proc("/bin/dd", ddArgs(kGiB));
  for (auto _ : state) {
    auto [code, out] = taskarn::readProcessStdout(cfg);
    if (out.size() != static_cast<std::size_t>(kGiB)) state.SkipWithError("short read");
  }
  state.SetBytesProcessed(state.iterations() * kGiB);
}
BENCHMARK(BM_ReadStdout1GiB_Taskarn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

const std::string kBothCmd = "dd if=/dev/zero bs=1048576 count=64 status=none & "
                             "dd if=/dev/zero bs=1048576 count=64 status=none >&2; wait";

void BM_ReadBothStreams64MiB_Bare(benchmark::State& state) {
  for (auto _ : state) {
    int out[2], err[2];
    pipe2(out, O_CLOEXEC);
    pipe2(err, O_CLOEXEC);
    pid_t pid = spawn("/bin/sh", {"-c", kBothCmd}, out[1], err[1]);
    close(out[1]);
    close(err[1]);
    std::vector<std::string> chunks[2];
    std::thread reader([&] {
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    while (open > 0) {
      poll(fds, 2, -1);
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        std::string buf(kChunk, '\0');
        ssize_t n = read(fds[i].fd, buf.data(), buf.size());
        if (n <= 0) {
          close(fds[i].fd);
          fds[i].fd = -1;
          --open;
        } else {
          buf.resize(static_cast<std::size_t>(n));
          chunks[i].push_back(std::move(buf));
        }
      }
    }
    });
    reader.join();
    reap(pid);
    benchmark::DoNotOptimize(chunks);
  }
  state.SetBytesProcessed(state.iterations() * 2 * kBothStreams);
}
BENCHMARK(BM_ReadBothStreams64MiB_Bare)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadBothStreams64MiB_Taskarn(benchmark::State& state) {
  const auto cfg = taskarn::shell(kBothCmd);
  for (auto _ : state) {
    auto [code, out, err] = taskarn::readProcess(cfg);
    if (out.size() + err.size() != static_cast<std::size_t>(2 * kBothStreams)) state.SkipWithError("short read");
  }
  state.SetBytesProcessed(state.iterations() * 2 * kBothStreams);
}
BENCHMARK(BM_ReadBothStreams64MiB_Taskarn)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
