// Handles over descriptors, closable while other threads are blocked on them.
#include "taskarn/handle.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <mutex>

#include "taskarn/internal/fork_generation.hpp"
#include "taskarn/internal/task.hpp"

namespace taskarn {

namespace internal {

// Shared by the copies of a Handle. A child made by fork has a copy of it: the
// child's own descriptors (copies of the parent's), but a wake eventfd whose
// counter is the parent's too, and calls in use by the parent's threads, which
// did not come along. Every use that waits, wakes or closes first makes the
// state this process's own (ownLocked), so that closing in one process touches
// no call blocked in the other, while reads and writes go on in both.
struct HandleState {
  std::mutex m;
  int fd = -1;
  bool closed = false;
  int inUse = 0;
  int wakeFd = -1;  // made the first time a call has to wait
  bool nonblocking = false;
  std::uint64_t generation = forkGeneration();  // of the process whose state this is

  ~HandleState() { releaseDescriptors(); }

  // With m held: in a child made by fork, the first use drops the parent's wake
  // eventfd (this process's copy of the descriptor; a later wait makes one of
  // its own) and the parent's calls in use, and releases the descriptor if the
  // handle was closed but still in use at the fork.
  void ownLocked() {
    const std::uint64_t now = forkGeneration();
    if (generation == now) return;
    generation = now;
    if (wakeFd >= 0) ::close(wakeFd);
    wakeFd = -1;
    inUse = 0;
    if (closed) releaseDescriptors();
  }

  // Once closed and unused (or when dropped).
  void releaseDescriptors() {
    if (fd >= 0) ::close(fd);
    if (wakeFd >= 0) ::close(wakeFd);
    fd = wakeFd = -1;
  }
};

}  // namespace internal

namespace {

[[noreturn]] void throwClosed(const char* op) { throw IOError(EBADF, std::string(op) + ": handle is closed"); }

// Waits until fd is ready for `events` or the handle is closed (then throws).
void waitReady(internal::HandleState& st, int fd, short events, const char* op) {
  int wake;
  {
    std::lock_guard<std::mutex> lk(st.m);
    st.ownLocked();
    if (st.closed) throwClosed(op);
    if (st.wakeFd < 0) {
      st.wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
      if (st.wakeFd < 0) throw IOError(errno, std::string(op) + ": eventfd");
    }
    wake = st.wakeFd;
  }
  for (;;) {
    pollfd fds[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
    int r = ::poll(fds, 2, -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      throw IOError(errno, std::string(op) + ": poll");
    }
    if (fds[1].revents != 0) throwClosed(op);
    return;  // ready, or an error condition the next call reports
  }
}

// Keeps SIGPIPE from killing the process while the calling thread writes: the
// signal is blocked for the call and a SIGPIPE raised by it is taken back.
class SigpipeGuard {
 public:
  SigpipeGuard() {
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    pendingBefore_ = sigismember(&pending, SIGPIPE) == 1;
    if (!internal::onLibraryThread()) {
      sigset_t block;
      sigemptyset(&block);
      sigaddset(&block, SIGPIPE);
      restore_ = ::pthread_sigmask(SIG_BLOCK, &block, &old_) == 0;
    }
  }
  ~SigpipeGuard() {
    if (restore_) ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  SigpipeGuard(const SigpipeGuard&) = delete;
  SigpipeGuard& operator=(const SigpipeGuard&) = delete;

  // After EPIPE: consume the SIGPIPE this thread just raised.
  void consume() const {
    if (pendingBefore_) return;
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGPIPE);
    timespec zero{0, 0};
    while (::sigtimedwait(&s, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }

 private:
  sigset_t old_{};
  bool restore_ = false;
  bool pendingBefore_ = false;
};

}  // namespace

Handle Handle::adopt(int fd) {
  auto st = std::make_shared<internal::HandleState>();
  st->fd = fd;
  int fl = ::fcntl(fd, F_GETFL);
  st->nonblocking = fl >= 0 && (fl & O_NONBLOCK) != 0;
  return Handle(std::move(st));
}

Handle Handle::openReadWrite(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) throw IOError(errno, "openBinaryFile: " + path);
  return adopt(fd);
}

int Handle::fd() const {
  std::lock_guard<std::mutex> lk(st_->m);
  return st_->closed ? -1 : st_->fd;
}

bool Handle::isClosed() const {
  std::lock_guard<std::mutex> lk(st_->m);
  return st_->closed;
}

void Handle::close() const {
  std::lock_guard<std::mutex> lk(st_->m);
  st_->ownLocked();
  if (st_->closed) return;
  st_->closed = true;
  if (st_->wakeFd >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(st_->wakeFd, &one, sizeof one);
  }
  if (st_->inUse == 0) st_->releaseDescriptors();
}

Handle::Use::Use(const Handle& h, const char* op) : st_(h.st_.get()) {
  std::lock_guard<std::mutex> lk(st_->m);
  st_->ownLocked();
  if (st_->closed) throwClosed(op);
  ++st_->inUse;
  fd_ = st_->fd;
}

Handle::Use::~Use() {
  std::lock_guard<std::mutex> lk(st_->m);
  if (--st_->inUse == 0 && st_->closed) st_->releaseDescriptors();
}

std::size_t Handle::readInto(char* dst, std::size_t maxBytes) const {
  static constexpr const char* op = "hGetBufSome";
  Use use(*this, op);
  bool waited = st_->nonblocking;  // a blocking descriptor waits before reading
  for (;;) {
    if (!waited) {
      waitReady(*st_, use.fd(), POLLIN, op);
    }
    ssize_t n = ::read(use.fd(), dst, maxBytes);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) throw IOError(errno, op);
    waited = false;
  }
}

std::string Handle::readSome(std::size_t maxBytes) const {
  std::string buf(std::max<std::size_t>(maxBytes, 1), '\0');
  const std::size_t got = readInto(buf.data(), buf.size());
  if (got < buf.size() / 4) return buf.substr(0, got);
  buf.resize(got);
  return buf;
}

void Handle::writeAll(std::string_view bytes) const {
  static constexpr const char* op = "hPutBuf";
  Use use(*this, op);
  SigpipeGuard guard;
  bool mustWait = !st_->nonblocking;
  while (!bytes.empty()) {
    if (mustWait) waitReady(*st_, use.fd(), POLLOUT, op);
    // A blocking descriptor is written in pieces that fit once it is writable.
    const std::size_t piece = st_->nonblocking ? bytes.size() : std::min<std::size_t>(bytes.size(), PIPE_BUF);
    ssize_t n = ::write(use.fd(), bytes.data(), piece);
    if (n >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      mustWait = !st_->nonblocking;
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      mustWait = true;
      continue;
    }
    const int err = errno;
    if (err == EPIPE) guard.consume();
    throw IOError(err, op);
  }
}

}  // namespace taskarn
