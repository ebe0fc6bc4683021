#include "kelvane/format.hpp"

namespace kelvane {

const orlith::ErrorCall& formatShowError() {
  static const orlith::ErrorCall error =
      orlith::errorAt("formatShow: bad value", "kelvane", "Kelvane.Format", "src/Kelvane/Format", 89, 16, 21);
  return error;
}

std::string trimTrailing(std::string_view t) {
  while (!t.empty() && t.back() == '0') t.remove_suffix(1);
  if (t == ".") return {};
  return std::string(t);
}

namespace detail {

namespace {
bool isDigit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }
std::size_t digitRun(std::string_view s) {
  std::size_t n = 0;
  while (n < s.size() && isDigit(s[n])) ++n;
  return n;
}
}  // namespace

bool formatNumberText(SignOption so, std::optional<std::int64_t> digits, std::string& out, std::size_t from) {
  std::size_t start = from;
  if (out.size() > from && out[from] == '-') {
    if (so == SignOption::NoSign) return false;
    ++start;
  } else if (so == SignOption::PosNegSign) {
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(from), '+');
    ++start;
  }
  // Integer part [start, dot), fraction [dot, end).
  std::size_t dot = out.find('.', start);
  if (dot == std::string::npos) dot = out.size();
  // The fraction without trailing zeros, and without a '.' left alone.
  std::size_t end = out.size();
  while (end > dot && out[end - 1] == '0') --end;
  if (end == dot + 1) end = dot;
  out.resize(end);
  const std::size_t width = dot - start;
  if (digits && *digits > 0 && static_cast<std::uint64_t>(*digits) > width)
    out.insert(start, static_cast<std::size_t>(*digits) - width, '0');
  return true;
}

bool scanNumber(SignOption so, std::optional<std::int64_t> digits, bool fractionAllowed, std::string_view in,
                const std::function<bool(std::string_view, bool, std::string_view)>& f) {
  std::string text;
  // After the sign: the digits, then the fraction alternatives.
  auto afterSign = [&](std::string_view s, bool neg) {
    std::size_t n = 0;
    if (!digits) {
      n = digitRun(s);
      if (n == 0) return true;
    } else if (*digits > 0) {
      if (static_cast<std::uint64_t>(*digits) > s.size()) return true;
      n = static_cast<std::size_t>(*digits);
      for (std::size_t i = 0; i < n; ++i)
        if (!isDigit(s[i])) return true;
    }
    const std::string_view whole = s.substr(0, n);
    s.remove_prefix(n);
    if (fractionAllowed && !s.empty() && (s[0] == '.' || s[0] == ',')) {
      const std::size_t m = digitRun(s.substr(1));
      if (m > 0) {
        text.assign(whole);
        text += '.';
        text.append(s.substr(1, m));
        if (!f(text, neg, s.substr(1 + m))) return false;
      }
    }
    return f(whole, neg, s);
  };
  switch (so) {
    case SignOption::NoSign:
      return afterSign(in, false);
    case SignOption::NegSign:
      if (!in.empty() && in[0] == '-' && !afterSign(in.substr(1), true)) return false;
      return afterSign(in, false);
    case SignOption::PosNegSign:
      if (in.empty()) return true;
      if (in[0] == '+') return afterSign(in.substr(1), false);
      if (in[0] == '-') return afterSign(in.substr(1), true);
      return true;
  }
  return true;
}

}  // namespace detail
}  // namespace kelvane
