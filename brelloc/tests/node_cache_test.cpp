// The per-thread caches of freed node blocks: which thread's list a block goes to,
// the bound on each list, the release of every list at thread exit, and maps built on
// one thread and dropped on another.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

#include "brelloc/hash_map.hpp"
#include "brelloc/internal/inspect.hpp"

namespace {

namespace nc = brelloc::internal::nodecache;

#define SKIP_WITHOUT_CACHE() \
  if (!BRELLOC_NODE_CACHE) GTEST_SKIP() << "node caches are compiled out in this build"

template <class F>
void onNewThread(F f) {
  std::thread t(std::move(f));
  t.join();
}

TEST(NodeCache, AFreedBlockServesTheFreeingThreadsNextNodeOfItsClass) {
  SKIP_WITHOUT_CACHE();
  const int c = nc::classOf(100);
  void* p = nc::allocate(100);  // allocated on this thread
  const std::uint32_t mine = nc::lists.count[c];
  void* again = nullptr;
  onNewThread([&] {
    nc::deallocate(p, 100);    // freed on another
    again = nc::allocate(97);  // the same class (104-byte blocks) on the freeing thread
    nc::deallocate(again, 97);
  });
  EXPECT_EQ(again, p);
  EXPECT_EQ(nc::lists.count[c], mine);  // this thread's list never saw the block
}

TEST(NodeCache, EachListHoldsAtMostItsBound) {
  SKIP_WITHOUT_CACHE();
  onNewThread([] {
    for (std::size_t bytes : {std::size_t{24}, std::size_t{520}, std::size_t{2040}}) {
      const int c = nc::classOf(bytes);
      const std::uint32_t cap = nc::listCap(c);
      std::vector<void*> blocks;
      for (std::uint32_t i = 0; i < cap + 10; ++i) blocks.push_back(nc::allocate(bytes));
      for (void* b : blocks) nc::deallocate(b, bytes);
      EXPECT_EQ(nc::lists.count[c], cap) << bytes;
    }
    // Larger blocks are never cached.
    void* big = nc::allocate(4096);
    nc::deallocate(big, 4096);
  });
}

TEST(NodeCache, AThreadsListsAreReleasedWhenItExits) {
  SKIP_WITHOUT_CACHE();
  const auto inUse = [] { return static_cast<long>(mallinfo2().uordblks); };
  const long before = inUse();
  long parked = 0;
  onNewThread([&] {
    for (int c = 1; c < nc::classCount; ++c) {
      std::vector<void*> blocks;
      for (std::uint32_t i = 0; i < nc::listCap(c); ++i) blocks.push_back(nc::allocate(nc::classBytes(c)));
      for (void* b : blocks) nc::deallocate(b, nc::classBytes(c));
    }
    parked = inUse() - before;
  });
  EXPECT_GT(parked, 1L << 18);               // the lists held over 256 KiB
  EXPECT_LT(inUse() - before, parked / 16);  // and gave it back at thread exit
}

TEST(NodeCache, BypassSendsEveryBlockStraightToTheGeneralAllocator) {
  SKIP_WITHOUT_CACHE();
  onNewThread([] {
    const int c = nc::classOf(40);
    nc::deallocate(nc::allocate(40), 40);
    ASSERT_EQ(nc::lists.count[c], 1u);
    {
      const nc::Bypass direct;
      EXPECT_EQ(nc::lists.count[c], 0u);  // cached blocks returned first
      nc::deallocate(nc::allocate(40), 40);
      EXPECT_EQ(nc::lists.count[c], 0u);
    }
    nc::deallocate(nc::allocate(40), 40);
    EXPECT_EQ(nc::lists.count[c], 1u);
  });
}

TEST(NodeCache, EveryCachedBlockSitsInTheListOfItsOwnSize) {
  SKIP_WITHOUT_CACHE();
  // Blocks of every node kind and of in-place building (whose grown branches leave
  // their old blocks behind), collected on a fresh thread.
  onNewThread([] {
    using M = brelloc::HashMap<std::uint64_t, std::uint64_t>;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> pairs;
    for (std::uint64_t i = 0; i < 5000; ++i) pairs.emplace_back(i * 0x9E3779B97F4A7C15ULL, i);
    for (std::uint64_t i = 0; i < 40; ++i) pairs.emplace_back(pairs[i].first, i);  // replaced values
    {
      M built = brelloc::fromList(pairs);
      M grown;
      for (const auto& [k, v] : pairs) grown = brelloc::insert(k, v, grown);
      for (std::uint64_t i = 0; i < 5000; i += 2) grown = brelloc::delete_(i * 0x9E3779B97F4A7C15ULL, grown);
      M both = brelloc::union_(built, grown);
      EXPECT_EQ(brelloc::size(both), 5000);
    }
    int cached = 0;
    for (int c = 0; c < nc::classCount; ++c) {
      for (const nc::Block* b = nc::lists.head[c]; b; b = b->next, ++cached) {
        const std::size_t usable = malloc_usable_size(const_cast<nc::Block*>(b));
        // At least the class size (a smaller block would overflow), and no more than
        // the 16 bytes of slack the general allocator may add to it.
        EXPECT_GE(usable, nc::classBytes(c)) << "class " << c;
        EXPECT_LE(usable, nc::classBytes(c) + 16) << "class " << c;
      }
    }
    EXPECT_GT(cached, 0);
  });
}

TEST(NodeCache, MapsBuiltOnOneThreadAndDroppedOnAnotherStayIntact) {
  using M = brelloc::HashMap<std::uint64_t, std::uint64_t>;
  constexpr int rounds = 6;
  constexpr std::uint64_t n = 3000;
  std::vector<M> handoff(rounds);
  std::thread producer([&] {
    for (int r = 0; r < rounds; ++r) {
      M m;
      for (std::uint64_t i = 0; i < n; ++i) m = brelloc::insert(i * 0x9E3779B97F4A7C15ULL + std::uint64_t(r), i, m);
      handoff[static_cast<std::size_t>(r)] = std::move(m);
    }
  });
  producer.join();
  std::thread consumer([&] {
    // Dropping the producer's maps fills this thread's lists; the maps built next
    // reuse those blocks.
    M kept;
    for (int r = 0; r < rounds; ++r) {
      handoff[static_cast<std::size_t>(r)] = M{};
      for (std::uint64_t i = 0; i < n; ++i) kept = brelloc::insert(i + n * std::uint64_t(r), i, kept);
    }
    EXPECT_FALSE(brelloc::internal::invariantViolation(kept).has_value());
    EXPECT_EQ(brelloc::size(kept), static_cast<int>(n * rounds));
    for (std::uint64_t i = 0; i < n * rounds; i += 7) EXPECT_EQ(brelloc::lookup(i, kept), i % n);
  });
  consumer.join();
}

}  // namespace
