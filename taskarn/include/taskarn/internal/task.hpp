#pragma once
// Lightweight threads: work handed to a cached pool of worker threads, with an
// outcome record and cooperative cancellation.
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace taskarn::internal {

// Runs f on a pooled worker thread (reusing an idle one, or starting a new one).
// Workers block asynchronous signals (SIGPIPE among them) and never let an
// exception escape: whatever f throws is dropped. Throws std::system_error when
// no thread can be started.
void startThread(std::function<void()> f);

// True on a thread started by startThread.
[[nodiscard]] bool onLibraryThread() noexcept;

// A cancellation request that blocking waits can poll for: an eventfd that
// becomes readable once cancel() has been called. A token cancels the task of
// the process that made it: in a child made by fork, where that task's thread
// did not come along, cancel() does nothing (a write would reach the parent's
// task through the eventfd the two processes share).
class CancelToken {
 public:
  CancelToken();
  ~CancelToken();
  CancelToken(const CancelToken&) = delete;
  CancelToken& operator=(const CancelToken&) = delete;

  void cancel() noexcept;
  [[nodiscard]] bool cancelled() const noexcept;
  [[nodiscard]] int fd() const noexcept { return fd_; }

 private:
  int fd_;
  std::uint64_t generation_;  // the fork generation of the process that made it
};

// Thrown inside a task whose cancellation was delivered at a wait.
struct Cancelled : std::exception {
  [[nodiscard]] const char* what() const noexcept override { return "thread cancelled"; }
};

// Sleeps for `micros` microseconds unless the token is cancelled first (then
// throws Cancelled). A null token sleeps without cancellation.
void cancellableDelay(long long micros, const CancelToken* token);

// A started thread with a recorded outcome: its result, or the exception that
// ended it.
template <class T>
class Task {
 public:
  struct State {
    CancelToken token;
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::optional<T> result;
    std::exception_ptr failure;
  };

  // Starts body(token) on a new lightweight thread.
  template <class F>
  [[nodiscard]] static Task start(F body) {
    auto st = std::make_shared<State>();
    startThread([st, body = std::move(body)]() mutable {
      std::optional<T> r;
      std::exception_ptr e;
      try {
        r.emplace(body(st->token));
      } catch (...) {
        e = std::current_exception();
      }
      std::lock_guard<std::mutex> lk(st->m);
      st->result = std::move(r);
      st->failure = e;
      st->done = true;
      st->cv.notify_all();
    });
    return Task(std::move(st));
  }

  // Delivers the cancellation; the thread sees it at its next cancellable wait.
  void cancel() const noexcept { st_->token.cancel(); }

  // Waits until the outcome is recorded; the result, or nullopt for a failure.
  std::optional<T> waitOutcome() const {
    std::unique_lock<std::mutex> lk(st_->m);
    st_->cv.wait(lk, [&] { return st_->done; });
    return st_->result;
  }

 private:
  explicit Task(std::shared_ptr<State> st) : st_(std::move(st)) {}
  std::shared_ptr<State> st_;
};

}  // namespace taskarn::internal
