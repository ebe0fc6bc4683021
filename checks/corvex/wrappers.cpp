// <corvex/wrappers.hpp> alone: the wrapper types delegate to what they wrap.
#include <corvex/wrappers.hpp>

#include <utility>

// Divides predicates inside several wrappers, unwraps the results and expects the same joint test
// on the digits as without a wrapper.
int main() {
  using namespace orlith;
  auto split = [](const int& v) { return std::pair<int, int>(v / 10, v % 10); };
  Predicate<int> pos([](int v) { return v > 0; });
  // Both digits must be positive, so 11 passes and 10 fails on its 0. The two predicates are the
  // same, so the order in which they run does not show.
  auto b = corvex::Divisible<BackwardsK<PredicateK>>::divide<int>(split, Backwards<PredicateK, int>{pos},
                                                                   Backwards<PredicateK, int>{pos});
  auto r = corvex::Divisible<ReverseK<PredicateK>>::divide<int>(split, Reverse<PredicateK, int>{pos},
                                                                 Reverse<PredicateK, int>{pos});
  auto rec = corvex::Divisible<Rec1K<PredicateK>>::divide<int>(split, Rec1<PredicateK, int>{pos},
                                                                Rec1<PredicateK, int>{pos});
  (void)corvex::Divisible<ProxyK>::divide<int>(split, Proxy<int>{}, Proxy<int>{});
  // conquer accepts 0, which pos would reject, so the last test shows that it takes any input
  // without a predicate being supplied.
  const bool ok = b.forwards(11) && !b.forwards(10) && r.getReverse(11) && rec.unRec1(99) &&
                  corvex::Divisible<M1K<void, PredicateK>>::conquer<int>().unM1(0);
  return ok ? 0 : 1;
}
