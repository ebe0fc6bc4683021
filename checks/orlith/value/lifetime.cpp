// <orlith/value/lifetime.hpp> alone: a static built once and never destroyed, and a value
// per thread.
#include <orlith/value/lifetime.hpp>

#include <string>
#include <thread>
#include <vector>

namespace {
struct Scratch {};
const std::string& greeting() {
  static constinit orlith::BuiltOnce<std::string> text;
  return text.get([] { return std::string("hello"); });
}
}  // namespace

int main() {
  using Stack = orlith::PerThread<std::vector<int>, Scratch>;
  const std::size_t here = Stack::with([](std::vector<int>& v) {
    v.push_back(1);
    return v.size();
  });
  std::size_t there = 0;
  std::thread other([&there] { there = Stack::with([](std::vector<int>& v) { return v.size(); }); });
  other.join();
  const std::size_t again = Stack::with([](std::vector<int>& v) { return v.size(); });
  return greeting() == "hello" && greeting().data() == greeting().data() && here == 1 && there == 0 && again == 1 ? 0 : 1;
}
