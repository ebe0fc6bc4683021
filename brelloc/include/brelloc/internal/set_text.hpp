#pragma once
// Printed and parsed forms of sets: "fromList " and the element list in the element
// type's own list form (characters print and read as one quoted string), in
// parentheses above precedence 10. Reading accepts any number of parentheses and
// builds the set with setFromList, so equal elements follow its tie-breaks.
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brelloc/internal/set_type.hpp"
#include "platform/lex.hpp"
#include "platform/parse.hpp"
#include "platform/read.hpp"
#include "platform/show.hpp"

namespace brelloc {

// ---- printing ----

// "fromList " and sl(elements, out) (a list printer (const std::vector<T>&,
// std::string&)); the element printer sp is not used.
template <class T, class SP, class SL>
void liftShowsPrec(SP&&, SL&& sl, int d, const HashSet<T>& s, std::string& out) {
  auto elems = [&sl](int, const HashSet<T>& set, std::string& o) { sl(toList(set), o); };
  platform::showsUnaryWith(elems, "fromList", d, s, out);
}

template <class T, class SP, class SL>
void liftShowList(SP&& sp, SL&& sl, const std::vector<HashSet<T>>& sets, std::string& out) {
  platform::showListWith([&](const HashSet<T>& s, std::string& o) { liftShowsPrec(sp, sl, 0, s, o); }, sets, out);
}

template <class T>
  requires platform::ShowType<T>
std::ostream& operator<<(std::ostream& os, const HashSet<T>& s) {
  return os << platform::show(s);
}

// ---- reading ----

// "fromList" and the element type's own list form at precedence 10, in any number of
// parentheses; no parse above precedence 10 without them.
template <class T>
platform::Parser<HashSet<T>> setReadPrec() {
  return platform::readData(platform::parse::thenRight(
      platform::lex::ident("fromList"),
      platform::parse::map([](std::vector<T> xs) { return setFromList(xs); }, platform::readListPrec<T>())));
}

}  // namespace brelloc

namespace platform {

template <class T>
  requires ShowType<T>
struct Show<brelloc::HashSet<T>> {
  static void showsPrec(int d, const brelloc::HashSet<T>& s, std::string& out) {
    showParen(d > 10, out, [&](std::string& o) {
      o += "fromList ";
      platform::showList<T>(s.begin(), s.end(), o);
    });
  }
};

template <class T>
  requires ReadType<T>
struct Read<brelloc::HashSet<T>> {
  static Parser<brelloc::HashSet<T>> readPrec() {
    static const Parser<brelloc::HashSet<T>> p = brelloc::setReadPrec<T>();
    return p;
  }
};

}  // namespace platform
