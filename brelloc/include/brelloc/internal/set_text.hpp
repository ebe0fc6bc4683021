#pragma once
// Printed and parsed forms of sets: "fromList " and the element list in the element
// type's own list form (characters print and read as one quoted string), in
// parentheses above precedence 10. Reading accepts any number of parentheses and
// builds the set with setFromList, so equal elements follow its tie-breaks.
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brelloc/internal/set_type.hpp"
#include "orlith/text/lex.hpp"
#include "orlith/text/parse.hpp"
#include "orlith/text/read.hpp"
#include "orlith/text/show.hpp"
#include "orlith/value/lifetime.hpp"

namespace brelloc {

// ---- printing ----

// "fromList " and sl(elements, out) (a list printer (const std::vector<T>&,
// std::string&)); the element printer sp is not used.
template <class T, class SP, class SL>
void liftShowsPrec(SP&&, SL&& sl, int d, const HashSet<T>& s, std::string& out) {
  auto elems = [&sl](int, const HashSet<T>& set, std::string& o) { sl(toList(set), o); };
  orlith::showsUnaryWith(elems, "fromList", d, s, out);
}

template <class T, class SP, class SL>
void liftShowList(SP&& sp, SL&& sl, const std::vector<HashSet<T>>& sets, std::string& out) {
  orlith::showListWith([&](const HashSet<T>& s, std::string& o) { liftShowsPrec(sp, sl, 0, s, o); }, sets, out);
}

// As the map's: a template over the stream.
template <class Traits, class T>
  requires orlith::ShowType<T>
std::basic_ostream<char, Traits>& operator<<(std::basic_ostream<char, Traits>& os, const HashSet<T>& s) {
  return os << orlith::show(s);
}

// ---- reading ----

// "fromList" and the element type's own list form at precedence 10, in any number of
// parentheses; no parse above precedence 10 without them.
template <class T>
[[nodiscard]] orlith::Parser<HashSet<T>> setReadPrec() {
  return orlith::readData(orlith::parse::thenRight(
      orlith::lex::ident("fromList"),
      orlith::parse::map([](std::vector<T> xs) { return setFromList(xs); }, orlith::readListPrec<T>())));
}

}  // namespace brelloc

namespace orlith {

template <class T>
  requires ShowType<T>
struct Show<brelloc::HashSet<T>> {
  static void showsPrec(int d, const brelloc::HashSet<T>& s, std::string& out) {
    showParen(d > 10, out, [&](std::string& o) {
      o += "fromList ";
      orlith::showList<T>(s.begin(), s.end(), o);
    });
  }
};

template <class T>
  requires ReadType<T>
struct Read<brelloc::HashSet<T>> {
  static Parser<brelloc::HashSet<T>> readPrec() {
    static constinit orlith::BuiltOnce<Parser<brelloc::HashSet<T>>> p;
    return p.get([] { return brelloc::setReadPrec<T>(); });
  }
};

}  // namespace orlith
