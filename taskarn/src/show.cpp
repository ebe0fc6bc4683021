// Printed forms: exit statuses, configurations, the two exceptions.
#include <cstdlib>
#include <new>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "orlith/value/error.hpp"
#include "taskarn/config.hpp"
#include "taskarn/exceptions.hpp"
#include "taskarn/handle.hpp"
#include "orlith/text/show.hpp"
#include "orlith/text/utf8.hpp"
#include "taskarn/types.hpp"
#include "orlith/value/lifetime.hpp"

namespace taskarn {

// The two pairs of parentheses are independent: the inner pair marks a negative code, the outer
// one an argument position (prec above 10). Code -15 gives "ExitFailure (-15)" at prec 0 and
// "(ExitFailure (-15))" at prec 11.
std::string showsPrec(int prec, const ExitCode& e, std::string rest) {
  std::string s;
  if (e.isSuccess()) {
    s = "ExitSuccess";
  } else {
    const bool paren = prec > 10;
    if (paren) s += '(';
    s += "ExitFailure ";
    if (e.code < 0) s += '(';
    s += std::to_string(e.code);
    if (e.code < 0) s += ')';
    if (paren) s += ')';
  }
  s += rest;
  return s;
}

std::string show(const ExitCode& e) { return showsPrec(0, e); }

std::ostream& operator<<(std::ostream& os, const ExitCode& e) { return os << show(e); }

namespace internal {
namespace {

// The characters of a word for its quoted form: its UTF-8 sequences decoded,
// and each byte outside them as U+DC00 plus the byte (U+DC80..U+DCFF, which no
// UTF-8 sequence decodes to), so words of different bytes print differently.
[[nodiscard]] std::u32string wordCharacters(std::string_view w) {
  std::u32string out;
  out.reserve(w.size());
  for (std::size_t i = 0; i < w.size();) {
    const std::size_t at = i;
    // decodeUtf8At moves i past what it read; the loop has no step of its own.
    const char32_t c = orlith::decodeUtf8At(w, i);
    const auto b = static_cast<unsigned char>(w[at]);
    // A valid sequence for a character above 0x7F takes at least two bytes, so a one-byte step
    // over such a byte means it was stray: 0xFF becomes U+DCFF, while 'a' stays as decoded.
    out.push_back(i == at + 1 && b >= 0x80 ? static_cast<char32_t>(0xDC00 + b) : c);
  }
  return out;
}

// A word with a tab or newline but no space, backslash or quote is printed as it is. The empty
// word prints as a pair of quotes, so it stays visible among the arguments.
[[nodiscard]] std::string showWord(const std::string& w) {
  if (w.find_first_of(" \\\"'") != std::string::npos) {  // quoted text literal
    const std::u32string cs = wordCharacters(w);
    std::string out;
    orlith::showList<char32_t>(cs.begin(), cs.end(), out);
    return out;
  }
  if (w.empty()) return "\"\"";
  return w;
}

}  // namespace

// A null env leaves the environment section out, which is how exitCodeText uses it. Each part
// printed ends with a newline, so callers can append a heading directly.
std::string showConfig(const CmdSpec& cmd, const std::optional<std::string>& wd, const EnvList* env) {
  std::string out;
  // The shell text goes out untouched, since it is one string for the shell; the words of a raw
  // command are quoted one by one so that their boundaries can be seen.
  if (const auto* sc = std::get_if<ShellCommand>(&cmd)) {
    out += "Shell command: ";
    out += sc->command;
  } else {
    const auto& rc = std::get<RawCommand>(cmd);
    out += "Raw command: ";
    out += showWord(rc.program);
    for (const auto& a : rc.args) {
      out += ' ';
      out += showWord(a);
    }
  }
  out += '\n';
  if (wd) {
    out += "Run from: ";
    out += *wd;
    out += '\n';
  }
  if (env) {
    out += "Modified environment:\n";
    for (const auto& [name, value] : *env) {
      out += name;
      out += '=';
      out += value;
      out += '\n';
    }
  }
  return out;
}

// A space alone decides: "ls -l" becomes a shell command, "ls" a raw command without arguments. A
// tab does not count, and empty text gives a raw command with an empty program.
CmdSpec cmdSpecFromString(std::string_view text) {
  if (text.find(' ') != std::string_view::npos) return ShellCommand{std::string(text)};
  return RawCommand{std::string(text), {}};
}

}  // namespace internal

// ---- exceptions ------------------------------------------------------------

namespace {

// Nothing is added after a capture, so standard output "abc" without a final newline runs straight
// into "Standard error:". An empty capture loses its heading too.
[[nodiscard]] std::string exitCodeText(const ExitCode& code, const ProcessConfig<>& cfg, const LazyByteString& out,
                         const LazyByteString& err) {
  std::string s = "Received ";
  s += showsPrec(0, code);
  s += " when running\n";
  s += internal::showConfig(cfg.pcCmdSpec, cfg.pcWorkingDir, nullptr);
  if (!out.empty()) {
    s += "Standard output:\n\n";
    for (const auto& c : out.chunks()) s += c;
  }
  if (!err.empty()) {
    s += "Standard error:\n\n";
    for (const auto& c : err.chunks()) s += c;
  }
  return s;
}

[[nodiscard]] std::string byteStringOutputText(int prec, const std::exception_ptr& inner, const ProcessConfig<>& cfg) {
  std::string s;
  if (prec > 10) s += '(';
  s += "ByteStringOutputException ";
  // Precedence 11 asks for an argument's form; of the texts showException can give, that of a
  // nested ByteStringOutputException alone changes with it.
  s += showException(11, inner);
  s += ' ';
  s += show(cfg);
  if (prec > 10) s += ')';
  return s;
}

}  // namespace

// The text is built from the members because the parameters have been moved from by then. Members
// are initialised in declaration order, so text_ must stay declared after the other four.
ExitCodeException::ExitCodeException(ExitCode code, ProcessConfig<> config, LazyByteString out, LazyByteString err)
    : code_(code),
      config_(std::make_shared<const ProcessConfig<>>(std::move(config))),
      out_(std::move(out)),
      err_(std::move(err)),
      text_(std::make_shared<const std::string>(exitCodeText(code_, *config_, out_, err_))) {}

// The stored text is the precedence 0 form; showsPrec builds another for the precedence it is
// given. Here too text_ must be declared last.
ByteStringOutputException::ByteStringOutputException(std::exception_ptr inner, ProcessConfig<> config)
    : inner_(std::move(inner)),
      config_(std::make_shared<const ProcessConfig<>>(std::move(config))),
      text_(std::make_shared<const std::string>(byteStringOutputText(0, inner_, *config_))) {}

// The precedence is ignored: this message of several lines is never put in parentheses.
std::string showsPrec(int /*prec*/, const ExitCodeException& e, std::string rest) { return e.what() + rest; }
std::string show(const ExitCodeException& e) { return e.what(); }
std::string showsPrec(int prec, const ByteStringOutputException& e, std::string rest) {
  return byteStringOutputText(prec, e.inner(), e.config()) + rest;
}
std::string show(const ByteStringOutputException& e) { return e.what(); }
std::ostream& operator<<(std::ostream& os, const ExitCodeException& e) { return os << e.what(); }
std::ostream& operator<<(std::ostream& os, const ByteStringOutputException& e) { return os << e.what(); }

// Rethrowing is the way to learn the type behind the pointer, and it needs a non-null one, hence
// the early return. The first matching handler wins, so the specific types must stay above
// std::exception.
std::string showException(int prec, const std::exception_ptr& e) {
  if (!e) return "<no exception>";
  try {
    std::rethrow_exception(e);
  } catch (const ExitCodeException& x) {
    return showsPrec(prec, x);
  } catch (const ByteStringOutputException& x) {
    return showsPrec(prec, x);
  } catch (const orlith::ErrorCall& x) {
    return x.describe();
  } catch (const std::exception& x) {
    return x.what();
  } catch (...) {
    return "<unknown exception>";
  }
}

// ---- captured bytes ----------------------------------------------------------

struct LazyByteString::Storage {
  // The buffers come from malloc and realloc, so they must go back through free, not delete.
  struct Free {
    void operator()(char* p) const noexcept { std::free(p); }
  };
  std::vector<std::string> strings;
  std::vector<std::unique_ptr<char, Free>> buffers;
  std::vector<std::string_view> views;  // into strings or buffers, in order
};

// Empty chunks are dropped, so chunks() has no empty view from here, and a value made of empty
// strings has no chunks at all.
LazyByteString::LazyByteString(std::vector<std::string> chunks) {
  auto st = std::make_shared<Storage>();
  st->strings.reserve(chunks.size());
  for (auto& c : chunks) {
    size_ += c.size();
    if (!c.empty()) st->strings.push_back(std::move(c));
  }
  // The strings are in place now (short ones keep their bytes inside).
  st->views.assign(st->strings.begin(), st->strings.end());
  st_ = std::move(st);
}

LazyByteString::LazyByteString(std::string bytes) : LazyByteString(std::vector<std::string>{std::move(bytes)}) {}

// The views point into storage shared between copies, so they hold only while some value that
// shares it is alive.
const std::vector<std::string_view>& LazyByteString::chunks() const {
  if (st_) return st_->views;
  // The empty value's list is made at its first use in a process (an allocation, so
  // this may throw std::bad_alloc).
  static constinit orlith::BuiltOnce<std::vector<std::string_view>> none;
  return none.get([] { return std::vector<std::string_view>(); });
}

namespace internal {

ChunkCollector::ChunkCollector() : st_(std::make_unique<LazyByteString::Storage>()) {}

// A buffer handed out but not kept is still pending here, as after the read that meets the end of
// input.
ChunkCollector::~ChunkCollector() { std::free(pending_); }

// A pending buffer that is large enough is handed out again. Otherwise it is freed before the new
// allocation, as its bytes were never kept and need no copying.
char* ChunkCollector::buffer(std::size_t n) {
  if (pending_ && capacity_ >= n) return pending_;
  std::free(pending_);
  pending_ = static_cast<char*>(std::malloc(n));
  if (!pending_) {
    capacity_ = 0;
    throw std::bad_alloc();
  }
  capacity_ = n;
  return pending_;
}

// Call it after buffer(), with used between 1 and the size asked for; the reader stops at a count
// of 0 before it gets here.
void ChunkCollector::keep(std::size_t used) {
  char* p = pending_;
  // Shrinking gives the unused tail back to the allocator (in place with glibc).
  if (used < capacity_) {
    // When realloc fails the old block stays valid, so p is kept at its full size.
    if (char* q = static_cast<char*>(std::realloc(p, used))) p = q;
  }
  // The owner exists before the push_back, which may throw, and pending_ is cleared so that the
  // destructor cannot free the block again. The view comes last, so it cannot outlive a failed
  // push.
  std::unique_ptr<char, LazyByteString::Storage::Free> owned(p);
  pending_ = nullptr;
  capacity_ = 0;
  st_->buffers.push_back(std::move(owned));
  st_->views.emplace_back(p, used);
  size_ += used;
}

LazyByteString ChunkCollector::finish() {
  LazyByteString out;
  out.size_ = size_;
  out.st_ = std::shared_ptr<const LazyByteString::Storage>(std::move(st_));
  // The collector gets new storage so that it can be filled again; the old one now belongs to the
  // result.
  st_ = std::make_unique<LazyByteString::Storage>();
  size_ = 0;
  return out;
}

}  // namespace internal

std::string LazyByteString::toStrict() const {
  std::string s;
  s.reserve(size_);
  for (const auto& c : chunks()) s += c;
  return s;
}

// Chunk boundaries do not matter: "ab", "c" equals "a", "bc". The size check spares joining both
// sides when they cannot be equal.
bool operator==(const LazyByteString& a, const LazyByteString& b) {
  if (a.size() != b.size()) return false;
  return a.toStrict() == b.toStrict();
}

std::ostream& operator<<(std::ostream& os, const LazyByteString& b) {
  for (const auto& c : b.chunks()) os << c;
  return os;
}

}  // namespace taskarn
