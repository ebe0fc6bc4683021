// <corvex/consumers.hpp> alone: divide, conquer, choose and lose for predicates,
// comparisons, equivalences, output functions and settable state variables.
#include <corvex/consumers.hpp>

#include <string>
#include <utility>

// Splits or routes an int, hands the parts to smaller consumers and checks how each kind merges
// what they give. Predicates and equivalences need both parts to hold, comparisons let the first
// part decide before the second, and setters run one after the other. The setters write to one
// shared log, so the order in which they ran can be read from its text.
int main() {
  using orlith::Either;
  // Gives the tens and the last digit, so 42 becomes (4, 2).
  auto split = [](const int& v) { return std::pair<int, int>(v / 10, v % 10); };
  // Negative input goes left without its sign, so -3 arrives as 3; zero and above go right
  // unchanged.
  auto route = [](const int& v) { return v < 0 ? Either<int, int>::left(-v) : Either<int, int>::right(v); };
  auto positive = orlith::predicate<int>([](int v) { return v > 0; });
  auto both = corvex::Divisible<orlith::PredicateK>::divide<int>(split, positive, positive);
  auto routed = corvex::Decidable<orlith::PredicateK>::choose<int>(route, positive, positive);
  const bool any = corvex::Divisible<orlith::PredicateK>::conquer<int>()(0);

  // 12 against 21 is settled by the first digits, 1 before 2, although the second digits are the
  // other way round.
  auto byDigits = corvex::Divisible<orlith::ComparisonK>::divide<int>(split, orlith::defaultComparison<int>(),
                                                                        orlith::defaultComparison<int>());
  auto sameDigits = corvex::Divisible<orlith::EquivalenceK>::divide<int>(split, orlith::defaultEquivalence<int>(),
                                                                          orlith::defaultEquivalence<int>());
  // -1 and 1 both carry 1 after routing, so only the branch they took keeps them from comparing
  // equal.
  auto chosen = corvex::Decidable<orlith::ComparisonK>::choose<int>(route, orlith::defaultComparison<int>(),
                                                                       orlith::defaultComparison<int>());

  std::string log;
  // The action holds log by reference, so log must outlive each run. Nothing is appended until run
  // is called.
  auto setter = [&log](char name) {
    return orlith::settableStateVar<int>([&log, name](orlith::Need<int> v) {
      orlith::Lazy<int> in = v.share();
      return orlith::IO<orlith::Unit>([&log, name, in] {
        log += name;
        log += std::to_string(in.force());
        return orlith::unit;
      });
    });
  };
  // Appends x4, then y2.
  corvex::Divisible<orlith::SettableStateVarK>::divide<int>(split, setter('x'), setter('y'))(42).run();
  // -3 is routed left as 3, so l3 is appended and the right setter stays silent.
  corvex::Decidable<orlith::SettableStateVarK>::choose<int>(route, setter('l'), setter('r'))(-3).run();

  using S = std::string;
  // A constant takes no input, so this split has no effect on the result, which joins "a" and "b".
  auto never = [](const int& v) { return std::pair<int, int>(v, v); };
  const S held = corvex::Divisible<orlith::ConstantK<S>>::divide<int>(never, orlith::Constant<S, int>{"a"},
                                                                      orlith::Constant<S, int>{"b"}).value;
  const bool ok = both(11) && !both(10) && routed(-1) && any && byDigits(12, 21) == orlith::Ordering::LT &&
                  sameDigits(12, 12) && chosen(-1, 1) != orlith::Ordering::EQ && log == "x4y2l3" && held == "ab";
  return ok ? 0 : 1;
}
