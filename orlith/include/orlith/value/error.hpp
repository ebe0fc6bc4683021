#pragma once
#include "orlith/cxx20.hpp"
// Errors raised for use outside an operation's domain and for states the code
// treats as impossible. `what()` is exactly the message; the optional call-stack
// record carries the data each library documents for the raising site.
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orlith {

// One entry of a call-stack record: the called function and where it was called.
struct SrcLoc {
  std::string function;
  std::string package;
  std::string module;
  std::string file;
  int startLine = 0;
  int startCol = 0;
  int endLine = 0;
  int endCol = 0;

  [[nodiscard]] friend bool operator==(const SrcLoc&, const SrcLoc&) = default;
};

struct CallStack {
  std::vector<SrcLoc> entries;

  [[nodiscard]] friend bool operator==(const CallStack&, const CallStack&) = default;
};

// Prints the record as "CallStack (from HasCallStack):" followed by one line per
// entry: "  function, called at file:line:col in package:module".
[[nodiscard]] inline std::string prettyCallStack(const CallStack& cs) {
  std::string out = "CallStack (from HasCallStack):";
  for (const SrcLoc& e : cs.entries) {
    out += "\n  " + e.function + ", called at " + e.file + ":" + std::to_string(e.startLine) + ":" +
           std::to_string(e.startCol) + " in " + e.package + ":" + e.module;
  }
  return out;
}

class ErrorCall : public std::exception {
 public:
  explicit ErrorCall(std::string message, std::optional<CallStack> callStack = std::nullopt)
      : message_(std::move(message)), callStack_(std::move(callStack)) {}

  [[nodiscard]] const char* what() const noexcept override { return message_.c_str(); }
  [[nodiscard]] const std::string& message() const noexcept { return message_; }
  [[nodiscard]] const std::optional<CallStack>& callStack() const noexcept { return callStack_; }

  // The message followed by the printed call-stack record, when there is one.
  [[nodiscard]] std::string describe() const {
    return callStack_ ? message_ + "\n" + prettyCallStack(*callStack_) : message_;
  }

  [[nodiscard]] friend bool operator==(const ErrorCall& a, const ErrorCall& b) {
    return a.message_ == b.message_ && a.callStack_ == b.callStack_;
  }

 private:
  std::string message_;
  std::optional<CallStack> callStack_;
};

// The error raised from one documented site: message plus a one-entry record
// naming the function "error".
[[nodiscard]] inline ErrorCall errorAt(std::string message, std::string package, std::string module, std::string file,
                         int line, int startCol, int endCol) {
  return ErrorCall(std::move(message),
                   CallStack{{SrcLoc{"error", std::move(package), std::move(module), std::move(file), line,
                                     startCol, line, endCol}}});
}

}  // namespace orlith
