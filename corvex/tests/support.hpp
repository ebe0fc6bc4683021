#pragma once
// Fixtures for the consumer tests: a call log, inputs that fail when evaluated,
// consumers that ignore their input, a keep-left monoid and a counting action.
#include <stdexcept>
#include <string>
#include <vector>

#include "corvex/corvex.hpp"

namespace corvex::test {

using Log = std::vector<std::string>;

struct Boom : std::runtime_error {
  explicit Boom(const std::string& what = "forced") : std::runtime_error(what) {}
};

// A deferred input that fails when evaluated.
template <class A>
orlith::Lazy<A> failing(const std::string& what = "forced") {
  return orlith::Lazy<A>::defer([what]() -> A { throw Boom(what); });
}

// Predicates that log their name: one evaluates its input, one ignores it.
template <class A, class Test>
auto probe(Log& log, std::string name, Test test) {
  return orlith::predicate<A>([&log, name, test](const A& a) {
    log.push_back(name);
    return test(a);
  });
}
template <class A>
auto ignoring(Log& log, std::string name, bool answer = true) {
  return orlith::predicate<A>([&log, name, answer](Need<A>) {
    log.push_back(name);
    return answer;
  });
}

// A comparison that logs and answers a fixed ordering, ignoring its inputs.
template <class A>
auto fixedComparison(Log& log, std::string name, orlith::Ordering answer) {
  return orlith::comparison<A>([&log, name, answer](Need<A>, Need<A>) {
    log.push_back(name);
    return answer;
  });
}

// A splitter that logs each call and halves an int into (v / 10, v % 10).
inline auto digitSplit(Log& log) {
  return [&log](const int& v) {
    log.push_back("split");
    return std::pair<int, int>(v / 10, v % 10);
  };
}

// A monoid whose combination keeps its left operand and never looks at the right one.
struct KeepLeft {
  std::string value;
  friend bool operator==(const KeepLeft&, const KeepLeft&) = default;
};

}  // namespace corvex::test

template <>
struct orlith::Monoid<corvex::test::KeepLeft> {
  static corvex::test::KeepLeft mempty() { return {}; }
  static corvex::test::KeepLeft mappend(const corvex::test::KeepLeft& a, const corvex::test::KeepLeft&) { return a; }
  static corvex::test::KeepLeft mappendNeed(Need<corvex::test::KeepLeft> a, Need<corvex::test::KeepLeft>) {
    return a.get();
  }
};
