// <orlith/text/lex.hpp> alone: lexemes of printed values.
#include <orlith/text/lex.hpp>

#include <string>
#include <string_view>

int main() {
  std::string_view in = "  fromList [\"a\\SOH\",'x'] ";
  orlith::Lexeme l;
  int count = 0;
  std::string text;
  while (orlith::lex::lexOne(in, l) && l.kind != orlith::Lexeme::Kind::End) {
    if (l.kind == orlith::Lexeme::Kind::String) text = l.text;
    ++count;
  }
  const auto ident = orlith::runParser(orlith::lex::ident("fromList"), " fromList [");
  const auto comma = orlith::runParser(orlith::lex::punc(','), " ,");
  return count == 6 && text == "a\x01" && ident.size() == 1 && comma.size() == 1 &&
                 orlith::runParser(orlith::lex::lexeme(), "(").size() == 1
             ? 0
             : 1;
}
