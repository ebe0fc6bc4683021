// <orlith/value/either.hpp> alone: either-values, case analysis and their mapping.
#include <orlith/value/either.hpp>

#include <string>

int main() {
  using E = orlith::Either<std::string, int>;
  const E l = E::left("no");
  const E r = E::right(4);
  const auto doubled = orlith::Functor<orlith::EitherK<std::string>>::fmap([](int v) { return v * 2; }, r);
  const int size = orlith::either([](const std::string& s) { return static_cast<int>(s.size()); }, [](int v) { return v; }, l);
  const orlith::Either<int, int> same = orlith::Either<int, int>::left(1);
  const bool ok = l.isLeft() && r.fromRight() == 4 && doubled.fromRight() == 8 && size == 2 && same.isLeft() && *same.leftIf() == 1;
  return ok ? 0 : 1;
}
