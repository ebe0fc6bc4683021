// <distrel/distrel.hpp> alone: a list of functions into a function giving a list.
#include <distrel/distrel.hpp>

#include <cstring>
#include <vector>

int main() {
  using namespace orlith;
  const std::vector<Fn<int, int>> fs{[](const int& e) { return e + 1; }, [](const int& e) { return e * e; }};
  const auto both = distrel::distribute<FunctionK<int>, VectorK>(fs);
  return both(7) == std::vector<int>{8, 49} && std::strlen(distrel::version()) > 0 ? 0 : 1;
}
