// <orlith/capability/functor.hpp> alone: mapping and applicative sequencing on kind tags,
// for the given tags and a user's own.
#include <orlith/capability/functor.hpp>

#include <optional>
#include <string>
#include <vector>

// Maps and combines values through tag types, which stand for a template where a type argument is
// needed. Box joins in with a tag that names it and a Functor specialisation.
template <class A>
struct Box {
  A value;
};
struct BoxK {
  template <class A>
  using type = Box<A>;
};
template <>
struct orlith::Functor<BoxK> {
  template <class F, class A>
  static Box<orlith::ResultOf<F, A>> fmap(F&& f, const Box<A>& b) {
    // The element type follows from what f returns, so Box<int> can become Box<std::string>.
    return {f(b.value)};
  }
};

int main() {
  using namespace orlith;
  const auto plus = [](int a, int b) { return a + b; };
  const std::optional<int> o = Applicative<OptionalK>::liftA2(plus, std::optional<int>(1), Applicative<OptionalK>::pure(2));
  // Each left element meets all the right ones before the next is taken, giving 11, 21, then 12,
  // 22.
  const std::vector<int> v = Applicative<VectorK>::liftA2(plus, std::vector<int>{1, 2}, std::vector<int>{10, 20});
  // The first operand is empty, so the result is empty whatever the deferred second one would
  // give.
  const std::optional<int> none = liftA2Deferred<OptionalK>(plus, std::optional<int>(), [] { return std::optional<int>(1); });
  const Box<std::string> b = Functor<BoxK>::fmap([](int x) { return std::to_string(x); }, Box<int>{7});
  const Ap<OptionalK, int> mapped = Functor<OptionalK>::fmap([](int x) { return x * 3; }, o);
  const bool ok = o == 3 && v == std::vector<int>{11, 21, 12, 22} && !none && b.value == "7" && mapped == 9;
  return ok ? 0 : 1;
}
