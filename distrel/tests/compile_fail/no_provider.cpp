// Asks for a structure that has no provider at all: std::vector.
#include <vector>

#include "distrel/distrel.hpp"

int main() {
  auto h = [](int a) { return std::vector<int>{a}; };
  (void)distrel::collect<orlith::VectorK, orlith::OptionalK>(h, std::optional<int>(1));
  (void)distrel::cotraverse<orlith::VectorK, orlith::OptionalK>([](const std::optional<int>&) { return 0; },
                                                                std::optional<std::vector<int>>());
}
