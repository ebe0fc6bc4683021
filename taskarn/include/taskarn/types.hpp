#pragma once
#include "orlith/cxx20.hpp"
// Small value types shared by the whole library: the unit value, exit statuses,
// commands (shell or raw), captured byte strings and the input/output error.
#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "orlith/text/show.hpp"
#include "orlith/value/unit.hpp"

namespace taskarn {

// The value of stream settings that yield nothing.
using Unit = orlith::Unit;

// How a child ended: success (code 0) or failure with a non-zero code. A child
// ended by signal n is reported as failure -n.
struct ExitCode {
  int code = 0;

  [[nodiscard]] bool isSuccess() const noexcept { return code == 0; }
  [[nodiscard]] friend bool operator==(const ExitCode&, const ExitCode&) = default;
};

inline constexpr ExitCode ExitSuccess{0};
[[nodiscard]] inline constexpr ExitCode ExitFailure(int n) noexcept { return ExitCode{n}; }

// "ExitSuccess", "ExitFailure 3", "ExitFailure (-2)"; parentheses around the
// whole form when prec > 10 and the status is a failure.
[[nodiscard]] std::string showsPrec(int prec, const ExitCode& e, std::string rest = {});
[[nodiscard]] std::string show(const ExitCode& e);
std::ostream& operator<<(std::ostream& os, const ExitCode& e);

// What a child runs: one command line for /bin/sh -c, or a program and its arguments.
struct ShellCommand {
  std::string command;
  [[nodiscard]] friend bool operator==(const ShellCommand&, const ShellCommand&) = default;
};
struct RawCommand {
  std::string program;
  std::vector<std::string> args;
  [[nodiscard]] friend bool operator==(const RawCommand&, const RawCommand&) = default;
};
using CmdSpec = std::variant<ShellCommand, RawCommand>;

// A child's complete environment: (name, value) pairs in order.
using EnvList = std::vector<std::pair<std::string, std::string>>;

namespace internal {
class ChunkCollector;
}

// Bytes captured from a child, kept as the chunks in which they were read
// (never copied into one buffer). Copies share the chunks.
class LazyByteString {
 public:
  LazyByteString() = default;
  explicit LazyByteString(std::vector<std::string> chunks);
  // One chunk (none when empty).
  LazyByteString(std::string bytes);  // NOLINT: implicit on purpose
  LazyByteString(std::string_view bytes) : LazyByteString(std::string(bytes)) {}  // NOLINT
  LazyByteString(const char* bytes) : LazyByteString(std::string(bytes)) {}  // NOLINT

  // The non-empty chunks in order; valid as long as this value or a copy lives.
  [[nodiscard]] const std::vector<std::string_view>& chunks() const;
  [[nodiscard]] std::size_t size() const noexcept { return size_; }
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  // All bytes in one string.
  [[nodiscard]] std::string toStrict() const;

  struct Storage;

 private:
  friend class internal::ChunkCollector;
  std::shared_ptr<const Storage> st_;
  std::size_t size_ = 0;
};

namespace internal {

// Builds a LazyByteString from storage that reads fill in place: nothing is
// cleared before a read and nothing is copied after it.
class ChunkCollector {
 public:
  ChunkCollector();
  ~ChunkCollector();
  ChunkCollector(const ChunkCollector&) = delete;
  ChunkCollector& operator=(const ChunkCollector&) = delete;

  // Uninitialised storage for n bytes (the same storage again until keep()).
  [[nodiscard]] char* buffer(std::size_t n);
  // Keeps the first `used` (at most n, more than 0) bytes of that storage as
  // the next chunk.
  void keep(std::size_t used);
  [[nodiscard]] LazyByteString finish();

 private:
  std::unique_ptr<LazyByteString::Storage> st_;
  char* pending_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
};

}  // namespace internal

// The same bytes, however they are split into chunks.
[[nodiscard]] bool operator==(const LazyByteString& a, const LazyByteString& b);
std::ostream& operator<<(std::ostream& os, const LazyByteString& b);

// The input/output failure of the operating system facilities (creation of a
// child, pipes, reads, writes, signals). `what()` is "<location>: <reason>".
class IOError : public std::system_error {
 public:
  IOError(int err, const std::string& location) : std::system_error(err, std::generic_category(), location) {}
};

}  // namespace taskarn

template <>
struct orlith::Show<taskarn::ExitCode> {
  static void showsPrec(int prec, const taskarn::ExitCode& e, std::string& out) { out += taskarn::showsPrec(prec, e); }
};
