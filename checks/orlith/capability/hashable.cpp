// <orlith/capability/hashable.hpp> alone: hashing the given types and a user's own key type.
#include <orlith/capability/hashable.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Hashes standard types and a key type of the user's own, and checks that equal values agree and
// that salt and field order matter.
struct Point {
  std::int64_t x, y;
};
template <>
struct orlith::Hashable<Point> {
  static std::int64_t hashWithSalt(std::int64_t salt, const Point& p) {
    // The hash of x salts that of y, so (1, 2) and (2, 1) come out different.
    return orlith::hashWithSalt(orlith::hashWithSalt(salt, p.x), p.y);
  }
  // Starting from the default salt keeps this form in step with hashWithSalt.
  static std::int64_t hash(const Point& p) { return hashWithSalt(orlith::defaultSalt, p); }
};

int main() {
  const std::vector<std::pair<std::string, char32_t>> xs{{"a", U'b'}};
  // Integers hash to themselves, as -1 does here. Different hashes are expected for these chosen
  // values, not for all unequal ones.
  const bool ok = orlith::hash(std::int64_t{-1}) == -1 && orlith::hash(std::string("ab")) == orlith::hash(std::string("ab")) &&
                  orlith::hashWithSalt(3, xs) != orlith::hashWithSalt(4, xs) && orlith::hash(Point{1, 2}) != orlith::hash(Point{2, 1}) &&
                  orlith::hash(orlith::Unit{}) == orlith::hashWithSalt(orlith::defaultSalt, orlith::Unit{}) &&
                  orlith::hash(true) == 1 && orlith::hashCharList(1, "ab") == orlith::hashWithSalt(1, std::vector<char32_t>{U'a', U'b'});
  return ok ? 0 : 1;
}
