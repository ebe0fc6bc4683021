// <orlith/text/show.hpp> alone: printed forms of the given types and of a user's own.
#include <orlith/text/show.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct Wrap {
  std::int64_t n;
};
template <>
struct orlith::Show<Wrap> {
  static void showsPrec(int prec, const Wrap& w, std::string& out) {
    orlith::showsUnaryWith([](int d, const std::int64_t& x, std::string& o) { orlith::showsPrec(d, x, o); }, "Wrap", prec, w.n, out);
  }
};

int main() {
  using orlith::show;
  std::string out;
  orlith::showsPrec(11, Wrap{-3}, out);
  const bool ok = show(std::vector<int>{1, -2}) == "[1,-2]" && show(std::string("a\"b")) == "\"a\\\"b\"" &&
                  show(std::pair<int, bool>(1, true)) == "(1,True)" && show(std::optional<int>(4)) == "Just 4" &&
                  out == "(Wrap (-3))" && show(U'x') == "'x'";
  return ok ? 0 : 1;
}
