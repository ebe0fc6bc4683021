// Model-based property test: random operation sequences against std::unordered_map,
// over keys whose hashes collide fully or differ only in a few (often high) bits.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <array>
#include <tuple>
#include <unordered_map>

#include "support.hpp"

using namespace brelloc_test;
namespace bi = brelloc::internal;

namespace {

// Low-entropy hash words: equal low bits with different top bits, neighbours, all ones.
constexpr std::array<std::uint64_t, 16> lowEntropy = {
    0x0ULL,
    0x1ULL,
    1ULL << 60,
    2ULL << 60,
    0xFULL << 60,
    (1ULL << 63) | 1,
    0x20ULL,
    0x40ULL,
    0x400ULL,
    ~0ULL,
    ~1ULL,
    0x7FFFFFFFFFFFFFFFULL,
    1ULL << 55,
    (1ULL << 55) | (1ULL << 60),
    0x20ULL | (1ULL << 60),
    0x0123456789abcdefULL,
};

// Ids 0-47: three keys per low-entropy hash (full collisions). Ids 100-199: hash = id,
// dense in the low bits, which fills whole branches.
std::uint64_t hashOf(int id) { return id < 100 ? lowEntropy[static_cast<std::size_t>(id / 3)] : std::uint64_t(id); }

struct Entry {
  int value;
  int tag;
};
using Model = std::unordered_map<int, Entry>;

Key keyOf(int id, int tag) { return key(hashOf(id), id, tag); }

void expectMatches(const Map& m, const Model& model) {
  RC_ASSERT(!bi::invariantViolation(m).has_value());
  RC_ASSERT(brelloc::size(m) == static_cast<std::int64_t>(model.size()));
  std::int64_t visited = 0;
  for (auto e : m) {
    ++visited;
    auto it = model.find(e.first.id);
    RC_ASSERT(it != model.end());
    RC_ASSERT(e.second == it->second.value);
    RC_ASSERT(e.first.tag == it->second.tag);
  }
  RC_ASSERT(visited == static_cast<std::int64_t>(model.size()));
  for (const auto& [id, entry] : model) RC_ASSERT(brelloc::lookup(keyOf(id, -1), m) == std::optional<int>(entry.value));
  // The shape depends on the key set alone.
  std::vector<std::pair<Key, int>> pairs;
  for (const auto& [id, entry] : model) pairs.emplace_back(keyOf(id, entry.tag), entry.value);
  std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first.id < b.first.id; });
  RC_ASSERT(bi::shape(m) == bi::shape(brelloc::fromList(pairs)));
}

int combine(int newer, int older) { return newer * 3 + older; }

}  // namespace

RC_GTEST_PROP(Model, RandomSequencesMatchUnorderedMap, ()) {
  const auto keyId = rc::gen::oneOf(rc::gen::inRange(0, 48), rc::gen::inRange(100, 200));
  const auto ops = *rc::gen::resize(
      60, rc::gen::container<std::vector<std::tuple<int, int, int>>>(
              rc::gen::tuple(rc::gen::inRange(0, 12), keyId, rc::gen::inRange(-5, 100))));
  Map m;
  Model model;
  int tag = 0;
  for (const auto& step : ops) {
    const int op = std::get<0>(step), id = std::get<1>(step), v = std::get<2>(step);
    ++tag;
    const Map before = m;
    const Model beforeModel = model;
    const Key k = keyOf(id, tag);
    const bool present = model.count(id) > 0;
    switch (op) {
      case 0:
      case 1:
        m = brelloc::insert(k, v, m);
        model[id] = {v, tag};
        break;
      case 2:
        m = brelloc::delete_(k, m);
        model.erase(id);
        break;
      case 3:
        RC_ASSERT(brelloc::lookup(k, m) == (present ? std::optional<int>(model[id].value) : std::nullopt));
        RC_ASSERT(brelloc::member(k, m) == present);
        break;
      case 4:
        m = brelloc::insertWith(combine, k, v, m);
        model[id] = {present ? combine(v, model[id].value) : v, tag};
        break;
      case 5:
        m = brelloc::adjust([](int x) { return x + 1; }, k, m);
        if (present) model[id] = {model[id].value + 1, tag};
        break;
      case 6:
        // Removes odd values, bumps even ones, inserts v when absent.
        m = brelloc::alter(
            [v](std::optional<int> cur) -> std::optional<int> {
              if (!cur) return v;
              if (*cur % 2 != 0) return std::nullopt;
              return *cur + 2;
            },
            k, m);
        if (!present) {
          model[id] = {v, tag};
        } else if (model[id].value % 2 != 0) {
          model.erase(id);
        } else {
          model[id] = {model[id].value + 2, tag};
        }
        break;
      case 7:
      case 8: {
        // Toggles the key, through the lazy or the eager effectful form.
        auto toggle = [v](std::optional<int> cur) {
          return orlith::Identity<std::optional<int>>{cur ? std::nullopt : std::optional<int>(v)};
        };
        m = op == 7 ? brelloc::alterF<orlith::IdentityK>(toggle, k, m).value
                    : brelloc::alterFEager<orlith::IdentityK>(toggle, k, m).value;
        if (present) {
          model.erase(id);
        } else {
          model[id] = {v, tag};
        }
        break;
      }
      case 9: {
        // Rebuild from the entries plus a few new pairs, later pairs winning.
        std::vector<std::pair<Key, int>> pairs;
        for (auto e : m) pairs.emplace_back(e.first, e.second);
        for (int j = 0; j < 3; ++j) {
          const int nid = (id + 7 * j) % 48;
          pairs.emplace_back(keyOf(nid, tag), v + j);
          model[nid] = {v + j, tag};
        }
        m = brelloc::fromList(pairs);
        break;
      }
      case 10: {
        auto r = brelloc::lookupRecordCollision(hashOf(id), k, m);
        if (r.isPresent()) {
          m = brelloc::insertKeyExists(r.position, hashOf(id), k, v, m);
        } else {
          m = brelloc::insertNewKey(hashOf(id), k, v, m);
        }
        model[id] = {v, tag};
        break;
      }
      case 11: {
        auto r = brelloc::lookupRecordCollision(hashOf(id), k, m);
        if (r.isPresent()) m = brelloc::deleteKeyExists(r.position, hashOf(id), k, m);
        model.erase(id);
        break;
      }
    }
    expectMatches(m, model);
    // The map before the operation is unchanged.
    expectMatches(before, beforeModel);
  }
}

// In-place insertion: a map built with unsafeInsert matches the model, and a map that
// shares its nodes with the one being built in place is never changed.
RC_GTEST_PROP(Model, InPlaceInsertionNeverChangesASharedMap, ()) {
  const auto ids = *rc::gen::resize(
      80, rc::gen::container<std::vector<int>>(rc::gen::oneOf(rc::gen::inRange(0, 48), rc::gen::inRange(100, 200))));
  Map m;
  Model model;
  std::vector<std::pair<Map, Model>> snapshots;
  int tag = 0;
  for (int id : ids) {
    ++tag;
    if (tag % 5 == 0) snapshots.emplace_back(m, model);
    m = brelloc::unsafeInsert(keyOf(id, tag), tag, std::move(m));
    model[id] = {tag, tag};
  }
  expectMatches(m, model);
  for (const auto& [snap, snapModel] : snapshots) expectMatches(snap, snapModel);
}
