// Every operation with each of its allocations failing in turn (a counting operator
// new that throws at the n-th call): the argument maps stay as they were, an in-place
// insertion gives the moved-in map back, and once everything is dropped nothing that
// the operations allocated is still live.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "brelloc/hash_map.hpp"
#include "brelloc/internal/inspect.hpp"

namespace {

// Allocation accounting of the whole test binary; failures only while armed.
struct AllocState {
  // Blocks handed out minus blocks freed. The tests compare it with an earlier reading and not
  // with zero, since other code in the binary may hold blocks too.
  long live = 0;
  long countdown = 0;  // the allocation that fails when it reaches zero; 0 = disarmed
};
// A function-local static, so it is usable however early the first operator new runs. AllocState
// needs no heap itself, so reaching it from allocate cannot recurse.
AllocState& allocState() {
  static AllocState s;
  return s;
}

// An align of 0 stands for the plain forms and takes the malloc branch. An injected failure throws
// before live is touched, so the count covers just the blocks really handed out.
void* allocate(std::size_t n, std::size_t align) {
  AllocState& s = allocState();
  // With countdown 3, two allocations succeed and the third throws. The counter is then 0, which
  // also disarms it, so allocations made while the exception unwinds succeed.
  if (s.countdown > 0 && --s.countdown == 0) throw std::bad_alloc();
  // malloc(0) may return null, which would be mistaken below for running out of memory.
  if (n == 0) n = 1;
  // aligned_alloc wants a size that is a multiple of the alignment, so n is rounded up: 40 bytes
  // at alignment 32 become 71 / 32 * 32 = 64.
  void* p = align <= alignof(std::max_align_t) ? std::malloc(n) : std::aligned_alloc(align, (n + align - 1) / align * align);
  if (!p) throw std::bad_alloc();
  ++s.live;
  return p;
}
void deallocate(void* p) noexcept {
  // Deleting null is legal, and a null was never counted as live.
  if (!p) return;
  --allocState().live;
  // free accepts blocks from malloc and aligned_alloc alike, so the aligned and plain deletes can
  // share this function.
  std::free(p);
}

}  // namespace

// The array, aligned, nothrow and sized forms are replaced along with this one, so a block cannot
// be counted by one allocator and released by another.
void* operator new(std::size_t n) { return allocate(n, 0); }
void* operator new[](std::size_t n) { return allocate(n, 0); }
void* operator new(std::size_t n, std::align_val_t a) { return allocate(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocate(n, static_cast<std::size_t>(a)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    // An armed failure reaches a nothrow caller as a null result, because an exception leaving
    // this noexcept function would end the program.
    return allocate(n, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  try {
    return allocate(n, static_cast<std::size_t>(a));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t& t) noexcept { return operator new(n, a, t); }
void operator delete(void* p, const std::nothrow_t&) noexcept { deallocate(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { deallocate(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { deallocate(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { deallocate(p); }
void operator delete(void* p) noexcept { deallocate(p); }
void operator delete[](void* p) noexcept { deallocate(p); }
void operator delete(void* p, std::size_t) noexcept { deallocate(p); }
void operator delete[](void* p, std::size_t) noexcept { deallocate(p); }
void operator delete(void* p, std::align_val_t) noexcept { deallocate(p); }
void operator delete[](void* p, std::align_val_t) noexcept { deallocate(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { deallocate(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { deallocate(p); }

namespace {

// A key with a chosen hash; equality ignores the tag, so the test sees which key
// object a map kept. Equality and hashing allocate nothing.
struct FKey {
  // The hash is part of the key, so a test decides where in the tree a key lands.
  std::uint64_t h;
  int id;
  int tag = 0;
  friend bool operator==(const FKey& a, const FKey& b) { return a.id == b.id; }
};

}  // namespace

template <>
struct orlith::Hashable<FKey> {
  // Returned without mixing, so the bits of h are the bits the map sees.
  static std::int64_t hash(const FKey& k) { return static_cast<std::int64_t>(k.h); }
  static std::int64_t hashWithSalt(std::int64_t s, const FKey& k) { return orlith::mixWord(s, k.h); }
};

namespace {

namespace bi = brelloc::internal;
using FMap = brelloc::HashMap<FKey, int>;

// Ids 0-59: hash = id * 37 (leaves inline beside sub-nodes); ids 60-65: three pairs of
// full collisions; ids 66-67: hashes that differ only in their top bits.
std::uint64_t hashOf(int id) {
  if (id < 60) return std::uint64_t(id) * 37;
  // Integer division pairs the ids: 60 and 61 give 0x5555, 62 and 63 give 0x105555, 64 and 65 give
  // 0x205555. The pairs agree in their low 20 bits, so they separate only deep in the tree.
  if (id < 66) return 0x5555 + std::uint64_t((id - 60) / 2) * 0x100000;
  // Id 66 gives 1 in the top four bits and id 67 gives 2, both above a low part of 7, so a long
  // run of equal bits has to be passed before they differ.
  return (std::uint64_t(id - 65) << 60) | 7;
}
FKey fkey(int id, int tag = 0) { return FKey{hashOf(id), id, tag}; }

// Everything observable about a map: its shape, and each entry's key, tag and value.
std::string snapshot(const FMap& m) {
  std::string s = bi::shape(m) + "|";
  for (auto it = m.begin(); it != m.end(); ++it) {
    s += std::to_string(it.key().id) + "." + std::to_string(it.key().tag) + "=";
    // An unevaluated value is written as a question mark and not forced, because forcing it would
    // change the very state being recorded.
    s += it.stored().isEvaluated() ? std::to_string(it.stored().force()) : std::string("?");
    s += it.stored().isDeferred() ? "d," : ",";
  }
  return s;
}

// ids in [from, to) step `step`, values id * 10, tags t; every third value a cell.
FMap build(int from, int to, int step, int tag) {
  std::vector<std::pair<FKey, int>> pairs;
  FMap m;
  for (int id = from; id < to; id += step) {
    // These values go in as already evaluated Lazy cells, so a map holds both forms of stored
    // value and snapshot can tell them apart by the d mark.
    if (id % 3 == 0) {
      m = brelloc::insert(fkey(id, tag), brelloc::Value<int>(orlith::Lazy<int>::value(id * 10)), m);
    } else {
      m = brelloc::insert(fkey(id, tag), id * 10, m);
    }
  }
  return m;
}

// Map a holds all 68 ids with tag 1, b the even ids with tag 2, and one a single key with tag 3.
// The overlap of a and b gives the binary operations shared keys to choose between. The snapshots
// must be declared after the maps, since members are initialised in declaration order.
struct Fixture {
  FMap a = build(0, 68, 1, 1);
  FMap b = build(0, 68, 2, 2);
  FMap one = brelloc::singleton(fkey(5, 3), 50);
  std::string sa = snapshot(a), sb = snapshot(b), sone = snapshot(one);
  // Taking snapshots allocates strings, so call this only while the countdown is disarmed. An n of
  // 0 marks the check made after a run that completed.
  void expectUnchanged(const std::string& what, long n) const {
    EXPECT_EQ(snapshot(a), sa) << what << ", allocation " << n;
    EXPECT_EQ(snapshot(b), sb) << what << ", allocation " << n;
    EXPECT_EQ(snapshot(one), sone) << what << ", allocation " << n;
    EXPECT_FALSE(bi::invariantViolation(a).has_value()) << what;
  }
};

// Runs op with its 1st, 2nd, ... allocation failing until it completes; returns how
// many failures were injected.
long failEachAllocation(const std::function<void()>& op, const std::function<void(long)>& afterFailure) {
  // An op with three allocations fails for n = 1, 2 and 3, completes at n = 4, and 3 is returned.
  // This relies on op letting bad_alloc out: one that swallowed it would look complete and end the
  // loop early.
  for (long n = 1;; ++n) {
    allocState().countdown = n;
    bool failed = false;
    try {
      op();
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    // A run that completes leaves the countdown above zero, and it would otherwise go off in some
    // later, unrelated allocation.
    allocState().countdown = 0;
    if (!failed) return n - 1;
    afterFailure(n);
  }
}

using Op = std::pair<const char*, std::function<void(const Fixture&)>>;

std::vector<Op> operations() {
  // 1000 % 60 is 40, an id that map a already holds with tag 1.
  const FKey fresh = fkey(1000 % 60, 9);        // present, inline leaf
  // The hash agrees with that of id 3 in the low 40 bits, so the two keys part only at bit 40.
  const FKey absent{hashOf(3) | (1ULL << 40), 500, 9};  // absent, next to a leaf: new branch
  const FKey coll = fkey(61, 9);                 // in a collision node
  // Shares the hash 0x5555 with ids 60 and 61 but has an id of its own, so it is a third member
  // for that node.
  const FKey collNew{hashOf(60), 600, 9};        // joins a collision node
  auto plus = [](int x, int y) { return x + y; };
  return {
      {"insert present", [=](const Fixture& f) { (void)brelloc::insert(fresh, 1, f.a); }},
      {"insert absent", [=](const Fixture& f) { (void)brelloc::insert(absent, 1, f.a); }},
      {"insert collision", [=](const Fixture& f) { (void)brelloc::insert(collNew, 1, f.a); }},
      {"insert into one", [=](const Fixture& f) { (void)brelloc::insert(absent, 1, f.one); }},
      {"insertWith", [=](const Fixture& f) { (void)brelloc::insertWith(plus, coll, 1, f.a); }},
      {"delete leaf", [=](const Fixture& f) { (void)brelloc::delete_(fkey(3), f.a); }},
      {"delete collision", [=](const Fixture& f) { (void)brelloc::delete_(coll, f.a); }},
      {"delete top bits", [=](const Fixture& f) { (void)brelloc::delete_(fkey(66), f.a); }},
      {"adjust", [=](const Fixture& f) { (void)brelloc::adjust([](int x) { return x + 1; }, fkey(7), f.a); }},
      {"alter", [=](const Fixture& f) {
         (void)brelloc::alter([](std::optional<int> x) { return x ? std::optional<int>() : std::optional<int>(1); }, absent, f.a);
       }},
      {"alterFEager", [=](const Fixture& f) {
         (void)brelloc::alterFEager<orlith::IdentityK>(
             [](std::optional<int> x) { return orlith::Identity<std::optional<int>>{x ? std::nullopt : std::optional<int>(1)}; },
             coll, f.a);
       }},
      {"insertNewKey", [=](const Fixture& f) { (void)brelloc::insertNewKey(absent.h, absent, 1, f.a); }},
      {"deleteKeyExists", [=](const Fixture& f) {
         // The deletion takes the position this lookup reports, so both calls must be given the
         // same hash, key and map.
         auto r = brelloc::lookupRecordCollision(coll.h, coll, f.a);
         (void)brelloc::deleteKeyExists(r.position, coll.h, coll, f.a);
       }},
      {"unsafeInsert on a shared map", [=](const Fixture& f) { (void)brelloc::unsafeInsert(absent, 1, f.a); }},
      {"fromList", [=](const Fixture&) {
         // Filling the vector allocates too, so some of the injected failures land here before
         // fromList is reached.
         std::vector<std::pair<FKey, int>> pairs;
         for (int id = 0; id < 68; ++id) pairs.emplace_back(fkey(id, 4), id);
         // Repeats id 61 with another tag and value, which makes the duplicate fall inside a
         // collision node.
         pairs.emplace_back(fkey(61, 5), 1);
         (void)brelloc::fromList(pairs);
       }},
      {"fromListWith", [=](const Fixture&) {
         std::vector<std::pair<FKey, int>> pairs;
         // Forty pairs over thirty keys: ids 0 to 9 come twice, so plus has ten keys to combine.
         for (int id = 0; id < 40; ++id) pairs.emplace_back(fkey(id % 30, 4), id);
         (void)brelloc::fromListWith(plus, pairs);
       }},
      {"union", [](const Fixture& f) { (void)brelloc::union_(f.a, f.b); }},
      {"union with one", [](const Fixture& f) { (void)brelloc::union_(f.one, f.b); }},
      {"unionWith", [=](const Fixture& f) { (void)brelloc::unionWith(plus, f.b, f.a); }},
      {"intersection", [](const Fixture& f) { (void)brelloc::intersection(f.a, f.b); }},
      {"intersectionWith", [=](const Fixture& f) { (void)brelloc::intersectionWith(plus, f.a, f.b); }},
      {"difference", [](const Fixture& f) { (void)brelloc::difference(f.a, f.b); }},
      {"differenceWith", [](const Fixture& f) {
         (void)brelloc::differenceWith([](int x, int) { return x > 200 ? std::optional<int>(x) : std::nullopt; }, f.a, f.b);
       }},
      {"filter", [](const Fixture& f) { (void)brelloc::filter([](int x) { return x % 20 == 0; }, f.a); }},
      {"mapMaybe", [](const Fixture& f) {
         (void)brelloc::mapMaybe([](int x) { return x % 20 == 0 ? std::optional<int>(x) : std::nullopt; }, f.a);
       }},
      {"map", [](const Fixture& f) { (void)brelloc::map([](int x) { return x + 1; }, f.a); }},
      {"mapConst", [](const Fixture& f) { (void)brelloc::mapConst(7, f.a); }},
      {"traverseWithKey", [](const Fixture& f) {
         (void)brelloc::traverseWithKey<orlith::OptionalK>([](const FKey&, int x) { return std::optional<int>(x); }, f.a);
       }},
      {"mapKeys", [](const Fixture& f) { (void)brelloc::mapKeys([](const FKey& k) { return fkey(k.id / 2); }, f.a); }},
      {"toList", [](const Fixture& f) { (void)brelloc::toList(f.a); }},
  };
}

// One fixture serves all the operations, so damage done by a failed run shows up in the check
// straight after it, under that operation's name.
TEST(AllocationFailure, EveryOperationLeavesItsArgumentsAndLeaksNothing) {
  const bi::nodecache::Bypass direct;  // every node from operator new, so each one can fail
  // Warm up whatever the library or the test keeps for the whole run.
  { Fixture warm; for (const auto& [name, op] : operations()) op(warm); }
  // Read after the warm-up, so storage that is made once and kept does not look like a leak at the
  // end.
  const long liveBefore = allocState().live;
  {
    // Lives in an inner block so that the maps and snapshots are gone before the final count.
    const Fixture f;
    for (const Op& entry : operations()) {
      const char* name = entry.first;
      const auto& op = entry.second;
      const long failures = failEachAllocation([&] { op(f); }, [&](long n) { f.expectUnchanged(name, n); });
      // Zero would mean that the operation allocated nothing and its checks proved nothing.
      EXPECT_GT(failures, 0) << name;
      f.expectUnchanged(name, 0);
    }
  }
  EXPECT_EQ(allocState().live, liveBefore);
}

// Unlike the test above, the map is handed over by move and may be written in place, so a failure
// halfway has to be undone in that same map.
TEST(AllocationFailure, InPlaceInsertionGivesTheMovedMapBack) {
  const bi::nodecache::Bypass direct;
  {  // the thread's scratch state, made once and kept, is made before the count
    FMap warm = brelloc::unsafeInsertWithKey(
        [](const FKey&, const brelloc::Value<int>& v, const brelloc::Value<int>&) { return v; }, fkey(5, 9), 1,
        build(0, 68, 1, 1));
    EXPECT_EQ(brelloc::lookup(fkey(5, 9), warm), 1);
  }
  const long liveBefore = allocState().live;
  {
    // In order: a key present as a leaf, an absent key whose hash agrees with id 3 in 40 bits, a
    // new member for a collision node, and a key already in one.
    const FKey keys[] = {fkey(5, 9), FKey{hashOf(3) | (1ULL << 40), 500, 9}, FKey{hashOf(60), 600, 9}, fkey(61, 9)};
    for (const FKey& k : keys) {
      for (bool withKey : {false, true}) {
        for (long n = 1;; ++n) {
          // Rebuilt for each n, because a successful insertion takes the map's contents.
          FMap m = build(0, 68, 1, 1);  // held only here: written in place
          const std::string before = snapshot(m);
          // Armed after the build and the snapshot, so n counts the insertion's own allocations.
          allocState().countdown = n;
          bool failed = false;
          try {
            FMap r = withKey ? brelloc::unsafeInsertWithKey([](const FKey&, const brelloc::Value<int>& v,
                                                               const brelloc::Value<int>&) { return v; },
                                                            k, 1, std::move(m))
                             : brelloc::unsafeInsert(k, 1, std::move(m));
            // Disarmed before the checks, whose own allocations could otherwise hit the countdown
            // and be taken for a failed insertion.
            allocState().countdown = 0;
            // Holds for both forms since the combining function returns its first value, which is
            // the newly inserted one.
            EXPECT_EQ(brelloc::lookup(k, r), 1);
            EXPECT_FALSE(bi::invariantViolation(r).has_value());
          } catch (const std::bad_alloc&) {
            failed = true;
          }
          allocState().countdown = 0;
          if (!failed) break;
          // Reading m after the move has a meaning here because the insertion threw: the contents
          // must be back, down to tags and value forms.
          EXPECT_EQ(snapshot(m), before) << "key " << k.id << ", allocation " << n;
          EXPECT_FALSE(bi::invariantViolation(m).has_value());
        }
      }
    }
  }
  EXPECT_EQ(allocState().live, liveBefore);
}

}  // namespace
