// Printing of source expressions: as source text, and as C++ through a table of callees.
#include <algorithm>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "orlith/text/expr.hpp"
#include "orlith/text/expr_cpp.hpp"
#include "orlith/text/show.hpp"

namespace orlith {

namespace {
// Turns an expression tree into text in two ways: pprint writes source notation, and toCpp writes
// a C++ expression whose callees come from a CppNames table. Both walk the tree recursively and
// append to a single string, so the order of visits is the order of the output. On the C++ side
// nested applications are flattened into one call and infix operators become ordinary calls. A
// name without a callee or an integer outside 64 bits ends that walk with std::invalid_argument.
void printExpr(const Expr& e, bool asArgument, std::string& out) {
  switch (e.kind) {
    case Expr::Kind::Var:
    case Expr::Kind::Con:
      if (!e.name().module.empty()) {
        out += e.name().module;
        out += '.';
      }
      out += e.name().occName;
      return;
    case Expr::Kind::IntegerLit: {
      // A negative literal needs parentheses only as an argument: f applied to -1 prints as f
      // (-1), because f -1 would read as a subtraction.
      bool paren = asArgument && !e.text.empty() && e.text[0] == '-';
      if (paren) out += '(';
      out += e.text;
      if (paren) out += ')';
      return;
    }
    case Expr::Kind::StringLit:
      Show<std::string>::showsPrec(0, e.text, out);
      return;
    case Expr::Kind::CharLit:
      Show<char32_t>::showsPrec(0, e.character, out);
      return;
    case Expr::Kind::App:
      if (asArgument) out += '(';
      // Application groups to the left, so only the argument side is marked as an argument: (f x)
      // y prints as f x y, while f applied to g x prints as f (g x).
      printExpr(e.items[0], false, out);
      out += ' ';
      printExpr(e.items[1], true, out);
      if (asArgument) out += ')';
      return;
    case Expr::Kind::InfixApp: {
      // Operands that are themselves infix applications get parentheses, so the
      // text does not depend on operator precedences; so do negative literals.
      if (asArgument) out += '(';
      const Expr& l = e.items[0];
      const Expr& r = e.items[2];
      // Integer operands are marked too, but the literal case adds parentheses only after seeing a
      // minus sign, so 1 + -2 comes out as 1 + (-2).
      auto operand = [](const Expr& x) { return x.kind == Expr::Kind::InfixApp || x.kind == Expr::Kind::IntegerLit; };
      printExpr(l, operand(l), out);
      out += ' ';
      printExpr(e.items[1], false, out);
      out += ' ';
      printExpr(r, operand(r), out);
      if (asArgument) out += ')';
      return;
    }
    case Expr::Kind::List:
    case Expr::Kind::Tuple: {
      bool list = e.kind == Expr::Kind::List;
      out += list ? '[' : '(';
      for (std::size_t i = 0; i < e.items.size(); ++i) {
        if (i) out += ", ";
        printExpr(e.items[i], false, out);
      }
      out += list ? ']' : ')';
      return;
    }
  }
}

// About the printed length (exact but for escapes in text and character literals),
// so the output is allocated once.
std::size_t printedSize(const Expr& e) {
  switch (e.kind) {
    case Expr::Kind::Var:
    case Expr::Kind::Con:
      // The 1 is for the dot after the module. It is counted for unqualified names too, since the
      // result only sizes a reservation.
      return e.name().module.size() + 1 + e.name().occName.size();
    case Expr::Kind::IntegerLit:
      return e.text.size() + 2;
    case Expr::Kind::StringLit:
      return e.text.size() + 2;
    case Expr::Kind::CharLit:
      return 3;
    case Expr::Kind::App:
    case Expr::Kind::InfixApp:
    case Expr::Kind::List:
    case Expr::Kind::Tuple:
      break;
  }
  // Allows 2 for the enclosing brackets and 2 per item for separators. The list [1, 2] counts 6
  // here plus 3 for each literal, 12 in all, against 6 characters printed.
  std::size_t n = 2 + 2 * e.items.size();
  for (const Expr& x : e.items) n += printedSize(x);
  return n;
}

}  // namespace

std::string pprint(const Expr& e) {
  std::string out;
  out.reserve(printedSize(e));
  printExpr(e, false, out);
  return out;
}

// ---- the C++ back end ----

struct CppNames::Table {
  using Key = std::tuple<std::string, std::string, std::string, std::string>;
  // All four parts take part in the key, so equal occName values from different modules keep
  // separate callees.
  static Key key(const Name& n) { return Key{n.nameSpace, n.package, n.module, n.occName}; }
  std::map<Key, std::string> callees;
  std::string list;
};

CppNames::CppNames() : table_(std::make_unique<Table>()) {}
CppNames::CppNames(const CppNames& o) : table_(std::make_unique<Table>(*o.table_)) {}
// The source receives the fresh empty table, not a null pointer, so the other members can
// dereference table_ without a check even after a move.
CppNames::CppNames(CppNames&& o) : table_(std::make_unique<Table>()) { table_.swap(o.table_); }
CppNames& CppNames::operator=(const CppNames& o) {
  if (this != &o) *table_ = *o.table_;
  return *this;
}
CppNames& CppNames::operator=(CppNames&& o) {
  if (this != &o) {
    *table_ = Table{};
    table_.swap(o.table_);
  }
  return *this;
}
CppNames::~CppNames() = default;

CppNames& CppNames::add(const Name& n, std::string callee) {
  // Adding the same name again replaces its callee.
  table_->callees[Table::key(n)] = std::move(callee);
  return *this;
}

CppNames& CppNames::listCallee(std::string callee) {
  table_->list = std::move(callee);
  return *this;
}

CppNames& CppNames::merge(const CppNames& o) {
  // The two parts merge by opposite rules: callees from o overwrite those already here, but a list
  // callee already set here is kept.
  for (const auto& [k, v] : o.table_->callees) table_->callees[k] = v;
  if (table_->list.empty()) table_->list = o.table_->list;
  return *this;
}

const std::string& CppNames::callee(const Name& n) const {
  // There is no fallback to the source spelling: a name missing from the table throws. The
  // returned reference points into the map, so adding other names leaves it valid, but replacing
  // the table does not.
  auto it = table_->callees.find(Table::key(n));
  if (it == table_->callees.end()) {
    throw std::invalid_argument("no C++ callee for the name " + (n.module.empty() ? "" : n.module + ".") + n.occName);
  }
  return it->second;
}

const std::string& CppNames::list() const noexcept { return table_->list; }

CppNames baseCppNames() {
  CppNames t;
  t.add(conName("True"), "true");
  t.add(conName("False"), "false");
  t.add(conName("()"), "orlith::Unit{}");
  t.add(conName("Just"), "std::make_optional");
  t.add(conName("Nothing"), "std::nullopt");
  return t;
}

namespace {


// Decimal digits (optionally signed) to a C++ integer literal of the same value.
void cppInteger(const std::string& text, std::string& out) {
  const bool negative = !text.empty() && text[0] == '-';
  std::string digits = text.substr(negative ? 1 : 0);
  // Refuses an empty text, a lone minus and anything with a non-digit. The erase below depends on
  // at least one digit being left.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
    throw std::invalid_argument("not an integer literal: " + text);
  }
  // Leading zeros would turn the C++ literal into an octal one. Stopping at size - 1 keeps the
  // last digit: 007 becomes 7, and 000, where no other digit is found, becomes 0.
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
  // Compare magnitudes as digit strings of equal length.
  auto above = [&](std::string_view limit) {
    // Valid only once leading zeros are gone: then the longer string is the larger number, and
    // strings of equal length order as text.
    return digits.size() != limit.size() ? digits.size() > limit.size() : std::string_view(digits) > limit;
  };
  static constexpr std::string_view int64Max = "9223372036854775807";
  static constexpr std::string_view uint64Max = "18446744073709551615";
  if (!negative) {
    if (above(uint64Max)) throw std::invalid_argument("integer literal outside 64 bits: " + text);
    out += digits;
    // 9223372036854775807 still gets LL; one more needs ULL.
    out += above(int64Max) ? "ULL" : "LL";
    return;
  }
  if (digits == "0") {
    out += "0LL";
  } else if (!above(int64Max)) {
    out += "(-" + digits + "LL)";
  } else if (digits == "9223372036854775808") {
    // The smallest value cannot be a negated literal: the digits are read before the minus
    // applies, and 9223372036854775808 does not fit in a signed 64-bit type.
    out += "(-9223372036854775807LL - 1)";
  } else {
    throw std::invalid_argument("integer literal outside 64 bits: " + text);
  }
}

void cppString(const std::string& s, std::string& out) {
  out += "std::string(\"";
  // Taken as unsigned char so that bytes from 0x80 up stay positive in the comparisons and shifts
  // below.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f && c != '?') {
      out += static_cast<char>(c);
    } else {
      // Always three octal digits: a following digit can never extend the escape.
      out += '\\';
      // The top digit holds two bits and the others three: a newline, 10, gives \012 and the byte
      // 0xC3 gives \303.
      out += static_cast<char>('0' + (c >> 6));
      out += static_cast<char>('0' + ((c >> 3) & 7));
      out += static_cast<char>('0' + (c & 7));
    }
  }
  // The length is counted in bytes before escaping. Passing it keeps embedded zero bytes, at which
  // the constructor taking only a pointer would stop.
  out += "\", " + std::to_string(s.size()) + ")";
}

// Declared ahead because printArgs and printCpp call each other.
void printCpp(const Expr& e, const CppNames& names, std::string& out);

void printArgs(const std::vector<const Expr*>& args, const CppNames& names, std::string& out) {
  out += '(';
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) out += ", ";
    printCpp(*args[i], names, out);
  }
  out += ')';
}

void printCpp(const Expr& e, const CppNames& names, std::string& out) {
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
      // Written as a number, so the output does not depend on a source encoding: the letter a
      // becomes static_cast<char32_t>(97U).
      out += "static_cast<char32_t>(" + std::to_string(static_cast<std::uint32_t>(e.character)) + "U)";
      return;
    case Expr::Kind::App: {
      // Collect the spine: the head and its arguments, first argument first.
      std::vector<const Expr*> args;
      const Expr* head = &e;
      // For f x y the tree is App(App(f, x), y): the loop gathers y, then x, and stops at f. After
      // the reversal the output is callee(x, y).
      while (head->kind == Expr::Kind::App) {
        args.push_back(&head->items[1]);
        head = &head->items[0];
      }
      std::reverse(args.begin(), args.end());
      if (head->kind == Expr::Kind::Var || head->kind == Expr::Kind::Con) {
        out += names.callee(head->name());
      } else {
        // A head that is not a plain name is wrapped, so that the argument list applies to the
        // whole of it.
        out += '(';
        printCpp(*head, names, out);
        out += ')';
      }
      printArgs(args, names, out);
      return;
    }
    case Expr::Kind::InfixApp: {
      const Expr& op = e.items[1];
      // The operator is printed as the callee of a two-argument call, left operand first, so it
      // must be a name the table can resolve.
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
      // With a list callee the items become its arguments. Without one, a bare braced list such as
      // {1LL, 2LL} is written, which takes its type from the place where it is used.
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
      // Exactly two items make a pair; any other count, zero included, makes a tuple.
      out += items.size() == 2 ? "std::make_pair" : "std::make_tuple";
      printArgs(items, names, out);
      return;
    }
  }
}

}  // namespace

std::string toCpp(const Expr& e, const CppNames& names) {
  std::string out;
  printCpp(e, names, out);
  return out;
}

}  // namespace orlith
