#pragma once
#include "orlith/cxx20.hpp"
// The two failures the library reports on its own.
#include <exception>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "taskarn/config.hpp"
#include "taskarn/types.hpp"

namespace taskarn {

// A checked run ended with a status other than success. `what()` is the
// printed form: "Received <status> when running", the configuration without
// its environment, then the captured output and error when not empty.
class ExitCodeException : public std::exception {
 public:
  ExitCodeException(ExitCode code, ProcessConfig<> config, LazyByteString out = {}, LazyByteString err = {});

  [[nodiscard]] const ExitCode& eceExitCode() const noexcept { return code_; }
  [[nodiscard]] const ProcessConfig<>& eceProcessConfig() const noexcept { return *config_; }
  [[nodiscard]] const LazyByteString& eceStdout() const noexcept { return out_; }
  [[nodiscard]] const LazyByteString& eceStderr() const noexcept { return err_; }

  [[nodiscard]] const char* what() const noexcept override { return text_->c_str(); }

 private:
  ExitCode code_;
  std::shared_ptr<const ProcessConfig<>> config_;
  LazyByteString out_, err_;
  std::shared_ptr<const std::string> text_;
};

// The reader that captured a child's output failed with `inner`. `what()` is
// the printed form at precedence 0: "ByteStringOutputException ", the inner
// exception at precedence 11, a space, the configuration with its environment.
class ByteStringOutputException : public std::exception {
 public:
  ByteStringOutputException(std::exception_ptr inner, ProcessConfig<> config);

  [[nodiscard]] const std::exception_ptr& inner() const noexcept { return inner_; }
  [[nodiscard]] const ProcessConfig<>& config() const noexcept { return *config_; }

  [[nodiscard]] const char* what() const noexcept override { return text_->c_str(); }

 private:
  std::exception_ptr inner_;
  std::shared_ptr<const ProcessConfig<>> config_;
  std::shared_ptr<const std::string> text_;
};

[[nodiscard]] std::string showsPrec(int prec, const ExitCodeException& e, std::string rest = {});
[[nodiscard]] std::string show(const ExitCodeException& e);
[[nodiscard]] std::string showsPrec(int prec, const ByteStringOutputException& e, std::string rest = {});
[[nodiscard]] std::string show(const ByteStringOutputException& e);
std::ostream& operator<<(std::ostream& os, const ExitCodeException& e);
std::ostream& operator<<(std::ostream& os, const ByteStringOutputException& e);

// Any exception printed at a precedence: the library's own by their printers,
// IOError and others by what(), orlith::ErrorCall with its call-stack record.
[[nodiscard]] std::string showException(int prec, const std::exception_ptr& e);

// The exception held by e when it is of type E.
template <class E>
[[nodiscard]] std::optional<E> fromException(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const E& x) {
    return x;
  } catch (...) {
    return std::nullopt;
  }
}

template <class E>
[[nodiscard]] std::exception_ptr toException(const E& e) {
  return std::make_exception_ptr(e);
}

}  // namespace taskarn

template <>
struct orlith::Show<taskarn::ExitCodeException> {
  static void showsPrec(int prec, const taskarn::ExitCodeException& e, std::string& out) {
    out += taskarn::showsPrec(prec, e);
  }
};

template <>
struct orlith::Show<taskarn::ByteStringOutputException> {
  static void showsPrec(int prec, const taskarn::ByteStringOutputException& e, std::string& out) {
    out += taskarn::showsPrec(prec, e);
  }
};
