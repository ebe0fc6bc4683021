// Model-based property tests of the whole-map operations: random maps over keys
// with low-entropy and colliding hashes, each result compared with the same work
// done on std::unordered_map and checked against the trie invariants.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "support.hpp"

using namespace brelloc_test;
namespace bi = brelloc::internal;

namespace {

// Three ids share each of these 12 hashes, which accounts for the 36 in hashOf and genEntries.
// Changing the number of entries means changing both.
constexpr std::array<std::uint64_t, 12> lowEntropy = {
    0x0ULL, 0x1ULL, 1ULL << 60, 0xFULL << 60, (1ULL << 63) | 1, 0x20ULL,
    0x40ULL, 0x400ULL, ~0ULL, 1ULL << 55, 0x20ULL | (1ULL << 60), 0x0123456789abcdefULL,
};

// Ids 0-35: three keys per low-entropy hash. Ids 100-179: hash = id (dense branches,
// Full nodes once 32 of one level are present).
std::uint64_t hashOf(int id) {
  // For ids below 36, id / 3 runs from 0 to 11, so ids 3, 4 and 5 all get the second hash and
  // collide. Other ids are their own hash.
  return id >= 0 && id < 36 ? lowEntropy[static_cast<std::size_t>(id / 3) % lowEntropy.size()] : std::uint64_t(id);
}
Key keyOf(int id, int tag = 0) { return key(hashOf(id), id, tag); }

using Model = std::unordered_map<int, int>;

// Upper bounds are exclusive, so ids stay below 36 or from 100 to below 180. Ids may repeat within
// a list, which makes later entries overwrite earlier ones in build.
rc::Gen<std::vector<std::pair<int, int>>> genEntries() {
  const auto id = rc::gen::oneOf(rc::gen::inRange(0, 36), rc::gen::inRange(100, 180));
  return rc::gen::resize(70, rc::gen::container<std::vector<std::pair<int, int>>>(
                                 rc::gen::pair(id, rc::gen::inRange(-50, 50))));
}

// Applies the same insertions to the trie and to the model, so a repeated id ends with its last
// value in both. The model is not cleared first, so callers pass an empty one. Tags rise with each
// insertion, starting just above tagBase.
Map build(const std::vector<std::pair<int, int>>& es, Model& model, int tagBase) {
  Map m;
  int tag = tagBase;
  for (const auto& [id, v] : es) {
    m = brelloc::insert(keyOf(id, ++tag), v, m);
    model[id] = v;
  }
  return m;
}

// The same key set and values, a sound trie, and the shape its key set gives.
template <class V>
void expectMatches(const brelloc::HashMap<Key, V>& m, const std::unordered_map<int, V>& model) {
  RC_ASSERT(!bi::invariantViolation(m).has_value());
  // The size check is needed beside the comparison below: seen is indexed by id, so a key stored
  // twice would merge there and go unnoticed.
  RC_ASSERT(brelloc::size(m) == static_cast<std::int64_t>(model.size()));
  std::unordered_map<int, V> seen;
  for (const auto& [k, v] : brelloc::toList(m)) seen[k.id] = v;
  RC_ASSERT(seen == model);
  std::vector<std::pair<Key, V>> pairs;
  for (const auto& [id, v] : model) pairs.emplace_back(keyOf(id), v);
  // The model iterates in no particular order, so equal shapes mean that the trie depends on its
  // key set and not on the history of operations that produced it.
  RC_ASSERT(bi::shape(m) == bi::shape(brelloc::fromList(pairs)));
}

std::vector<int> idsInEntryOrder(const Map& m) {
  std::vector<int> out;
  for (const Key& k : brelloc::keys(m)) out.push_back(k.id);
  return out;
}

}  // namespace

RC_GTEST_PROP(BulkModel, MergesMatchUnorderedMap, ()) {
  Model a, b;
  const Map m1 = build(*genEntries(), a, 0);
  const Map m2 = build(*genEntries(), b, 1000);

  // Starting the unions from b and then writing a's entries over them gives the left bias: where
  // both have an id, a's value wins.
  Model u = b, uw = b, inter, interW, diff, diffW;
  for (const auto& [id, v] : a) {
    u[id] = v;
    // Each read of b[id] is guarded by count, since operator[] would add a missing id and spoil
    // the model for later ids and checks.
    uw[id] = b.count(id) ? v * 7 + b[id] : v;
    if (b.count(id)) {
      inter[id] = v;
      interW[id] = v * 7 - b[id] + id;
      // A common key stays only if the sum is even: 3 and 5 give -2, while 3 and 4 drop the key.
      if ((v + b[id]) % 2 == 0) diffW[id] = v - b[id];
    } else {
      diff[id] = v;
      diffW[id] = v;
    }
  }
  expectMatches(brelloc::union_(m1, m2), u);
  expectMatches(brelloc::unionWith([](int l, int r) { return l * 7 + r; }, m1, m2), uw);
  // k.id cancels out, so the form that receives the key must agree with the same model as
  // unionWith.
  expectMatches(brelloc::unionWithKey([](const Key& k, int l, int r) { return l * 7 + r + k.id - k.id; }, m1, m2), uw);
  // The repeated m1 changes nothing, since the first map holding a key wins.
  expectMatches(brelloc::unions(std::vector<Map>{m1, m2, m1}), u);
  expectMatches(brelloc::mconcat(std::vector<Map>{m1, m2}), u);
  expectMatches(brelloc::intersection(m1, m2), inter);
  expectMatches(brelloc::intersectionWith([](int x, int y) { return x * 7 - y; }, m1, m2),
                [&] {
                  Model r;
                  for (const auto& [id, v] : inter) r[id] = v * 7 - b[id];
                  return r;
                }());
  expectMatches(brelloc::intersectionWithKeyValue(
                    [](const Key& k, const brelloc::Value<int>& x, const brelloc::Value<int>& y) {
                      return x.force() * 7 - y.force() + k.id;
                    },
                    m1, m2),
                interW);
  expectMatches(brelloc::difference(m1, m2), diff);
  expectMatches(brelloc::differenceWith(
                    [](int x, int y) -> std::optional<int> {
                      if ((x + y) % 2 != 0) return std::nullopt;
                      return x - y;
                    },
                    m1, m2),
                diffW);

  // Submap: against the model, and the relations that must hold.
  bool sub = true;
  for (const auto& [id, v] : a) sub = sub && b.count(id) && b[id] == v;
  RC_ASSERT(brelloc::isSubmapOf(m1, m2) == sub);
  // These two relations hold for any input: the left-biased union and the intersection both keep
  // m1's values for m1's keys, so the comparison by value succeeds as well.
  RC_ASSERT(brelloc::isSubmapOf(m1, brelloc::union_(m1, m2)));
  RC_ASSERT(brelloc::isSubmapOf(brelloc::intersection(m1, m2), m1));
  bool keysIn = true;
  for (const auto& kv : a) keysIn = keysIn && b.count(kv.first);
  // A predicate that accepts all values reduces the submap test to inclusion of the key sets.
  RC_ASSERT(brelloc::isSubmapOfBy([](int, int) { return true; }, m1, m2) == keysIn);
}

RC_GTEST_PROP(BulkModel, EntryWalksMatchUnorderedMap, ()) {
  Model a, b;
  const Map m = build(*genEntries(), a, 0);
  const Map other = build(*genEntries(), b, 1000);
  // The keys view serves as the reference order for the walks below. The model cannot supply one,
  // so it checks only the number of keys here.
  const std::vector<int> order = idsInEntryOrder(m);
  RC_ASSERT(order.size() == a.size());

  // Every view and fold walks the one entry order.
  std::vector<int> viaIter, viaToList, viaFoldr, viaFoldlStrict, viaFoldrStrict;
  for (auto e : m) viaIter.push_back(e.first.id);
  for (const auto& [k, v] : brelloc::toList(m)) viaToList.push_back(k.id);
  // Each step puts its key in front of the finished rest, so the list comes out in entry order.
  viaFoldr = brelloc::foldrWithKey(
      [](const Key& k, int, const std::vector<int>& rest) {
        std::vector<int> r{k.id};
        r.insert(r.end(), rest.begin(), rest.end());
        return r;
      },
      std::vector<int>{}, m);
  viaFoldlStrict = brelloc::foldlWithKeyStrict(
      [](std::vector<int> acc, const Key& k, int) {
        acc.push_back(k.id);
        return acc;
      },
      std::vector<int>{}, m);
  // This fold starts at the last entry, so inserting at the front restores entry order.
  viaFoldrStrict = brelloc::foldrWithKeyStrict(
      [](const Key& k, int, std::vector<int> acc) {
        acc.insert(acc.begin(), k.id);
        return acc;
      },
      std::vector<int>{}, m);
  RC_ASSERT(viaIter == order);
  RC_ASSERT(viaToList == order);
  RC_ASSERT(viaFoldr == order);
  RC_ASSERT(viaFoldlStrict == order);
  RC_ASSERT(viaFoldrStrict == order);
  std::vector<int> values;
  for (int v : brelloc::elems(m)) values.push_back(v);
  RC_ASSERT(values.size() == order.size());
  // Checks that keys and values are listed in step: the value at position i must belong to the key
  // at position i.
  for (std::size_t i = 0; i < order.size(); ++i) RC_ASSERT(values[i] == a[order[i]]);

  long total = 0;
  for (const auto& kv : a) total += kv.second;
  RC_ASSERT(brelloc::foldlStrict([](long acc, int v) { return acc + v; }, 0L, m) == total);
  RC_ASSERT(brelloc::foldl([](long acc, int v) { return acc + v; }, 0L, m) == total);
  RC_ASSERT(brelloc::sum(m) == static_cast<int>(total));
  // An empty map has no extremes: minimum and maximum would throw, and minmax_element would return
  // end iterators that must not be dereferenced.
  if (!a.empty()) {
    const auto mm = std::minmax_element(a.begin(), a.end(), [](auto& x, auto& y) { return x.second < y.second; });
    RC_ASSERT(brelloc::minimum(m) == mm.first->second);
    RC_ASSERT(brelloc::maximum(m) == mm.second->second);
  }
  RC_ASSERT(brelloc::elem(7, m) == std::any_of(a.begin(), a.end(), [](auto& kv) { return kv.second == 7; }));

  // Same-shape mappings and traversals.
  Model doubled, evens, halved;
  for (const auto& [id, v] : a) {
    doubled[id] = v * 2 + id;
    if (v % 2 == 0) {
      evens[id] = v;
      halved[id] = v / 2;
    }
  }
  // The result depends on the id too, so a value paired with the wrong key would be noticed.
  const auto mapped = brelloc::mapWithKey([](const Key& k, int v) { return v * 2 + k.id; }, m);
  expectMatches(mapped, doubled);
  RC_ASSERT(bi::shape(mapped) == bi::shape(m));
  RC_ASSERT(idsInEntryOrder(mapped) == order);
  expectMatches(brelloc::filter([](int v) { return v % 2 == 0; }, m), evens);
  expectMatches(brelloc::mapMaybe([](int v) -> std::optional<int> { return v % 2 == 0 ? std::optional(v / 2) : std::nullopt; }, m),
                halved);
  const auto traversed =
      brelloc::traverseWithKey<orlith::OptionalK>([](const Key& k, int v) { return std::optional<int>(v * 2 + k.id); }, m);
  // No call returns nullopt, so the whole traversal must be present, also for an empty map. This
  // is checked before the result is dereferenced.
  RC_ASSERT(traversed.has_value());
  expectMatches(*traversed, doubled);
  RC_ASSERT(idsInEntryOrder(*traversed) == order);

  // Key mapping: later entries in entry order win.
  Model folded;
  // Ids collapse onto 100 to 104; 3 and 8 both become 103. The loop follows the trie's entry
  // order, because which of them comes last decides the value.
  for (int id : order) folded[100 + id % 5] = a[id];
  expectMatches(brelloc::mapKeys([](const Key& k) { return keyOf(100 + k.id % 5); }, m), folded);

  // Composition: values of m taken as keys of `other` (ids 100-149 when in range).
  Model composed;
  for (const auto& [id, v] : a) {
    const int target = 100 + (v < 0 ? -v : v);
    // An id whose target is not in other is left out of the composition.
    if (b.count(target)) composed[id] = b[target];
  }
  // compose takes the outer map first. If m maps 4 to -7 and other maps 107 to 20, the result maps
  // 4 to 20. The keys made here have tag 0, unlike those in other, and still match.
  const auto asIds = brelloc::map([](int v) { return keyOf(100 + (v < 0 ? -v : v)); }, m);
  expectMatches(brelloc::compose(other, asIds), composed);
}
