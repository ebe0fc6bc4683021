// orlith::invoke calls what std::invoke calls, with the same result category: member
// pointers on objects, references, pointers and reference wrappers, plain callables,
// and move-only or overloaded-by-value-category callables.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "orlith/capability/invoke.hpp"

namespace {

struct Box {
  int n = 0;
  int plus(int k) const { return n + k; }
  int& ref() { return n; }
};

// The ref-qualified overloads reveal which value category the callable had when it was called.
struct ByCategory {
  std::string operator()() const& { return "lvalue"; }
  std::string operator()() && { return "rvalue"; }
};

int twice(int x) { return 2 * x; }

static_assert(std::is_same_v<decltype(orlith::invoke(&Box::n, std::declval<Box&>())), int&>);
// A data member of an rvalue object comes back as int&&, so the result can be moved from.
static_assert(std::is_same_v<decltype(orlith::invoke(&Box::n, std::declval<Box>())), int&&>);
static_assert(std::is_same_v<decltype(orlith::invoke(&Box::ref, std::declval<Box&>())), int&>);
static_assert(noexcept(orlith::invoke([](int) noexcept { return 1; }, 0)));
static_assert(!noexcept(orlith::invoke([](int) { return 1; }, 0)));
// The call stands in the trailing return type, so a call that doesn't fit removes the lambda as a
// candidate. In the body alone it would be a compile error instead of a false trait.
static_assert(!std::is_invocable_v<decltype([](auto&&... a) -> decltype(orlith::invoke(a...)) {
                                     return orlith::invoke(a...);
                                   }),
                                   int (*)(int), std::string>,
              "not callable with these arguments: no candidate, as for std::invoke");
static_assert(orlith::invoke([](int a, int b) { return a * b; }, 6, 7) == 42, "usable in constant expressions");

TEST(Invoke, MemberPointersOnEveryKindOfObjectArgument) {
  Box b{5};
  const Box cb{7};
  // A unique_ptr is neither a Box nor a raw pointer, so it takes the path that dereferences with *
  // first: 11 + 3 = 14.
  auto owned = std::make_unique<Box>(Box{11});
  EXPECT_EQ(orlith::invoke(&Box::plus, b, 1), 6);
  EXPECT_EQ(orlith::invoke(&Box::plus, cb, 1), 8);
  EXPECT_EQ(orlith::invoke(&Box::plus, &b, 2), 7);
  EXPECT_EQ(orlith::invoke(&Box::plus, owned, 3), 14);
  // A reference_wrapper is unwrapped to the Box it refers to, here a const one, which plus accepts
  // because it is const: 7 + 4 = 11.
  EXPECT_EQ(orlith::invoke(&Box::plus, std::cref(cb), 4), 11);
  EXPECT_EQ(orlith::invoke(&Box::n, &cb), 7);
  EXPECT_EQ(orlith::invoke(&Box::n, std::ref(b)), 5);

  // b.n goes from 5 to 9 through the returned int&, then to 10 through the pointer.
  orlith::invoke(&Box::ref, b) = 9;
  orlith::invoke(&Box::n, &b) += 1;
  EXPECT_EQ(b.n, 10) << "references come back as references, so writes land in the object";
}

TEST(Invoke, PlainCallablesKeepTheirValueCategory) {
  ByCategory f;
  EXPECT_EQ(orlith::invoke(f), "lvalue");
  // std::move is just a cast here: it selects the && overload, which changes nothing in f.
  EXPECT_EQ(orlith::invoke(std::move(f)), "rvalue");
  EXPECT_EQ(orlith::invoke(twice, 21), 42);
  EXPECT_EQ(orlith::invoke(&twice, 4), 8);

  auto p = std::make_unique<int>(3);
  // The by-value parameter takes ownership, so p is null afterwards. Passing p on as an lvalue
  // would not compile, since a unique_ptr can't be copied.
  auto take = [](std::unique_ptr<int> q) { return *q + 1; };
  EXPECT_EQ(orlith::invoke(take, std::move(p)), 4) << "arguments are forwarded, not copied";
  EXPECT_EQ(p, nullptr);
}

}  // namespace
