// distribute of 10^6 three-field records into the record of three vectors: the
// derived provider and a hand-written one for a std::array-backed functor, each
// next to a hand-written transposition loop over the same input.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <vector>

#include "distrel/distrel.hpp"

namespace {

constexpr std::size_t n = 1'000'000;

// Serves both as a row, with A = double, and as the transposed result, with A =
// std::vector<double>.
template <class A>
struct V3 {
  A x, y, z;
};
// Names V3 without its parameter, so that capabilities can be specialised on it and apply it to
// different element types.
struct V3K {
  template <class A>
  using type = V3<A>;
};

template <class A>
struct Arr3 {
  std::array<A, 3> at;
};
struct Arr3K {
  template <class A>
  using type = Arr3<A>;
};

}  // namespace

// One constructor with only ParField fields makes V3K a SelectorRecord, so with VectorK the
// derived distribute fills all columns in a single pass. The field order must match in fields and
// make.
template <>
struct orlith::Describe1<V3K> {
  using Constructors = Cons<Con<ParField, ParField, ParField>>;
  // Returns a tuple of references into v, so it must not outlive the record.
  template <std::size_t C, class A>
  static auto fields(const V3<A>& v) {
    return std::tie(v.x, v.y, v.z);
  }
  // Arguments are matched to x, y and z by position; forwarding lets whole columns be moved in.
  template <std::size_t C, class A, class... T>
  static V3<A> make(T&&... f) {
    return V3<A>{std::forward<T>(f)...};
  }
};
template <>
struct orlith::Functor<V3K> {
  template <class F, class A>
  static V3<ResultOf<F, A>> fmap(F&& f, const V3<A>& v) {
    // f is called three times, so it is passed as an lvalue and not forwarded, which could let the
    // first call consume it. The braces fix the order x, y, z.
    return {std::invoke(f, v.x), std::invoke(f, v.y), std::invoke(f, v.z)};
  }
};
template <>
struct distrel::Distributive<V3K> : distrel::Generically<V3K> {};

template <>
struct orlith::Functor<Arr3K> {
  template <class F, class A>
  static Arr3<ResultOf<F, A>> fmap(F&& f, const Arr3<A>& v) {
    return {{std::invoke(f, v.at[0]), std::invoke(f, v.at[1]), std::invoke(f, v.at[2])}};
  }
};
// Defines distribute alone; Ops would serve collect by mapping the function over the structure
// first.
template <>
struct distrel::Distributive<Arr3K> {
  template <class F, class X>
  static auto distribute(const orlith::Lazy<X>& x) {
    // Binds a reference to the forced value, so the three passes below read the same rows without
    // copying them.
    const auto& v = x.force();
    // The lambda's plain auto return yields a value, not a reference, so the mapped structure
    // holds elements of type A.
    auto a = orlith::Functor<F>::fmap([](const auto& r) { return r.at[0]; }, v);
    auto b = orlith::Functor<F>::fmap([](const auto& r) { return r.at[1]; }, v);
    auto c = orlith::Functor<F>::fmap([](const auto& r) { return r.at[2]; }, v);
    // The outer braces are for Arr3 and the inner ones for its std::array. Moving hands over each
    // column without copying its elements.
    return Arr3<decltype(a)>{{std::move(a), std::move(b), std::move(c)}};
  }
};

namespace {

// The input is held as a deferred value already evaluated, so no run copies it.
template <class R>
orlith::Lazy<std::vector<R>> input(auto make) {
  std::vector<R> v;
  v.reserve(n);
  for (std::size_t i = 0; i < n; ++i) v.push_back(make(double(i)));
  return orlith::Lazy<std::vector<R>>::value(std::move(v));
}

const auto& records() {
  // A function-local static is built once, on the first call, and both record benchmarks then read
  // the same rows. Row 5 is (5, 6, 7).
  static const auto x = input<V3<double>>([](double d) { return V3<double>{d, d + 1, d + 2}; });
  return x;
}
const auto& arrays() {
  static const auto x = input<Arr3<double>>([](double d) { return Arr3<double>{{d, d + 1, d + 2}}; });
  return x;
}

void BM_Record_Derived(benchmark::State& state) {
  for (auto _ : state) {
    auto r = distrel::distribute<V3K, orlith::VectorK>(records());
    // Handing over the pointer keeps the compiler from treating the result as unused.
    benchmark::DoNotOptimize(r.z.data());
  }
}
void BM_Record_HandLoop(benchmark::State& state) {
  for (auto _ : state) {
    const auto& v = records().force();
    V3<std::vector<double>> r;
    // Reserving up front means no push_back below has to reallocate.
    r.x.reserve(v.size());
    r.y.reserve(v.size());
    r.z.reserve(v.size());
    for (const auto& e : v) {
      r.x.push_back(e.x);
      r.y.push_back(e.y);
      r.z.push_back(e.z);
    }
    benchmark::DoNotOptimize(r.z.data());
  }
}
// Three passes over the rows, one for each index, against the single pass of the loop it is paired
// with.
void BM_Array_HandInstance(benchmark::State& state) {
  for (auto _ : state) {
    auto r = distrel::distribute<Arr3K, orlith::VectorK>(arrays());
    benchmark::DoNotOptimize(r.at[2].data());
  }
}
void BM_Array_HandLoop(benchmark::State& state) {
  for (auto _ : state) {
    const auto& v = arrays().force();
    Arr3<std::vector<double>> r;
    for (auto& col : r.at) col.reserve(v.size());
    // Row (5, 6, 7) appends 5 to column 0, 6 to column 1 and 7 to column 2.
    for (const auto& e : v)
      for (std::size_t i = 0; i < 3; ++i) r.at[i].push_back(e.at[i]);
    benchmark::DoNotOptimize(r.at[2].data());
  }
}

// The two sides of each pair are registered next to each other; run with
// --benchmark_repetitions to interleave repeated measurements.
BENCHMARK(BM_Record_Derived)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Record_HandLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Array_HandInstance)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Array_HandLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
