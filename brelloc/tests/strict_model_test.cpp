// The value-strict interface against the lazy one: each strict operation must give
// what the lazy operation gives once every value is forced (entries in entry order,
// kept key objects, shape), a sound trie, and no deferred cell it made itself.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <array>
#include <optional>
#include <tuple>
#include <vector>

#include "brelloc/hash_map_strict.hpp"
#include "support.hpp"

using namespace brelloc_test;
namespace bi = brelloc::internal;
namespace st = brelloc::strict;

namespace {

// The other tests show the trie branching on five hash bits at a time, lowest first. Here 0, 0x20
// and 0x400 agree in the first group and part in the second or third, while 0 and 1 << 60 agree in
// every group below bit 60, which forces a path of nearly full depth. The pair 1 and (1 << 63) | 1
// does the same down to the top bit.
constexpr std::array<std::uint64_t, 8> lowEntropy = {
    0x0ULL, 0x1ULL, 1ULL << 60, (1ULL << 63) | 1, 0x20ULL, 0x400ULL, ~0ULL, 0x20ULL | (1ULL << 60),
};

// Ids 0-23: three keys per low-entropy hash (collisions); ids 100-163: hash = id.
std::uint64_t hashOf(int id) {
  // Ids 0, 1 and 2 all get hash 0, ids 3 to 5 get hash 1, and id 23 gets the last array element.
  // The upper bound of 24 is eight hashes times three ids, so the index stays in range; a change
  // to the array's length has to be matched here and in the generators.
  return id >= 0 && id < 24 ? lowEntropy[static_cast<std::size_t>(id / 3)] : std::uint64_t(id);
}
Key keyOf(int id, int tag = 0) { return key(hashOf(id), id, tag); }

using Entries = std::vector<std::pair<int, int>>;

// inRange leaves out its upper bound, so ids end at 23 and 163. oneOf gives both ranges the same
// chance, which keeps colliding keys frequent. Size 60 bounds the list's length, and the same id
// may occur more than once.
rc::Gen<Entries> genEntries() {
  const auto id = rc::gen::oneOf(rc::gen::inRange(0, 24), rc::gen::inRange(100, 164));
  return rc::gen::resize(60, rc::gen::container<Entries>(rc::gen::pair(id, rc::gen::inRange(-40, 40))));
}

// Values stored as deferred cells, so the lazy side really defers.
Map build(const Entries& es, int tagBase) {
  Map m;
  int tag = tagBase;
  // The tag is the pair's position in the list plus tagBase, so it tells which key object survived
  // among equal ids. The init-capture copies v because a structured binding cannot portably be
  // captured by name.
  for (const auto& [id, v] : es) m = brelloc::insert(keyOf(id, ++tag), orlith::Lazy<int>::defer([v = v] { return v; }), m);
  return m;
}

// Numbers the tags as build does, but keeps repeated ids as separate pairs, so that the list
// constructors have something to combine.
std::vector<std::pair<Key, int>> pairsOf(const Entries& es, int tagBase) {
  std::vector<std::pair<Key, int>> out;
  int tag = tagBase;
  for (const auto& [id, v] : es) out.emplace_back(keyOf(id, ++tag), v);
  return out;
}

using Seen = std::vector<std::tuple<int, int, int>>;  // id, tag, value

// Reading it->second yields a plain int, which forces a deferred value. Nothing is sorted, so
// comparing two results also compares their iteration order.
Seen entriesOf(const Map& m) {
  Seen out;
  for (auto it = m.begin(); it != m.end(); ++it) out.emplace_back(it.key().id, it.key().tag, it->second);
  return out;
}

// Every deferred cell in s comes from one of the inputs: the strict operation made
// none of its own.
bool noNewCells(const Map& s, std::initializer_list<const Map*> inputs) {
  // Compares by object identity, not by value: a new cell holding an equal number still counts as
  // new. Plain values are skipped, and with an empty inputs list a single deferred cell is enough
  // to fail.
  for (auto it = s.begin(); it != s.end(); ++it) {
    const brelloc::Value<int>& v = it.stored();
    if (!v.isDeferred()) continue;
    bool found = false;
    for (const Map* in : inputs) {
      for (auto jt = in->begin(); jt != in->end() && !found; ++jt) found = v.sameObject(jt.stored());
    }
    if (!found) return false;
  }
  return true;
}

// The strict result s equals the lazy result l once l's values are forced.
void expectSame(const Map& s, const Map& l, std::initializer_list<const Map*> inputs) {
  // Soundness comes first, before the result is walked. A failed RC_ASSERT ends the case, so the
  // later comparisons run only on a trie that passed.
  RC_ASSERT(!bi::invariantViolation(s).has_value());
  RC_ASSERT(noNewCells(s, inputs));
  RC_ASSERT(entriesOf(s) == entriesOf(l));
  RC_ASSERT(bi::shape(s) == bi::shape(l));
}

// About half the draws reuse an id from the list, so that hits are as well covered as misses. The
// empty test must come first, since the last line would otherwise draw an index from an empty
// range.
int pickId(const Entries& es) {
  if (es.empty() || *rc::gen::arbitrary<bool>()) return *rc::gen::oneOf(rc::gen::inRange(0, 24), rc::gen::inRange(100, 164));
  return es[*rc::gen::inRange<std::size_t>(0, es.size())].first;
}

}  // namespace

RC_GTEST_PROP(StrictModel, SingleKeyOperationsMatchTheLazyOnes, ()) {
  const Entries es = *genEntries();
  const Map m = build(es, 0);
  // Tag 999 lies above the tags build hands out here, so a result shows whether it kept the
  // caller's key or the stored one.
  const Key k = keyOf(pickId(es), 999);
  const int x = *rc::gen::inRange(-40, 40);
  // Not symmetric, so swapped operands show up: a new value 2 and a stored 5 give 11, the other
  // way round 17.
  auto plus = [](int a, int b) { return a * 3 + b; };

  expectSame(st::insert(k, x, m), brelloc::insert(k, x, m), {&m});
  expectSame(st::insertWith(plus, k, x, m), brelloc::insertWith(plus, k, x, m), {&m});
  // Map(m) hands over a copy, because this operation consumes the map it is given and m is still
  // needed below.
  expectSame(st::unsafeInsertWithKey([](const Key& kk, int a, int b) { return kk.id + a - b; }, k, x, Map(m)),
             brelloc::unsafeInsertWithKey(
                 [](const Key& kk, const brelloc::Value<int>& a, const brelloc::Value<int>& b) {
                   return brelloc::Value<int>(kk.id + a.force() - b.force());
                 },
                 k, x, Map(m)), {&m});
  expectSame(st::adjust([](int v) { return v - 5; }, k, m), brelloc::adjust([](int v) { return v - 5; }, k, m), {&m});
  // Covers the three outcomes of an alteration: an absent key is inserted with x, an even value is
  // deleted (4 goes), an odd one is replaced (3 becomes 4).
  auto alt = [x](std::optional<int> v) -> std::optional<int> {
    if (!v) return x;
    if (*v % 2 == 0) return std::nullopt;
    return *v + 1;
  };
  expectSame(st::alter(alt, k, m), brelloc::alter(alt, k, m), {&m});
  auto upd = [](int v) -> std::optional<int> { return v % 3 == 0 ? std::nullopt : std::optional<int>(v * 2); };
  expectSame(st::update(upd, k, m), brelloc::update(upd, k, m), {&m});
  expectSame(st::alterF<orlith::IdentityK>([&](std::optional<int> v) { return orlith::Identity<std::optional<int>>{alt(v)}; }, k, m).value,
             brelloc::alterF<orlith::IdentityK>([&](std::optional<int> v) { return orlith::Identity<std::optional<int>>{alt(v)}; }, k, m).value, {&m});
  expectSame(st::alterFEager<orlith::IdentityK>([&](std::optional<int> v) { return orlith::Identity<std::optional<int>>{alt(v)}; }, k, m).value,
             brelloc::alterFEager<orlith::IdentityK>([&](std::optional<int> v) { return orlith::Identity<std::optional<int>>{alt(v)}; }, k, m).value, {&m});
}

RC_GTEST_PROP(StrictModel, ConstructionMatchesTheLazyOne, ()) {
  const Entries es = *genEntries();
  const auto pairs = pairsOf(es, 0);
  // The later value is a and the accumulated one is b, so the order of folding matters: values 1,
  // 2, 3 for one key give 2 * 5 - 1 = 9, then 3 * 5 - 9 = 6.
  auto f = [](int a, int b) { return a * 5 - b; };
  auto fk = [](const Key& k, int a, int b) { return k.id + a * 5 - b; };
  // The inputs are plain ints and the list of input maps is empty, so the strict result may hold
  // no deferred cell at all.
  expectSame(st::fromList(pairs), brelloc::fromList(pairs), {});
  expectSame(st::fromListWith(f, pairs), brelloc::fromListWith(f, pairs), {});
  expectSame(st::fromListWithKey(fk, pairs), brelloc::fromListWithKey(fk, pairs), {});
}

RC_GTEST_PROP(StrictModel, WholeMapOperationsMatchTheLazyOnes, ()) {
  const Entries a = *genEntries();
  const Entries b = *genEntries();
  const Map m1 = build(a, 0);
  // Starting at 1000 keeps the second map's tags apart from the first's, so each entry reveals
  // which map its key object came from.
  const Map m2 = build(b, 1000);
  auto f = [](int x, int y) { return x * 7 - y; };
  auto fk = [](const Key& k, int x, int y) { return k.id + x * 7 - y; };
  // Drops a pair with an even sum and otherwise keeps the difference: 3 and 1 vanish, 3 and 2 give
  // 1.
  auto dw = [](int x, int y) -> std::optional<int> { return (x + y) % 2 == 0 ? std::nullopt : std::optional<int>(x - y); };
  auto mm = [](int v) -> std::optional<int> { return v % 3 == 0 ? std::nullopt : std::optional<int>(v + 1); };
  auto mmk = [](const Key& k, int v) -> std::optional<int> { return (k.id + v) % 2 == 0 ? std::nullopt : std::optional<int>(v); };

  expectSame(st::unionWith(f, m1, m2), brelloc::unionWith(f, m1, m2), {&m1, &m2});
  expectSame(st::unionWithKey(fk, m1, m2), brelloc::unionWithKey(fk, m1, m2), {&m1, &m2});
  expectSame(st::intersectionWith(f, m1, m2), brelloc::intersectionWith(f, m1, m2), {&m1, &m2});
  expectSame(st::intersectionWithKey(fk, m1, m2), brelloc::intersectionWithKey(fk, m1, m2), {&m1, &m2});
  expectSame(st::differenceWith(dw, m1, m2), brelloc::differenceWith(dw, m1, m2), {&m1, &m2});
  expectSame(st::map([](int v) { return v * 2; }, m1), brelloc::map([](int v) { return v * 2; }, m1), {&m1, &m2});
  expectSame(st::mapWithKey([](const Key& k, int v) { return v + k.id; }, m1),
             brelloc::mapWithKey([](const Key& k, int v) { return v + k.id; }, m1), {&m1, &m2});
  expectSame(st::mapMaybe(mm, m1), brelloc::mapMaybe(mm, m1), {&m1, &m2});
  expectSame(st::mapMaybeWithKey(mmk, m1), brelloc::mapMaybeWithKey(mmk, m1), {&m1, &m2});
  expectSame(st::traverseWithKey<orlith::IdentityK>([](const Key&, int v) { return orlith::Identity<int>{v - 1}; }, m1).value,
             brelloc::traverseWithKey<orlith::IdentityK>([](const Key&, int v) { return orlith::Identity<int>{v - 1}; }, m1).value, {&m1, &m2});

  // Sharing: the mappings and the intersections build every node afresh, the
  // difference shares no node with either map.
  const Map mapped = st::map([](int v) { return v; }, m1);
  const Map inter = st::intersectionWith([](int x, int) { return x; }, m1, m2);
  const Map diff = st::differenceWith([](int x, int) -> std::optional<int> { return x; }, m1, m2);
  const Map kept = st::mapMaybe([](int v) -> std::optional<int> { return v; }, m1);
  // Both input maps stay alive to the end of the test, so a newly allocated node cannot happen to
  // get one of these addresses.
  std::vector<const void*> old;
  // The lambda receives itself as an argument because it cannot name itself in its own body.
  // Inline nodes add no address of their own, but their children are still visited.
  auto collect = [](auto&& self, const bi::NodeView<Key, int>& v, std::vector<const void*>& out) -> void {
    if (v.kind() == Kind::Empty) return;
    if (!v.isInline()) out.push_back(v.id());
    for (int i = 0; i < v.childCount(); ++i) self(self, v.child(i), out);
  };
  collect(collect, bi::view(m1), old);
  collect(collect, bi::view(m2), old);
  for (const Map* r : {&mapped, &inter, &diff, &kept}) {
    std::vector<const void*> fresh;
    collect(collect, bi::view(*r), fresh);
    // An empty result contributes no addresses and passes trivially.
    for (const void* p : fresh) RC_ASSERT(std::find(old.begin(), old.end(), p) == old.end());
  }
}
