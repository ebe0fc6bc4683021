// <orlith/text/read.hpp> alone: reading the given types and a user's own.
#include <orlith/text/read.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct Wrap {
  std::int64_t n;
};
template <>
struct orlith::Read<Wrap> {
  static orlith::Parser<Wrap> readPrec() {
    return orlith::readData(orlith::readUnaryWith(orlith::readPrec<std::int64_t>(), "Wrap", [](std::int64_t n) { return Wrap{n}; }));
  }
};

int main() {
  const auto xs = orlith::read<std::vector<std::pair<std::int64_t, std::string>>>(" [(1,\"a\"), (-2, \"b\")] ");
  const Wrap w = orlith::read<Wrap>("(Wrap (-3))");
  const auto several = orlith::readsPrec<std::int64_t>(0, "12 rest");
  bool threw = false;
  try {
    (void)orlith::read<bool>("Maybe");
  } catch (const orlith::ErrorCall&) {
    threw = true;
  }
  const bool ok = xs.size() == 2 && xs[1].first == -2 && xs[1].second == "b" && w.n == -3 && several.size() == 1 &&
                  several[0].second == " rest" && threw;
  return ok ? 0 : 1;
}
