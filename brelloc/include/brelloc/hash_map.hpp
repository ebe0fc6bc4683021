#pragma once
#include "orlith/cxx20.hpp"
// brelloc::HashMap: a persistent hash map stored as a hash array mapped trie.
//
//   #include "brelloc/hash_map.hpp"
//
//   using Map = brelloc::HashMap<std::string, int>;
//   Map v1 = brelloc::fromList<std::string, int>({{"apple", 3}, {"pear", 5}});
//   Map v2 = brelloc::insert<std::string, int>("fig", 7, v1);   // v1 is unchanged
//   std::optional<int> n = brelloc::lookup("fig", v2);           // 7
//   Map v3 = brelloc::delete_("pear", v2);
//   for (auto e : v3) use(e.first, e.second);
//
// Cost: lookup, insert and delete_ walk one path of at most 13 levels (5 hash bits a
// level) and copy only the nodes on it, so every older version stays valid and shares
// all the rest; size() walks the whole map. Whole-map operations (union_, filter, map,
// the folds) visit every entry once. Keys need operator== and a
// orlith::Hashable<K> specialisation; a missing one is reported where the map type is
// used. Maps may be read from any number of threads at once.
//
// Values are stored as passed: a plain value is stored evaluated, a
// orlith::Lazy<V> is stored as that very cell and evaluated on first read. The
// combining forms (insertWith, adjust, fromListWith, fromListWithKey) store a
// deferred application of the caller's function. Keys use operator== and
// orlith::Hashable<K>.
//
// This header gives the map, its single-key and whole-map operations, equality,
// ordering and hashing. Printed and parsed forms are in brelloc/text.hpp,
// reflection in brelloc/data.hpp, deep evaluation in brelloc/nfdata.hpp, source
// rendering in brelloc/lift.hpp; brelloc/brelloc.hpp includes everything.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "brelloc/internal/errors.hpp"
#include "brelloc/internal/hash_map_type.hpp"
#include "orlith/capability/functor.hpp"
#include "orlith/capability/invoke.hpp"
#include "orlith/value/lazy.hpp"
#include "orlith/value/unit.hpp"
#include "orlith/value/lifetime.hpp"

namespace brelloc {

using internal::Hash;

// Result of the lookup that reports where the key sits: absent, or the stored value
// (not evaluated) with its position in a collision node (-1 in a leaf).
template <class V>
struct LookupRes {
  std::optional<Value<V>> value;
  std::int64_t position = 0;

  [[nodiscard]] static LookupRes Absent() { return LookupRes{}; }
  [[nodiscard]] static LookupRes Present(Value<V> v, std::int64_t pos) { return LookupRes{std::move(v), pos}; }
  [[nodiscard]] bool isPresent() const noexcept { return value.has_value(); }
};

// The caller's call-stack context for `at`.
struct CallContext {
  orlith::CallStack stack;
  bool frozen = false;
};

// The entry of a key as the raw alteration functions see it: computed on demand.
template <class V>
using Entry = orlith::Lazy<std::optional<Value<V>>>;

namespace internal {

template <class T>
using Id = std::type_identity_t<T>;

// The stored value of k (hash h), or null; for the lookups that need no position.
template <class K, class V>
const Value<V>* findValue(Hash h, const K& k, const HashMap<K, V>& m) {
  std::int64_t pos = 0;
  return lookupNode(h, k, rootOf(m), &pos);
}

template <class K, class V>
std::optional<Value<V>> lookupEntry(Hash h, const K& k, const HashMap<K, V>& m) {
  const Value<V>* v = findValue(h, k, m);
  if (!v) return std::nullopt;
  return *v;
}

template <class V>
std::optional<Value<V>> toStored(std::optional<Value<V>> r) {
  return r;
}
template <class V>
std::optional<Value<V>> toStored(const std::optional<V>& r) {
  if (!r) return std::nullopt;
  return Value<V>(*r);
}

template <class V>
std::optional<V> forced(const std::optional<Value<V>>& e) {
  if (!e) return std::nullopt;
  return e->force();
}

// Calls an alteration function: a raw one receives the entry cell, a plain one
// receives the evaluated optional value (which runs the lookup).
template <class V, class F>
decltype(auto) callAlter(F& f, const brelloc::Entry<V>& entry) {
  if constexpr (std::is_invocable_v<F&, const brelloc::Entry<V>&>) {
    return orlith::invoke(f, entry);
  } else {
    return orlith::invoke(f, forced<V>(entry.force()));
  }
}


// A hash the caller hands in for k. An integer key's entry keeps no hash word and
// recomputes it from the key, so any other hash would file the entry where its own
// hash does not lead: refused before anything is built.
template <class K>
Hash givenHash(Hash h, const K& k) {
  if constexpr (hashFromKey<K>) {
    if (h != hash(k)) throw std::invalid_argument("brelloc: the hash given is not the hash of the key");
  }
  return h;
}
}  // namespace internal

// ---- construction and insertion ----

template <class K, class V>
[[nodiscard]] HashMap<K, V> empty() {
  return HashMap<K, V>();
}

template <class K, class V>
[[nodiscard]] HashMap<K, V> singleton(K k, V v) {
  const Hash h = internal::hash(k);
  return internal::adoptRoot(internal::newLeaf<K, V>(h, std::move(k), Value<V>(std::move(v))));
}
template <class K, class V>
[[nodiscard]] HashMap<K, V> singleton(K k, orlith::Lazy<V> v) {
  const Hash h = internal::hash(k);
  return internal::adoptRoot(internal::newLeaf<K, V>(h, std::move(k), Value<V>(std::move(v))));
}

// insert': insertion with the hash of k given.
template <class K, class V>
[[nodiscard]] HashMap<K, V> insertHashed(Hash h, const internal::Id<K>& k, const internal::Id<Value<V>>& v, const HashMap<K, V>& m) {
  return internal::adoptRoot(internal::insertNode<K, V>(internal::givenHash(h, k), k, v, internal::rootOf(m)));
}

// The very same map when k sits in a leaf whose value is the very same object as v.
template <class K, class V>
[[nodiscard]] HashMap<K, V> insert(const internal::Id<K>& k, const internal::Id<Value<V>>& v, const HashMap<K, V>& m) {
  return internal::adoptRoot(internal::insertNode<K, V>(internal::hash(k), k, v, internal::rootOf(m)));
}

// Requires k absent from m and h its hash; compares no keys.
template <class K, class V>
[[nodiscard]] HashMap<K, V> insertNewKey(Hash h, const internal::Id<K>& k, const internal::Id<Value<V>>& v, const HashMap<K, V>& m) {
  return internal::adoptRoot(internal::insertNewKeyNode<K, V>(internal::givenHash(h, k), k, v, internal::rootOf(m)));
}

// Requires p and h from lookupRecordCollision of k in this very map.
template <class K, class V>
[[nodiscard]] HashMap<K, V> insertKeyExists(std::int64_t p, Hash h, const internal::Id<K>& k, const internal::Id<Value<V>>& v,
                              const HashMap<K, V>& m) {
  return internal::adoptRoot(internal::insertKeyExistsNode<K, V>(p, internal::givenHash(h, k), k, v, internal::rootOf(m)));
}

// ---- lookup ----

template <class K, class V>
[[nodiscard]] LookupRes<V> lookupRecordCollision(Hash h, const internal::Id<K>& k, const HashMap<K, V>& m) {
  std::int64_t pos = 0;
  const Value<V>* v = internal::lookupNode(h, k, internal::rootOf(m), &pos);
  if (!v) return LookupRes<V>::Absent();
  return LookupRes<V>::Present(*v, pos);
}

// lookup#: the stored value, not evaluated.
template <class K, class V>
[[nodiscard]] std::optional<Value<V>> lookupValue(const internal::Id<K>& k, const HashMap<K, V>& m) {
  return internal::lookupEntry(internal::hash(k), k, m);
}

// lookup': lookup with the hash of k given.
template <class K, class V>
[[nodiscard]] std::optional<V> lookupHashed(Hash h, const internal::Id<K>& k, const HashMap<K, V>& m) {
  // Reads the stored value in place: no copy of a deferred cell's handle on this path.
  const Value<V>* v = internal::findValue(h, k, m);
  if (!v) return std::nullopt;
  return v->force();
}

template <class K, class V>
[[nodiscard]] std::optional<V> lookup(const internal::Id<K>& k, const HashMap<K, V>& m) {
  return lookupHashed(internal::hash(k), k, m);
}

template <class K, class V>
[[nodiscard]] bool member(const internal::Id<K>& k, const HashMap<K, V>& m) {
  return internal::findValue(internal::hash(k), k, m) != nullptr;
}

// !?: the map first, then the key.
template <class K, class V>
[[nodiscard]] std::optional<V> atMaybe(const HashMap<K, V>& m, const internal::Id<K>& k) {
  return lookup(k, m);
}

template <class K, class V>
[[nodiscard]] V findWithDefault(const internal::Id<V>& d, const internal::Id<K>& k, const HashMap<K, V>& m) {
  const Value<V>* v = internal::findValue(internal::hash(k), k, m);
  return v ? v->force() : d;
}

template <class K, class V>
[[nodiscard]] V lookupDefault(const internal::Id<V>& d, const internal::Id<K>& k, const HashMap<K, V>& m) {
  return findWithDefault(d, k, m);
}

// !: the value of k; a missing key raises "Brelloc.HashMap.Internal.(!): key not found".
template <class K, class V>
[[nodiscard]] const V& at(const HashMap<K, V>& m, const internal::Id<K>& k, const CallContext& caller = {}) {
  const Value<V>* v = internal::findValue(internal::hash(k), k, m);
  if (!v) throw internal::keyNotFoundError(caller.stack, caller.frozen);
  return v->force();
}

template <class K, class V>
[[nodiscard]] bool null(const HashMap<K, V>& m) noexcept {
  return m.empty();
}

// Number of entries; walks the whole map.
template <class K, class V>
[[nodiscard]] std::int64_t size(const HashMap<K, V>& m) {
  return m.size();
}

// ---- deletion ----

// delete': the very same map when the key is absent.
template <class K, class V>
[[nodiscard]] HashMap<K, V> deleteHashed(Hash h, const internal::Id<K>& k, const HashMap<K, V>& m) {
  return internal::adoptRoot(internal::deleteNode<K, V>(h, k, internal::rootOf(m)));
}

template <class K, class V>
[[nodiscard]] HashMap<K, V> delete_(const internal::Id<K>& k, const HashMap<K, V>& m) {
  return deleteHashed(internal::hash(k), k, m);
}

// Requires p and h from lookupRecordCollision of k in this very map; compares nothing.
template <class K, class V>
[[nodiscard]] HashMap<K, V> deleteKeyExists(std::int64_t p, Hash h, const internal::Id<K>&, const HashMap<K, V>& m) {
  return internal::adoptRoot(internal::deleteKeyExistsNode<K, V>(p, h, internal::rootOf(m)));
}

// ---- combining insertion and adjustment ----

// x when k is absent, f(stored) otherwise; f returning the very same stored value
// keeps the map. f: const Value<V>& -> Value<V>.
template <class K, class V, class F>
[[nodiscard]] HashMap<K, V> insertModifying(const internal::Id<Value<V>>& x, F f, const internal::Id<K>& k, const HashMap<K, V>& m) {
  const Hash h = internal::hash(k);
  auto fn = [&f](const Value<V>& y) -> Value<V> { return orlith::invoke(f, y); };
  return internal::adoptRoot(
      internal::Upsert<K, V, internal::Present::Modify, false, decltype(fn)>{h, k, x, fn}.run(internal::rootOf(m),
                                                                                               false));
}

namespace internal {
// A new cell computing f(inputs...) on first use, the inputs forced without recursion.
template <class V, class F, class... A>
Value<V> deferApply(const F& f, const Value<A>&... in) {
  return Value<V>(orlith::Lazy<V>::deferOn(f, in.toLazy()...));
}
}  // namespace internal

// v when k is absent, otherwise a deferred f(v, stored); f is not called here.
template <class K, class V, class F>
[[nodiscard]] HashMap<K, V> insertWith(F f, const internal::Id<K>& k, const internal::Id<Value<V>>& v, const HashMap<K, V>& m) {
  return insertModifying<K, V>(
      v, [&](const Value<V>& y) { return internal::deferApply<V>(f, v, y); }, k, m);
}

// adjust#: f(stored) replaces a present key's value; the very same value or an
// absent key gives the very same map. f: const Value<V>& -> Value<V>.
template <class K, class V, class F>
[[nodiscard]] HashMap<K, V> adjustValue(F f, const internal::Id<K>& k, const HashMap<K, V>& m) {
  const Hash h = internal::hash(k);  // hashed first, also for the empty map
  internal::Node<K, V>* root = internal::rootOf(m);
  if (!root) return m;
  auto fn = [&f](const Value<V>& y) -> Value<V> { return orlith::invoke(f, y); };
  return internal::adoptRoot(internal::adjustGo<K, V>(h, k, fn, 0, root));
}

// A present key's value becomes a deferred f(stored).
template <class K, class V, class F>
[[nodiscard]] HashMap<K, V> adjust(F f, const internal::Id<K>& k, const HashMap<K, V>& m) {
  return adjustValue<K, V>([&](const Value<V>& y) { return internal::deferApply<V>(f, y); }, k, m);
}

// ---- alteration ----

// f: std::optional<V> -> std::optional<V>, or the raw form
// const Entry<V>& -> std::optional<Value<V>> (the lookup runs only if f reads the entry).
template <class K, class V, class F>
[[nodiscard]] HashMap<K, V> alter(F f, const internal::Id<K>& k, const HashMap<K, V>& m) {
  Entry<V> entry = Entry<V>::defer([k = K(k), m] { return lookupValue<K, V>(k, m); });
  std::optional<Value<V>> r = internal::toStored<V>(internal::callAlter<V>(f, entry));
  if (!r) return delete_<K, V>(k, m);
  return insert<K, V>(k, *r, m);
}

// f is applied only to a present value. f: const V& -> std::optional<V>, or the raw
// form const Value<V>& -> std::optional<Value<V>>.
template <class K, class V, class F>
[[nodiscard]] HashMap<K, V> update(F f, const internal::Id<K>& k, const HashMap<K, V>& m) {
  return alter<K, V>(
      [&f](const Entry<V>& e) -> std::optional<Value<V>> {
        const std::optional<Value<V>>& cur = e.force();
        if (!cur) return std::nullopt;
        if constexpr (std::is_invocable_v<F&, const Value<V>&>) {
          return internal::toStored<V>(orlith::invoke(f, *cur));
        } else {
          return internal::toStored<V>(orlith::invoke(f, cur->force()));
        }
      },
      k, m);
}

// The effectful alteration: f returns the wanted entry inside the effect of kind
// tag T; the new map comes back inside it. The key is hashed once and one shared
// lookup runs only when needed; the finishing step runs each time the effect's
// fmap applies it, so it owns what it uses.
template <class T, class K, class V, class F>
[[nodiscard]] auto alterF(F f, const internal::Id<K>& k, const HashMap<K, V>& m) {
  const Hash h = internal::hash(k);
  Entry<V> entry = Entry<V>::defer([h, k = K(k), m] { return internal::lookupEntry(h, k, m); });
  auto fa = internal::callAlter<V>(f, entry);
  auto finish = [h, k = K(k), m, entry](const auto& r) -> HashMap<K, V> {
    std::optional<Value<V>> v = internal::toStored<V>(r);
    if (v) return insertHashed<K, V>(h, k, *v, m);
    if (!entry.force()) return m;
    return deleteHashed<K, V>(h, k, m);
  };
  return orlith::Functor<T>::fmap(finish, fa);
}

// The eager form: one lookup with the position at once, then a finishing step that
// follows the hash and position without comparing keys again; f returning the very
// same stored value gives the very same map.
template <class T, class K, class V, class F>
[[nodiscard]] auto alterFEager(F f, const internal::Id<K>& k, const HashMap<K, V>& m) {
  const Hash h = internal::hash(k);
  LookupRes<V> found = lookupRecordCollision<K, V>(h, k, m);
  auto fa = internal::callAlter<V>(f, Entry<V>::value(found.value));
  auto finish = [h, k = K(k), m, found](const auto& r) -> HashMap<K, V> {
    std::optional<Value<V>> v = internal::toStored<V>(r);
    if (!found.isPresent()) {
      if (!v) return m;
      return insertNewKey<K, V>(h, k, *v, m);
    }
    if (!v) return deleteKeyExists<K, V>(found.position, h, k, m);
    if (v->sameObject(*found.value)) return m;
    return insertKeyExists<K, V>(found.position, h, k, *v, m);
  };
  return orlith::Functor<T>::fmap(finish, fa);
}

// alterFEager with two further arguments that it ignores.
template <class T, class K, class V, class A, class B, class F>
[[nodiscard]] auto alterFWeird(const A&, const B&, F f, const internal::Id<K>& k, const HashMap<K, V>& m) {
  return alterFEager<T, K, V>(std::move(f), k, m);
}

// A value that raises when evaluated (again on every evaluation): one cell per T,
// failed when it is made, so that forcing it never waits (Lazy::settledNow).
template <class T>
[[nodiscard]] const orlith::Lazy<T>& test_bottom() {
  static constinit orlith::BuiltOnce<orlith::Lazy<T>> cell;
  return cell.get([] { return orlith::Lazy<T>::settledNow([]() -> T { throw internal::testBottomError(); }); });
}

// bogus#: raises when called.
[[noreturn]] inline void bogus(orlith::Unit) { throw internal::bogusError(); }

// ---- in-place insertion and construction from lists ----

// Inserts like insert, but writes into the branch nodes of m that m alone holds
// (pass the map by moving it in); nodes held elsewhere are copied, so another map
// is never changed. m is consumed only on success: when the insertion throws (an
// allocation, a key's ==), m is left as it was.
template <class K, class V>
[[nodiscard]] HashMap<K, V> unsafeInsert(const internal::Id<K>& k, const internal::Id<Value<V>>& v, HashMap<K, V>&& m) {
  internal::KeepNew<K, V> f;
  HashMap<K, V> r = internal::adoptRoot(
      internal::Upsert<K, V, internal::Present::Replace, true, internal::KeepNew<K, V>>{internal::hash(k), k, v, f}
          .run(internal::rootOf(m), true));
  m = HashMap<K, V>();
  return r;
}
// A map the caller keeps: nothing is written in place above the first shared node.
template <class K, class V>
[[nodiscard]] HashMap<K, V> unsafeInsert(const internal::Id<K>& k, const internal::Id<Value<V>>& v, const HashMap<K, V>& m) {
  return unsafeInsert<K, V>(k, v, HashMap<K, V>(m));
}

// As unsafeInsert; a present key stores f(k, v, stored), called at once, always in a
// new leaf. f: (const K&, const Value<V>&, const Value<V>&) -> Value<V>.
template <class K, class V, class F>
[[nodiscard]] HashMap<K, V> unsafeInsertWithKey(F f, const internal::Id<K>& k, const internal::Id<Value<V>>& v, HashMap<K, V>&& m) {
  auto fn = [&](const Value<V>& y) -> Value<V> { return orlith::invoke(f, k, v, y); };
  HashMap<K, V> r = internal::adoptRoot(
      internal::Upsert<K, V, internal::Present::Combine, true, decltype(fn)>{internal::hash(k), k, v, fn}.run(
          internal::rootOf(m), true));
  m = HashMap<K, V>();
  return r;
}
template <class K, class V, class F>
[[nodiscard]] HashMap<K, V> unsafeInsertWithKey(F f, const internal::Id<K>& k, const internal::Id<Value<V>>& v, const HashMap<K, V>& m) {
  return unsafeInsertWithKey<K, V>(std::move(f), k, v, HashMap<K, V>(m));
}

namespace internal {
template <class K, class V, class Range, class Step>
HashMap<K, V> buildFrom(const Range& pairs, Step step) {
  HashMap<K, V> acc;
  for (const auto& p : pairs) {
    HashMap<K, V> next = step(p.first, Value<V>(p.second), std::move(acc));
    acc = std::move(next);
  }
  return acc;
}
}  // namespace internal

// Later pairs win, with their key (unless the value is the very same object as the
// one stored in a leaf).
template <class K, class V>
[[nodiscard]] HashMap<K, V> fromList(const std::vector<std::pair<K, V>>& pairs) {
  return internal::buildFrom<K, V>(pairs, [](const K& k, const Value<V>& v, HashMap<K, V>&& m) {
    return unsafeInsert<K, V>(k, v, std::move(m));
  });
}
template <class K, class V>
[[nodiscard]] HashMap<K, V> fromList(const std::vector<std::pair<K, orlith::Lazy<V>>>& pairs) {
  return internal::buildFrom<K, V>(pairs, [](const K& k, const Value<V>& v, HashMap<K, V>&& m) {
    return unsafeInsert<K, V>(k, v, std::move(m));
  });
}

template <class K, class V>
HashMap<K, V>::HashMap(std::initializer_list<std::pair<K, V>> pairs)
    : HashMap(fromList(std::vector<std::pair<K, V>>(pairs))) {}

// Equal keys store a deferred f(later, earlier): for a, b, c that is f(c, f(b, a)).
template <class K, class V, class F>
[[nodiscard]] HashMap<K, V> fromListWith(F f, const std::vector<std::pair<K, V>>& pairs) {
  return internal::buildFrom<K, V>(pairs, [&f](const K& k, const Value<V>& v, HashMap<K, V>&& m) {
    return unsafeInsertWithKey<K, V>(
        [&f](const K&, const Value<V>& nv, const Value<V>& old) { return internal::deferApply<V>(f, nv, old); }, k, v,
        std::move(m));
  });
}

// Equal keys store a deferred f(later key, later value, earlier value) under the later key.
template <class K, class V, class F>
[[nodiscard]] HashMap<K, V> fromListWithKey(F f, const std::vector<std::pair<K, V>>& pairs) {
  return internal::buildFrom<K, V>(pairs, [&f](const K& k, const Value<V>& v, HashMap<K, V>&& m) {
    return unsafeInsertWithKey<K, V>(
        [&f](const K& key, const Value<V>& nv, const Value<V>& old) {
          return internal::deferApply<V>([f, key](const V& a, const V& b) { return orlith::invoke(f, key, a, b); }, nv,
                                         old);
        },
        k, v, std::move(m));
  });
}

}  // namespace brelloc

#include "brelloc/internal/bulk.hpp"
#include "brelloc/internal/map_equality.hpp"
#include "brelloc/internal/map_ordering.hpp"
#include "brelloc/internal/map_hashing.hpp"
