/*
 * Checks the two renderings of an expression tree: pprint, which writes source notation, and
 * toCpp, which writes C++ text and looks names up in a CppNames table. The literal cases
 * concentrate on values whose obvious spelling would be invalid or mean something else in C++.
 * Further tests cover the table as a copyable, movable value and the builders' promise to move
 * operands. Names, trees and tables are built afresh inside each test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "orlith/text/expr.hpp"
#include "orlith/text/expr_cpp.hpp"

using namespace orlith;

namespace {

// The package is fixed, so two names made here are equal exactly when module and identifier agree.
Name var(std::string m, std::string n) { return Name{"var", "pkg-1", std::move(m), std::move(n)}; }

TEST(Expr, InfixApplicationPrintsBetweenItsOperands) {
  Expr l = Expr::app(Expr::con(Name{"con", "pkg-1", "M", "L"}), Expr::integer(1));
  Expr e = Expr::infixApp(std::move(l), Expr::var(var("B", "$!")), Expr::string("x"));
  EXPECT_EQ(pprint(e), "M.L 1 B.$! \"x\"");
  // An infix expression is wrapped when it becomes an argument or an operand, while the plain
  // application M.L 1 stands bare as an operand.
  Expr wrapped = Expr::app(Expr::con(Name{"con", "pkg-1", "M", "Leaf"}), e);
  EXPECT_EQ(pprint(wrapped), "M.Leaf (M.L 1 B.$! \"x\")");
  Expr nested = Expr::infixApp(e, Expr::var(var("B", "$!")), Expr::integer(-2));
  EXPECT_EQ(pprint(nested), "(M.L 1 B.$! \"x\") B.$! (-2)");
}

TEST(Expr, WordsRenderUnsigned) {
  EXPECT_EQ(pprint(lift(std::numeric_limits<std::uint64_t>::max())), "18446744073709551615");
  EXPECT_EQ(pprint(lift(std::numeric_limits<std::int64_t>::min())), "-9223372036854775808");
  // 2^63 is one more than the largest int64, so a signed rendering would show it as negative.
  EXPECT_EQ(pprint(Expr::word(std::uint64_t{1} << 63)), "9223372036854775808");
}

TEST(ExprCpp, LiteralsPrintAsValidCpp) {
  struct Case {
    Expr e;
    std::string cpp;
  };
  std::vector<Case> cases;
  cases.push_back({Expr::integer(0), "0LL"});
  cases.push_back({Expr::integer(-5), "(-5LL)"});
  // In C++ the minus is an operator applied to the literal, and 9223372036854775808LL does not fit
  // long long; subtracting 1 from the next value avoids it.
  cases.push_back({Expr::integer(std::numeric_limits<std::int64_t>::min()), "(-9223372036854775807LL - 1)"});
  cases.push_back({Expr::word(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615ULL"});
  cases.push_back({Expr::word(std::uint64_t{1} << 63), "9223372036854775808ULL"});
  // The unsigned suffix appears only when the value exceeds the signed range: 2^62 takes LL, 2^63
  // takes ULL.
  cases.push_back({Expr::word(std::uint64_t{1} << 62), "4611686018427387904LL"});
  cases.push_back({Expr::string(std::string("a\"b\\c", 5)), "std::string(\"a\\\"b\\\\c\", 5)"});
  // Octal escapes are written with three digits, the most C++ reads, so the following 1 stays a
  // character of its own. The explicit length keeps the null byte from ending the string.
  cases.push_back({Expr::string(std::string("\0" "1", 2)), "std::string(\"\\0001\", 2)"});
  cases.push_back({Expr::string("\xc3\xa9" "f"), "std::string(\"\\303\\251f\", 3)"});
  // Two question marks and an equals sign form a trigraph in older C++ standards, hence the
  // escapes in the output and the split literal in this source.
  cases.push_back({Expr::string("?" "?="), "std::string(\"\\077\\077=\", 3)"});
  cases.push_back({Expr::character_(U'\x263a'), "static_cast<char32_t>(9786U)"});
  for (const Case& c : cases) EXPECT_EQ(toCpp(c.e, CppNames()), c.cpp) << pprint(c.e);

  // One above the uint64 maximum and one below the int64 minimum: neither has a C++ integer
  // literal to print. The third is refused because it is not plain digits.
  EXPECT_THROW((void)toCpp(Expr::integerDigits("18446744073709551616"), CppNames()), std::invalid_argument);
  EXPECT_THROW((void)toCpp(Expr::integerDigits("-9223372036854775809"), CppNames()), std::invalid_argument);
  EXPECT_THROW((void)toCpp(Expr::integerDigits("1e5"), CppNames()), std::invalid_argument);
}

TEST(ExprCpp, NamesGoThroughTheTable) {
  CppNames names = baseCppNames();
  names.add(var("M", "f"), "ns::f").add(var("B", "$!"), "ns::strictApply").listCallee("ns::list");
  Expr e = Expr::app(Expr::app(Expr::var(var("M", "f")), Expr::integer(1)),
                     Expr::list(Expr::operands(lift(true), lift(std::optional<int>()))));
  // Nested applications collapse into one call with both arguments, and the list becomes a call of
  // the registered list function.
  EXPECT_EQ(toCpp(e, names), "ns::f(1LL, ns::list(true, std::nullopt))");
  Expr inf = Expr::infixApp(Expr::var(var("M", "f")), Expr::var(var("B", "$!")), lift(std::pair<int, bool>(2, false)));
  // The operator becomes an ordinary callee with its two operands as arguments.
  EXPECT_EQ(toCpp(inf, names), "ns::strictApply(ns::f, std::make_pair(2LL, false))");
  // Without a list function, a list falls back to braces.
  EXPECT_EQ(toCpp(Expr::list({}), CppNames()), "{}");
  EXPECT_THROW((void)toCpp(Expr::var(var("M", "g")), names), std::invalid_argument);
}

TEST(ExprCpp, TablesAreIndependentValues) {
  // A copy is a table of its own: entries added to one do not show in the other; a
  // table moved from is empty and usable.
  const Expr f = Expr::var(var("M", "f"));
  CppNames a;
  a.add(var("M", "f"), "ns::f").listCallee("ns::list");
  CppNames b = a;
  // Adding a name already present replaces its entry, here in b alone.
  b.add(var("M", "f"), "other::f").add(var("M", "g"), "ns::g");
  EXPECT_EQ(toCpp(f, a), "ns::f");
  EXPECT_EQ(toCpp(f, b), "other::f");
  EXPECT_THROW((void)toCpp(Expr::var(var("M", "g")), a), std::invalid_argument);

  CppNames c;
  c = a;
  // Changed only after the assignment, so a c that shared a's state would show "changed".
  a.listCallee("changed");
  EXPECT_EQ(c.list(), "ns::list");

  CppNames d = std::move(b);
  EXPECT_EQ(toCpp(Expr::var(var("M", "g")), d), "ns::g");
  EXPECT_TRUE(b.list().empty());  // NOLINT(bugprone-use-after-move): the moved-from state is specified
  EXPECT_THROW((void)toCpp(f, b), std::invalid_argument);
  b.add(var("M", "f"), "again::f");
  EXPECT_EQ(toCpp(f, b), "again::f");
}

TEST(Expr, BuildersMoveTheirOperands) {
  // An operand handed over as a temporary is moved into the new node, not copied:
  // the items of a large list keep their storage.
  std::vector<Expr> items;
  for (int i = 0; i < 1000; ++i) items.push_back(Expr::integer(i));
  Expr list = Expr::list(std::move(items));
  // Moving a vector hands over its heap buffer, so an unchanged address proves that no item was
  // copied.
  const Expr* storage = list.items.data();
  Expr e = Expr::app(Expr::var(var("M", "f")), std::move(list));
  // items[0] is the function and items[1] the argument. Each later builder wraps one more level
  // around it, so the path to the same buffer grows by one index.
  EXPECT_EQ(e.items[1].items.data(), storage);
  Expr inf = Expr::infixApp(std::move(e), Expr::var(var("B", "$!")), Expr::integer(1));
  EXPECT_EQ(inf.items[0].items[1].items.data(), storage);
  Expr t = Expr::tuple(Expr::operands(std::move(inf), Expr::integer(2)));
  EXPECT_EQ(t.items[0].items[0].items[1].items.data(), storage);
}

}  // namespace
