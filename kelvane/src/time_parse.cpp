// The backtracking matcher behind parseTime, readTime and readsTime.
//
// The format is first turned into tokens (plain characters, white space,
// specifiers; %F, %T, %D and %R expanded), each knowing what follows it.
//
// The match is a depth-first search over (token, input position, fields read
// so far). A specifier with several ways to match (digit counts, names) goes
// on with the first and leaves the others waiting on a stack, together with
// one copy of the fields read before it, so complete matches come out in the
// order tried. Ways that cannot go on are dropped at once: one that leaves a
// character other than the plain character the format wants next, or, where
// only complete matches count, one that leaves more than white space at the
// end of the format, or more input than the rest of the format can read
// (each token knows how much that is). The search keeps its own stacks (in
// place for a few entries, on the heap beyond) rather than recursing, so a
// long format cannot overflow the call stack, and a small call needs no
// allocation for them.
//
// Whether the rest of the format matches from a token at an input position
// does not depend on the fields read before it. So a branch point (token,
// position) whose every way has been followed without a match is
// remembered, and a later way that would reach it is dropped: on input that
// matches nowhere each branch point is explored once, and the search takes
// time polynomial in the format and input lengths rather than exponential.
// What is remembered is a bit per failed (token, position), in a window of
// words per token, so it grows with the points that failed, not with the
// format's length times the input's.
//
// Everything a search uses belongs to that call: nothing stays on the thread
// between calls, so a call costs what its own format and input cost, and a
// parse may run at any time, from the destructor of a static or a
// thread_local too.
#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "orlith/value/error.hpp"
#include "orlith/text/show.hpp"

#include "kelvane/month.hpp"
#include "kelvane/time_format.hpp"

namespace kelvane {

namespace internal {

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::size_t skipSpace(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && isSpace(s[i])) ++i;
  return i;
}

void throwNoParse(std::string_view input, bool multiple) {
  throw orlith::ErrorCall((multiple ? "multiple parses of " : "no parse of ") + orlith::show(std::string(input)));
}

}  // namespace internal

namespace {

__extension__ typedef __int128 Wide;

constexpr std::int64_t picosPerSecond = 1000000000000;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
char foldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithFolded(std::string_view in, std::string_view name) {
  if (name.size() > in.size()) return false;
  for (std::size_t k = 0; k < name.size(); ++k)
    if (foldCase(in[k]) != foldCase(name[k])) return false;
  return true;
}

Wide floorDiv(Wide a, Wide b) {
  Wide q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

struct NumberSpec {
  int width;
  bool sign;
  std::int64_t lo;
  std::int64_t hi;
};

// The numeric specifiers by letter: default width, sign, range. Width 0
// marks a letter that is not one.
constexpr auto numberSpecs = [] {
  constexpr std::int64_t any = INT64_MAX;
  std::array<NumberSpec, 128> t{};
  t['Y'] = {4, true, INT64_MIN, any};
  t['C'] = {2, false, 0, any};
  t['y'] = {2, false, 0, 99};
  t['m'] = {2, false, 1, 12};
  t['d'] = t['e'] = {2, false, 1, 31};
  t['j'] = {3, false, 1, 366};
  t['H'] = {2, false, 0, 23};
  t['I'] = {2, false, 1, 12};
  t['M'] = {2, false, 0, 59};
  t['S'] = {2, false, 0, 60};
  t['u'] = {1, false, 1, 7};
  t['w'] = {1, false, 0, 6};
  t['s'] = {19, true, INT64_MIN, any};
  return t;
}();

inline const NumberSpec* numberSpec(char spec) {
  const auto c = static_cast<unsigned char>(spec);
  return c < numberSpecs.size() && numberSpecs[c].width > 0 ? &numberSpecs[c] : nullptr;
}

void setNumber(char spec, std::int64_t v, TimeFields& f) {
  using YF = TimeFields::YearFrom;
  switch (spec) {
    case 'Y':
      f.yearFrom = YF::Full;
      f.fullYear = v;
      f.hasCentury = f.hasYearOfCentury = false;
      break;
    case 'C':
      f.yearFrom = YF::Century;
      f.century = v;
      f.hasCentury = true;
      break;
    case 'y':
      f.yearFrom = YF::Century;
      f.yearOfCentury = static_cast<int>(v);
      f.hasYearOfCentury = true;
      break;
    case 'm':
      f.month = static_cast<int>(v);
      f.useDayOfYear = false;
      break;
    case 'd':
    case 'e':
      f.dayOfMonth = static_cast<int>(v);
      f.useDayOfYear = false;
      break;
    case 'j':
      f.dayOfYear = static_cast<int>(v);
      f.useDayOfYear = true;
      break;
    case 'H':
    case 'I':
      f.hour = static_cast<int>(v);
      f.twelveHour = spec == 'I';
      break;
    case 'M': f.minute = static_cast<int>(v); break;
    case 'S':
      f.second = static_cast<int>(v);
      f.picoseconds = 0;
      break;
    case 's': {
      // Seconds since the epoch set the whole date and time, in UTC.
      const Wide days = floorDiv(v, 86400);
      const auto rest = static_cast<std::int64_t>(Wide(v) - days * 86400);
      const auto [y, m, d] = toGregorian(Day{static_cast<std::int64_t>(days + 40587)});
      f.yearFrom = YF::Full;
      f.fullYear = y;
      f.hasCentury = f.hasYearOfCentury = false;
      f.month = m;
      f.dayOfMonth = d;
      f.useDayOfYear = false;
      f.hour = static_cast<int>(rest / 3600);
      f.twelveHour = false;
      f.minute = static_cast<int>(rest / 60 % 60);
      f.second = static_cast<int>(rest % 60);
      f.picoseconds = 0;
      f.zoneFrom = TimeFields::ZoneFrom::Utc;
      break;
    }
    default: break;  // weekdays: range checked only
  }
}


// ---- tokens ----

struct Token {
  enum class Kind : std::uint8_t { Plain, Space, Spec, Fail };
  // What comes after a token: the end of the format, a plain character, or
  // anything else (white space, a specifier).
  enum class Next : std::uint8_t { End, Plain, Other };
  Token(Kind k, char c) noexcept : kind(k), ch(c) {}  // NOLINT: the bounds stay unset until measured

  Kind kind;
  char ch;  // the plain character, or the specifier's letter
  Next next = Next::Other;
  char nextChar = 0;
  std::int16_t width = -1;  // at most 1000
  // A number that can only go on with its longest digit count: one followed
  // by a plain character other than a digit, or ending a format whose
  // matches must be complete.
  bool longest = false;
  const NumberSpec* number = nullptr;
  // The most input this token and those after it can read, and the most
  // when no number takes a sign; unbounded past white space or a name. Set
  // by measureRest, at the first need.
  std::size_t mostRead;
  std::size_t mostReadUnsigned;
};

// Up to N values of a trivially copyable T in place (the room left
// uninitialised until used), on the heap beyond that: the working memory of
// a small call costs no allocation.
template <class T, std::size_t N>
class InPlace {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  InPlace() noexcept : begin_(local_), end_(local_), cap_(local_ + N) {}  // NOLINT: local_ stays uninitialised
  InPlace(const InPlace&) = delete;
  InPlace& operator=(const InPlace&) = delete;
  ~InPlace() { release(); }

  T& push_back(const T& v) { return emplace_back(v); }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (end_ == cap_) [[unlikely]]
      grow();
    T* p = ::new (static_cast<void*>(end_)) T(std::forward<Args>(args)...);  // the place holds no value until now
    ++end_;
    return *p;
  }
  void pop_back() noexcept { --end_; }
  void clear() noexcept { end_ = begin_; }
  bool empty() const noexcept { return end_ == begin_; }
  std::size_t size() const noexcept { return static_cast<std::size_t>(end_ - begin_); }
  T& back() noexcept { return end_[-1]; }
  T& operator[](std::size_t k) noexcept { return begin_[k]; }
  T* data() noexcept { return begin_; }

 private:
  [[gnu::noinline]] void grow() {
    const std::size_t n = size();
    T* bigger = std::allocator<T>().allocate(2 * n);
    std::uninitialized_copy(begin_, end_, bigger);
    release();
    begin_ = bigger;
    end_ = bigger + n;
    cap_ = bigger + 2 * n;
  }
  void release() noexcept {
    if (begin_ != local_) std::allocator<T>().deallocate(begin_, static_cast<std::size_t>(cap_ - begin_));
  }

  union {
    T local_[N];
  };
  T* begin_;
  T* end_;
  T* cap_;
};

constexpr std::size_t unbounded = SIZE_MAX;

// Tells each of the count tokens how much input it and those after it can read.
void measureRest(Token* tokens, std::size_t count) noexcept {
  std::size_t most = 0;
  std::size_t mostUnsigned = 0;
  for (Token* t = tokens + count; t != tokens;) {
    --t;
    std::size_t own = unbounded;
    std::size_t sign = 0;
    if (t->kind == Token::Kind::Plain) {
      own = 1;
    } else if (t->kind == Token::Kind::Spec && t->number) {
      own = static_cast<std::size_t>(t->width) + (t->ch == 'S' ? 13 : 0);  // a fraction: '.' and 12 digits
      sign = t->number->sign ? 1 : 0;
    }
    mostUnsigned = own == unbounded || mostUnsigned > unbounded - own ? unbounded : mostUnsigned + own;
    most = mostUnsigned == unbounded || most > unbounded - own - sign ? unbounded : most + own + sign;
    t->mostRead = most;
    t->mostReadUnsigned = mostUnsigned;
  }
}

// The tokens of one format, up to 32 in place. A token added after another
// tells it what follows it.
class Tokens {
 public:
  // Adds a token of the kind and character; the caller fills in the rest.
  Token& add(Token::Kind kind, char ch) {
    if (kind == Token::Kind::Plain && !tokens_.empty()) {
      Token& before = tokens_.back();
      before.next = Token::Next::Plain;
      before.nextChar = ch;
      before.longest = before.number && !isDigit(ch);
    }
    return tokens_.emplace_back(kind, ch);
  }
  // Marks the last token as the end of the format, whose matches must be
  // complete or not.
  void finish(bool completeOnly) noexcept {
    if (tokens_.empty()) return;
    Token& last = tokens_.back();
    last.next = Token::Next::End;
    last.longest = last.number && completeOnly;
  }
  Token* data() noexcept { return tokens_.data(); }
  std::size_t size() const noexcept { return tokens_.size(); }

 private:
  InPlace<Token, 32> tokens_;
};

const char* composite(char spec) {
  switch (spec) {
    case 'F': return "%Y-%m-%d";
    case 'T': return "%H:%M:%S";
    case 'D': return "%m/%d/%y";
    case 'R': return "%H:%M";
    default: return nullptr;
  }
}

// What a character of a format begins: a plain character, white space or a
// specifier.
enum class FormatChar : std::uint8_t { Plain, Space, Percent };

constexpr auto formatChars = [] {
  std::array<FormatChar, 256> t{};
  for (const char c : {' ', '\t', '\n', '\v', '\f', '\r'}) t[static_cast<unsigned char>(c)] = FormatChar::Space;
  t['%'] = FormatChar::Percent;
  return t;
}();

void tokenize(std::string_view fmt, bool nested, Tokens& out) {
  for (std::size_t pos = 0; pos < fmt.size();) {
    const char c = fmt[pos];
    switch (formatChars[static_cast<unsigned char>(c)]) {
      case FormatChar::Plain:
        out.add(Token::Kind::Plain, c);
        ++pos;
        continue;
      case FormatChar::Space:
        out.add(Token::Kind::Space, ' ');
        ++pos;
        continue;
      case FormatChar::Percent: break;
    }
    std::size_t k = pos + 1;
    int width = -1;
    while (k < fmt.size() && isDigit(fmt[k])) {
      width = std::min((width < 0 ? 0 : width) * 10 + (fmt[k] - '0'), 1000);
      ++k;
    }
    if (k == fmt.size()) {  // a dangling '%'
      out.add(Token::Kind::Fail, '%');
      return;
    }
    const char spec = fmt[k];
    pos = k + 1;
    if (const NumberSpec* number = numberSpec(spec)) {
      Token& t = out.add(Token::Kind::Spec, spec);
      t.number = number;
      t.width = static_cast<std::int16_t>(width > 0 ? width : number->width);
    } else if (spec == '%') {
      out.add(Token::Kind::Plain, '%');
    } else if (const char* expansion = composite(spec)) {
      if (nested) {
        out.add(Token::Kind::Fail, spec);
      } else {
        tokenize(expansion, true, out);
      }
    } else {
      out.add(Token::Kind::Spec, spec).width = static_cast<std::int16_t>(width);
    }
  }
}

void compile(std::string_view fmt, bool completeOnly, Tokens& tokens) {
  tokenize(fmt, false, tokens);
  tokens.finish(completeOnly);
}

// Where the search stands: the next token, the input position and what has
// been read.
struct State {
  std::size_t t = 0;
  std::size_t i = 0;
  TimeFields fields;
};

// One way a specifier matches: the input position after it and what it read
// (a number, a second with its fraction, a name's index or a zone).
struct Alt {
  std::size_t i;
  std::int64_t a;
  std::int64_t b;
  const TimeZone* zone;
};

void applyAlt(char spec, const Alt& alt, TimeFields& f) {
  switch (spec) {
    case 'b':
    case 'h':
    case 'B':
      f.month = static_cast<int>(alt.a);
      f.useDayOfYear = false;
      break;
    case 'a':
    case 'A': break;
    case 'p': f.pm = alt.a != 0; break;
    case 'Z':
      f.zoneFrom = alt.zone ? TimeFields::ZoneFrom::Known : TimeFields::ZoneFrom::Utc;
      f.knownZone = alt.zone;
      break;
    case 'z':
      f.zoneFrom = TimeFields::ZoneFrom::Offset;
      f.zoneMinutes = alt.a;
      break;
    default:
      setNumber(spec, alt.a, f);
      if (spec == 'S') f.picoseconds = alt.b;
      break;
  }
}

// The branch points (token, input position) from which the format matches
// nowhere: for each token, a bit per input position from the first to the
// last position it failed at, in a window of words that widens as it needs
// (at least doubling, so widening costs O(1) a mark). The windows are made
// at the first mark, so a search that never fails allocates nothing, and
// their size follows the positions at which each token failed, not the
// input's length: a token reached at a few positions costs a few words.
class DeadEnds {
 public:
  DeadEnds(std::size_t tokens, std::size_t positions) : tokens_(tokens), blocks_((positions + 63) / 64) {}

  bool contains(std::size_t t, std::size_t i) const noexcept {
    if (rows_.empty()) return false;
    const Row& r = rows_[t];
    const std::size_t w = i / 64 - r.first;  // wraps below the window
    return w < r.words.size() && ((r.words[w] >> (i % 64)) & 1) != 0;
  }

  void insert(std::size_t t, std::size_t i) {
    if (rows_.empty()) [[unlikely]]
      rows_.resize(tokens_);
    Row& r = rows_[t];
    const std::size_t block = i / 64;
    if (block - r.first >= r.words.size()) [[unlikely]]
      widen(r, block);
    r.words[block - r.first] |= std::uint64_t{1} << (i % 64);
  }

 private:
  // One token's marks: word k holds the positions from 64 * (first + k).
  struct Row {
    std::size_t first = 0;
    std::vector<std::uint64_t> words;
  };

  // Widens r's window to hold block: to at least twice its size toward
  // block, within the input.
  [[gnu::noinline]] void widen(Row& r, std::size_t block) const {
    const std::size_t n = r.words.size();
    std::size_t first = block;
    std::size_t last = block + 1;
    if (n > 0) {
      first = std::min(first, r.first);
      last = std::max(last, r.first + n);
      if (block < r.first)
        first = std::min(first, last > 2 * n ? last - 2 * n : 0);
      else
        last = std::max(last, std::min(first + 2 * n, blocks_));
    }
    std::vector<std::uint64_t> words(last - first, 0);
    if (n > 0) std::copy(r.words.begin(), r.words.end(), words.begin() + static_cast<std::ptrdiff_t>(r.first - first));
    r.first = first;
    r.words = std::move(words);
  }

  std::size_t tokens_;
  std::size_t blocks_;
  std::vector<Row> rows_;  // one per token, and one for the end
};

// Where every search starts. Not const, so that starting copies it rather
// than clearing a whole state in place (which costs more on each call).
constinit State start;

class Matcher {
 public:
  Matcher(const TimeLocale& locale, Token* tokens, std::size_t count, std::string_view input,
          bool completeOnly)
      : locale_(locale),
        tokens_(tokens),
        count_(count),
        input_(input),
        completeOnly_(completeOnly),
        spaceFrom_(input.size()),
        dead_(count + 1, input.size() + 1) {
    while (spaceFrom_ > 0 && space(input[spaceFrom_ - 1])) --spaceFrom_;
  }

  void run(void* context, internal::MatchSink sink) {
    State s = start;
    for (;;) {
      if (advance(s) && endOk(s.i)) {
        ++matches_;
        if (!sink(context, s.fields, s.i)) return;
      }
      if (!resume(s)) return;
    }
  }

 private:
  // Whether input from i on may end a match: anything may for readsTime;
  // parseTime and readTime want nothing but white space.
  bool endOk(std::size_t i) const { return !completeOnly_ || i >= spaceFrom_; }

  // After a way ends: puts the next way left at the innermost open branch
  // point into s (false when none is left). Closes the branch points all of
  // whose ways have been followed, remembering those that gave no match, and
  // drops a way whose next branch point has been found to fail meanwhile.
  bool resume(State& s) {
    if (!stacks_) return false;
    auto& [alts, frames, waiting, saved] = *stacks_;
    while (!frames.empty()) {
      const Frame& f = frames.back();
      while (waiting.size() > f.floor) {
        const Alt alt = waiting.back();
        waiting.pop_back();
        if (dead_.contains(f.t + 1, alt.i)) continue;
        s = saved.back();
        s.t = f.t + 1;
        s.i = alt.i;
        applyAlt(tokens_[f.t].ch, alt, s.fields);
        return true;
      }
      if (f.matches == matches_) markDead(f.t, f.i);
      if (f.saved) saved.pop_back();
      frames.pop_back();
    }
    return false;
  }

  void markDead(std::size_t t, std::size_t i) { dead_.insert(t, i); }

  // Whether, where only complete matches count, the format from token t on
  // cannot read all the input from i that is not trailing white space: more
  // is left than it can read, or than it can read without signs and no sign
  // is left. (On digits, %Y x n reads at most 4n; the few ways that leave
  // exactly that much stay, the many that leave more are dropped here.)
  bool tooMuchLeft(std::size_t t, std::size_t i) {
    if (!completeOnly_ || t >= count_ || i >= spaceFrom_) return false;
    if (!measured_) [[unlikely]] {
      measureRest(tokens_, count_);
      measured_ = true;
    }
    const std::size_t left = spaceFrom_ - i;
    const Token& tok = tokens_[t];
    return left > tok.mostRead || (left > tok.mostReadUnsigned && i >= signsEnd());
  }

  // Where the input's last sign ('+' or '-') before its trailing white space
  // ends (0 for none), found at the first need.
  std::size_t signsEnd() {
    if (signsEnd_ == unbounded) {
      std::size_t k = spaceFrom_;
      while (k > 0 && input_[k - 1] != '+' && input_[k - 1] != '-') --k;
      signsEnd_ = k;
    }
    return signsEnd_;
  }

  // Whether a match of token tok that leaves the input at i can go on.
  bool viable(const Token& tok, std::size_t i) const {
    switch (tok.next) {
      case Token::Next::End: return endOk(i);
      case Token::Next::Plain: return i < input_.size() && input_[i] == tok.nextChar;
      case Token::Next::Other: break;
    }
    return true;
  }

  // Follows s until the format ends (true) or the match fails (false). Where a
  // specifier matches in several ways, s goes on with the first; the others
  // wait, with the fields read before the specifier, until resume takes them up.
  bool advance(State& s) {
    // The token and input positions stay in registers between specifiers.
    std::size_t t = s.t;
    std::size_t i = s.i;
    const char* in = input_.data();
    const std::size_t n = input_.size();
    const Token* tokens = tokens_;
    const std::size_t count = count_;
    for (; t < count; ++t) {
      const Token& tok = tokens[t];
      if (tok.kind != Token::Kind::Spec) {
        if (tok.kind == Token::Kind::Plain) {
          if (i < n && in[i] == tok.ch) {
            ++i;
            continue;
          }
          return false;
        }
        if (tok.kind == Token::Kind::Fail) return false;
        while (i < n && space(in[i])) ++i;
        continue;
      }
      if (tok.longest) {
        // Only the longest digit count can go on: take it without listing
        // the others.
        const int r = longestNumber(i, tok, s.fields);
        if (r < 0) return false;
        if (r > 0) continue;
      }
      if (tooMuchLeft(t, i) || dead_.contains(t, i)) return false;
      auto& [alts, frames, waiting, saved] = stacks_ ? *stacks_ : stacks_.emplace();
      alts.clear();
      if (!branch(i, tok)) return false;
      // The ways that can go on, leaving no branch point known to fail: the
      // first is followed here, the others wait, the second on top.
      const std::size_t floor = waiting.size();
      std::size_t first = alts.size();
      for (std::size_t a = alts.size(); a-- > 0;) {
        if (!viable(tok, alts[a].i) || tooMuchLeft(t + 1, alts[a].i) || dead_.contains(t + 1, alts[a].i))
          continue;
        if (first != alts.size()) waiting.push_back(alts[first]);
        first = a;
      }
      if (first == alts.size()) {
        markDead(t, i);
        return false;
      }
      const bool save = waiting.size() > floor;
      frames.push_back({t, i, floor, matches_, save});
      if (save) saved.push_back(s);
      i = alts[first].i;
      applyAlt(tok.ch, alts[first], s.fields);
    }
    s.t = t;
    s.i = i;
    return true;
  }

  // Lists every way the specifier tok can match at input position i, in
  // order; false for an unknown specifier.
  bool branch(std::size_t i, const Token& tok) {
    const char spec = tok.ch;
    if (tok.number) {
      number(i, spec, tok.width, *tok.number);
      return true;
    }
    const std::string_view in = input_.substr(i);
    switch (spec) {
      case 'b':
      case 'h':
      case 'B':
        for (std::size_t j = 0; j < locale_.months.size(); ++j) {
          const std::string& name = spec == 'B' ? locale_.months[j].first : locale_.months[j].second;
          if (startsWithFolded(in, name)) alts().push_back({i + name.size(), static_cast<std::int64_t>(j + 1), 0, nullptr});
        }
        return true;
      case 'a':
      case 'A':
        for (const auto& [full, abbr] : locale_.wDays) {
          const std::string& name = spec == 'A' ? full : abbr;
          if (startsWithFolded(in, name)) alts().push_back({i + name.size(), 0, 0, nullptr});
        }
        return true;
      case 'p':
        if (startsWithFolded(in, locale_.amPm.first)) alts().push_back({i + locale_.amPm.first.size(), 0, 0, nullptr});
        if (startsWithFolded(in, locale_.amPm.second)) alts().push_back({i + locale_.amPm.second.size(), 1, 0, nullptr});
        return true;
      case 'Z': {
        // "UTC" is known without the locale, unless the locale lists a zone of
        // that name itself (which then stands alone, not as a second parse).
        bool ownUtc = false;
        for (const TimeZone& z : locale_.knownTimeZones) {
          if (z.name.empty()) continue;
          if (startsWithFolded(in, z.name)) alts().push_back({i + z.name.size(), 0, 0, &z});
          ownUtc = ownUtc || (z.name.size() == 3 && startsWithFolded("UTC", z.name));
        }
        if (!ownUtc && startsWithFolded(in, "UTC")) alts().push_back({i + 3, 0, 0, nullptr});
        return true;
      }
      case 'z':
        offset(i, in);
        return true;
      default: return false;
    }
  }

  // The digits of a number at input position `start`: where they begin (after
  // an optional sign), how many there are (up to `width`), and the value of
  // the first min(count, 19) of them (more cannot fit a machine integer).
  struct Digits {
    std::size_t at;
    std::size_t count;
    std::uint64_t value;
    bool negative;
  };

  Digits digits(std::size_t start, int width, const NumberSpec& ns) const {
    const char* in = input_.data();
    const std::size_t n = input_.size();
    std::size_t at = start;
    bool negative = false;
    if (ns.sign && at < n && (in[at] == '+' || in[at] == '-')) {
      negative = in[at] == '-';
      ++at;
    }
    const char* p = in + at;
    const std::size_t most = std::min(static_cast<std::size_t>(width), n - at);
    std::size_t k = 0;
    std::uint64_t value = 0;
    for (const std::size_t valued = std::min<std::size_t>(most, 19); k < valued; ++k) {
      const unsigned digit = static_cast<unsigned char>(p[k]) - unsigned{'0'};
      if (digit > 9) break;
      value = value * 10 + digit;
    }
    while (k < most && isDigit(p[k])) ++k;
    return {at, k, value, negative};
  }

  // Whether a digit string's magnitude is a value of the spec's range, and
  // which.
  static bool inRange(std::uint64_t mag, bool negative, const NumberSpec& ns, std::int64_t& value) {
    if (negative) {
      if (mag > std::uint64_t{1} << 63) return false;
      value = static_cast<std::int64_t>(std::uint64_t{0} - mag);
    } else {
      if (mag > static_cast<std::uint64_t>(INT64_MAX)) return false;
      value = static_cast<std::int64_t>(mag);
    }
    return value >= ns.lo && value <= ns.hi;
  }

  // 1 up to `width` digits, longest first, each count whose value lies in the
  // spec's range (the longest %S also with each fraction).
  void number(std::size_t start, char spec, int width, const NumberSpec& ns) {
    const Digits d = digits(start, width, ns);
    std::uint64_t mag = d.value;
    for (std::size_t k = std::min<std::size_t>(d.count, 19); k >= 1; --k, mag /= 10) {
      std::int64_t value = 0;
      if (!inRange(mag, d.negative, ns, value)) continue;
      if (spec == 'S' && k == d.count) fraction(d.at + k, value);
      alts().push_back({d.at + k, value, 0, nullptr});
    }
  }

  // The number at i where only its longest count can go on: reads it into f
  // and moves i past it (1), fails (-1), or leaves a %S with a fraction to the
  // full listing (0). Whether what follows fits is left to the next token, or
  // to the end of the format.
  int longestNumber(std::size_t& i, const Token& tok, TimeFields& f) const {
    const Digits d = digits(i, tok.width, *tok.number);
    if (d.count == 0 || d.count > 19) return -1;
    const std::size_t end = d.at + d.count;
    if (tok.ch == 'S' && end < input_.size() && input_[end] == '.') return 0;
    std::int64_t value = 0;
    if (!inRange(d.value, d.negative, *tok.number, value)) return -1;
    i = end;
    setNumber(tok.ch, value, f);
    return 1;
  }

  // %S's optional fraction: '.' and 1-12 digits, longest first.
  void fraction(std::size_t at, std::int64_t second) {
    if (at >= input_.size() || input_[at] != '.') return;
    std::size_t n = 0;
    while (n < 12 && at + 1 + n < input_.size() && isDigit(input_[at + 1 + n])) ++n;
    for (std::size_t k = n; k >= 1; --k) {
      std::int64_t picos = 0;
      for (std::size_t q = 0; q < 12; ++q) picos = picos * 10 + (q < k ? input_[at + 1 + q] - '0' : 0);
      alts().push_back({at + 1 + k, second, picos, nullptr});
    }
  }

  // %z: a sign, two digits of hours, an optional ':', two digits of minutes 0-59.
  void offset(std::size_t i, std::string_view in) {
    if (in.empty() || (in[0] != '+' && in[0] != '-')) return;
    std::size_t k = 1;
    auto two = [&](int& out) {
      if (k + 2 > in.size() || !isDigit(in[k]) || !isDigit(in[k + 1])) return false;
      out = (in[k] - '0') * 10 + (in[k + 1] - '0');
      k += 2;
      return true;
    };
    int hh = 0;
    int mm = 0;
    if (!two(hh)) return;
    if (k < in.size() && in[k] == ':') ++k;
    if (!two(mm) || mm > 59) return;
    alts().push_back({i + k, (in[0] == '-' ? -1 : 1) * (hh * 60 + mm), 0, nullptr});
  }

  // A branch point being explored: its token and input position, where its
  // waiting ways begin, the matches found before it, and whether it keeps the
  // fields read before it (when a way waits).
  struct Frame {
    std::size_t t;
    std::size_t i;
    std::size_t floor;
    std::size_t matches;
    bool saved;
  };

  const TimeLocale& locale_;
  Token* tokens_;  // their bounds measured at the first need
  std::size_t count_;
  std::string_view input_;
  bool completeOnly_;
  std::size_t spaceFrom_;  // only white space from here on
  std::size_t signsEnd_ = unbounded;
  std::size_t matches_ = 0;
  bool measured_ = false;
  // The search's stacks, in place for a few branch points open at once.
  struct Stacks {
    Stacks() noexcept {}  // NOLINT: made with the stacks' room left uninitialised, not zeroed
    InPlace<Alt, 16> alts;      // the ways of the specifier at hand
    InPlace<Frame, 16> frames;  // the open branch points, innermost last
    InPlace<Alt, 16> waiting;   // the ways they left, next to follow last
    InPlace<State, 4> saved;    // the fields read before those that keep them
  };
  // Made at the first branch point: a call that reads each field in one way
  // only needs none.
  std::optional<Stacks> stacks_;
  // Where a specifier's ways are listed, once its branch point is reached.
  InPlace<Alt, 16>& alts() noexcept { return stacks_->alts; }
  DeadEnds dead_;
};

}  // namespace

namespace internal {

void matchTime(const TimeLocale& locale, std::string_view format, std::string_view input, bool completeOnly,
               void* context, MatchSink sink) {
  Tokens tokens;
  compile(format, completeOnly, tokens);
  Matcher(locale, tokens.data(), tokens.size(), input, completeOnly).run(context, sink);
}

}  // namespace internal

// ---- making values of what was read ----

std::optional<std::int64_t> TimeFields::year() const {
  switch (yearFrom) {
    case YearFrom::None: return 1970;
    case YearFrom::Full: return fullYear;
    case YearFrom::Century: break;
  }
  if (!hasCentury) return yearOfCentury < 69 ? 2000 + yearOfCentury : 1900 + yearOfCentury;
  const Wide y = Wide(century) * 100 + (hasYearOfCentury ? yearOfCentury : 0);
  if (y > INT64_MAX) return std::nullopt;
  return static_cast<std::int64_t>(y);
}

bool TimeFields::dayNumber(std::int64_t& mjd) const noexcept {
  const std::optional<std::int64_t> y = year();
  if (!y) return false;
  return useDayOfYear ? internal::ordinalDayNumber(*y, dayOfYear, mjd)
                      : internal::civilDayNumber(*y, month, dayOfMonth, mjd);
}

std::optional<Day> TimeFields::day() const {
  std::int64_t mjd = 0;
  if (!dayNumber(mjd)) return std::nullopt;
  return Day{mjd};
}

TimeOfDay TimeFields::timeOfDay() const {
  const int h = twelveHour ? hour % 12 + (pm ? 12 : 0) : hour;
  return TimeOfDay{h, minute, Fixed12::fromPicoseconds(second * picosPerSecond + picoseconds)};
}

TimeZone TimeFields::zone() const {
  switch (zoneFrom) {
    case ZoneFrom::Offset: return TimeZone{zoneMinutes, false, ""};
    case ZoneFrom::Known: return *knownZone;
    case ZoneFrom::None:
    case ZoneFrom::Utc: break;
  }
  return utc();
}

std::optional<Month> FromTimeFields<Month>::build(const TimeFields& f) {
  const std::optional<Day> d = f.day();
  if (!d) return std::nullopt;
  return toMonthDay(*d).first;
}

std::optional<TimeOfDay> FromTimeFields<TimeOfDay>::build(const TimeFields& f) {
  if (!f.day()) return std::nullopt;
  return f.timeOfDay();
}

std::optional<LocalTime> FromTimeFields<LocalTime>::build(const TimeFields& f) {
  const std::optional<Day> d = f.day();
  if (!d) return std::nullopt;
  return LocalTime{*d, f.timeOfDay()};
}

std::optional<TimeZone> FromTimeFields<TimeZone>::build(const TimeFields& f) {
  if (!f.day()) return std::nullopt;
  return f.zone();
}

std::optional<UTCTime> FromTimeFields<UTCTime>::build(const TimeFields& f) {
  std::int64_t mjd = 0;
  if (!f.dayNumber(mjd)) return std::nullopt;
  // The local time moved by the zone's offset, in machine integers: the
  // seconds (a leap second included) stay, the minutes carry into the day.
  const int h = f.twelveHour ? f.hour % 12 + (f.pm ? 12 : 0) : f.hour;
  const std::int64_t offset = f.zoneFrom == TimeFields::ZoneFrom::Offset ? f.zoneMinutes
                              : f.zoneFrom == TimeFields::ZoneFrom::Known ? f.knownZone->minutes
                                                                         : 0;
  constexpr std::int64_t small = std::int64_t{1} << 60;
  std::int64_t days = 0;
  std::int64_t minutes = 0;
  if (offset > -small && offset < small) {
    const std::int64_t total = std::int64_t{h} * 60 + f.minute - offset;
    days = total / 1440 - (total % 1440 < 0 ? 1 : 0);
    minutes = total - days * 1440;
  } else {
    const Wide total = Wide(h) * 60 + f.minute - offset;
    const Wide wideDays = floorDiv(total, 1440);
    days = static_cast<std::int64_t>(wideDays);  // |offset| / 1440 fits
    minutes = static_cast<std::int64_t>(total - wideDays * 1440);
  }
  const Wide day = Wide(mjd) + days;
  if (day < INT64_MIN || day > INT64_MAX) return std::nullopt;
  const std::int64_t picos = minutes * 60 * picosPerSecond + f.second * picosPerSecond + f.picoseconds;
  return UTCTime{Day{static_cast<std::int64_t>(day)}, DiffTime{Fixed12::fromPicoseconds(picos)}};
}

}  // namespace kelvane
