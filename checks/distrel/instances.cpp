// <distrel/instances.hpp> alone: the providers for the platform's functors.
#include <distrel/instances.hpp>

#include <optional>
#include <string>
#include <vector>

// Moves an identity or a function from inside a container to the outside. For functions, the
// result takes one argument and passes it to each stored function.
int main() {
  using namespace orlith;
  const std::vector<Identity<int>> ids{{1}, {2}};
  const auto column = distrel::distribute<IdentityK, VectorK>(ids);
  const std::vector<Fn<int, int>> fs{[](const int& e) { return e + 1; }, [](const int& e) { return e * e; }};
  // At 7 this gives 8 and 49, in the order of fs.
  const auto both = distrel::distribute<FunctionK<int>, VectorK>(fs);
  // At 3 the functions give 4 and 9, which add up to 13.
  const auto total = distrel::cotraverse<FunctionK<int>, VectorK>([](const std::vector<int>& v) { return v[0] + v[1]; }, fs);
  // The Identity ends up around the optional, so shown.value is itself an optional.
  const auto shown = distrel::collect<IdentityK, OptionalK>([](int a) { return Identity<std::string>{std::to_string(a)}; },
                                                            std::optional<int>(3));
  const bool ok = column.value == std::vector<int>{1, 2} && both(7) == std::vector<int>{8, 49} && total(3) == 13 &&
                  shown.value == std::optional<std::string>("3");
  return ok ? 0 : 1;
}
