// Keys and values with heap storage of their own, and maps shared between threads.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <string>
#include <thread>
#include <unordered_map>

#include "brelloc/hash_map.hpp"
#include "brelloc/internal/inspect.hpp"

using SMap = brelloc::HashMap<std::string, std::string>;

// Applies one random sequence of operations to the map and to a std::unordered_map, and compares
// the two after each step, so a failure points at the operation that caused it.
RC_GTEST_PROP(StringMap, MatchesUnorderedMap, ()) {
  // inRange leaves out its upper bound: op is 0 to 3 and n is 0 to 39. With so few keys, sequences
  // often hit a key that is already present.
  const auto ops = *rc::gen::resize(
      50, rc::gen::container<std::vector<std::pair<int, int>>>(
              rc::gen::pair(rc::gen::inRange(0, 4), rc::gen::inRange(0, 40))));
  SMap m;
  std::unordered_map<std::string, std::string> model;
  for (const auto& [op, n] : ops) {
    // Long enough to live on the heap.
    const std::string k = "key-number-" + std::to_string(n) + "-with-padding";
    const std::string v = std::string(20, static_cast<char>('a' + n % 26));
    switch (op) {
      case 0:
        m = brelloc::insert(k, v, m);
        model[k] = v;
        break;
      case 1:
        m = brelloc::delete_(k, m);
        model.erase(k);
        break;
      case 2:
        m = brelloc::insertWith([](const std::string& a, const std::string& b) { return a + b; }, k, v, m);
        // The right side is evaluated before model[k] on the left can create an entry, so count(k)
        // still sees an absent key. The new value goes in front, as in the lambda above.
        model[k] = model.count(k) ? v + model[k] : v;
        break;
      case 3:
        m = brelloc::adjust([](const std::string& s) { return s + "!"; }, k, m);
        if (model.count(k)) model[k] += "!";
        break;
    }
    RC_ASSERT(!brelloc::internal::invariantViolation(m).has_value());
    RC_ASSERT(brelloc::size(m) == static_cast<std::int64_t>(model.size()));
    // With sizes already equal, finding each entry in the model is enough. at throws for a key the
    // model lacks.
    for (auto e : m) RC_ASSERT(model.at(e.first) == e.second);
  }
}

TEST(StringMap, ValuesConvertFromWhatBuildsThem) {
  SMap m = brelloc::insert("k", "v", SMap());
  m = brelloc::insertWith([](const std::string& a, const std::string& b) { return a + b; }, "k", "w", m);
  EXPECT_EQ(brelloc::lookup("k", m), "wv");
  EXPECT_EQ(brelloc::findWithDefault("none", "x", m), "none");
}

TEST(Threads, SharedMapsAndDeferredValuesAcrossThreads) {
  brelloc::HashMap<int, int> base;
  // Key k receives k, k+500, k+1000 and k+1500, so its sum is 4k+3000; key 1 ends at 3004.
  for (int i = 0; i < 2000; ++i) base = brelloc::insertWith([](int a, int b) { return a + b; }, i % 500, i, base);
  std::vector<std::thread> threads;
  // Sized before the threads start and never resized, so each thread writes its own element
  // without a lock.
  std::vector<std::int64_t> sums(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      brelloc::HashMap<int, int> mine = base;
      // Thread 2 inserts keys 3000 to 3999, clear of base's 0 to 499, so its map ends with 1500
      // entries.
      for (int i = 0; i < 1000; ++i) mine = brelloc::insert(1000 + t * 1000 + i, i, mine);
      std::int64_t sum = 0;
      for (int i = 0; i < 500; ++i) sum += *brelloc::lookup(i, base);  // forces shared deferred values
      for (auto e : mine) sum += e.second;
      sums[static_cast<std::size_t>(t)] = sum;
    });
  }
  // The threads hold references to base and sums, so they must finish before sums is read or
  // either goes out of scope.
  for (auto& th : threads) th.join();
  std::int64_t expected = 0;
  // This loop gives 3998000 and the next adds 499500, so each thread must reach 4497500.
  for (int i = 0; i < 2000; ++i) expected += 2 * i;  // base values read once, then again through `mine`
  for (int i = 0; i < 1000; ++i) expected += i;
  for (std::int64_t s : sums) EXPECT_EQ(s, expected);
  EXPECT_EQ(brelloc::size(base), 500);
}
