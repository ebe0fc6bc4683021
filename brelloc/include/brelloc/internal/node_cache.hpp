#pragma once
// Per-thread caches of freed node blocks, one bounded list per size class.
//
// Path copying allocates a node per level on every update and usually frees as many
// when the old version goes. A thread keeps the node blocks it frees in its own lists
// and hands them out again for its next nodes of the same class; a block freed on
// another thread than the one that allocated it goes to the freeing thread's list.
// Every block is a whole `operator new` allocation of its class size, so any block may
// also go back through `operator delete`: a full list passes blocks on, and a thread's
// lists are emptied when the thread exits. The lists are this module's own (a module
// built with hidden symbols has its own): a block may go to any module's list.
//
// Size classes follow the general allocator's granules (16 bytes apart, each 8 bytes
// short of a multiple of 16), so a block takes no more memory than `operator new` of the
// exact size would. Under AddressSanitizer the caches are compiled out, so a use after
// free is still reported.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

#include "orlith/value/lifetime.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define BRELLOC_NODE_CACHE 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRELLOC_NODE_CACHE 0
#endif
#endif
#ifndef BRELLOC_NODE_CACHE
#define BRELLOC_NODE_CACHE 1
#endif

namespace brelloc::internal::nodecache {

inline constexpr int classCount = 128;  // blocks of 8, 24, 40, ... 2040 bytes
inline constexpr std::size_t listBytes = 4096;

constexpr int classOf(std::size_t bytes) noexcept { return static_cast<int>((bytes + 7) / 16); }
constexpr std::size_t classBytes(int c) noexcept { return 16 * static_cast<std::size_t>(c) + 8; }
// Blocks a list holds at most: 4 KiB worth, between 2 and 64 blocks.
constexpr std::uint32_t listCap(int c) noexcept {
  return static_cast<std::uint32_t>(std::clamp<std::size_t>(listBytes / classBytes(c), 2, 64));
}

struct Block {
  Block* next;
};

struct Lists {
  Block* head[classCount];
  std::uint32_t count[classCount];
};

// Unused: no list yet on this thread; Active: lists in use; Off: the thread is exiting
// (or the caches are switched off), blocks go straight to the general allocator.
enum class State : unsigned char { Unused, Active, Off };

inline constinit thread_local Lists lists{};
inline constinit thread_local State state = State::Unused;

// Returns every cached block of this thread to the general allocator.
inline void drain() noexcept {
  for (int c = 0; c < classCount; ++c) {
    while (Block* b = lists.head[c]) {
      lists.head[c] = b->next;
      ::operator delete(static_cast<void*>(b));
    }
    lists.count[c] = 0;
  }
}

// The first use on a thread registers the drain at thread exit (after the thread's
// thread_local objects, which may still free nodes). Where that cannot be had (memory
// short), the thread keeps no lists.
inline void activate() noexcept {
  thread_local constinit orlith::detail::ThreadExitNode atExit{};
  atExit.destroy = +[](orlith::detail::ThreadExitNode*) noexcept {
    drain();
    state = State::Off;
  };
  state = orlith::detail::atThreadExit(&atExit) ? State::Active : State::Off;
}

inline void* allocate(std::size_t bytes) {
  const int c = classOf(bytes);
  if (c >= classCount) return ::operator new(bytes);
  if (state == State::Active) {
    if (Block* b = lists.head[c]) {
      lists.head[c] = b->next;
      --lists.count[c];
      return b;
    }
  } else if (state == State::Unused) {
    activate();
  }
  return ::operator new(classBytes(c));
}

// p came from allocate(bytes) (or from operator new of classBytes(classOf(bytes))).
inline void deallocate(void* p, std::size_t bytes) noexcept {
  const int c = classOf(bytes);
  if (c < classCount) {
    if (state == State::Unused) activate();
    if (state == State::Active && lists.count[c] < listCap(c)) {
      Block* b = ::new (p) Block{lists.head[c]};
      lists.head[c] = b;
      ++lists.count[c];
      return;
    }
  }
  ::operator delete(p);
}

// While alive, this thread's nodes come from and go to the general allocator directly,
// one `operator new` per node (for tests that fail the n-th allocation or count what
// is live); its cached blocks are returned first.
class Bypass {
 public:
  Bypass() noexcept : saved_(state) {
    drain();
    state = State::Off;
  }
  ~Bypass() { state = saved_; }
  Bypass(const Bypass&) = delete;
  Bypass& operator=(const Bypass&) = delete;

 private:
  State saved_;
};

}  // namespace brelloc::internal::nodecache
