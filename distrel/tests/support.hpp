#pragma once
// Fixtures of the distrel tests: a functor that counts its mappings, a failing
// deferred structure and a counting action type.
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "distrel/distrel.hpp"
#include "orlith/capability/functor.hpp"
#include "orlith/value/lazy.hpp"
#include "orlith/capability/io.hpp"
#include "orlith/capability/monad.hpp"

namespace fixture {

// A list whose every fmap is counted.
template <class A>
struct Counted {
  std::vector<A> items;
  bool operator==(const Counted&) const = default;
};
struct CountedK {
  template <class A>
  using type = Counted<A>;
};
inline int& countedMaps() {
  static int n = 0;
  return n;
}

// A structure that fails when forced.
template <class T>
orlith::Lazy<T> failing(const char* what = "forced") {
  return orlith::Lazy<T>::defer([what]() -> T { throw std::runtime_error(what); });
}

// An action that counts its runs and yields value.
template <class A>
orlith::IO<A> counting(int& runs, A value) {
  return orlith::IO<A>([&runs, value] {
    ++runs;
    return value;
  });
}

}  // namespace fixture

template <>
struct orlith::Functor<fixture::CountedK> {
  template <class F, class A>
  static fixture::Counted<orlith::ResultOf<F, A>> fmap(F&& f, const fixture::Counted<A>& x) {
    ++fixture::countedMaps();
    fixture::Counted<orlith::ResultOf<F, A>> out;
    for (const A& a : x.items) out.items.push_back(std::invoke(f, a));
    return out;
  }
};

