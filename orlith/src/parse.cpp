// The stack handling of the text parsers: carrying a parse over to a large stack of its
// own when the thread's runs short.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "orlith/text/parse.hpp"
#include "orlith/value/lazy.hpp"
#include "orlith/value/lifetime.hpp"

namespace orlith::detail {

bool continueOnParseStack(const ParseThread& t, bool (*again)(void*), void* state) {
  const int depth = t.depth;
  ParseMemo* const memo = t.memo;
  return runOnLargeStack(
      [&]() -> bool {
        ParseThread& there = parseThread();
        there.depth = depth;
        there.memo = memo;
        return again(state);
      },
      parseStackBytes);
}


// A slot of the table: the entry of (parser, position), or free.
struct ParseMemoSlot {
  const void* parser = nullptr;
  const char* at = nullptr;
  ParseMemo::Range range;
  std::uint32_t use = 0;  // the memo that filled it; any other: a free slot
};

// Storage kept per thread and reused, so that a memo per element of a long input
// neither allocates nor clears its table again: slots count as free unless stamped
// with the memo's own number.
struct ParseMemo::Store {
  std::vector<Item> items;
  std::vector<ParseMemoSlot> slots = std::vector<ParseMemoSlot>(64);
  std::vector<std::shared_ptr<const void>> owners;  // keep the parsers' addresses from being reused
  std::uint32_t use = 0;
};

namespace {

// The stores a thread keeps for its next memos (PerThread: once the thread's list is
// destroyed at exit, a memo makes its own store and frees it when done).
using SpareStores = std::vector<std::unique_ptr<ParseMemo::Store>>;

std::unique_ptr<ParseMemo::Store> takeStore() {
  return PerThread<SpareStores>::with([](SpareStores& spare) {
    if (spare.empty()) return std::make_unique<ParseMemo::Store>();
    auto s = std::move(spare.back());
    spare.pop_back();
    return s;
  });
}

// The slot of (parser, at): its entry, or the free slot where it would go.
ParseMemoSlot& slotOf(ParseMemo::Store& store, const void* parser, const char* at) noexcept {
  std::uint64_t x = reinterpret_cast<std::uintptr_t>(parser) * 0x9E3779B97F4A7C15u ^ reinterpret_cast<std::uintptr_t>(at);
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
  x ^= x >> 27;
  auto& slots = store.slots;
  for (auto i = static_cast<std::size_t>(x);; ++i) {
    ParseMemoSlot& s = slots[i & (slots.size() - 1)];
    if (s.use != store.use || (s.parser == parser && s.at == at)) return s;
  }
}

void grow(ParseMemo::Store& store) {
  std::vector<ParseMemoSlot> old(store.slots.size() * 2);
  old.swap(store.slots);
  for (const ParseMemoSlot& s : old)
    if (s.use == store.use) slotOf(store, s.parser, s.at) = s;
}

}  // namespace

ParseMemo::ParseMemo(std::string_view text)
    : begin(reinterpret_cast<std::uintptr_t>(text.data())),
      end(begin + text.size()),
      store(takeStore()),
      items(store->items) {
  if (++store->use == 0) {  // the stamps wrapped around: clear them
    std::fill(store->slots.begin(), store->slots.end(), ParseMemoSlot{});
    store->use = 1;
  }
}

ParseMemo::~ParseMemo() {
  items.clear();
  store->owners.clear();
  PerThread<SpareStores>::with([this](SpareStores& spare) {
    if (spare.size() < 4) spare.push_back(std::move(store));
  });
}

const ParseMemo::Range* ParseMemo::find(const void* parser, const char* at) noexcept {
  const ParseMemoSlot& s = slotOf(*store, parser, at);
  return s.use == store->use ? &s.range : nullptr;
}

ParseMemo::Range ParseMemo::add(const void* parser, const char* at, Range range) {
  // The slot of (parser, at), taken for this memo (parser still null) if it was free.
  if (2 * (used + 1) > store->slots.size()) grow(*store);
  ParseMemoSlot& s = slotOf(*store, parser, at);
  if (s.use != store->use) {
    s = ParseMemoSlot{nullptr, at, {}, store->use};
    ++used;
  }
  if (!s.parser) {
    s.parser = parser;
    s.range = range;
  }
  return s.range;
}

ParseMemo::Range ParseMemo::record(const void* parser, const char* at, std::vector<Item>&& found,
                                   std::optional<Range> below) {
  Range range{static_cast<std::uint32_t>(items.size()), 0};
  for (auto& item : found) items.push_back(std::move(item));
  if (below) {
    for (std::size_t i = below->first; i < below->first + below->count; ++i) {
      std::string_view r = items[i].second;
      if (closeParen(r)) {
        std::shared_ptr<const void> x = items[i].first;
        items.emplace_back(std::move(x), r);
      }
    }
  }
  range.count = static_cast<std::uint32_t>(items.size() - range.first);
  return add(parser, at, range);
}

void ParseMemo::keep(const std::shared_ptr<const void>& owner) {
  auto& o = store->owners;
  const std::size_t n = o.size();
  if ((n > 0 && o[n - 1] == owner) || (n > 1 && o[n - 2] == owner)) return;
  o.push_back(owner);
}

}  // namespace orlith::detail

namespace orlith::parse {

Parser<char> anyChar() {
  return satisfy([](char) { return true; });
}

Parser<char> char_(char c) {
  return satisfy([c](char x) { return x == c; });
}

Parser<std::string> text(std::string s) {
  return Parser<std::string>([s = std::move(s)](std::string_view in, int, Sink<std::string> k) {
    if (in.substr(0, s.size()) != s) return true;
    return k(std::string(s), in.substr(s.size()));
  });
}

Parser<Unit> skipSpaces() {
  return Parser<Unit>([](std::string_view in, int, Sink<Unit> k) { return k(Unit{}, dropSpaces(in)); });
}

Parser<Unit> eof() {
  return Parser<Unit>([](std::string_view in, int, Sink<Unit> k) { return !in.empty() || k(Unit{}, in); });
}

Parser<std::string> look() {
  return Parser<std::string>([](std::string_view in, int, Sink<std::string> k) { return k(std::string(in), in); });
}

Parser<int> currentPrec() {
  return Parser<int>([](std::string_view in, int prec, Sink<int> k) { return k(int(prec), in); });
}

}  // namespace orlith::parse
