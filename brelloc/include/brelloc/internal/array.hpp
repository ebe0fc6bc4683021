#pragma once
// Small fixed-length arrays of element references, each slot possibly deferred.
//
// An array is one reference-counted block holding its count and its slots
// (orlith::Lazy<T> handles). `Array<T>` is the immutable view, `MArray<T>` the
// mutable one over the same kind of block: a fresh MArray is written, then frozen
// in place. Nothing checks positions or counts: staying in range is the caller's
// duty (debug builds assert it). Functions given to these operations receive the
// slot handles, not evaluated; only the Strict forms evaluate what they store or
// accumulate.
#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "brelloc/internal/errors.hpp"
#include "orlith/text/expr.hpp"
#include "orlith/capability/functor.hpp"
#include "orlith/value/lazy.hpp"
#include "orlith/capability/monoid.hpp"
#include "orlith/text/show.hpp"
#include "orlith/value/unit.hpp"
#include "orlith/value/lifetime.hpp"

namespace brelloc::internal::array {

template <class T>
using Elem = orlith::Lazy<T>;

// The placeholder of slots about to be written: evaluating it raises
// "Brelloc.HashMap.Internal.Array: Undefined element" (every time). One cell per T,
// failed when it is made, so that forcing it never waits (Lazy::settledNow).
template <class T>
[[nodiscard]] const Elem<T>& undefinedElem() {
  static constinit orlith::BuiltOnce<Elem<T>> cell;
  return cell.get([] { return Elem<T>::settledNow([]() -> T { throw undefinedElementError(); }); });
}

namespace detail {

template <class T>
struct Block {
  std::atomic<std::uint32_t> rc{1};
  std::int64_t count;

  explicit Block(std::int64_t n) : count(n) {}
  Elem<T>* slots() { return std::launder(reinterpret_cast<Elem<T>*>(this + 1)); }

  static Block* allocate(std::int64_t n, const Elem<T>& fill) {
    static_assert(alignof(Elem<T>) <= alignof(Block));
    void* mem = ::operator new(sizeof(Block) + sizeof(Elem<T>) * static_cast<std::size_t>(n));
    Block* b = ::new (mem) Block(n);
    for (std::int64_t i = 0; i < n; ++i) ::new (static_cast<void*>(b->raw() + i)) Elem<T>(fill);
    return b;
  }
  // A copy of slots [off, off + n) of src.
  static Block* copyOf(Block* src, std::int64_t off, std::int64_t n) {
    void* mem = ::operator new(sizeof(Block) + sizeof(Elem<T>) * static_cast<std::size_t>(n));
    Block* b = ::new (mem) Block(n);
    for (std::int64_t i = 0; i < n; ++i) ::new (static_cast<void*>(b->raw() + i)) Elem<T>(src->slots()[off + i]);
    return b;
  }
  void shrinkTo(std::int64_t n) {
    for (std::int64_t i = n; i < count; ++i) slots()[i].~Elem<T>();
    count = n;
  }
  static void retain(Block* b) { b->rc.fetch_add(1, std::memory_order_relaxed); }
  static void release(Block* b) {
    if (b->rc.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    for (std::int64_t i = 0; i < b->count; ++i) b->slots()[i].~Elem<T>();
    b->~Block();
    ::operator delete(static_cast<void*>(b));
  }

 private:
  Elem<T>* raw() { return reinterpret_cast<Elem<T>*>(this + 1); }
};

template <class T>
class Handle {
 public:
  explicit Handle(Block<T>* b) noexcept : b_(b) {}
  Handle(const Handle& o) noexcept : b_(o.b_) { Block<T>::retain(b_); }
  Handle(Handle&& o) noexcept : b_(std::exchange(o.b_, nullptr)) {}
  Handle& operator=(Handle o) noexcept {
    std::swap(b_, o.b_);
    return *this;
  }
  ~Handle() {
    if (b_) Block<T>::release(b_);
  }
  Block<T>* block() const noexcept { return b_; }

 private:
  Block<T>* b_;
};

}  // namespace detail

template <class T>
class MArray;

// An immutable array (`unArray` is the block it wraps).
template <class T>
class Array {
 public:
  using value_type = T;
  [[nodiscard]] std::int64_t size() const noexcept { return h_.block()->count; }
  [[nodiscard]] const Elem<T>& operator[](std::int64_t i) const noexcept {
    assert(i >= 0 && i < size());
    return h_.block()->slots()[i];
  }
  [[nodiscard]] const Elem<T>* begin() const noexcept { return h_.block()->slots(); }
  [[nodiscard]] const Elem<T>* end() const noexcept { return h_.block()->slots() + size(); }
  [[nodiscard]] const void* unArray() const noexcept { return h_.block(); }

 private:
  friend class MArray<T>;
  explicit Array(detail::Handle<T> h) noexcept : h_(std::move(h)) {}
  detail::Handle<T> h_;
};

// A mutable array; written only by the code that created or thawed it.
template <class T>
class MArray {
 public:
  explicit MArray(detail::Block<T>* b) noexcept : h_(b) {}
  [[nodiscard]] std::int64_t size() const noexcept { return h_.block()->count; }
  [[nodiscard]] Elem<T>& operator[](std::int64_t i) const noexcept {
    assert(i >= 0 && i < size());
    return h_.block()->slots()[i];
  }
  [[nodiscard]] const void* unMArray() const noexcept { return h_.block(); }
  // Freezing in place: the result shares this storage.
  [[nodiscard]] Array<T> freeze() const noexcept { return Array<T>(h_); }
  [[nodiscard]] static MArray thawInPlace(const Array<T>& a) noexcept { return MArray(a.h_); }
  detail::Block<T>* block() const noexcept { return h_.block(); }

 private:
  explicit MArray(detail::Handle<T> h) noexcept : h_(std::move(h)) {}
  detail::Handle<T> h_;
};

// ---- size, access, identity ----

template <class T>
[[nodiscard]] std::int64_t length(const Array<T>& a) noexcept {
  return a.size();
}
template <class T>
[[nodiscard]] std::int64_t lengthM(const MArray<T>& a) noexcept {
  return a.size();
}
// index: the element of slot i, evaluated.
template <class T>
[[nodiscard]] const T& index(const Array<T>& a, std::int64_t i) {
  return a[i].force();
}
// index#: the element of slot i as stored, not evaluated.
template <class T>
[[nodiscard]] Elem<T> indexValue(const Array<T>& a, std::int64_t i) {
  return a[i];
}
template <class T>
[[nodiscard]] Elem<T> indexM(const Array<T>& a, std::int64_t i) {
  return a[i];
}
template <class T>
[[nodiscard]] Elem<T> read(const MArray<T>& a, std::int64_t i) {
  return a[i];
}
template <class T>
orlith::Unit write(const MArray<T>& a, std::int64_t i, Elem<T> x) {
  a[i] = std::move(x);
  return {};
}
template <class T>
[[nodiscard]] bool unsafeSameArray(const Array<T>& a, const Array<T>& b) noexcept {
  return a.unArray() == b.unArray();
}

// ---- creation and conversion ----

// new: n slots, each holding x.
template <class T>
[[nodiscard]] MArray<T> newFilled(std::int64_t n, const Elem<T>& x) {
  return MArray<T>(detail::Block<T>::allocate(n, x));
}
template <class T>
[[nodiscard]] MArray<T> new_(std::int64_t n) {
  return newFilled<T>(n, undefinedElem<T>());
}
template <class T>
[[nodiscard]] Array<T> singleton(Elem<T> x) {
  return newFilled<T>(1, x).freeze();
}
template <class T>
[[nodiscard]] Array<T> singletonM(Elem<T> x) {
  return singleton<T>(std::move(x));
}
template <class T>
[[nodiscard]] Array<T> pair(Elem<T> x, Elem<T> y) {
  MArray<T> m = newFilled<T>(2, x);
  m[1] = std::move(y);
  return m.freeze();
}
// n slots written from the list in order; slots past its end keep undefinedElem.
template <class T>
[[nodiscard]] Array<T> fromList(std::int64_t n, const std::vector<Elem<T>>& xs) {
  MArray<T> m = new_<T>(n);
  for (std::int64_t i = 0; i < n && i < static_cast<std::int64_t>(xs.size()); ++i) m[i] = xs[static_cast<std::size_t>(i)];
  return m.freeze();
}
// fromList': each element evaluated just before it is written, in list order.
template <class T>
[[nodiscard]] Array<T> fromListStrict(std::int64_t n, const std::vector<Elem<T>>& xs) {
  MArray<T> m = new_<T>(n);
  for (std::int64_t i = 0; i < n && i < static_cast<std::int64_t>(xs.size()); ++i) {
    xs[static_cast<std::size_t>(i)].force();
    m[i] = xs[static_cast<std::size_t>(i)];
  }
  return m.freeze();
}
template <class T, class Action>
[[nodiscard]] Array<T> run(Action&& action) {
  return std::invoke(action).freeze();
}
template <class T>
[[nodiscard]] Array<T> unsafeFreeze(const MArray<T>& m) noexcept {
  return m.freeze();
}
template <class T>
[[nodiscard]] MArray<T> unsafeThaw(const Array<T>& a) noexcept {
  return MArray<T>::thawInPlace(a);
}
template <class T>
[[nodiscard]] MArray<T> thaw(const Array<T>& a, std::int64_t o, std::int64_t n) {
  return MArray<T>(detail::Block<T>::copyOf(unsafeThaw(a).block(), o, n));
}
template <class T>
[[nodiscard]] Array<T> trim(const MArray<T>& m, std::int64_t n) {
  return MArray<T>(detail::Block<T>::copyOf(m.block(), 0, n)).freeze();
}
template <class T>
MArray<T> shrink(const MArray<T>& m, std::int64_t n) {
  assert(n <= m.size());
  m.block()->shrinkTo(n);
  return m;
}
template <class T>
orlith::Unit copy(const Array<T>& src, std::int64_t so, const MArray<T>& dst, std::int64_t d, std::int64_t k) {
  for (std::int64_t i = 0; i < k; ++i) dst[d + i] = src[so + i];
  return {};
}
template <class T>
orlith::Unit copyM(const MArray<T>& src, std::int64_t so, const MArray<T>& dst, std::int64_t d, std::int64_t k) {
  for (std::int64_t i = 0; i < k; ++i) dst[d + i] = src[so + i];
  return {};
}

// ---- persistent updates ----

template <class T>
[[nodiscard]] Array<T> update(const Array<T>& a, std::int64_t i, Elem<T> x) {
  MArray<T> m = thaw(a, 0, a.size());
  m[i] = std::move(x);
  return m.freeze();
}
// updateWith': y = f(slot i) is computed (and so evaluated) before anything is copied.
template <class T, class F>
[[nodiscard]] Array<T> updateWithStrict(const Array<T>& a, std::int64_t i, F&& f) {
  Elem<T> y = Elem<T>::value(std::invoke(f, a[i]));
  return update(a, i, std::move(y));
}
template <class T>
[[nodiscard]] Array<T> snoc(const Array<T>& a, Elem<T> x) {
  const std::int64_t n = a.size();
  MArray<T> m = newFilled<T>(n + 1, x);
  copy(a, 0, m, 0, n);
  return m.freeze();
}
// i = 0 prepends, i = n appends.
template <class T>
[[nodiscard]] Array<T> insert(const Array<T>& a, std::int64_t i, Elem<T> x) {
  const std::int64_t n = a.size();
  MArray<T> m = newFilled<T>(n + 1, x);
  copy(a, 0, m, 0, i);
  copy(a, i, m, i + 1, n - i);
  return m.freeze();
}
template <class T>
[[nodiscard]] Array<T> insertM(const Array<T>& a, std::int64_t i, Elem<T> x) {
  return insert(a, i, std::move(x));
}
template <class T>
[[nodiscard]] Array<T> delete_(const Array<T>& a, std::int64_t i) {
  const std::int64_t n = a.size();
  MArray<T> m = new_<T>(n - 1);
  copy(a, 0, m, 0, i);
  copy(a, i + 1, m, i, n - i - 1);
  return m.freeze();
}
// Writes into a itself: only for an array nothing else can observe yet.
template <class T>
orlith::Unit unsafeUpdateM(const Array<T>& a, std::int64_t i, Elem<T> x) {
  unsafeThaw(a)[i] = std::move(x);
  return {};
}

// ---- mapping and traversal ----

// Slot i holds the deferred f(slot i); nothing is evaluated.
template <class T, class F>
[[nodiscard]] auto map(F f, const Array<T>& a) {
  using U = std::decay_t<std::invoke_result_t<F&, const Elem<T>&>>;
  MArray<U> m = new_<U>(a.size());
  for (std::int64_t i = 0; i < a.size(); ++i) m[i] = Elem<U>::defer([f, x = a[i]] { return std::invoke(f, x); });
  return m.freeze();
}
// map': f(slot i) computed and stored in index order.
template <class T, class F>
[[nodiscard]] auto mapStrict(F f, const Array<T>& a) {
  using U = std::decay_t<std::invoke_result_t<F&, const Elem<T>&>>;
  MArray<U> m = new_<U>(a.size());
  for (std::int64_t i = 0; i < a.size(); ++i) m[i] = Elem<U>::value(std::invoke(f, a[i]));
  return m.freeze();
}

namespace detail {
// The value type of an effect: the first template argument (the second for Const).
template <class A>
struct EffectValue;
template <template <class...> class C, class A, class... R>
struct EffectValue<C<A, R...>> {
  using type = A;
};
template <class M, class A>
struct EffectValue<orlith::Const<M, A>> {
  using type = A;
};
}  // namespace detail

// traverse: f(slot i) gives an effect of kind tag K; the effects are combined in
// index order, right-nested through liftA2 (the rest passed unevaluated, so f is
// not applied past an effect that ends the computation early), and the array is allocated and written
// only when the combined effect's value is computed (each time it is). f is applied
// to the slots in index order. U, the produced value type, is deduced from the
// effect's first template argument unless given.
template <class K, class U = void, class T, class F>
[[nodiscard]] auto traverse(F f, const Array<T>& a) {
  using FU = std::decay_t<std::invoke_result_t<F&, const Elem<T>&>>;
  using Val = std::conditional_t<std::is_void_v<U>, typename detail::EffectValue<FU>::type, U>;
  using Writer = std::function<void(const MArray<Val>&)>;
  // The chain from slot i: f(slot i) `liftA2` (the chain from i + 1), the rest handed
  // over unevaluated so an effect that stops early leaves the later slots alone.
  auto step = [](std::int64_t i) {
    return [i](const Val& v, const Writer& rest) -> Writer {
      return [i, v, rest](const MArray<Val>& m) {
        m[i] = Elem<Val>::value(v);
        rest(m);
      };
    };
  };
  using Chain = decltype(orlith::Applicative<K>::pure(Writer()));
  std::function<Chain(std::int64_t)> chain = [&](std::int64_t i) -> Chain {
    if (i == a.size()) return orlith::Applicative<K>::pure(Writer([](const MArray<Val>&) {}));
    return orlith::liftA2Deferred<K>(step(i), std::invoke(f, a[i]), [&chain, i] { return chain(i + 1); });
  };
  auto acc = chain(0);
  const std::int64_t n = a.size();
  return orlith::Functor<K>::fmap(
      [n](const Writer& w) {
        MArray<Val> m = new_<Val>(n);
        w(m);
        return m.freeze();
      },
      acc);
}
// traverse': the produced values are stored evaluated (as every C++ value is).
template <class K, class U = void, class T, class F>
[[nodiscard]] auto traverseStrict(F f, const Array<T>& a) {
  return traverse<K, U>(std::move(f), a);
}
// traverseST / traverseIO: f(slot i) runs in index order, its result stored.
template <class T, class F>
auto traverseST(F f, const Array<T>& a) {
  return mapStrict(std::move(f), a);
}
template <class T, class F>
auto traverseIO(F f, const Array<T>& a) {
  return mapStrict(std::move(f), a);
}

// ---- folds, views, comparisons ----

namespace detail {
template <class Z>
decltype(auto) forceArg(const Z& z) {
  if constexpr (requires { z.force(); }) {
    return z.force();
  } else {
    return (z);
  }
}
template <class Z>
using Forced = std::decay_t<decltype(forceArg(std::declval<const Z&>()))>;
}  // namespace detail

// foldl': z evaluated first (also for an empty array), then acc = f(acc, slot i) from slot 0.
template <class T, class F, class Z>
[[nodiscard]] auto foldlStrict(F f, const Z& z, const Array<T>& a) {
  detail::Forced<Z> acc = detail::forceArg(z);
  for (const Elem<T>& x : a) acc = std::invoke(f, std::as_const(acc), x);
  return acc;
}
// foldr': z evaluated first, then acc = f(slot i, acc) from the last slot down.
template <class T, class F, class Z>
[[nodiscard]] auto foldrStrict(F f, const Z& z, const Array<T>& a) {
  detail::Forced<Z> acc = detail::forceArg(z);
  for (std::int64_t i = a.size() - 1; i >= 0; --i) acc = std::invoke(f, a[i], std::as_const(acc));
  return acc;
}
// foldr: f(slot 0, r(1)) with r(i) the deferred f(slot i, r(i+1)) and r(n) = z;
// only the first application is made at once. f: (const Elem<T>&, const Elem<B>&) -> B.
template <class B, class T, class F>
[[nodiscard]] B foldr(F f, Elem<B> z, const Array<T>& a) {
  if (a.size() == 0) return z.force();
  Elem<B> rest = std::move(z);
  for (std::int64_t i = a.size() - 1; i >= 1; --i) {
    rest = Elem<B>::defer([f, x = a[i], r = rest] { return std::invoke(f, x, r); });
  }
  return std::invoke(f, a[0], rest);
}
// foldl: f(l(n-2), slot n-1) with l(i) the deferred f(l(i-1), slot i) and l(-1) = z;
// the application for the last slot is made first. f: (const Elem<B>&, const Elem<T>&) -> B.
template <class B, class T, class F>
[[nodiscard]] B foldl(F f, Elem<B> z, const Array<T>& a) {
  if (a.size() == 0) return z.force();
  Elem<B> acc = std::move(z);
  for (std::int64_t i = 0; i + 1 < a.size(); ++i) {
    acc = Elem<B>::defer([f, x = a[i], l = acc] { return std::invoke(f, l, x); });
  }
  return std::invoke(f, acc, a[a.size() - 1]);
}
// foldMap: mempty only for an empty array; otherwise mappend(f(x0), mappend(f(x1), ... f(xlast))).
template <class M, class T, class F>
[[nodiscard]] M foldMap(F f, const Array<T>& a) {
  if (a.size() == 0) return orlith::Monoid<M>::mempty();
  std::vector<M> parts;
  parts.reserve(static_cast<std::size_t>(a.size()));
  for (const Elem<T>& x : a) parts.push_back(std::invoke(f, x));
  M acc = std::move(parts.back());
  for (std::size_t i = parts.size() - 1; i-- > 0;) acc = orlith::Monoid<M>::mappend(parts[i], acc);
  return acc;
}
// Stops at the first false.
template <class T, class P>
[[nodiscard]] bool all(P p, const Array<T>& a) {
  for (const Elem<T>& x : a) {
    if (!std::invoke(p, x)) return false;
  }
  return true;
}
// The slots in index order, not evaluated.
template <class T>
[[nodiscard]] std::vector<Elem<T>> toList(const Array<T>& a) {
  return std::vector<Elem<T>>(a.begin(), a.end());
}
// Counts compared first; then r(a[i], b[i]) in order, stopping at the first false.
template <class T, class U, class R>
[[nodiscard]] bool sameArray1(R r, const Array<T>& a, const Array<U>& b) {
  if (a.size() != b.size()) return false;
  for (std::int64_t i = 0; i < a.size(); ++i) {
    if (!std::invoke(r, a[i], b[i])) return false;
  }
  return true;
}
// Deep evaluation: here, evaluating each slot in order (elements are plain values once forced).
template <class T>
orlith::Unit rnfArray(const Array<T>& a) {
  for (const Elem<T>& x : a) x.force();
  return {};
}
template <class T, class F>
orlith::Unit liftRnfArray(F rnf, const Array<T>& a) {
  for (const Elem<T>& x : a) std::invoke(rnf, x);
  return {};
}

// ---- 32-slot child arrays ----

template <class T>
[[nodiscard]] Array<T> update32(const Array<T>& a, std::int64_t i, Elem<T> e) {
  MArray<T> m = thaw(a, 0, 32);
  m[i] = std::move(e);
  return m.freeze();
}
template <class T>
[[nodiscard]] Array<T> update32M(const Array<T>& a, std::int64_t i, Elem<T> e) {
  return update32(a, i, std::move(e));
}
// update32With': g(slot i) computed before the copy.
template <class T, class G>
[[nodiscard]] Array<T> update32WithStrict(const Array<T>& a, std::int64_t i, G&& g) {
  Elem<T> y = Elem<T>::value(std::invoke(g, a[i]));
  return update32(a, i, std::move(y));
}

// ---- source rendering ----

// The rendering of an array of n rendered elements: `fromList'` applied to the
// count and to the list of the elements.
[[nodiscard]] inline orlith::Expr fromListExpr(std::vector<orlith::Expr> items) {
  const auto n = static_cast<std::int64_t>(items.size());
  static constinit orlith::BuiltOnce<std::shared_ptr<const orlith::Name>> name;
  const std::shared_ptr<const orlith::Name>& fromList = name.get([] {
    return std::make_shared<const orlith::Name>(
        orlith::Name{"var", packageId, "Brelloc.HashMap.Internal.Array", "fromList'"});
  });
  return orlith::Expr::app(orlith::Expr::app(orlith::Expr::var(fromList), orlith::Expr::integer(n)),
                           orlith::Expr::list(std::move(items)));
}

template <class T>
[[nodiscard]] orlith::TypedExpr liftTyped(const Array<T>& a) {
  std::vector<orlith::Expr> items;
  items.reserve(static_cast<std::size_t>(a.size()));
  for (const Elem<T>& x : a) items.push_back(orlith::Lift<T>::lift(x.force()));
  return orlith::TypedExpr{fromListExpr(std::move(items))};
}
template <class T>
[[nodiscard]] orlith::Expr lift(const Array<T>& a) {
  return liftTyped(a).expr;
}

}  // namespace brelloc::internal::array

// Printing: the element list in the element type's own list form, whatever the precedence.
template <class T>
struct orlith::Show<brelloc::internal::array::Array<T>> {
  static void showsPrec(int, const brelloc::internal::array::Array<T>& a, std::string& out) {
    std::vector<T> xs;
    xs.reserve(static_cast<std::size_t>(a.size()));
    for (const auto& x : a) xs.push_back(x.force());
    orlith::showList<T>(xs.begin(), xs.end(), out);
  }
};

template <class T>
struct orlith::Lift<brelloc::internal::array::Array<T>> {
  static orlith::Expr lift(const brelloc::internal::array::Array<T>& a) { return brelloc::internal::array::lift(a); }
};
