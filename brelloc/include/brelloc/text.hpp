#pragma once
#include "orlith/cxx20.hpp"
// Printed and parsed forms of maps: "fromList [(k,v),...]" with the pairs in entry order,
// keys and values at precedence 0, in parentheses above precedence 10. Reading accepts
// that form in any number of parentheses, white space between lexemes, and builds the
// map with fromList at once (a later pair for a key wins), so a failing hash or == of a
// key surfaces while reading. Printing appends as it walks the map: after an exception,
// `out` holds the text printed before the failing entry.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brelloc/hash_map.hpp"
#include "orlith/text/lex.hpp"
#include "orlith/text/parse.hpp"
#include "orlith/text/read.hpp"
#include "orlith/text/show.hpp"
#include "orlith/value/lifetime.hpp"

namespace brelloc {

// fromList; the count is a size hint and is not used.
template <class K, class V>
[[nodiscard]] HashMap<K, V> fromListN(std::int64_t, const std::vector<std::pair<K, V>>& pairs) {
  return fromList(pairs);
}

// ---- printing ----

// Keys printed by spk(int, const K&, std::string&), values by spv; the list printers
// slk and slv are not used.
template <class K, class V, class SPK, class SLK, class SPV, class SLV>
void liftShowsPrec2(SPK&& spk, SLK&&, SPV&& spv, SLV&&, int d, const HashMap<K, V>& m, std::string& out) {
  auto pairs = [&](int, const HashMap<K, V>& mm, std::string& o) {
    orlith::showPairListWith(spk, spv, mm.begin(), mm.end(), o);
  };
  orlith::showsUnaryWith(pairs, "fromList", d, m, out);
}

template <class K, class V, class SPK, class SLK, class SPV, class SLV>
void liftShowList2(SPK&& spk, SLK&& slk, SPV&& spv, SLV&& slv, const std::vector<HashMap<K, V>>& ms,
                   std::string& out) {
  orlith::showListWith(
      [&](const HashMap<K, V>& m, std::string& o) { liftShowsPrec2(spk, slk, spv, slv, 0, m, o); }, ms, out);
}

// Keys by K's printer, values by spv.
template <class K, class V, class SPV, class SLV>
void liftShowsPrec(SPV&& spv, SLV&& slv, int d, const HashMap<K, V>& m, std::string& out) {
  liftShowsPrec2(orlith::Show<K>::showsPrec, [](const std::vector<K>&, std::string&) {}, spv, slv, d, m, out);
}

template <class K, class V, class SPV, class SLV>
void liftShowList(SPV&& spv, SLV&& slv, const std::vector<HashMap<K, V>>& ms, std::string& out) {
  orlith::showListWith([&](const HashMap<K, V>& m, std::string& o) { liftShowsPrec(spv, slv, 0, m, o); }, ms, out);
}

// The printed form on a character stream (a template over the stream, so that this header
// needs no <ostream>: the caller's stream brings it).
template <class Traits, class K, class V>
  requires orlith::ShowType<K> && orlith::ShowType<V>
std::basic_ostream<char, Traits>& operator<<(std::basic_ostream<char, Traits>& os, const HashMap<K, V>& m) {
  return os << orlith::show(m);
}

// ---- reading ----

// The map form with values read by rp (rl is not used): parentheses needed above
// precedence 10, optional (any number) otherwise.
template <class K, class V>
[[nodiscard]] orlith::Parser<HashMap<K, V>> liftReadPrec(
    orlith::Parser<V> rp, orlith::Parser<std::vector<V>> = orlith::parse::failure<std::vector<V>>()) {
  return orlith::readData(orlith::parse::thenRight(
      orlith::lex::ident("fromList"),
      orlith::parse::map([](std::vector<std::pair<K, V>> pairs) { return fromList(pairs); },
                           orlith::pairListOf(orlith::readPrec<K>(), std::move(rp)))));
}

template <class K, class V>
[[nodiscard]] orlith::Parser<std::vector<HashMap<K, V>>> liftReadListPrec(orlith::Parser<V> rp,
                                                              orlith::Parser<std::vector<V>> rl =
                                                                  orlith::parse::failure<std::vector<V>>()) {
  return orlith::listOf(liftReadPrec<K, V>(std::move(rp), std::move(rl)));
}

// The same with list-of-results readers rp(int d, std::string_view) and rl, at precedence d.
template <class K, class V, class RP, class RL>
[[nodiscard]] std::vector<std::pair<HashMap<K, V>, std::string>> liftReadsPrec(RP rp, RL rl, int d, std::string_view text) {
  return orlith::toReadS(liftReadPrec<K, V>(orlith::fromReadS<V>(std::move(rp)),
                                              orlith::fromReadS<std::vector<V>>(std::move(rl))),
                           d, text);
}

template <class K, class V, class RP, class RL>
[[nodiscard]] std::vector<std::pair<std::vector<HashMap<K, V>>, std::string>> liftReadList(RP rp, RL rl, std::string_view text) {
  return orlith::toReadS(liftReadListPrec<K, V>(orlith::fromReadS<V>(std::move(rp)),
                                                  orlith::fromReadS<std::vector<V>>(std::move(rl))),
                           0, text);
}

}  // namespace brelloc

namespace orlith {

template <class K, class V>
  requires ShowType<K> && ShowType<V>
struct Show<brelloc::HashMap<K, V>> {
  static void showsPrec(int d, const brelloc::HashMap<K, V>& m, std::string& out) {
    showParen(d > 10, out, [&](std::string& o) {
      o += "fromList [";
      bool first = true;
      for (auto it = m.begin(); it != m.end(); ++it) {
        if (!first) o += ',';
        first = false;
        const auto e = *it;
        o += '(';
        Show<K>::showsPrec(0, e.first, o);
        o += ',';
        Show<V>::showsPrec(0, e.second, o);
        o += ')';
      }
      o += ']';
    });
  }
};

template <class K, class V>
  requires ReadType<K> && ReadType<V>
struct Read<brelloc::HashMap<K, V>> {
  static Parser<brelloc::HashMap<K, V>> readPrec() {
    static constinit orlith::BuiltOnce<Parser<brelloc::HashMap<K, V>>> p;
    return p.get([] { return brelloc::liftReadPrec<K, V>(orlith::readPrec<V>()); });
  }
};

}  // namespace orlith

// The set's forms.
#include "brelloc/hash_set.hpp"
#include "brelloc/internal/set_text.hpp"
