// A provider that defines neither distribute nor collect.
#include <vector>

#include "distrel/distrel.hpp"

template <>
struct distrel::Distributive<orlith::OptionalK> {};

int main() { (void)distrel::distribute<orlith::OptionalK, orlith::VectorK>(std::vector<std::optional<int>>{}); }
