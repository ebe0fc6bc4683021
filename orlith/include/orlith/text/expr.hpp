#pragma once
#include "orlith/cxx20.hpp"
// Source expressions: a small expression tree for rendering values as code
// (names, literals, applications, infix applications, lists, tuples), the
// rendering capability `Lift<T>` for the basic types, and a printer.
//
// Builders move their operands into the new node: a tree is never copied while it
// is being built, so rendering a large value costs time linear in its size.
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "orlith/text/show.hpp"
#include "orlith/value/unit.hpp"
#include "orlith/value/lifetime.hpp"

namespace orlith {

// A global name: its name space ("var" or "con"), package, module and occurrence name.
struct Name {
  std::string nameSpace;
  std::string package;
  std::string module;
  std::string occName;

  [[nodiscard]] friend bool operator==(const Name&, const Name&) = default;
};

struct Expr {
  enum class Kind { Var, Con, IntegerLit, StringLit, CharLit, App, InfixApp, List, Tuple };

  Kind kind = Kind::Tuple;
  std::shared_ptr<const Name> nameRef;  // Var, Con: shared, so a name used many times is stored once
  std::string text;         // IntegerLit (decimal digits, maybe signed), StringLit (UTF-8)
  char32_t character = 0;   // CharLit
  std::vector<Expr> items;  // App: {function, argument}; InfixApp: {left, operator, right}; List, Tuple: the items

  // The operands moved into a fresh vector (an initializer list would copy them).
  template <class... E>
    requires(std::same_as<std::remove_cvref_t<E>, Expr> && ...)
  [[nodiscard]] static std::vector<Expr> operands(E&&... es) {
    std::vector<Expr> v;
    v.reserve(sizeof...(E));
    (v.push_back(std::forward<E>(es)), ...);
    return v;
  }

  // The name of a Var or Con (an empty name for other kinds, made at its first use, which
  // may throw std::bad_alloc).
  [[nodiscard]] const Name& name() const {
    if (nameRef) return *nameRef;
    static constinit orlith::BuiltOnce<Name> none;
    return none.get([] { return Name{}; });
  }

  [[nodiscard]] static Expr var(Name n) { return var(std::make_shared<const Name>(std::move(n))); }
  [[nodiscard]] static Expr con(Name n) { return con(std::make_shared<const Name>(std::move(n))); }
  [[nodiscard]] static Expr var(std::shared_ptr<const Name> n) { return Expr{Kind::Var, std::move(n), {}, 0, {}}; }
  [[nodiscard]] static Expr con(std::shared_ptr<const Name> n) { return Expr{Kind::Con, std::move(n), {}, 0, {}}; }
  [[nodiscard]] static Expr integer(std::int64_t v) { return Expr{Kind::IntegerLit, {}, std::to_string(v), 0, {}}; }
  // The unsigned value of a word (never negative).
  [[nodiscard]] static Expr word(std::uint64_t v) { return Expr{Kind::IntegerLit, {}, std::to_string(v), 0, {}}; }
  [[nodiscard]] static Expr integerDigits(std::string digits) { return Expr{Kind::IntegerLit, {}, std::move(digits), 0, {}}; }
  [[nodiscard]] static Expr string(std::string s) { return Expr{Kind::StringLit, {}, std::move(s), 0, {}}; }
  [[nodiscard]] static Expr character_(char32_t c) { return Expr{Kind::CharLit, {}, {}, c, {}}; }
  [[nodiscard]] static Expr app(Expr f, Expr x) { return Expr{Kind::App, {}, {}, 0, operands(std::move(f), std::move(x))}; }
  // The source text `l op r`; op is a name (a variable or a constructor).
  [[nodiscard]] static Expr infixApp(Expr l, Expr op, Expr r) {
    return Expr{Kind::InfixApp, {}, {}, 0, operands(std::move(l), std::move(op), std::move(r))};
  }
  [[nodiscard]] static Expr list(std::vector<Expr> xs) { return Expr{Kind::List, {}, {}, 0, std::move(xs)}; }
  [[nodiscard]] static Expr tuple(std::vector<Expr> xs) { return Expr{Kind::Tuple, {}, {}, 0, std::move(xs)}; }

  [[nodiscard]] friend bool operator==(const Expr& a, const Expr& b) {
    return a.kind == b.kind && a.name() == b.name() && a.text == b.text && a.character == b.character &&
           a.items == b.items;
  }
};

// An expression marked as typed: rendering capabilities hand these out from their typed form.
struct TypedExpr {
  Expr expr;
  [[nodiscard]] friend bool operator==(const TypedExpr&, const TypedExpr&) = default;
};

// Prints an expression as source text, names qualified by their module.
[[nodiscard]] std::string pprint(const Expr& e);

template <class T>
struct Lift;  // specialise with static Expr lift(const T&)

template <class T>
concept LiftType = requires(const T& x) {
  { Lift<T>::lift(x) } -> std::same_as<Expr>;
};

template <class T>
[[nodiscard]] Expr lift(const T& x) {
  return Lift<T>::lift(x);
}
template <class T>
[[nodiscard]] TypedExpr liftTyped(const T& x) {
  return TypedExpr{Lift<T>::lift(x)};
}

[[nodiscard]] inline Name conName(std::string occ) { return Name{"con", "", "", std::move(occ)}; }

template <class T>
  requires(std::integral<T> && !std::same_as<T, bool> && !detail::isCharType<T>)
struct Lift<T> {
  [[nodiscard]] static Expr lift(T x) {
    if constexpr (std::is_unsigned_v<T>) {
      return Expr::word(static_cast<std::uint64_t>(x));
    } else {
      return Expr::integer(static_cast<std::int64_t>(x));
    }
  }
};
template <>
struct Lift<bool> {
  [[nodiscard]] static Expr lift(bool x) { return Expr::con(conName(x ? "True" : "False")); }
};
template <class C>
  requires detail::isCharType<C>
struct Lift<C> {
  [[nodiscard]] static Expr lift(C c) {
    return Expr::character_(std::same_as<C, char> ? static_cast<unsigned char>(c) : static_cast<char32_t>(c));
  }
};
template <>
struct Lift<std::string> {
  [[nodiscard]] static Expr lift(const std::string& s) { return Expr::string(s); }
};
template <>
struct Lift<Unit> {
  [[nodiscard]] static Expr lift(Unit) { return Expr::con(conName("()")); }
};
template <class A, class B>
struct Lift<std::pair<A, B>> {
  [[nodiscard]] static Expr lift(const std::pair<A, B>& p) {
    return Expr::tuple(Expr::operands(Lift<A>::lift(p.first), Lift<B>::lift(p.second)));
  }
};
template <class A>
struct Lift<std::vector<A>> {
  [[nodiscard]] static Expr lift(const std::vector<A>& xs) {
    std::vector<Expr> items;
    items.reserve(xs.size());
    for (const A& x : xs) items.push_back(Lift<A>::lift(x));
    return Expr::list(std::move(items));
  }
};
template <class A>
struct Lift<std::optional<A>> {
  [[nodiscard]] static Expr lift(const std::optional<A>& x) {
    return x ? Expr::app(Expr::con(conName("Just")), Lift<A>::lift(*x)) : Expr::con(conName("Nothing"));
  }
};

}  // namespace orlith
