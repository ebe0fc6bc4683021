// Printed and parsed forms of sets: round trips, the element type's own list form,
// precedences 10 and 11, and what the parser rejects.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "brelloc/hash_set.hpp"
#include "brelloc/text.hpp"

using brelloc::HashSet;
using brelloc::setFromList;

namespace {

// Prints integer, string and character sets and parses text back, checking each direction against
// the other and against literal strings. Expected integer text is assembled by walking the set
// itself, since element order follows the trie rather than the list the set was built from. Round
// trips compare element vectors from this helper, so they require the same order as well as the
// same members.
template <class T>
std::vector<T> elems(const HashSet<T>& s) {
  return brelloc::toList(s);
}

}  // namespace

TEST(HashSetText, PrintsInEntryOrderWithTheElementListForm) {
  HashSet<int> s = setFromList({1, 2, 3});
  std::string expected = "fromList [";
  bool first = true;
  for (int x : s) {
    expected += (first ? "" : ",") + std::to_string(x);
    first = false;
  }
  expected += "]";
  EXPECT_EQ(orlith::show(s), expected);
  std::ostringstream os;
  os << s;
  EXPECT_EQ(os.str(), expected);

  struct Case {
    int prec;
    std::string text;
  };
  // Parentheses appear once the precedence exceeds 10, as for an applied function: 10 prints
  // "fromList []", 11 prints "(fromList [])".
  for (const Case& c : std::vector<Case>{{10, "fromList []"}, {11, "(fromList [])"}, {0, "fromList []"}}) {
    std::string out;
    orlith::showsPrec(c.prec, HashSet<int>{}, out);
    EXPECT_EQ(out, c.text) << c.prec;
  }
  // Characters print as one quoted string because the element type supplies the form of the whole
  // list.
  EXPECT_EQ(orlith::show(setFromList({char32_t('a')})), "fromList \"a\"");
  EXPECT_EQ(orlith::show(std::vector<HashSet<int>>{HashSet<int>{}, setFromList({-4})}),
            "[fromList [],fromList [-4]]");
  std::string lifted;
  // The list printer receives both elements at once and writes "<2>"; calling the per-element
  // printer fails the test. Precedence 11 adds the outer parentheses.
  brelloc::liftShowsPrec([](int, int, std::string&) { FAIL() << "element printer used"; },
                         [](const std::vector<int>& xs, std::string& o) { o += "<" + std::to_string(xs.size()) + ">"; },
                         11, setFromList({5, 6}), lifted);
  EXPECT_EQ(lifted, "(fromList <2>)");
}

TEST(HashSetText, PrintThenReadRoundTrips) {
  HashSet<int> ints = setFromList({0, -5, 17, 1 << 20});
  EXPECT_EQ(elems(orlith::read<HashSet<int>>(orlith::show(ints))), elems(ints));
  // A space, embedded quotes and an empty string need quoting and escaping to survive the trip.
  HashSet<std::string> strs = setFromList({std::string("a b"), std::string("\"q\""), std::string()});
  EXPECT_EQ(elems(orlith::read<HashSet<std::string>>(orlith::show(strs))), elems(strs));
  HashSet<char32_t> chars = setFromList({char32_t('x'), char32_t('\n'), char32_t(0x3bb)});
  EXPECT_EQ(elems(orlith::read<HashSet<char32_t>>(orlith::show(chars))), elems(chars));
}

TEST(HashSetText, ParserAcceptsAndRejects) {
  struct Case {
    std::string text;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"fromList [1,2]", true},     {"  ((fromList [ 1 , 2 ]))  ", true}, {"fromList[1]", true},
      {"fromList []", true},        {"fromListX [1]", false},             {"FromList [1]", false},
      {"fromList [1,]", false},     {"fromList (1,2)", false},            {"[1,2]", false},
      {"fromList [1] x", false},    {"fromList", false},
  };
  for (const Case& c : cases) {
    auto r = orlith::readsPrec<HashSet<int>>(0, c.text);
    bool complete = false;
    // A parse yields pairs of value and unread text, and counts as complete only if some remainder
    // is blank. "fromList [1] x" is therefore refused, because "x" is left over.
    for (const auto& [v, rest] : r) complete |= orlith::dropSpaces(rest).empty();
    EXPECT_EQ(complete, c.ok) << c.text;
  }
  EXPECT_TRUE(orlith::readsPrec<HashSet<int>>(11, "fromList [1]").empty());
  EXPECT_FALSE(orlith::readsPrec<HashSet<int>>(11, "(fromList [1])").empty());
  EXPECT_FALSE(orlith::readsPrec<HashSet<int>>(10, "fromList [1]").empty());
  // Repeated elements in the text collapse: three 3s give one member, and "abca" gives three.
  EXPECT_EQ(brelloc::size(orlith::read<HashSet<int>>("fromList [3,3,3]")), 1);
  auto chars = orlith::read<HashSet<char32_t>>("fromList \"abca\"");
  EXPECT_EQ(brelloc::size(chars), 3);
  auto nested = orlith::read<HashSet<int>>("(fromList [7])");
  EXPECT_TRUE(brelloc::member(7, nested));
}
