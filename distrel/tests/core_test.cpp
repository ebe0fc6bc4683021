#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support.hpp"

using namespace platform;
using fixture::Counted;
using fixture::CountedK;

TEST(Identity, DistributeAndCollect) {
  std::vector<Identity<int>> x{{1}, {2}};
  EXPECT_EQ((distrel::distribute<IdentityK, VectorK>(x)).value, (std::vector<int>{1, 2}));
  auto h = [](int a) { return Identity<std::string>{std::to_string(a)}; };
  EXPECT_EQ((distrel::collect<IdentityK, VectorK>(h, std::vector<int>{1, 2})).value,
            (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ((distrel::collect<IdentityK, OptionalK>(h, std::optional<int>(3))).value, std::optional<std::string>("3"));
}

TEST(Functions, DistributeAppliesEveryFunctionToTheArgument) {
  std::vector<Fn<int, int>> fs{[](const int& e) { return e + 1; }, [](const int& e) { return e * 10; }};
  auto d = distrel::distribute<FunctionK<int>, VectorK>(fs);
  EXPECT_EQ(d(3), (std::vector<int>{4, 30}));
  auto c = distrel::collect<FunctionK<int>, VectorK>(
      [](int a) { return Fn<int, int>([a](const int& e) { return a - e; }); }, std::vector<int>{5, 7});
  EXPECT_EQ(c(1), (std::vector<int>{4, 6}));
  auto sum = [](const std::vector<int>& v) { return v[0] + v[1]; };
  EXPECT_EQ((distrel::cotraverse<FunctionK<int>, VectorK>(sum, fs))(2), 3 + 20);
}
