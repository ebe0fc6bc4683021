// Every test in this binary runs under a deadline. A test still running when its deadline
// passes is reported by name and the binary exits with a failure, so a hang (a waiter
// that never fills its slot, a pipe nobody closes) costs one deadline instead of the
// whole time CI allows.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Generous beside the few seconds a test takes, so that a loaded machine does not trip
// it; a sanitized build runs slower still. TASKARN_TEST_DEADLINE (seconds) overrides it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr long defaultSeconds = 240;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr long defaultSeconds = 240;
#else
constexpr long defaultSeconds = 120;
#endif
#else
constexpr long defaultSeconds = 120;
#endif

std::chrono::seconds deadline() {
  const char* s = std::getenv("TASKARN_TEST_DEADLINE");
  const long n = s ? std::strtol(s, nullptr, 10) : 0;
  return std::chrono::seconds(n > 0 ? n : defaultSeconds);
}

class Deadline : public testing::EmptyTestEventListener {
 public:
  Deadline() {
    // The watcher takes no signals meant for the tests or the children they start.
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    watcher_ = std::thread([this] { watch(); });
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
  ~Deadline() override {
    {
      std::lock_guard lock(m_);
      stop_ = true;
    }
    cv_.notify_all();
    watcher_.join();
  }

  void OnTestStart(const testing::TestInfo& test) override {
    std::lock_guard lock(m_);
    name_ = std::string(test.test_suite_name()) + "." + test.name();
    until_ = std::chrono::steady_clock::now() + perTest_;
    armed_ = true;
    cv_.notify_all();
  }
  void OnTestEnd(const testing::TestInfo&) override {
    std::lock_guard lock(m_);
    armed_ = false;
    cv_.notify_all();
  }

 private:
  void watch() {
    std::unique_lock lock(m_);
    while (!stop_) {
      if (!armed_) {
        cv_.wait(lock);
      } else if (cv_.wait_until(lock, until_) == std::cv_status::timeout && armed_ &&
                 std::chrono::steady_clock::now() >= until_) {
        std::fprintf(stderr, "%s: still running after %lld s; stopped by its deadline\n",
                     name_.c_str(), static_cast<long long>(perTest_.count()));
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
      }
    }
  }

  const std::chrono::seconds perTest_ = deadline();
  std::mutex m_;
  std::condition_variable cv_;
  std::string name_;
  std::chrono::steady_clock::time_point until_;
  bool armed_ = false;
  bool stop_ = false;
  std::thread watcher_;
};

// gtest owns the listener once appended and deletes it when the program ends.
const bool registered = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new Deadline);
  return true;
}();

}  // namespace
