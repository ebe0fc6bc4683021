// A provider that defines neither distribute nor collect.
#include <vector>

#include "distrel/distrel.hpp"

template <>
struct distrel::Distributive<platform::OptionalK> {};

int main() { (void)distrel::distribute<platform::OptionalK, platform::VectorK>(std::vector<std::optional<int>>{}); }
