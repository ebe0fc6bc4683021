// <orlith/consumer/transformers.hpp> alone: transformers over a consumer type, mapped contravariantly.
#include <orlith/consumer/transformers.hpp>

#include <optional>
#include <string>
#include <utility>

int main() {
  using namespace orlith;
  const Predicate<int> positive([](int v) { return v > 0; });
  const auto size = [](const std::string& s) { return static_cast<int>(s.size()); };
  const ReaderT<char, PredicateK, int> reader{[positive](const char&) { return positive; }};
  const auto r = Contravariant<ReaderTK<char, PredicateK>>::contramap<std::string>(size, reader);
  const MaybeT<PredicateK, int> maybe{Predicate<std::optional<int>>([](const std::optional<int>& o) { return o.has_value(); })};
  const auto m = Contravariant<MaybeTK<PredicateK>>::contramap<std::string>(size, maybe);
  const strict::StateT<char, PredicateK, int> state{
      [](const char&) { return Predicate<std::pair<int, char>>([](const std::pair<int, char>& p) { return p.first > 0; }); }};
  const auto s = Contravariant<strict::StateTK<char, PredicateK>>::contramap<std::string>(size, state);
  const auto i = Contravariant<IdentityTK<PredicateK>>::contramap<std::string>(size, IdentityT<PredicateK, int>{positive});
  const bool ok = i.runIdentityT(std::string("ab")) && r.runReaderT('x')(std::string("a")) && m.runMaybeT(std::optional<std::string>("")) &&
                  s.runStateT('c')(std::pair<std::string, char>("ab", 'c'));
  return ok ? 0 : 1;
}
