// Model-based property test of the hash set against std::unordered_set over keys
// with colliding and low-entropy hashes: contents, trie invariants, the shape the
// element set gives, old versions unchanged, and which element object stays.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <unordered_set>
#include <vector>

#include "brelloc/hash_set.hpp"
#include "support.hpp"

using namespace brelloc_test;
namespace bi = brelloc::internal;
using Set = brelloc::HashSet<Key>;

namespace {

constexpr std::array<std::uint64_t, 8> lowEntropy = {
    0x0ULL, 1ULL << 60, (1ULL << 63) | 1, 0x20ULL, 0x400ULL, ~0ULL, 1ULL << 55, 0x0123456789abcdefULL,
};
// Ids 0-23: three per low-entropy hash. Ids 100-179: hash = id.
std::uint64_t hashOf(int id) { return id < 24 ? lowEntropy[static_cast<std::size_t>(id / 3)] : std::uint64_t(id); }
Key keyOf(int id, int tag) { return key(hashOf(id), id, tag); }

using Model = std::unordered_set<int>;
// Element id -> stored tag, following the tie-break rules.
using Tags = std::map<int, int>;

rc::Gen<std::vector<int>> genIds() {
  return rc::gen::resize(60, rc::gen::container<std::vector<int>>(
                                 rc::gen::oneOf(rc::gen::inRange(0, 24), rc::gen::inRange(100, 180))));
}

// How many stored elements share id's hash (id itself excluded).
int othersUnderHash(const Tags& t, int id) {
  int n = 0;
  for (const auto& [other, tag] : t)
    if (other != id && hashOf(other) == hashOf(id)) ++n;
  return n;
}

// Insertion by the tie-break rules: a member alone in a leaf keeps its tag, one in a
// collision takes the new tag.
void modelInsert(Tags& t, int id, int tag) {
  auto it = t.find(id);
  if (it == t.end()) {
    t[id] = tag;
  } else if (othersUnderHash(t, id) > 0) {
    it->second = tag;
  }
}

Tags tagsOf(const Set& s) {
  Tags t;
  for (const Key& k : s) t[k.id] = k.tag;
  return t;
}

void expectMatches(const Set& s, const Model& model) {
  RC_ASSERT(!bi::invariantViolation(s.asMap()).has_value());
  RC_ASSERT(brelloc::size(s) == static_cast<std::int64_t>(model.size()));
  Model seen;
  for (const Key& k : s) seen.insert(k.id);
  RC_ASSERT(seen == model);
  std::vector<std::pair<Key, orlith::Unit>> pairs;
  for (int id : model) pairs.emplace_back(keyOf(id, 0), orlith::Unit{});
  RC_ASSERT(bi::shape(s.asMap()) == bi::shape(brelloc::fromList(pairs)));
}

Set build(const std::vector<int>& ids, int tagBase, Model& model, Tags& tags) {
  std::vector<Key> keys;
  int tag = tagBase;
  for (int id : ids) {
    keys.push_back(keyOf(id, ++tag));
    model.insert(id);
    modelInsert(tags, id, tag);
  }
  return brelloc::setFromList(keys);
}

}  // namespace

RC_GTEST_PROP(HashSetModel, OperationsMatchUnorderedSet, ()) {
  const auto ids = *genIds();
  const auto other = *genIds();
  Model m1, m2;
  Tags t1, t2;
  const Set s1 = build(ids, 0, m1, t1);
  const Set s2 = build(other, 1000, m2, t2);
  expectMatches(s1, m1);
  RC_ASSERT(tagsOf(s1) == t1);
  const Tags before = tagsOf(s1);

  // member, insert, delete_
  for (int id : *rc::gen::container<std::vector<int>>(rc::gen::oneOf(rc::gen::inRange(0, 24), rc::gen::inRange(100, 180)))) {
    RC_ASSERT(brelloc::member(keyOf(id, -1), s1) == (m1.count(id) > 0));
    Set ins = brelloc::insert(keyOf(id, 5000), s1);
    Model mi = m1;
    mi.insert(id);
    expectMatches(ins, mi);
    Tags ti = t1;
    modelInsert(ti, id, 5000);
    RC_ASSERT(tagsOf(ins) == ti);
    Set del = brelloc::delete_(keyOf(id, -1), s1);
    Model md = m1;
    md.erase(id);
    expectMatches(del, md);
    const bool same = bi::view(del.asMap()).id() == bi::view(s1.asMap()).id();
    if (!m1.count(id)) RC_ASSERT(same);
  }

  Model u = m1, in, diff;
  u.insert(m2.begin(), m2.end());
  for (int id : m1) (m2.count(id) ? in : diff).insert(id);
  expectMatches(brelloc::union_(s1, s2), u);
  expectMatches(brelloc::unions(std::vector<Set>{s1, s2, s1}), u);
  expectMatches(brelloc::intersection(s1, s2), in);
  expectMatches(brelloc::difference(s1, s2), diff);
  RC_ASSERT(brelloc::isSubsetOf(s1, s2) == std::all_of(m1.begin(), m1.end(), [&](int id) { return m2.count(id) > 0; }));
  RC_ASSERT(brelloc::isSubsetOf(brelloc::intersection(s1, s2), s1));

  Model even;
  for (int id : m1)
    if (id % 2 == 0) even.insert(id);
  expectMatches(brelloc::filter([](const Key& k) { return k.id % 2 == 0; }, s1), even);

  Model images;
  for (int id : m1) images.insert(id < 24 ? id / 2 : 100 + (id - 100) / 3);
  expectMatches(brelloc::map([](const Key& k) { return keyOf(k.id < 24 ? k.id / 2 : 100 + (k.id - 100) / 3, k.tag); }, s1),
                images);

  // Folds and the list agree with iteration.
  std::vector<int> order;
  for (const Key& k : s1) order.push_back(k.id);
  std::vector<int> listed;
  for (const Key& k : brelloc::toList(s1)) listed.push_back(k.id);
  RC_ASSERT(listed == order);
  auto left = brelloc::foldlStrict([](std::vector<int> a, const Key& k) { a.push_back(k.id); return a; },
                                   std::vector<int>{}, s1);
  RC_ASSERT(left == order);
  auto right = brelloc::foldrStrict([](const Key& k, std::vector<int> a) { a.insert(a.begin(), k.id); return a; },
                                    std::vector<int>{}, s1);
  RC_ASSERT(right == order);

  // keysSet and fromMap
  expectMatches(brelloc::keysSet(s1.asMap()), m1);
  RC_ASSERT(tagsOf(brelloc::keysSet(s1.asMap())) == t1);

  RC_ASSERT(tagsOf(s1) == before);  // the old version is unchanged
  expectMatches(s1, m1);
}
