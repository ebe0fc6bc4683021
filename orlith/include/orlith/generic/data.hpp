#pragma once
#include "orlith/cxx20.hpp"
// Generic reflection: a type describes its constructors and hands its children to
// generic code, which can then transform, query or rebuild any value built from
// such types without knowing them.
//
// `Data<T>` slots (static members):
//   typeRep()                      the type's representation (orlith/generic/type_record.hpp)
//   gfoldl(k, z, x)                k(k(z(ctor), child1), child2)...: ctor is x's
//                                  constructor as a curried callable; k receives
//                                  each child with its static type
//   gunfold(k, z, c)               builds constructor c: k(z(ctor), Tag<Child>{})...
//   toConstr(x), dataTypeOf(x)     the descriptors (shared constants)
//   dataCast1<TK, R>(f)            f(Tag<A>{}) when T is Ap<TK, A>, else nothing
//   dataCast2<TK2, R>(f)           f(Tag<A>{}, Tag<B>{}) when T is TK2's type of A, B
//   gmapT, gmapQl, gmapQr, gmapQ, gmapQi, gmapM, gmapMp, gmapMo: one-level maps,
//   defaulted from gfoldl by deriving from `DataDefaults<T>`.
//
// Rank-2 arguments are generic lambdas: f is called with each child as `const
// Child&`, so it can reach `Data<Child>`. A user type describes itself in a few
// lines: a DataType constant, toConstr, gfoldl with a curried constructor, and
// gunfold (see the tests for a two-field record).
//
// Helpers: `cast`, `extT`/`extQ` (a case for one type), `ext1T`/`ext1Q` and
// `ext2T`/`ext2Q` (a case for every instance of a one- or two-parameter type
// constructor, through the casts), `mkT`/`mkQ`, and the whole-value traversals
// `everywhere` (bottom-up transformation), `everything` (query) and `listify`.
// The traversals recurse as deep as the value is (a list of n cells is n levels),
// so they run on a large stack.
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "orlith/value/error.hpp"
#include "orlith/capability/functor.hpp"
#include "orlith/value/lazy.hpp"
#include "orlith/value/list.hpp"
#include "orlith/capability/monad.hpp"
#include "orlith/text/show.hpp"
#include "orlith/generic/type_record.hpp"
#include "orlith/value/unit.hpp"
#include "orlith/value/lifetime.hpp"

namespace orlith {

template <class T>
struct Tag {
  using type = T;
};

// ---- descriptors ----

enum class Fixity { Prefix, Infix };

class DataType;

// A constructor descriptor. Algebraic constructors carry their index (from 1);
// a primitive type's "constructor" is just the value's printed form.
class Constr {
 public:
  [[nodiscard]] const std::string& name() const noexcept { return name_; }
  [[nodiscard]] const std::vector<std::string>& fields() const noexcept { return fields_; }
  [[nodiscard]] Fixity fixity() const noexcept { return fixity_; }
  [[nodiscard]] const DataType& dataType() const noexcept { return *dataType_; }
  [[nodiscard]] bool isAlgebraic() const noexcept { return index_ > 0; }

  // Same data type (by name: a module built with hidden symbols has descriptors of its
  // own), same index and same name.
  friend bool operator==(const Constr& a, const Constr& b);

  // A primitive value's descriptor within a primitive data type.
  [[nodiscard]] static Constr primitive(const DataType& dt, std::string text) { return Constr(std::move(text), {}, Fixity::Prefix, 0, &dt); }

 private:
  friend class DataType;
  friend int constrIndex(const Constr& c);
  Constr(std::string name, std::vector<std::string> fields, Fixity fixity, int index, const DataType* dt)
      : name_(std::move(name)), fields_(std::move(fields)), fixity_(fixity), index_(index), dataType_(dt) {}
  std::string name_;
  std::vector<std::string> fields_;
  Fixity fixity_;
  int index_;
  const DataType* dataType_;
};

struct ConstrSpec {
  std::string name;
  std::vector<std::string> fields;
  Fixity fixity = Fixity::Prefix;
};

// A data-type descriptor: algebraic (with its constructors, indexed from 1) or
// primitive. Descriptors are meant to be constants, each built once and kept in a
// function-local `static constinit BuiltOnce<DataType>` (which builds it in place, from
// the DataType that make returns), and constructors refer to their type by address, so
// a DataType neither copies nor moves.
class DataType {
 public:
  DataType(std::string name, std::vector<ConstrSpec> constrs);
  // A primitive type (integers, characters, text).
  explicit DataType(std::string name) : name_(std::move(name)), algebraic_(false) {}
  DataType(const DataType&) = delete;
  DataType& operator=(const DataType&) = delete;

  [[nodiscard]] const std::string& name() const noexcept { return name_; }
  [[nodiscard]] bool isAlgebraic() const noexcept { return algebraic_; }
  [[nodiscard]] const std::vector<Constr>& constrs() const noexcept { return constrs_; }
  // The constructor of index i (from 1).
  [[nodiscard]] const Constr& indexConstr(int i) const;

 private:
  std::string name_;
  bool algebraic_;
  std::vector<Constr> constrs_;
};

[[nodiscard]] inline bool operator==(const Constr& a, const Constr& b) {
  return a.index_ == b.index_ && a.name_ == b.name_ &&
         (a.dataType_ == b.dataType_ || a.dataType_->name() == b.dataType_->name());
}

inline constexpr const char* reflectionModule = "Platform.Data";
inline constexpr const char* reflectionFile = "./Platform/Data";

// The index (from 1) of an algebraic constructor; raises for a primitive descriptor.
int constrIndex(const Constr& c);

// The platform's error for taking the contents of an empty optional value, raised
// from the reflection module (an index past the last child).
[[nodiscard]] ErrorCall emptyOptionalError();

template <class T>
struct Data;

template <class T>
concept DataT = requires(const T& x) {
  { Data<T>::typeRep() } -> std::same_as<TypeRep>;
  { Data<T>::toConstr(x) } -> std::same_as<Constr>;
};

template <class T>
[[nodiscard]] TypeRep typeRep() {
  return Data<T>::typeRep();
}
template <class T>
[[nodiscard]] Constr toConstr(const T& x) {
  return Data<T>::toConstr(x);
}
template <class T>
[[nodiscard]] const DataType& dataTypeOf(const T& x) {
  return Data<T>::dataTypeOf(x);
}

// A second kind-tag shape: a type constructor of two parameters.
template <class K, class A, class B>
using Ap2 = typename K::template type<A, B>;

// ---- the one-level maps, defaulted from gfoldl ----

template <class T>
struct DataDefaults {
  // Types without parameters match no cast.
  template <class TK, class R, class F>
  [[nodiscard]] static std::optional<R> dataCast1(F&&) {
    return std::nullopt;
  }
  template <class TK, class R, class F>
  [[nodiscard]] static std::optional<R> dataCast2(F&&) {
    return std::nullopt;
  }

  // Every child replaced by f(child), the constructor kept.
  template <class F>
  [[nodiscard]] static T gmapT(F&& f, const T& x) {
    return Data<T>::gfoldl([&f](auto c, const auto& y) { return c(f(y)); }, [](auto ctor) { return ctor; }, x);
  }

  // o(...o(o(r, f c1), f c2)..., f cn)
  template <class O, class R, class F>
  [[nodiscard]] static R gmapQl(O&& o, R r, F&& f, const T& x) {
    return Data<T>::gfoldl([&](R acc, const auto& y) -> R { return o(std::move(acc), f(y)); },
                           [&r](auto) -> R { return std::move(r); }, x);
  }

  // o(f c1, o(f c2, ... o(f cn, r))); f is still called from the first child on.
  template <class O, class R, class F>
  [[nodiscard]] static R gmapQr(O&& o, R r, F&& f, const T& x) {
    using Q = std::vector<std::decay_t<decltype(r)>>;
    Q parts = Data<T>::gfoldl([&](Q acc, const auto& y) -> Q { acc.push_back(f(y)); return acc; },
                              [](auto) { return Q{}; }, x);
    for (std::size_t i = parts.size(); i-- > 0;) r = o(std::move(parts[i]), std::move(r));
    return r;
  }

  template <class R, class F>
  [[nodiscard]] static std::vector<R> gmapQ(F&& f, const T& x) {
    using Q = std::vector<R>;
    return Data<T>::gfoldl([&](Q acc, const auto& y) -> Q { acc.push_back(f(y)); return acc; },
                           [](auto) { return Q{}; }, x);
  }

  // f of child i (from 0); an index past the children raises the empty-optional error.
  template <class R, class F>
  [[nodiscard]] static R gmapQi(std::int64_t i, F&& f, const T& x) {
    struct Acc {
      std::int64_t at;
      std::optional<R> r;
    };
    Acc a = Data<T>::gfoldl(
        [&](Acc acc, const auto& y) -> Acc {
          if (acc.at == i) acc.r.emplace(f(y));
          ++acc.at;
          return acc;
        },
        [](auto) { return Acc{0, std::nullopt}; }, x);
    if (!a.r) throw emptyOptionalError();
    return std::move(*a.r);
  }

  // Runs f on every child in order, effects sequenced by Monad<K>, and rebuilds.
  template <class K, class F>
  [[nodiscard]] static auto gmapM(F&& f, const T& x) -> Ap<K, T> {
    using M = Monad<K>;
    return Data<T>::gfoldl(
        [&f](const auto& mc, const auto& y) {
          return M::bind(mc, [&f, &y](const auto& c) {
            return M::bind(f(y), [c](const auto& y1) { return M::pure(c(y1)); });
          });
        },
        [](auto ctor) { return M::pure(std::move(ctor)); }, x);
  }

  // Every result in which at least one child was transformed by f (f's failures
  // keep the child as it was); fails when no child could be transformed.
  template <class K, class F>
  [[nodiscard]] static auto gmapMp(F&& f, const T& x) -> Ap<K, T> {
    return gmapMpo<K, false>(std::forward<F>(f), x);
  }
  // As gmapMp, transforming exactly one child: the first one for which f succeeds
  // (every choice, in order, for a type with several results).
  template <class K, class F>
  [[nodiscard]] static auto gmapMo(F&& f, const T& x) -> Ap<K, T> {
    return gmapMpo<K, true>(std::forward<F>(f), x);
  }

 private:
  template <class K, bool once, class F>
  [[nodiscard]] static auto gmapMpo(F&& f, const T& x) -> Ap<K, T> {
    using M = Monad<K>;
    using P = MonadPlus<K>;
    auto done = Data<T>::gfoldl(
        [&f](const auto& mcb, const auto& y) {
          return M::bind(mcb, [&f, &y](const auto& cb) {
            const auto& c = cb.first;
            using Next = decltype(std::pair(c(y), true));
            auto keep = M::pure(Next(c(y), cb.second));
            if (once && cb.second) return keep;
            auto changed = M::bind(f(y), [c](const auto& y1) { return M::pure(Next(c(y1), true)); });
            return P::mplus(changed, keep);
          });
        },
        [](auto ctor) { return M::pure(std::pair(std::move(ctor), false)); }, x);
    return M::bind(done, [](const std::pair<T, bool>& tb) -> Ap<K, T> {
      if (tb.second) return M::pure(tb.first);
      return P::template mzero<T>();
    });
  }
};

// Free forms of the slots.
template <class T, class F>
[[nodiscard]] T gmapT(F&& f, const T& x) {
  return Data<T>::gmapT(std::forward<F>(f), x);
}
template <class T, class O, class R, class F>
[[nodiscard]] R gmapQl(O&& o, R r, F&& f, const T& x) {
  return Data<T>::gmapQl(std::forward<O>(o), std::move(r), std::forward<F>(f), x);
}
template <class T, class O, class R, class F>
[[nodiscard]] R gmapQr(O&& o, R r, F&& f, const T& x) {
  return Data<T>::gmapQr(std::forward<O>(o), std::move(r), std::forward<F>(f), x);
}
template <class R, class T, class F>
[[nodiscard]] std::vector<R> gmapQ(F&& f, const T& x) {
  return Data<T>::template gmapQ<R>(std::forward<F>(f), x);
}
template <class R, class T, class F>
[[nodiscard]] R gmapQi(std::int64_t i, F&& f, const T& x) {
  return Data<T>::template gmapQi<R>(i, std::forward<F>(f), x);
}
template <class K, class T, class F>
[[nodiscard]] Ap<K, T> gmapM(F&& f, const T& x) {
  return Data<T>::template gmapM<K>(std::forward<F>(f), x);
}
template <class K, class T, class F>
[[nodiscard]] Ap<K, T> gmapMp(F&& f, const T& x) {
  return Data<T>::template gmapMp<K>(std::forward<F>(f), x);
}
template <class K, class T, class F>
[[nodiscard]] Ap<K, T> gmapMo(F&& f, const T& x) {
  return Data<T>::template gmapMo<K>(std::forward<F>(f), x);
}

// ---- casts and extension helpers ----

// x itself when A is B, nothing otherwise.
template <class B, class A>
[[nodiscard]] std::optional<B> cast(const A& x) {
  if constexpr (std::is_same_v<A, B>) {
    return x;
  } else {
    return std::nullopt;
  }
}

// f extended with the case g for B (a transformation: the result has x's type).
template <class B, class F, class G>
[[nodiscard]] auto extT(F f, G g) {
  return [f = std::move(f), g = std::move(g)](const auto& x) {
    using X = std::decay_t<decltype(x)>;
    if constexpr (std::is_same_v<X, B>) {
      return X(g(x));
    } else {
      return X(f(x));
    }
  };
}
// The query q extended with the case g for B.
template <class B, class Q, class G>
[[nodiscard]] auto extQ(Q q, G g) {
  return [q = std::move(q), g = std::move(g)](const auto& x) {
    using X = std::decay_t<decltype(x)>;
    if constexpr (std::is_same_v<X, B>) {
      return g(x);
    } else {
      return q(x);
    }
  };
}
// The identity extended with g for B; the constant query d extended with g for B.
template <class B, class G>
[[nodiscard]] auto mkT(G g) {
  return extT<B>([](const auto& x) { return x; }, std::move(g));
}
template <class B, class R, class G>
[[nodiscard]] auto mkQ(R d, G g) {
  return extQ<B>([d = std::move(d)](const auto&) -> R { return d; }, std::move(g));
}

// f extended with g for every type TK applies to one argument (g is generic over it).
template <class TK, class F, class G>
[[nodiscard]] auto ext1T(F f, G g) {
  return [f = std::move(f), g = std::move(g)](const auto& x) {
    using X = std::decay_t<decltype(x)>;
    std::optional<X> r = Data<X>::template dataCast1<TK, X>([&](auto tag) -> X {
      using Y = Ap<TK, typename decltype(tag)::type>;
      if constexpr (std::is_same_v<Y, X>) {
        const Y& y = x;  // a dependent name, so the other case never instantiates g
        return g(y);
      } else {
        return f(x);
      }
    });
    if (r) return std::move(*r);
    return X(f(x));
  };
}
template <class TK, class R, class Q, class G>
[[nodiscard]] auto ext1Q(Q q, G g) {
  return [q = std::move(q), g = std::move(g)](const auto& x) -> R {
    using X = std::decay_t<decltype(x)>;
    std::optional<R> r = Data<X>::template dataCast1<TK, R>([&](auto tag) -> R {
      using Y = Ap<TK, typename decltype(tag)::type>;
      if constexpr (std::is_same_v<Y, X>) {
        const Y& y = x;
        return g(y);
      } else {
        return q(x);
      }
    });
    if (r) return std::move(*r);
    return q(x);
  };
}
template <class TK2, class F, class G>
[[nodiscard]] auto ext2T(F f, G g) {
  return [f = std::move(f), g = std::move(g)](const auto& x) {
    using X = std::decay_t<decltype(x)>;
    std::optional<X> r = Data<X>::template dataCast2<TK2, X>([&](auto ta, auto tb) -> X {
      using Y = Ap2<TK2, typename decltype(ta)::type, typename decltype(tb)::type>;
      if constexpr (std::is_same_v<Y, X>) {
        const Y& y = x;
        return g(y);
      } else {
        return f(x);
      }
    });
    if (r) return std::move(*r);
    return X(f(x));
  };
}
template <class TK2, class R, class Q, class G>
[[nodiscard]] auto ext2Q(Q q, G g) {
  return [q = std::move(q), g = std::move(g)](const auto& x) -> R {
    using X = std::decay_t<decltype(x)>;
    std::optional<R> r = Data<X>::template dataCast2<TK2, R>([&](auto ta, auto tb) -> R {
      using Y = Ap2<TK2, typename decltype(ta)::type, typename decltype(tb)::type>;
      if constexpr (std::is_same_v<Y, X>) {
        const Y& y = x;
        return g(y);
      } else {
        return q(x);
      }
    });
    if (r) return std::move(*r);
    return q(x);
  };
}

// ---- whole-value traversals ----

namespace detail {
// Each level of a traversal goes into its parts through withStackRoom, so values of
// any depth are traversed on any thread.
template <class F, class T>
[[nodiscard]] T everywhereRec(const F& f, const T& x) {
  T y = Data<T>::gmapT([&f](const auto& c) { return withStackRoom([&] { return everywhereRec(f, c); }); }, x);
  return f(y);
}
template <class O, class Q, class T>
[[nodiscard]] auto everythingRec(const O& o, const Q& q, const T& x) {
  using R = std::decay_t<decltype(q(x))>;
  return Data<T>::gmapQl(o, R(q(x)), [&](const auto& c) -> R { return withStackRoom([&] { return everythingRec(o, q, c); }); },
                         x);
}
template <class B, class P, class T>
void listifyRec(const P& p, const T& x, std::vector<B>& out) {
  if constexpr (std::is_same_v<T, B>) {
    if (p(x)) out.push_back(x);
  }
  (void)Data<T>::gmapQl([](Unit, Unit) { return Unit{}; }, Unit{},
                        [&](const auto& c) {
                          withStackRoom([&] { listifyRec<B>(p, c, out); });
                          return Unit{};
                        },
                        x);
}
}  // namespace detail

// Bottom-up: f applied to every part of x after its children have been transformed.
template <class F, class T>
[[nodiscard]] T everywhere(const F& f, const T& x) {
  return detail::everywhereRec(f, x);
}
// q of x combined by o (left to right, x's own result first) with the results of its parts.
template <class O, class Q, class T>
[[nodiscard]] auto everything(const O& o, const Q& q, const T& x) {
  return detail::everythingRec(o, q, x);
}
// Every part of type B that satisfies p, in pre-order.
template <class B, class P, class T>
[[nodiscard]] std::vector<B> listify(const P& p, const T& x) {
  std::vector<B> out;
  detail::listifyRec<B>(p, x, out);
  return out;
}

// ---- instances for the basic types ----

namespace detail {
template <class T>
[[nodiscard]] constexpr const char* primitiveTypeName() {
  if constexpr (std::is_same_v<T, char>) {
    return "Char8";
  } else if constexpr (std::is_same_v<T, char32_t>) {
    return "Char";
  } else if constexpr (std::is_signed_v<T>) {
    return sizeof(T) == 1 ? "Int8" : sizeof(T) == 2 ? "Int16" : sizeof(T) == 4 ? "Int32" : "Int64";
  } else {
    return sizeof(T) == 1 ? "Word8" : sizeof(T) == 2 ? "Word16" : sizeof(T) == 4 ? "Word32" : "Word64";
  }
}

// A type without children: gfoldl is z(x), and there is nothing to unfold.
template <class T>
struct DataLeaf : DataDefaults<T> {
  template <class Kf, class Zf>
  [[nodiscard]] static auto gfoldl(Kf&&, Zf&& z, const T& x) {
    return z(x);
  }
};
}  // namespace detail

// Integers and characters: primitive types; the constructor is the printed value.
template <class T>
  requires((std::integral<T> && !std::same_as<T, bool>) || std::same_as<T, char32_t>)
struct Data<T> : detail::DataLeaf<T> {
  [[nodiscard]] static TypeRep typeRep() { return mkTyConApp(platformTyCon(detail::primitiveTypeName<T>())); }
  [[nodiscard]] static const DataType& dataTypeOf(const T&) {
    static constinit orlith::BuiltOnce<DataType> dt;
    return dt.get([] { return DataType(std::string("Prelude.") + detail::primitiveTypeName<T>()); });
  }
  [[nodiscard]] static Constr toConstr(const T& x) { return Constr::primitive(dataTypeOf(x), show(x)); }
  template <class Kf, class Zf>
  [[nodiscard]] static auto gunfold(Kf&&, Zf&& z, const Constr& c) -> decltype(z(T{})) {
    constrIndex(c);  // raises for the primitive descriptors
    throw ErrorCall("gunfold: " + c.dataType().name() + " has no algebraic constructors");
  }
};

// Text is a primitive type here (not a list of characters).
template <>
struct Data<std::string> : detail::DataLeaf<std::string> {
  [[nodiscard]] static TypeRep typeRep();
  [[nodiscard]] static const DataType& dataTypeOf(const std::string&);
  [[nodiscard]] static Constr toConstr(const std::string& x);
  template <class Kf, class Zf>
  [[nodiscard]] static auto gunfold(Kf&&, Zf&& z, const Constr& c) -> decltype(z(std::string{})) {
    constrIndex(c);
    throw ErrorCall("gunfold: " + c.dataType().name() + " has no algebraic constructors");
  }
};

template <>
struct Data<bool> : detail::DataLeaf<bool> {
  [[nodiscard]] static TypeRep typeRep();
  [[nodiscard]] static const DataType& dataTypeOf(const bool&);
  [[nodiscard]] static Constr toConstr(const bool& x);
  template <class Kf, class Zf>
  [[nodiscard]] static auto gunfold(Kf&&, Zf&& z, const Constr& c) {
    return z(constrIndex(c) == 2);
  }
};

template <>
struct Data<Unit> : detail::DataLeaf<Unit> {
  [[nodiscard]] static TypeRep typeRep();
  [[nodiscard]] static const DataType& dataTypeOf(const Unit&);
  [[nodiscard]] static Constr toConstr(const Unit& x);
  template <class Kf, class Zf>
  [[nodiscard]] static auto gunfold(Kf&&, Zf&& z, const Constr& c) {
    constrIndex(c);
    return z(Unit{});
  }
};

template <class A, class B>
struct Data<std::pair<A, B>> : DataDefaults<std::pair<A, B>> {
  using T = std::pair<A, B>;
  [[nodiscard]] static TypeRep typeRep() { return mkTyConApp(platformTyCon("(,)", 2), {Data<A>::typeRep(), Data<B>::typeRep()}); }
  [[nodiscard]] static const DataType& dataTypeOf(const T&) {
    static constinit orlith::BuiltOnce<DataType> dt;
    return dt.get([] { return DataType("Prelude.(,)", std::vector<ConstrSpec>{{"(,)", {}, Fixity::Infix}}); });
  }
  [[nodiscard]] static Constr toConstr(const T& x) { return dataTypeOf(x).indexConstr(1); }
  [[nodiscard]] static auto ctor() {
    return [](const A& a) { return [a](const B& b) { return T(a, b); }; };
  }
  template <class Kf, class Zf>
  [[nodiscard]] static auto gfoldl(Kf&& k, Zf&& z, const T& x) {
    return k(k(z(ctor()), x.first), x.second);
  }
  template <class Kf, class Zf>
  [[nodiscard]] static auto gunfold(Kf&& k, Zf&& z, const Constr& c) {
    constrIndex(c);
    return k(k(z(ctor()), Tag<A>{}), Tag<B>{});
  }
  template <class TK2, class R, class F>
  [[nodiscard]] static std::optional<R> dataCast2(F&& f) {
    if constexpr (std::is_same_v<Ap2<TK2, A, B>, T>) {
      return f(Tag<A>{}, Tag<B>{});
    } else {
      return std::nullopt;
    }
  }
};

template <class A>
struct Data<std::optional<A>> : DataDefaults<std::optional<A>> {
  using T = std::optional<A>;
  [[nodiscard]] static TypeRep typeRep() { return mkTyConApp(platformTyCon("Maybe", 1), {Data<A>::typeRep()}); }
  [[nodiscard]] static const DataType& dataTypeOf(const T&) {
    static constinit orlith::BuiltOnce<DataType> dt;
    return dt.get([] { return DataType("Prelude.Maybe", std::vector<ConstrSpec>{{"Nothing", {}}, {"Just", {}}}); });
  }
  [[nodiscard]] static Constr toConstr(const T& x) { return dataTypeOf(x).indexConstr(x ? 2 : 1); }
  [[nodiscard]] static auto just() {
    return [](const A& a) { return T(a); };
  }
  template <class Kf, class Zf>
  [[nodiscard]] static auto gfoldl(Kf&& k, Zf&& z, const T& x) {
    using R = decltype(k(z(just()), *x));
    if (!x) return R(z(T()));
    return k(z(just()), *x);
  }
  template <class Kf, class Zf>
  [[nodiscard]] static auto gunfold(Kf&& k, Zf&& z, const Constr& c) {
    using R = decltype(k(z(just()), Tag<A>{}));
    if (constrIndex(c) == 1) return R(z(T()));
    return k(z(just()), Tag<A>{});
  }
  template <class TK, class R, class F>
  [[nodiscard]] static std::optional<R> dataCast1(F&& f) {
    if constexpr (std::is_same_v<Ap<TK, A>, T>) {
      return f(Tag<A>{});
    } else {
      return std::nullopt;
    }
  }
};

struct ListK {
  template <class A>
  using type = List<A>;
};

// Lists: "[]" (index 1) and the infix cons ":" (index 2) whose children are the
// head and the tail; the tail is shared, so each step is constant time.
template <class A>
struct Data<List<A>> : DataDefaults<List<A>> {
  using T = List<A>;
  [[nodiscard]] static TypeRep typeRep() { return mkTyConApp(platformTyCon("[]", 1), {Data<A>::typeRep()}); }
  [[nodiscard]] static const DataType& dataTypeOf(const T&) {
    static constinit orlith::BuiltOnce<DataType> dt;
    return dt.get([] { return DataType("Prelude.[]", std::vector<ConstrSpec>{{"[]", {}}, {":", {}, Fixity::Infix}}); });
  }
  [[nodiscard]] static Constr toConstr(const T& x) { return dataTypeOf(x).indexConstr(x.null() ? 1 : 2); }
  [[nodiscard]] static auto cons() {
    return [](const A& h) { return [h](const T& t) { return T::cons(h, t); }; };
  }
  template <class Kf, class Zf>
  [[nodiscard]] static auto gfoldl(Kf&& k, Zf&& z, const T& x) {
    using R = decltype(k(k(z(cons()), x.head()), x));
    if (x.null()) return R(z(T()));
    return k(k(z(cons()), x.head()), x.tail());
  }
  template <class Kf, class Zf>
  [[nodiscard]] static auto gunfold(Kf&& k, Zf&& z, const Constr& c) {
    using R = decltype(k(k(z(cons()), Tag<A>{}), Tag<T>{}));
    if (constrIndex(c) == 1) return R(z(T()));
    return k(k(z(cons()), Tag<A>{}), Tag<T>{});
  }
  template <class TK, class R, class F>
  [[nodiscard]] static std::optional<R> dataCast1(F&& f) {
    if constexpr (std::is_same_v<Ap<TK, A>, T>) {
      return f(Tag<A>{});
    } else {
      return std::nullopt;
    }
  }
};

// Vectors: one constructor "fromList" whose child is the element list, as for
// other containers that do not expose their layout; each list step is constant time.
template <class A>
struct Data<std::vector<A>> : DataDefaults<std::vector<A>> {
  using T = std::vector<A>;
  [[nodiscard]] static TypeRep typeRep() { return mkTyConApp(platformTyCon("Vector", 1), {Data<A>::typeRep()}); }
  [[nodiscard]] static const DataType& dataTypeOf(const T&) {
    static constinit orlith::BuiltOnce<DataType> dt;
    return dt.get([] { return DataType("Platform.Vector", std::vector<ConstrSpec>{{"fromList", {}}}); });
  }
  [[nodiscard]] static Constr toConstr(const T& x) { return dataTypeOf(x).indexConstr(1); }
  [[nodiscard]] static auto ctor() {
    return [](const List<A>& xs) { return xs.toVector(); };
  }
  template <class Kf, class Zf>
  [[nodiscard]] static auto gfoldl(Kf&& k, Zf&& z, const T& x) {
    return k(z(ctor()), List<A>::fromVector(x));
  }
  template <class Kf, class Zf>
  [[nodiscard]] static auto gunfold(Kf&& k, Zf&& z, const Constr& c) {
    constrIndex(c);
    return k(z(ctor()), Tag<List<A>>{});
  }
  template <class TK, class R, class F>
  [[nodiscard]] static std::optional<R> dataCast1(F&& f) {
    if constexpr (std::is_same_v<Ap<TK, A>, T>) {
      return f(Tag<A>{});
    } else {
      return std::nullopt;
    }
  }
};

}  // namespace orlith
