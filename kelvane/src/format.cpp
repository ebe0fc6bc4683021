/*
 * Finishes number text that has already been written: sets the sign, drops trailing fraction zeros
 * and pads the integer part. It also builds the error and message texts for failed formatting and
 * parsing.
 */
#include "kelvane/format.hpp"

#include "orlith/text/show.hpp"
#include "orlith/value/lifetime.hpp"

namespace kelvane {

const orlith::ErrorCall& formatShowError() {
  static constinit orlith::BuiltOnce<orlith::ErrorCall> error;
  return error.get([] {
    return orlith::errorAt("formatShow: bad value", "kelvane", "Kelvane.Format", "src/Kelvane/Format", 89, 16, 21);
  });
}

// Meant for fraction text: ".500" becomes ".5" and ".000" becomes empty, but "100" would become
// "1".
std::string trimTrailing(std::string_view t) {
  while (!t.empty() && t.back() == '0') t.remove_suffix(1);
  if (t == ".") return {};
  return std::string(t);
}

namespace detail {

std::string parseFailureMessage(bool several, std::string_view input) {
  std::string message = several ? "multiple parses of " : "no parse of ";
  orlith::showsPrec(0, std::string(input), message);
  return message;
}

bool formatNumberText(SignOption so, std::optional<std::int64_t> digits, std::string& out, std::size_t from) {
  std::size_t start = from;
  if (out.size() > from && out[from] == '-') {
    // Returns before out has been changed.
    if (so == SignOption::NoSign) return false;
    ++start;
  } else if (so == SignOption::PosNegSign) {
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(from), '+');
    ++start;
  }
  // Integer part [start, dot), fraction [dot, end).
  std::size_t dot = out.find('.', start);
  // With no point, dot equals the end, so the zeros of an integer such as 100 survive the
  // trimming.
  if (dot == std::string::npos) dot = out.size();
  // The fraction without trailing zeros, and without a '.' left alone.
  std::size_t end = out.size();
  while (end > dot && out[end - 1] == '0') --end;
  if (end == dot + 1) end = dot;
  out.resize(end);
  const std::size_t width = dot - start;
  // Digits count the integer part without its sign: "-5.250" with 3 digits becomes "-005.25".
  if (digits && *digits > 0 && static_cast<std::uint64_t>(*digits) > width)
    out.insert(start, static_cast<std::size_t>(*digits) - width, '0');
  return true;
}

}  // namespace detail
}  // namespace kelvane
