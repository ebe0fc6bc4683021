// <orlith/capability/function.hpp> alone: functions from a fixed argument type as a functor.
#include <orlith/capability/function.hpp>

#include <string>

int main() {
  const orlith::Fn<int, int> twice = [](const int& x) { return 2 * x; };
  const auto shown = orlith::Functor<orlith::FunctionK<int>>::fmap([](int v) { return std::to_string(v); }, twice);
  return shown(21) == "42" ? 0 : 1;
}
