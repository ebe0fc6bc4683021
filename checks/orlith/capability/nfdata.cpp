// <orlith/capability/nfdata.hpp> alone: deep evaluation of nested values.
#include <orlith/capability/nfdata.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

int main() {
  int runs = 0;
  const auto cell = orlith::Lazy<int>::defer([&runs] { return ++runs; });
  const std::vector<std::pair<std::string, std::optional<orlith::Lazy<int>>>> xs{{"a", cell}, {"b", std::nullopt}};
  orlith::rnf(xs);
  int seen = 0;
  orlith::liftRnf([&seen](const int& x) { seen += x; return orlith::Unit{}; }, std::vector<int>{1, 2});
  return runs == 1 && cell.isEvaluated() && seen == 3 ? 0 : 1;
}
