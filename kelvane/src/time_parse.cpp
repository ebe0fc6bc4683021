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
// (each token knows how much that is). The search keeps its stacks in vectors rather than on
// the call stack, so a long format cannot overflow it.
//
// Whether the rest of the format matches from a token at an input position
// does not depend on the fields read before it. So a branch point (token,
// position) whose every way has been followed without a match is
// remembered, and a later way that would reach it is dropped: on input that
// matches nowhere each branch point is explored once, and the search takes
// time polynomial in the format and input lengths rather than exponential.
// What is remembered is a bit per failed (token, position), in words of 64
// positions found by hashing, so it grows with the points that failed, not
// with the format's length times the input's.
//
// Everything a search uses belongs to that call: nothing stays on the thread
// between calls, so a call costs what its own format and input cost, and a
// parse may run at any time, from the destructor of a static or a
// thread_local too.
#include <algorithm>
#include <array>
#include <new>
#include <optional>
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
  Kind kind;
  char ch;  // the plain character, or the specifier's letter
  Next next = Next::Other;
  char nextChar = 0;
  int width = -1;
  const NumberSpec* number = nullptr;
  // The most input this token and those after it can read, and the most
  // when no number takes a sign; unbounded past white space or a name. Set
  // by measureRest.
  std::size_t mostRead = 0;
  std::size_t mostReadUnsigned = 0;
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

// The tokens of one format: in place for the usual short formats (the place
// left uninitialised until used), on the heap beyond that. A token added
// after another tells it what follows it.
class Tokens {
 public:
  Tokens() noexcept : begin_(local_), end_(local_), cap_(local_ + capacity) {}  // NOLINT: local_ stays uninitialised
  Tokens(const Tokens&) = delete;
  Tokens& operator=(const Tokens&) = delete;

  void push_back(const Token& t) {
    if (end_ == cap_) grow();
    if (end_ != begin_ && t.kind == Token::Kind::Plain) {
      end_[-1].next = Token::Next::Plain;
      end_[-1].nextChar = t.ch;
    }
    ::new (static_cast<void*>(end_)) Token(t);  // the place holds no token until now
    ++end_;
  }
  // Marks the last token as the end of the format.
  void finish() noexcept {
    if (end_ != begin_) end_[-1].next = Token::Next::End;
  }
  Token* data() noexcept { return begin_; }
  const Token* data() const noexcept { return begin_; }
  std::size_t size() const noexcept { return static_cast<std::size_t>(end_ - begin_); }

 private:
  static constexpr std::size_t capacity = 32;

  void grow() {
    const std::size_t n = size();
    std::vector<Token> bigger(2 * n);
    std::copy(begin_, end_, bigger.begin());
    heap_ = std::move(bigger);
    begin_ = heap_.data();
    end_ = begin_ + n;
    cap_ = begin_ + heap_.size();
  }

  union {
    Token local_[capacity];
  };
  std::vector<Token> heap_;
  Token* begin_;
  Token* end_;
  Token* cap_;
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

void tokenize(std::string_view fmt, bool nested, Tokens& out) {
  for (std::size_t pos = 0; pos < fmt.size();) {
    const char c = fmt[pos];
    if (space(c)) {
      out.push_back({Token::Kind::Space, ' '});
      ++pos;
      continue;
    }
    if (c != '%') {
      out.push_back({Token::Kind::Plain, c});
      ++pos;
      continue;
    }
    std::size_t k = pos + 1;
    int width = -1;
    while (k < fmt.size() && isDigit(fmt[k])) {
      width = std::min((width < 0 ? 0 : width) * 10 + (fmt[k] - '0'), 1000);
      ++k;
    }
    if (k == fmt.size()) {  // a dangling '%'
      out.push_back({Token::Kind::Fail, '%'});
      return;
    }
    const char spec = fmt[k];
    pos = k + 1;
    if (spec == '%') {
      out.push_back({Token::Kind::Plain, '%'});
    } else if (const char* expansion = composite(spec)) {
      if (nested) {
        out.push_back({Token::Kind::Fail, spec});
      } else {
        tokenize(expansion, true, out);
      }
    } else {
      Token t{Token::Kind::Spec, spec};
      t.width = width;
      t.number = numberSpec(spec);
      if (t.number && width <= 0) t.width = t.number->width;
      out.push_back(t);
    }
  }
}

void compile(std::string_view fmt, Tokens& tokens) {
  tokenize(fmt, false, tokens);
  tokens.finish();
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
    while (!frames_.empty()) {
      const Frame& f = frames_.back();
      while (waiting_.size() > f.floor) {
        const Alt alt = waiting_.back();
        waiting_.pop_back();
        if (dead_.contains(f.t + 1, alt.i)) continue;
        s = saved_.back();
        s.t = f.t + 1;
        s.i = alt.i;
        applyAlt(tokens_[f.t].ch, alt, s.fields);
        return true;
      }
      if (f.matches == matches_) markDead(f.t, f.i);
      if (f.saved) saved_.pop_back();
      frames_.pop_back();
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

  // Whether a number that stops before the end of its digits cannot go on.
  bool onlyLongest(const Token& tok) const {
    switch (tok.next) {
      case Token::Next::End: return completeOnly_;
      case Token::Next::Plain: return !isDigit(tok.nextChar);
      case Token::Next::Other: break;
    }
    return false;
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
    for (; t < count_; ++t) {
      const Token& tok = tokens_[t];
      if (tok.kind == Token::Kind::Plain) {
        if (i < n && in[i] == tok.ch) {
          ++i;
          continue;
        }
        return false;
      }
      if (tok.kind == Token::Kind::Space) {
        while (i < n && space(in[i])) ++i;
        continue;
      }
      if (tok.kind == Token::Kind::Fail) return false;
      s.t = t;
      s.i = i;
      if (tok.number && onlyLongest(tok)) {
        // Only the longest digit count can go on: take it without listing
        // the others.
        const int r = longestNumber(s, tok);
        if (r < 0) return false;
        if (r > 0) {
          i = s.i;
          continue;
        }
      }
      if (tooMuchLeft(t, i) || dead_.contains(t, i)) return false;
      alts_.clear();
      if (!branch(i, tok)) return false;
      // The ways that can go on, leaving no branch point known to fail: the
      // first is followed here, the others wait, the second on top.
      const std::size_t floor = waiting_.size();
      std::size_t first = alts_.size();
      for (std::size_t a = alts_.size(); a-- > 0;) {
        if (!viable(tok, alts_[a].i) || tooMuchLeft(t + 1, alts_[a].i) || dead_.contains(t + 1, alts_[a].i))
          continue;
        if (first != alts_.size()) waiting_.push_back(alts_[first]);
        first = a;
      }
      if (first == alts_.size()) {
        markDead(t, i);
        return false;
      }
      const bool save = waiting_.size() > floor;
      frames_.push_back({t, i, floor, matches_, save});
      if (save) saved_.push_back(s);
      i = alts_[first].i;
      applyAlt(tok.ch, alts_[first], s.fields);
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
          if (startsWithFolded(in, name)) alts_.push_back({i + name.size(), static_cast<std::int64_t>(j + 1), 0, nullptr});
        }
        return true;
      case 'a':
      case 'A':
        for (const auto& [full, abbr] : locale_.wDays) {
          const std::string& name = spec == 'A' ? full : abbr;
          if (startsWithFolded(in, name)) alts_.push_back({i + name.size(), 0, 0, nullptr});
        }
        return true;
      case 'p':
        if (startsWithFolded(in, locale_.amPm.first)) alts_.push_back({i + locale_.amPm.first.size(), 0, 0, nullptr});
        if (startsWithFolded(in, locale_.amPm.second)) alts_.push_back({i + locale_.amPm.second.size(), 1, 0, nullptr});
        return true;
      case 'Z': {
        // "UTC" is known without the locale, unless the locale lists a zone of
        // that name itself (which then stands alone, not as a second parse).
        bool ownUtc = false;
        for (const TimeZone& z : locale_.knownTimeZones) {
          if (z.name.empty()) continue;
          if (startsWithFolded(in, z.name)) alts_.push_back({i + z.name.size(), 0, 0, &z});
          ownUtc = ownUtc || (z.name.size() == 3 && startsWithFolded("UTC", z.name));
        }
        if (!ownUtc && startsWithFolded(in, "UTC")) alts_.push_back({i + 3, 0, 0, nullptr});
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
    Digits d{start, 0, 0, false};
    if (ns.sign && d.at < input_.size() && (input_[d.at] == '+' || input_[d.at] == '-')) {
      d.negative = input_[d.at] == '-';
      ++d.at;
    }
    while (d.count < static_cast<std::size_t>(width) && d.at + d.count < input_.size() &&
           isDigit(input_[d.at + d.count])) {
      if (d.count < 19) d.value = d.value * 10 + static_cast<std::uint64_t>(input_[d.at + d.count] - '0');
      ++d.count;
    }
    return d;
  }

  // A digit string's magnitude as a value of the spec's range, if it is one.
  static std::optional<std::int64_t> inRange(std::uint64_t mag, bool negative, const NumberSpec& ns) {
    std::int64_t value = 0;
    if (negative) {
      if (mag > std::uint64_t{1} << 63) return std::nullopt;
      value = static_cast<std::int64_t>(std::uint64_t{0} - mag);
    } else {
      if (mag > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
      value = static_cast<std::int64_t>(mag);
    }
    if (value < ns.lo || value > ns.hi) return std::nullopt;
    return value;
  }

  // 1 up to `width` digits, longest first, each count whose value lies in the
  // spec's range (the longest %S also with each fraction).
  void number(std::size_t start, char spec, int width, const NumberSpec& ns) {
    const Digits d = digits(start, width, ns);
    std::uint64_t mag = d.value;
    for (std::size_t k = std::min<std::size_t>(d.count, 19); k >= 1; --k, mag /= 10) {
      const std::optional<std::int64_t> value = inRange(mag, d.negative, ns);
      if (!value) continue;
      if (spec == 'S' && k == d.count) fraction(d.at + k, *value);
      alts_.push_back({d.at + k, *value, 0, nullptr});
    }
  }

  // The number at s where only its longest count can go on: applies it to s
  // (1), fails (-1), or leaves a %S with a fraction to the full listing (0).
  int longestNumber(State& s, const Token& tok) const {
    const Digits d = digits(s.i, tok.width, *tok.number);
    if (d.count == 0 || d.count > 19) return -1;
    const std::size_t end = d.at + d.count;
    if (tok.ch == 'S' && end < input_.size() && input_[end] == '.') return 0;
    const std::optional<std::int64_t> value = inRange(d.value, d.negative, *tok.number);
    if (!value || !viable(tok, end)) return -1;
    s.i = end;
    setNumber(tok.ch, *value, s.fields);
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
      alts_.push_back({at + 1 + k, second, picos, nullptr});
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
    alts_.push_back({i + k, (in[0] == '-' ? -1 : 1) * (hh * 60 + mm), 0, nullptr});
  }

  // A branch point being explored: its token and input position, where its
  // waiting ways begin in waiting_, the matches found before it, and whether
  // it keeps the fields read before it in saved_ (when a way waits).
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
  bool measured_ = false;
  std::size_t matches_ = 0;
  std::vector<Alt> alts_;     // the ways of the specifier at hand
  std::vector<Frame> frames_;  // the open branch points, innermost last
  std::vector<Alt> waiting_;   // the ways they left, next to follow last
  std::vector<State> saved_;
  DeadEnds dead_;
};

}  // namespace

namespace internal {

void matchTime(const TimeLocale& locale, std::string_view format, std::string_view input, bool completeOnly,
               void* context, MatchSink sink) {
  Tokens tokens;
  compile(format, tokens);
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
