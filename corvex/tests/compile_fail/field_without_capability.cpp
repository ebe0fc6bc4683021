// Must not compile: the field type NoOrder lacks the capability the derivation asks for.
#include <concepts>

#include "corvex/generic.hpp"

namespace ct {
struct NoOrder {
  int v;
};
struct Holder {
  int a;
  NoOrder b;
};
struct Ord {
  template <class C>
  static constexpr bool has = std::totally_ordered<C>;
};
}  // namespace ct

template <>
struct orlith::Describe<ct::Holder> {
  static constexpr auto fields = std::make_tuple(&ct::Holder::a, &ct::Holder::b);
};

int main() {
  auto r = [](auto tag) { return orlith::comparison<typename decltype(tag)::type>([](const auto&, const auto&) {
                            return orlith::Ordering::EQ;
                          }); };
  auto cmp = corvex::deciding<orlith::ComparisonK, ct::Ord, ct::Holder>(r);
  return cmp(ct::Holder{}, ct::Holder{}) == orlith::Ordering::EQ ? 0 : 1;
}
