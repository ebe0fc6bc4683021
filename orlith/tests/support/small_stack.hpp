#pragma once
// Runs a test's work on a thread with a small stack, as thread pools and many runtimes
// give their threads (256 KiB by default here).
#include <pthread.h>

#include <cstddef>
#include <exception>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace orlith_test {

inline constexpr std::size_t smallStackBytes = std::size_t{256} << 10;

// Calls fn() on a new thread whose stack is `bytes`; hands back its exception.
template <class F>
void onSmallStack(F&& fn, std::size_t bytes = smallStackBytes) {
  struct Job {
    std::remove_reference_t<F>* fn;
    std::exception_ptr error;
    static void* entry(void* p) {
      auto* job = static_cast<Job*>(p);
      try {
        (*job->fn)();
      } catch (...) {
        job->error = std::current_exception();
      }
      return nullptr;
    }
  } job{&fn, nullptr};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, bytes);
  pthread_t thread;
  const int rc = pthread_create(&thread, &attr, &Job::entry, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) throw std::runtime_error("onSmallStack: no thread");
  pthread_join(thread, nullptr);
  if (job.error) std::rethrow_exception(job.error);
}

}  // namespace orlith_test
