// <orlith/text/expr.hpp> alone: source expressions, the rendering capability and the printer.
#include <orlith/text/expr.hpp>

#include <cstdint>
#include <string>
#include <vector>

int main() {
  using orlith::Expr;
  const Expr e = Expr::app(Expr::con(orlith::conName("Just")), Expr::integer(-3));
  const Expr pair = Expr::tuple({orlith::lift(std::int64_t{1}), orlith::lift(std::string("a"))});
  const Expr list = Expr::list({orlith::lift(true), orlith::lift(orlith::Unit{})});
  return orlith::pprint(e) == "Just (-3)" && !orlith::pprint(pair).empty() && !orlith::pprint(list).empty() ? 0 : 1;
}
