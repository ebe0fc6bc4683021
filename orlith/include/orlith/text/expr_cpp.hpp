#pragma once
#include "orlith/cxx20.hpp"
// C++ back end for source expressions: prints an `Expr` as a C++ expression.
//
// Every name is looked up in a table that the rendering library supplies (name to
// C++ callee text); an unknown name is an error, never a guess. A name alone prints
// as its callee text, an application spine `f a b` as `f(a, b)`, an infix
// application `l op r` as `op(l, r)`. Literals print as valid C++ whatever their
// value: words at or above 2^63 as unsigned literals, INT64_MIN without overflow,
// strings as `std::string("...", length)` with octal escapes (so embedded NULs and
// following digits are safe) and every non-ASCII byte escaped.
#include <memory>
#include <string>

#include "orlith/text/expr.hpp"

namespace orlith {

class CppNames {
 public:
  CppNames();
  CppNames(const CppNames& o);
  CppNames(CppNames&& o);  // leaves o an empty table
  CppNames& operator=(const CppNames& o);
  CppNames& operator=(CppNames&& o);  // leaves o an empty table
  ~CppNames();

  CppNames& add(const Name& n, std::string callee);
  // Lists print as `callee(items...)` when set, as a braced list `{items...}` otherwise.
  CppNames& listCallee(std::string callee);
  // Adds every entry of another table (its list callee too, when this one has none).
  CppNames& merge(const CppNames& o);

  // The callee of n; std::invalid_argument when the table has none.
  [[nodiscard]] const std::string& callee(const Name& n) const;
  [[nodiscard]] const std::string& list() const noexcept;

 private:
  struct Table;
  std::unique_ptr<Table> table_;
};

// The names that the platform's own renderings use (`True`, `False`, `()`, `Just`,
// `Nothing`) mapped to standard C++.
[[nodiscard]] CppNames baseCppNames();

// The C++ source of an expression; throws std::invalid_argument for a name missing
// from the table or a literal that no 64-bit integer holds.
[[nodiscard]] std::string toCpp(const Expr& e, const CppNames& names);

}  // namespace orlith
