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
#include <algorithm>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "orlith/text/expr.hpp"

namespace orlith {

class CppNames {
 public:
  CppNames& add(const Name& n, std::string callee) {
    callees_[key(n)] = std::move(callee);
    return *this;
  }
  // Lists print as `callee(items...)` when set, as a braced list `{items...}` otherwise.
  CppNames& listCallee(std::string callee) {
    list_ = std::move(callee);
    return *this;
  }
  // Adds every entry of another table (its list callee too, when this one has none).
  CppNames& merge(const CppNames& o) {
    for (const auto& [k, v] : o.callees_) callees_[k] = v;
    if (list_.empty()) list_ = o.list_;
    return *this;
  }

  const std::string& callee(const Name& n) const {
    auto it = callees_.find(key(n));
    if (it == callees_.end()) {
      throw std::invalid_argument("no C++ callee for the name " + (n.module.empty() ? "" : n.module + ".") + n.occName);
    }
    return it->second;
  }
  const std::string& list() const noexcept { return list_; }

 private:
  using Key = std::tuple<std::string, std::string, std::string, std::string>;
  static Key key(const Name& n) { return Key{n.nameSpace, n.package, n.module, n.occName}; }
  std::map<Key, std::string> callees_;
  std::string list_;
};

// The names that the platform's own renderings use (`True`, `False`, `()`, `Just`,
// `Nothing`) mapped to standard C++.
inline CppNames baseCppNames() {
  CppNames t;
  t.add(conName("True"), "true");
  t.add(conName("False"), "false");
  t.add(conName("()"), "orlith::Unit{}");
  t.add(conName("Just"), "std::make_optional");
  t.add(conName("Nothing"), "std::nullopt");
  return t;
}

namespace detail {

// Decimal digits (optionally signed) to a C++ integer literal of the same value.
inline void cppInteger(const std::string& text, std::string& out) {
  const bool negative = !text.empty() && text[0] == '-';
  std::string digits = text.substr(negative ? 1 : 0);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
    throw std::invalid_argument("not an integer literal: " + text);
  }
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
  // Compare magnitudes as digit strings of equal length.
  auto above = [&](const std::string& limit) {
    return digits.size() != limit.size() ? digits.size() > limit.size() : digits > limit;
  };
  static const std::string int64Max = "9223372036854775807";
  static const std::string uint64Max = "18446744073709551615";
  if (!negative) {
    if (above(uint64Max)) throw std::invalid_argument("integer literal outside 64 bits: " + text);
    out += digits;
    out += above(int64Max) ? "ULL" : "LL";
    return;
  }
  if (digits == "0") {
    out += "0LL";
  } else if (!above(int64Max)) {
    out += "(-" + digits + "LL)";
  } else if (digits == "9223372036854775808") {
    out += "(-9223372036854775807LL - 1)";
  } else {
    throw std::invalid_argument("integer literal outside 64 bits: " + text);
  }
}

inline void cppString(const std::string& s, std::string& out) {
  out += "std::string(\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f && c != '?') {
      out += static_cast<char>(c);
    } else {
      // Always three octal digits: a following digit can never extend the escape.
      out += '\\';
      out += static_cast<char>('0' + (c >> 6));
      out += static_cast<char>('0' + ((c >> 3) & 7));
      out += static_cast<char>('0' + (c & 7));
    }
  }
  out += "\", " + std::to_string(s.size()) + ")";
}

inline void printCpp(const Expr& e, const CppNames& names, std::string& out);

inline void printArgs(const std::vector<const Expr*>& args, const CppNames& names, std::string& out) {
  out += '(';
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) out += ", ";
    printCpp(*args[i], names, out);
  }
  out += ')';
}

inline void printCpp(const Expr& e, const CppNames& names, std::string& out) {
  switch (e.kind) {
    case Expr::Kind::Var:
    case Expr::Kind::Con:
      out += names.callee(e.name());
      return;
    case Expr::Kind::IntegerLit:
      cppInteger(e.text, out);
      return;
    case Expr::Kind::StringLit:
      cppString(e.text, out);
      return;
    case Expr::Kind::CharLit:
      out += "static_cast<char32_t>(" + std::to_string(static_cast<std::uint32_t>(e.character)) + "U)";
      return;
    case Expr::Kind::App: {
      // Collect the spine: the head and its arguments, first argument first.
      std::vector<const Expr*> args;
      const Expr* head = &e;
      while (head->kind == Expr::Kind::App) {
        args.push_back(&head->items[1]);
        head = &head->items[0];
      }
      std::reverse(args.begin(), args.end());
      if (head->kind == Expr::Kind::Var || head->kind == Expr::Kind::Con) {
        out += names.callee(head->name());
      } else {
        out += '(';
        printCpp(*head, names, out);
        out += ')';
      }
      printArgs(args, names, out);
      return;
    }
    case Expr::Kind::InfixApp: {
      const Expr& op = e.items[1];
      if (op.kind != Expr::Kind::Var && op.kind != Expr::Kind::Con) {
        throw std::invalid_argument("infix application whose operator is not a name");
      }
      out += names.callee(op.name());
      printArgs({&e.items[0], &e.items[2]}, names, out);
      return;
    }
    case Expr::Kind::List: {
      std::vector<const Expr*> items;
      items.reserve(e.items.size());
      for (const Expr& x : e.items) items.push_back(&x);
      if (!names.list().empty()) {
        out += names.list();
        printArgs(items, names, out);
        return;
      }
      out += '{';
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        printCpp(*items[i], names, out);
      }
      out += '}';
      return;
    }
    case Expr::Kind::Tuple: {
      std::vector<const Expr*> items;
      for (const Expr& x : e.items) items.push_back(&x);
      out += items.size() == 2 ? "std::make_pair" : "std::make_tuple";
      printArgs(items, names, out);
      return;
    }
  }
}

}  // namespace detail

// The C++ source of an expression; throws std::invalid_argument for a name missing
// from the table or a literal that no 64-bit integer holds.
inline std::string toCpp(const Expr& e, const CppNames& names) {
  std::string out;
  detail::printCpp(e, names, out);
  return out;
}

}  // namespace orlith
