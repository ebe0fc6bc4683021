// <orlith/capability/monad.hpp> alone: sequencing and choice on kind tags.
#include <orlith/capability/monad.hpp>

#include <optional>
#include <vector>

// Binds, maps and chooses on optional and vector through their tags.
int main() {
  using namespace orlith;
  // 3 is positive and gives 6; zero or less would empty the result.
  const std::optional<int> bound =
      Monad<OptionalK>::bind(std::optional<int>(3), [](int x) { return x > 0 ? std::optional<int>(x * 2) : std::nullopt; });
  const std::vector<int> lifted = liftM<VectorK>([](int x) { return x + 1; }, std::vector<int>{1, 2});
  // mzero is empty, so mplus takes its second operand.
  const std::optional<int> chosen = MonadPlus<OptionalK>::mplus(MonadPlus<OptionalK>::mzero<int>(), std::optional<int>(2));
  const bool ok = bound == 6 && lifted == std::vector<int>{2, 3} && chosen == 2;
  return ok ? 0 : 1;
}
