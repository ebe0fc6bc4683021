// <orlith/capability/wrappers.hpp> alone: the functor wrappers and combinations.
#include <orlith/capability/wrappers.hpp>

#include <optional>
#include <vector>

int main() {
  using namespace orlith;
  const auto plus1 = [](const int& x) { return x + 1; };
  const auto t = Functor<TaggedK<char>>::fmap(plus1, Tagged<char, int>{1});
  const auto c = Functor<ComposeK<VectorK, OptionalK>>::fmap(plus1, Compose<VectorK, OptionalK, int>{{std::optional<int>(1), std::nullopt}});
  const auto i = Functor<IdentityTK<OptionalK>>::fmap(plus1, IdentityT<OptionalK, int>{3});
  const auto b = Functor<BackwardsK<VectorK>>::fmap(plus1, Backwards<VectorK, int>{{1, 2}});
  (void)Functor<ProxyK>::fmap(plus1, Proxy<int>{});
  const bool ok = t.value == 2 && c.getCompose[0] == 2 && !c.getCompose[1] && i.runIdentityT == 4 &&
                  b.forwards == std::vector<int>{2, 3};
  return ok ? 0 : 1;
}
