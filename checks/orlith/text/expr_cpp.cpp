// <orlith/text/expr_cpp.hpp> alone: printing source expressions as C++.
#include <orlith/text/expr_cpp.hpp>

#include <string>

int main() {
  using orlith::Expr;
  orlith::CppNames names = orlith::baseCppNames();
  const orlith::Name just = orlith::conName("Just");
  names.add(just, "std::make_optional");
  const std::string cpp = orlith::toCpp(Expr::app(Expr::con(just), Expr::string("a\0b")), names);
  bool unknown = false;
  try {
    (void)orlith::toCpp(Expr::con(orlith::conName("Nope")), names);
  } catch (const std::exception&) {
    unknown = true;
  }
  return cpp.find("std::make_optional(") == 0 && unknown ? 0 : 1;
}
