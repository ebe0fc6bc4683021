#pragma once
#include "orlith/cxx20.hpp"
// Deferred values: a shared once-cell that runs its computation at most once, on
// first force, also when several threads force it at the same time. A failure is
// kept and rethrown by every later force. Forcing a cell from inside its own
// computation throws instead of deadlocking.
//
// Cells that declare their inputs (`deferOn`) are forced with an explicit
// worklist, so long chains of such cells never recurse; releasing any chain of
// cells never recurses either.
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <system_error>

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include "orlith/capability/invoke.hpp"
#include "orlith/value/error.hpp"
#include "orlith/value/lifetime.hpp"

namespace orlith {

template <class T>
class Lazy;

// Whether T is a deferred cell.
template <class T>
struct IsLazy : std::false_type {};
template <class T>
struct IsLazy<Lazy<T>> : std::true_type {};

namespace detail {

// The number a thread stamps on the cells it claims, drawn on first use. A thread that
// runs work for another thread while that one waits for it (runOnLargeStack) takes the
// waiting thread's number, so that meeting a cell the waiting thread claimed is a loop
// there too rather than a wait for a thread that waits back. One per thread for the
// whole program, in liborlith.so (0 until drawn).
[[nodiscard]] std::uint32_t& sharedThreadNumberSlot() noexcept;
[[nodiscard]] std::uint32_t drawThreadNumber() noexcept;
// The list of the release drain running on this thread (a Releaser::List*), or null;
// in liborlith.so.
[[nodiscard]] void*& sharedReleaseListSlot() noexcept;

// The same slots through this module's pointers (threadShared), so that forcing and
// releasing cost no call into liborlith.so once a thread has made one.
[[nodiscard]] inline std::uint32_t& threadNumberSlot() noexcept { return threadShared<&sharedThreadNumberSlot>(); }
[[nodiscard]] inline std::uint32_t threadNumber() noexcept {
  std::uint32_t& n = threadNumberSlot();
  if (n == 0) n = drawThreadNumber();
  return n;
}
[[nodiscard]] inline void*& releaseListSlot() noexcept { return threadShared<&sharedReleaseListSlot>(); }

enum class CellState : std::uint32_t { Pending, Running, Done, Failed };

class CellBase {
 public:
  CellBase(const CellBase&) = delete;
  CellBase& operator=(const CellBase&) = delete;

  void retain() const noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
  inline static void release(const CellBase* cell) noexcept;

  [[nodiscard]] CellState state() const noexcept { return stateOf(word_.load(std::memory_order_acquire)); }
  [[nodiscard]] bool settled() const noexcept {
    CellState s = state();
    return s == CellState::Done || s == CellState::Failed;
  }

  inline void force() const;

 protected:
  explicit CellBase(CellState s) noexcept : word_(static_cast<std::uint32_t>(s)) {}
  virtual ~CellBase() = default;

  // Cells this one reads when it runs; the worklist settles them first.
  virtual void inputs(std::vector<const CellBase*>&) const {}
  // Computes and stores the value. Runs once, on the thread that claimed the cell.
  virtual void run() = 0;
  // Drops the computation (and with it the references to its inputs) once settled.
  virtual void dropComputation() noexcept {}

 private:
  friend struct Forcer;
  [[nodiscard]] static CellState stateOf(std::uint32_t word) noexcept { return static_cast<CellState>(word & 3); }

  mutable std::atomic<std::uint32_t> refs_{1};
  // The state in the low two bits; while Running, the claiming thread's number above them.
  mutable std::atomic<std::uint32_t> word_;
  mutable std::exception_ptr error_;
};

// Releasing: a cell whose count drops to zero is destroyed by a loop that owns
// a pending list, so destroying one cell that held the last reference to another
// only queues that other cell. The list is kept per thread and reused (PerThread:
// a drain that runs after the thread's list is destroyed, as values in static
// storage are released at exit, keeps a list of its own). The drain running on
// the thread is found through liborlith.so (releaseListSlot), whichever module's code
// releases a cell, and has no destructor, so it stays readable then.
struct Releaser {
  using List = std::vector<const CellBase*>;
};

inline void CellBase::release(const CellBase* cell) noexcept {
  if (cell->refs_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  void*& active = releaseListSlot();
  if (active) {
    try {
      static_cast<Releaser::List*>(active)->push_back(cell);
    } catch (...) {
      delete cell;  // no memory to queue it: release it here, nested in this drain
    }
    return;
  }
  PerThread<Releaser::List, Releaser>::with([&](Releaser::List& pending) {
    active = &pending;
    delete cell;
    while (!pending.empty()) {
      const CellBase* next = pending.back();
      pending.pop_back();
      delete next;
    }
    active = nullptr;
  });
}

// Forcing: a depth-first walk over declared inputs with an explicit stack. A cell
// is claimed (Pending -> Running, stamped with this thread's number) before its
// inputs are examined, so only the claiming thread reads its computation; other
// threads wait for it to settle. Meeting a cell that this thread claimed in an
// enclosing force is a loop.
struct Forcer {
  static void finish(const CellBase* cell, CellState s) {
    cell->word_.store(static_cast<std::uint32_t>(s), std::memory_order_release);
    cell->word_.notify_all();
    const_cast<CellBase*>(cell)->dropComputation();
  }

  static void settle(const CellBase* cell) {
    try {
      const_cast<CellBase*>(cell)->run();
    } catch (...) {
      cell->error_ = std::current_exception();
      finish(cell, CellState::Failed);
      return;
    }
    finish(cell, CellState::Done);
  }

  struct Entry {
    const CellBase* cell;
    bool claimed;
  };

  // The walk's stack and the scratch list of inputs are kept per thread and reused
  // (PerThread), so forcing allocates nothing once they have grown. A force nested
  // inside a computation works above the enclosing walk's entries and leaves them as
  // it found them.
  struct Scratch {
    std::vector<Entry> work;
    std::vector<const CellBase*> inputs;
  };

  static void force(const CellBase* root) {
    PerThread<Scratch, Forcer>::with([root](Scratch& s) { walk(root, s.work, s.inputs); });
  }

  static void walk(const CellBase* root, std::vector<Entry>& work, std::vector<const CellBase*>& inputs) {
    const std::uint32_t runningByMe = static_cast<std::uint32_t>(CellState::Running) | (threadNumber() << 2);
    const std::size_t base = work.size();
    work.push_back({root, false});
    try {
      while (work.size() > base) {
        // `top` is not used once the stack may grow (a push, or a nested force in settle).
        Entry& top = work.back();
        std::uint32_t word = top.cell->word_.load(std::memory_order_acquire);
        CellState s = CellBase::stateOf(word);
        if (s == CellState::Done || s == CellState::Failed) {
          work.pop_back();
          continue;
        }
        if (!top.claimed) {
          std::uint32_t expected = static_cast<std::uint32_t>(CellState::Pending);
          if (!top.cell->word_.compare_exchange_strong(expected, runningByMe, std::memory_order_acq_rel)) {
            if (expected == runningByMe) throw ErrorCall("<<loop>>");
            if (CellBase::stateOf(expected) == CellState::Running)
              top.cell->word_.wait(expected, std::memory_order_acquire);
            continue;
          }
          top.claimed = true;
        }
        inputs.clear();
        top.cell->inputs(inputs);
        const CellBase* open = nullptr;
        for (const CellBase* in : inputs) {
          if (!in->settled()) {
            open = in;
            break;
          }
        }
        if (open) {
          work.push_back({open, false});
          continue;
        }
        settle(top.cell);
        work.pop_back();
      }
    } catch (...) {
      // A loop was found: every cell this walk claimed fails with it.
      std::exception_ptr e = std::current_exception();
      for (std::size_t i = base; i < work.size(); ++i) {
        if (!work[i].claimed) continue;
        work[i].cell->error_ = e;
        finish(work[i].cell, CellState::Failed);
      }
      work.resize(base);
      throw;
    }
  }
};

inline void CellBase::force() const {
  if (!settled()) Forcer::force(this);
  if (state() == CellState::Failed) std::rethrow_exception(error_);
}

template <class T>
class Cell : public CellBase {
 public:
  const T& get() const noexcept { return *std::launder(reinterpret_cast<const T*>(&storage_)); }

 protected:
  Cell() noexcept : CellBase(CellState::Pending) {}
  template <class... Args>
  explicit Cell(std::in_place_t, Args&&... args) : CellBase(CellState::Done) {
    ::new (static_cast<void*>(&storage_)) T(std::forward<Args>(args)...);
  }
  ~Cell() override {
    if (state() == CellState::Done) get().~T();
  }
  template <class... Args>
  void emplace(Args&&... args) {
    ::new (static_cast<void*>(&storage_)) T(std::forward<Args>(args)...);
  }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

template <class T>
class ValueCell final : public Cell<T> {
 public:
  template <class... Args>
  explicit ValueCell(std::in_place_t, Args&&... args) : Cell<T>(std::in_place, std::forward<Args>(args)...) {}
  void run() override {}
};

template <class T, class F>
class DeferCell final : public Cell<T> {
 public:
  explicit DeferCell(F f) : f_(std::move(f)) {}
  void run() override { this->emplace(orlith::invoke(*f_)); }
  void dropComputation() noexcept override { f_.reset(); }

 private:
  std::optional<F> f_;
};

template <class T, class F, class... A>
class DeferOnCell final : public Cell<T> {
 public:
  DeferOnCell(F f, Lazy<A>... in) : payload_(std::in_place, std::move(f), std::tuple<Lazy<A>...>(std::move(in)...)) {}
  void inputs(std::vector<const CellBase*>& out) const override {
    std::apply([&](const Lazy<A>&... in) { (out.push_back(in.cell_), ...); }, payload_->second);
  }
  void run() override {
    F& f = payload_->first;
    this->emplace(std::apply([&f](const Lazy<A>&... xs) -> T { return orlith::invoke(f, xs.force()...); },
                             payload_->second));
  }
  void dropComputation() noexcept override { payload_.reset(); }

 private:
  std::optional<std::pair<F, std::tuple<Lazy<A>...>>> payload_;
};

}  // namespace detail

template <class T>
class Lazy {
 public:
  using value_type = T;

  // An already evaluated value.
  [[nodiscard]] static Lazy value(T v) { return Lazy(new detail::ValueCell<T>(std::in_place, std::move(v))); }
  template <class... Args>
  [[nodiscard]] static Lazy emplace(Args&&... args) {
    return Lazy(new detail::ValueCell<T>(std::in_place, std::forward<Args>(args)...));
  }

  // A computation f() run at most once, on first force.
  template <class F>
  [[nodiscard]] static Lazy defer(F f) {
    return Lazy(new detail::DeferCell<T, std::decay_t<F>>(std::move(f)));
  }

  // f() run now, on this thread: a cell settled from the start, holding f's value or
  // f's failure, which every force rethrows. Forcing it never runs or waits for
  // anything, so it is the form for a cell that a static shares: a deferred one that a
  // thread was forcing when another forked would stay running in the child, and every
  // force there would wait for ever.
  template <class F>
  [[nodiscard]] static Lazy settledNow(F f) {
    Lazy cell = defer(std::move(f));
    try {
      (void)cell.force();
    } catch (...) {
      // kept in the cell
    }
    return cell;
  }

  // f(inputs.force()...), run at most once; the inputs are forced first without recursion.
  template <class F, class... A>
  [[nodiscard]] static Lazy deferOn(F f, Lazy<A>... inputs) {
    return Lazy(new detail::DeferOnCell<T, std::decay_t<F>, A...>(std::move(f), std::move(inputs)...));
  }

  Lazy(const Lazy& o) noexcept : cell_(o.cell_) { cell_->retain(); }
  Lazy(Lazy&& o) noexcept : cell_(std::exchange(o.cell_, nullptr)) {}
  Lazy& operator=(const Lazy& o) noexcept {
    Lazy(o).swap(*this);
    return *this;
  }
  Lazy& operator=(Lazy&& o) noexcept {
    Lazy(std::move(o)).swap(*this);
    return *this;
  }
  ~Lazy() {
    if (cell_) detail::CellBase::release(cell_);
  }
  void swap(Lazy& o) noexcept { std::swap(cell_, o.cell_); }

  const T& force() const {
    cell_->force();
    return cell_->get();
  }
  [[nodiscard]] bool isEvaluated() const noexcept { return cell_->state() == detail::CellState::Done; }
  [[nodiscard]] bool isFailed() const noexcept { return cell_->state() == detail::CellState::Failed; }
  // The very same cell.
  [[nodiscard]] bool sameCell(const Lazy& o) const noexcept { return cell_ == o.cell_; }

 private:
  template <class, class, class...>
  friend class detail::DeferOnCell;
  explicit Lazy(detail::Cell<T>* cell) noexcept : cell_(cell) {}
  const detail::Cell<T>* cell_;
};

// Bytes this process may still map under its address-space and data-segment limits
// (SIZE_MAX when neither is set): the limit less what is mapped now, as
// /proc/self/statm counts it.
[[nodiscard]] inline std::size_t mappableHeadroom() noexcept {
  rlimit as{};
  rlimit data{};
  const bool asSet = ::getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY;
  const bool dataSet = ::getrlimit(RLIMIT_DATA, &data) == 0 && data.rlim_cur != RLIM_INFINITY;
  if (!asSet && !dataSet) return SIZE_MAX;
  // Fields in pages: total size, resident, shared, text, library, data and stack.
  unsigned long long sizePages = 0;
  unsigned long long dataPages = 0;
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    char buf[160] = {};
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n > 0) {
      unsigned long long field[6] = {};
      char* at = buf;
      for (unsigned long long& f : field) f = std::strtoull(at, &at, 10);
      sizePages = field[0];
      dataPages = field[5];
    }
  }
  const auto page = static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE));
  auto left = [page](rlim_t limit, unsigned long long usedPages) -> std::size_t {
    const unsigned long long used = usedPages * page;
    return limit > used ? static_cast<std::size_t>(limit - used) : 0;
  };
  std::size_t room = SIZE_MAX;
  if (asSet) room = left(as.rlim_cur, sizePages);
  if (dataSet && left(data.rlim_cur, dataPages) < room) room = left(data.rlim_cur, dataPages);
  return room;
}

namespace detail {

// A thread stack of at most `bytes` (rounded to pages): address space only, pages
// are committed as the stack grows into them, and the lowest page is a guard. The
// size is cut to half of what the process may still map, so the work has room for
// its heap, and halved again while the system refuses it (strict overcommit, a
// limit not visible here); after a refusal, half of the first size granted is kept.
// Below min(bytes, 64 MiB) it gives up with std::bad_alloc.
struct StackReservation {
  void* base = nullptr;
  std::size_t size = 0;

  explicit StackReservation(std::size_t bytes) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    auto atLeast = [](std::size_t a, std::size_t b) { return a < b ? b : a; };
    auto atMost = [](std::size_t a, std::size_t b) { return b < a ? b : a; };
    const std::size_t least = atLeast(atMost(bytes, std::size_t{64} << 20), 2 * page) / page * page;
    std::size_t want = atMost(bytes, mappableHeadroom() / 2);
    want = atLeast(want / page * page, least);
    bool refused = false;
    for (;;) {
      void* p = ::mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK,
                       -1, 0);
      if (p != MAP_FAILED && refused && want / 2 >= least) {
        ::munmap(p, want);
        want = want / 2 / page * page;
        refused = false;
        continue;
      }
      if (p != MAP_FAILED) {
        base = p;
        size = want;
        break;
      }
      if (want <= least) throw std::bad_alloc();
      refused = true;
      want = atLeast(want / 2 / page * page, least);
    }
    ::mprotect(base, page, PROT_NONE);
  }
  StackReservation(const StackReservation&) = delete;
  StackReservation& operator=(const StackReservation&) = delete;
  ~StackReservation() { ::munmap(base, size); }
};

// A reference result, kept as that reference.
template <class R>
struct RefResult {
  R ref;
  explicit RefResult(R r) noexcept : ref(static_cast<R>(r)) {}
};

}  // namespace detail

// Runs fn() on a thread with a large stack and hands back its result or rethrows its
// exception. For work whose recursion depth user code decides, such as a lazy right
// fold whose function forces the rest of the fold. While the caller waits, the thread
// counts as the caller for deferred values: forcing one that the caller is computing
// is a loop (ErrorCall "<<loop>>"), as it would be on the caller's own stack. The
// stack is up to `stackBytes` of address space (pages committed only as used), cut to
// what the process may map (detail::StackReservation); std::bad_alloc when not even
// 64 MiB can be had.
template <class F>
[[nodiscard]] auto runOnLargeStack(F&& fn, std::size_t stackBytes = std::size_t{16} << 30)
    -> std::invoke_result_t<F&> {
  using R = std::invoke_result_t<F&>;
  using Ref = detail::RefResult<R>;
  struct Job {
    std::remove_reference_t<F>* fn;
    std::conditional_t<std::is_void_v<R>, bool, std::optional<std::conditional_t<std::is_reference_v<R>, Ref, R>>>
        result{};
    std::exception_ptr error;
    std::uint32_t claimer;
    static void* entry(void* p) {
      Job* job = static_cast<Job*>(p);
      // The caller waits for this thread: cells either of them claims are the caller's.
      detail::threadNumberSlot() = job->claimer;
      try {
        if constexpr (std::is_void_v<R>) {
          (*job->fn)();
        } else if constexpr (std::is_reference_v<R>) {
          job->result.emplace((*job->fn)());
        } else {
          job->result.emplace((*job->fn)());
        }
      } catch (...) {
        job->error = std::current_exception();
      }
      return nullptr;
    }
  } job{&fn, {}, nullptr, detail::threadNumber()};

  const detail::StackReservation stack(stackBytes);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstack(&attr, stack.base, stack.size);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, &Job::entry, &job);
  pthread_attr_destroy(&attr);
  if (rc == EAGAIN || rc == ENOMEM) throw std::bad_alloc();  // no memory for the thread's own state
  if (rc != 0) throw std::system_error(rc, std::generic_category(), "runOnLargeStack");
  pthread_join(thread, nullptr);
  if (job.error) std::rethrow_exception(job.error);
  if constexpr (!std::is_void_v<R>) {
    if constexpr (std::is_reference_v<R>) {
      return static_cast<R>(job.result->ref);
    } else {
      return std::move(*job.result);
    }
  }
}

namespace detail {
// A step of withStackRoom whose frame lies off the thread's own stack, in a frame of its
// own, so that the steps on the thread's stack keep no OffStackStep.
template <class F>
[[gnu::noinline]] auto stepOffThreadStack(F& fn) -> std::invoke_result_t<F&> {
  OffStackStep step;
  if (!step.hasRoom()) return runOnLargeStack(fn);
  return fn();
}
}  // namespace detail

// Runs fn(), a step of work whose depth user code decides (a lazy fold whose function
// forces the rest, a value nested a million levels deep), here while the stack it runs
// on has more than detail::deepStackReserve bytes left below the caller, else on a
// large stack (runOnLargeStack), whatever thread this is, one that runs on a large
// stack already included. Every step of such work goes through here, so the work
// moves to a new stack before it runs out of the one it is on. The stack it runs on is
// the thread's own, or the signal alternate stack a handler runs on
// (detail::OffStackStep); on any other stack (a fiber's, or any of a thread whose own
// stack is not known) the step moves at once, as that stack's end is unknown. A
// fiber's stack or an alternate stack carved from a thread's own stack passes for the
// thread's, so a fiber or a handler that may run deep work needs a stack of its own
// (from the heap, mmap or static storage).
template <class F>
auto withStackRoom(F&& fn) -> std::invoke_result_t<F&> {
  switch (detail::stackPlace(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)))) {
    case detail::StackPlace::roomy:
      return fn();
    case detail::StackPlace::cramped:
      return runOnLargeStack(fn);
    case detail::StackPlace::offThreadStack:
      break;
  }
  return detail::stepOffThreadStack(fn);
}

}  // namespace orlith
