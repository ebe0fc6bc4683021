// <corvex/transformers.hpp> alone: divide and choose through a reader over predicates.
#include <corvex/transformers.hpp>

#include <string>
#include <utility>

// Builds predicates that depend on an environment string, then divides and chooses them; the
// string given to runReaderT reaches both parts.
int main() {
  using namespace orlith;
  using RK = ReaderTK<std::string, PredicateK>;
  auto at = [](int bound) {
    return ReaderT<std::string, PredicateK, int>{[bound](const std::string& env) -> Predicate<int> {
      // Each character of the environment raises the limit by 1. The number is copied into the
      // predicate, which therefore doesn't need env to stay alive.
      const int limit = bound + static_cast<int>(env.size());
      return [limit](int v) { return v > limit; };
    }};
  };
  auto split = [](const int& v) { return std::pair<int, int>(v / 10, v % 10); };
  auto route = [](const int& v) { return v < 0 ? Either<int, int>::left(-v) : Either<int, int>::right(v); };
  // With "x" the limit is 1, so 22 passes as two 2s.
  auto d = corvex::Divisible<RK>::divide<int>(split, at(0), at(0));
  // -3 goes left and 3 > 0 passes; 3 goes right and fails against 5.
  auto c = corvex::Decidable<RK>::choose<int>(route, at(0), at(5));
  const bool ok = d.runReaderT("")(12) && !d.runReaderT("")(10) && d.runReaderT("x")(22) && c.runReaderT("")(-3) &&
                  !c.runReaderT("")(3) && corvex::Divisible<RK>::conquer<int>().runReaderT("any")(1);
  return ok ? 0 : 1;
}
