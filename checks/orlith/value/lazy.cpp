// <orlith/value/lazy.hpp> alone: deferred values, forced once, failures kept.
#include <orlith/value/lazy.hpp>

#include <stdexcept>
#include <string>

int main() {
  int runs = 0;
  const auto d = orlith::Lazy<int>::defer([&runs] { return ++runs * 10; });
  const auto v = orlith::Lazy<int>::value(5);
  const auto sum = orlith::Lazy<int>::deferOn([](const int& a, const int& b) { return a + b; }, d, v);
  const auto bad = orlith::Lazy<std::string>::defer([]() -> std::string { throw std::runtime_error("no"); });
  int failures = 0;
  for (int i = 0; i < 2; ++i) {
    try {
      (void)bad.force();
    } catch (const std::runtime_error&) {
      ++failures;
    }
  }
  const bool ok = sum.force() == 15 && d.force() == 10 && runs == 1 && v.isEvaluated() && failures == 2 && bad.isFailed();
  return ok ? 0 : 1;
}
