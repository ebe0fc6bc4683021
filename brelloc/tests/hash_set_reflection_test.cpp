// Generic reflection of sets: descriptors, type representation, the element list as
// the one child, rebuilding through setFromList, and the gunfold and gmapQi errors.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "brelloc/hash_set.hpp"
#include "brelloc/data.hpp"
#include "orlith/capability/monad.hpp"

namespace {

using brelloc::HashSet;
using IntSet = HashSet<std::int64_t>;
using Elems = orlith::List<std::int64_t>;

std::vector<std::int64_t> elems(const IntSet& s) { return brelloc::toList(s); }

}  // namespace

TEST(SetReflection, DescriptorsAndTypeRepresentation) {
  // A set whose value raises when read: the queries never look at the set.
  brelloc::HashMap<std::int64_t, orlith::Unit> bad = brelloc::insert<std::int64_t, orlith::Unit>(
      1, orlith::Lazy<orlith::Unit>::defer([]() -> orlith::Unit { throw std::runtime_error("x"); }), {});
  // The failing unit stays deferred inside the set, so any query below that forced it would end
  // the test with a runtime_error.
  IntSet s = brelloc::fromMap(bad);
  orlith::Constr c = orlith::toConstr(s);
  EXPECT_EQ(c.name(), "fromList");
  EXPECT_TRUE(c.fields().empty());
  EXPECT_EQ(c.fixity(), orlith::Fixity::Prefix);
  EXPECT_EQ(orlith::constrIndex(c), 1);
  const orlith::DataType& dt = orlith::dataTypeOf(s);
  EXPECT_EQ(dt.name(), "Brelloc.HashSet.Internal.HashSet");
  ASSERT_EQ(dt.constrs().size(), 1u);
  EXPECT_EQ(dt.constrs()[0], c);
  // Compares addresses: sets of different element types share one descriptor object, because the
  // element type plays no part in it.
  EXPECT_EQ(&orlith::dataTypeOf(HashSet<std::string>()), &dt);

  orlith::TypeRep t = orlith::typeRep<HashSet<std::optional<std::string>>>();
  EXPECT_EQ(t.show(), "HashSet (Maybe String)");
  EXPECT_EQ(t.con, (orlith::TyCon{"HashSet", "Brelloc.HashSet.Internal", brelloc::internal::packageId, 1}));
  // The constructor is the same for both types, so the type argument has to take part in the
  // comparison.
  EXPECT_NE(t, orlith::typeRep<HashSet<std::string>>());
}

TEST(SetReflection, OneLevelMapsSeeTheElementList) {
  IntSet s = brelloc::setFromList<std::int64_t>({1, 2, 3});
  auto count = [](const auto& xs) { return static_cast<std::int64_t>(xs.size()); };
  // The whole element list is the single child, so the query runs once and yields one result, 3,
  // instead of one result per element. That also makes 0 the only valid index for gmapQi.
  EXPECT_EQ(orlith::gmapQ<std::int64_t>(count, s), (std::vector<std::int64_t>{3}));
  EXPECT_EQ(orlith::gmapQi<std::int64_t>(0, count, s), 3);
  EXPECT_THROW((void)orlith::gmapQi<std::int64_t>(1, count, s), orlith::ErrorCall);
  auto listed = orlith::gmapQ<std::vector<std::int64_t>>([](const Elems& xs) { return xs.toVector(); }, s);
  EXPECT_EQ(listed[0], elems(s));
  // The transformed list is turned back into a set: 1, 2, 3 become 2, 4, 6, which stay distinct,
  // so the size is still 3.
  IntSet doubled = orlith::gmapT(
      [](const Elems& xs) {
        std::vector<std::int64_t> v;
        for (std::int64_t x : xs) v.push_back(x * 2);
        return Elems::fromVector(v);
      },
      s);
  EXPECT_EQ(brelloc::size(doubled), 3);
  EXPECT_TRUE(brelloc::member(6, doubled));
  // Succeeds for every list, so gmapM must return a filled optional holding the rebuilt set.
  auto ok = [](const Elems& xs) { return std::optional<Elems>(xs); };
  ASSERT_TRUE(orlith::gmapM<orlith::OptionalK>(ok, s));
  EXPECT_EQ(brelloc::size(*orlith::gmapM<orlith::OptionalK>(ok, s)), 3);
}

TEST(SetReflection, GunfoldAndCasts) {
  // Stands in for the reader of one constructor argument: it hands c the element list, and the
  // static_assert pins the requested type at compile time. The repeated 4 shows that the list
  // passes through set construction, leaving two elements.
  auto supply = [](auto c, auto tag) {
    static_assert(std::is_same_v<typename decltype(tag)::type, Elems>);
    return c(Elems::fromVector({4, 4, 5}));
  };
  // Returns the constructor function unchanged, so supply is what applies it to the list.
  auto z = [](auto ctor) { return ctor; };
  IntSet s = orlith::Data<IntSet>::gunfold(supply, z, brelloc::hashSetFromListConstr());
  EXPECT_EQ(brelloc::size(s), 2);
  try {
    // A filled optional is described by a constructor whose index is not 1, which gunfold for sets
    // must reject. FAIL covers the case where nothing is thrown.
    orlith::Data<IntSet>::gunfold(supply, z, orlith::toConstr(std::optional<int>(1)));
    FAIL() << "an index other than 1";
  } catch (const orlith::ErrorCall& e) {
    EXPECT_EQ(e, orlith::errorAt("gunfold", brelloc::internal::packageId, "Brelloc.HashSet.Internal",
                                   "./Brelloc/HashSet/Internal", 234, 14, 19));
  }
  // The second function is chosen only for types built from HashSetK1; anything else, such as the
  // optional below, falls back to the first.
  auto kind = orlith::ext1Q<brelloc::HashSetK1, std::string>([](const auto&) { return std::string("other"); },
                                                               [](const auto& x) { return std::to_string(x.size()); });
  EXPECT_EQ(kind(brelloc::setFromList({std::string("a")})), "1");
  EXPECT_EQ(kind(std::optional<int>()), "other");
  // HashSet takes one type argument, so a cast meant for two-argument constructors finds no match
  // and returns an empty optional.
  auto never = orlith::Data<IntSet>::dataCast2<brelloc::HashSetK1, int>([](auto, auto) { return 1; });
  EXPECT_FALSE(never.has_value());
}
