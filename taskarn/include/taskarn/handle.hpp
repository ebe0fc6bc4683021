#pragma once
#include "orlith/cxx20.hpp"
// File handles over descriptors: shared, closed at most once, and safe to close
// while another thread is blocked reading or writing them (the blocked call
// wakes and fails with "handle is closed"; the descriptor itself is released
// only when no call is using it any more, so it can never be reused under a
// running read or write). A handle keeps working in a child made by fork, on the
// child's copy of the descriptor; a close there or in the parent acts on that
// process alone: it fails that process's blocked calls only and releases its
// own copy of the descriptor.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "taskarn/types.hpp"

namespace taskarn {

namespace internal {
struct HandleState;
}

class Handle {
 public:
  // Takes ownership of fd (closed by close() or when the last copy is dropped).
  [[nodiscard]] static Handle adopt(int fd);
  // Opens a file in binary read-write mode, close-on-exec.
  [[nodiscard]] static Handle openReadWrite(const std::string& path);

  // The descriptor, or -1 once closed.
  [[nodiscard]] int fd() const;
  [[nodiscard]] bool isClosed() const;
  // Closes the handle; closing a closed handle does nothing.
  void close() const;

  // Blocks until at least one byte or end of file; returns up to maxBytes bytes
  // (empty at end of file). Throws IOError, also when the handle is closed.
  [[nodiscard]] std::string readSome(std::size_t maxBytes) const;
  // The same into caller storage: blocks until at least one byte or end of
  // file, reads up to maxBytes (at least 1) bytes into dst and returns how many
  // (0 at end of file).
  [[nodiscard]] std::size_t readInto(char* dst, std::size_t maxBytes) const;
  // Writes all bytes, blocking while the reader is slow. Writing to a pipe whose
  // reader has gone fails with IOError (EPIPE); the process never receives SIGPIPE.
  void writeAll(std::string_view bytes) const;

  [[nodiscard]] friend bool operator==(const Handle& a, const Handle& b) { return a.st_ == b.st_; }

  // Marks a call in progress: while one is alive the descriptor stays valid.
  class Use {
   public:
    // Throws IOError "<op>: handle is closed" when h is closed.
    explicit Use(const Handle& h, const char* op = "hUse");
    ~Use();
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    [[nodiscard]] int fd() const noexcept { return fd_; }

   private:
    internal::HandleState* st_;
    int fd_;
  };

 private:
  explicit Handle(std::shared_ptr<internal::HandleState> st) : st_(std::move(st)) {}
  std::shared_ptr<internal::HandleState> st_;
};

}  // namespace taskarn
