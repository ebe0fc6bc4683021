// The set with <brelloc/hash_set.hpp> alone: every function the header declares must
// be defined by what it includes, so this program links.
#include "brelloc/hash_set.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using Set = brelloc::HashSet<std::string>;

TEST(HashSetHeaderAlone, SetOperationsAndTheMapUnderneath) {
  const Set s = brelloc::setFromList({std::string("a"), std::string("b")});
  const Set t = brelloc::insert("c", s);
  EXPECT_TRUE(brelloc::member("c", t));
  EXPECT_EQ(brelloc::size(t), 3);
  EXPECT_EQ(brelloc::delete_("c", t), s);
  EXPECT_EQ(brelloc::union_(s, t), t);
  EXPECT_EQ(brelloc::intersection(s, t), s);
  EXPECT_EQ(brelloc::size(brelloc::difference(t, s)), 1);
  EXPECT_TRUE(brelloc::isSubsetOf(s, t));
  EXPECT_EQ(brelloc::foldlStrict([](int n, const std::string&) { return n + 1; }, 0, t), 3);
  EXPECT_EQ(brelloc::toList(brelloc::map([](const std::string& x) { return x.size(); }, t)).size(), 1u);
  const brelloc::HashMap<std::string, int> m{{"a", 1}, {"b", 2}};
  EXPECT_EQ(brelloc::keysSet(m), s);
  EXPECT_EQ(orlith::hash(s), orlith::hash(brelloc::setFromList({std::string("b"), std::string("a")})));
}

}  // namespace
