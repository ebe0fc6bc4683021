// A cached pool of worker threads for the library's lightweight threads.
#include "taskarn/internal/task.hpp"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <deque>
#include <system_error>
#include <thread>

#include "per_process.hpp"
#include "taskarn/internal/fork_generation.hpp"
#include "taskarn/types.hpp"

namespace taskarn::internal {

namespace {

constinit thread_local bool libraryThread = false;

// Idle workers wait this long for new work before they end.
constexpr auto kIdleTimeout = std::chrono::seconds(2);

class Pool {
 public:
  void submit(std::function<void()> f) {
    std::unique_lock<std::mutex> lk(m_);
    queue_.push_back(std::move(f));
    if (queue_.size() <= idle_) {
      cv_.notify_one();
      return;
    }
    // The new thread inherits this mask, so it starts with every signal blocked
    // but the C library's two reserved ones, which only its own handlers take: no
    // process-wide signal of the application's can reach it before work() sets its
    // mask.
    sigset_t all, old;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &old);
    try {
      std::thread([this] { work(); }).detach();
    } catch (...) {
      ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
      queue_.pop_back();
      throw;
    }
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }

 private:
  void work() {
    libraryThread = true;
    // Signals are for the application's own threads; SIGPIPE stays pending
    // here until a failed write takes it back. Only the signals that faults
    // raise in this very thread are let through.
    sigset_t all;
    sigfillset(&all);
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT}) sigdelset(&all, s);
    ::pthread_sigmask(SIG_SETMASK, &all, nullptr);
    std::unique_lock<std::mutex> lk(m_);
    for (;;) {
      if (queue_.empty()) {
        ++idle_;
        const bool got = cv_.wait_for(lk, kIdleTimeout, [&] { return !queue_.empty(); });
        --idle_;
        if (!got) return;
      }
      std::function<void()> f = std::move(queue_.front());
      queue_.pop_front();
      lk.unlock();
      try {
        f();
      } catch (...) {
        // Nothing escapes a library thread.
      }
      f = nullptr;
      lk.lock();
    }
  }

  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  std::size_t idle_ = 0;
};

// The pool of this process (PerProcess: a child made by any kind of fork has
// none of its parent's workers, while the parent's pool counts them idle and
// its lock may be held).
[[nodiscard]] Pool& pool() { return PerProcess<Pool>::get(); }

}  // namespace

void startThread(std::function<void()> f) { pool().submit(std::move(f)); }

bool onLibraryThread() noexcept { return libraryThread; }

CancelToken::CancelToken() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), generation_(forkGeneration()) {
  if (fd_ < 0) throw IOError(errno, "eventfd");
}

CancelToken::~CancelToken() { ::close(fd_); }

void CancelToken::cancel() noexcept {
  if (generation_ != forkGeneration()) return;  // the parent's task
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(fd_, &one, sizeof one);
}

bool CancelToken::cancelled() const noexcept {
  pollfd p{fd_, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

void cancellableDelay(long long micros, const CancelToken* token) {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + std::chrono::microseconds(micros);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(until - Clock::now()).count();
    if (left <= 0) return;
    timespec ts{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
    pollfd p{token ? token->fd() : -1, POLLIN, 0};
    int r = ::ppoll(&p, 1, &ts, nullptr);
    if (r > 0 && token) throw Cancelled{};
    if (r < 0 && errno != EINTR) throw IOError(errno, "threadDelay");
  }
}

}  // namespace taskarn::internal
