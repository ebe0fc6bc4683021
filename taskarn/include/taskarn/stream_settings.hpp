#pragma once
#include "orlith/cxx20.hpp"
// Stream settings and clean-up actions.
//
// A StreamSpec acts in two phases on every launch: before the child is created
// its launch phase (ssStream) hands process creation a StdStream, possibly
// inside a scope of its own; after creation its creation phase (ssCreate) turns
// the parent's end of the stream (present when creation made a pipe) into the
// setting's value and the release of that value.
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "taskarn/handle.hpp"
#include "taskarn/internal/os_process.hpp"
#include "taskarn/types.hpp"
#include "orlith/value/lifetime.hpp"

namespace taskarn {

enum class StreamType { STInput, STOutput };
inline constexpr StreamType STInput = StreamType::STInput;
inline constexpr StreamType STOutput = StreamType::STOutput;

template <class In = Unit, class Out = Unit, class Err = Unit>
struct ProcessConfig;

// Releases what an acquisition produced.
using Release = std::function<void()>;

// An action yielding a value together with the action that releases it; whoever
// runs it owns the release.
template <class A>
struct Cleanup {
  std::function<std::pair<A, Release>()> runCleanup;
};

template <StreamType T, class A>
struct StreamSpec;

namespace internal {
// byteStringInput of the text's bytes, exactly as given (UTF-8 or not).
[[nodiscard]] StreamSpec<STInput, Unit> inputFromText(std::string_view text);
}  // namespace internal

template <StreamType T, class A>
struct StreamSpec {
  using Value = A;
  using Launch = std::function<void(const std::function<void(const StdStream&)>&)>;
  using Create = std::function<Cleanup<A>(const ProcessConfig<>&, const std::optional<Handle>&)>;

  StreamSpec(Launch launch, Create create) : ssStream(std::move(launch)), ssCreate(std::move(create)) {}
  // A text literal as standard input: its bytes are fed to the child unchanged
  // (nothing is decoded, so text that is not UTF-8 arrives as written too).
  StreamSpec(std::string_view text)  // NOLINT: literal conversion
    requires(T == StreamType::STInput && std::is_same_v<A, Unit>)
      : StreamSpec(internal::inputFromText(text)) {}
  StreamSpec(const char* text)  // NOLINT: literal conversion
    requires(T == StreamType::STInput && std::is_same_v<A, Unit>)
      : StreamSpec(std::string_view(text)) {}

  // Launch phase: calls the continuation exactly once with the stream setting
  // for process creation, possibly inside a scope that ends when it returns.
  Launch ssStream;
  // Creation phase: (the run's stream-cleared configuration, the parent's pipe end).
  Create ssCreate;
};

// ---- clean-up combination -------------------------------------------------

namespace internal {
// Runs r1 then r2, r2 even when r1 fails; the last failure propagates.
[[nodiscard]] Release sequenceReleases(Release r1, Release r2);
// The release that does nothing.
[[nodiscard]] const Release& noRelease();
}  // namespace internal

template <class A>
[[nodiscard]] Cleanup<A> pure(A x) {
  return {[x = std::move(x)] { return std::pair<A, Release>(x, internal::noRelease()); }};
}

template <class F, class A>
[[nodiscard]] auto fmap(F f, Cleanup<A> c) -> Cleanup<std::invoke_result_t<F&, A&&>> {
  using B = std::invoke_result_t<F&, A&&>;
  return {[f = std::move(f), c = std::move(c)]() mutable {
    auto [x, r] = c.runCleanup();
    // f's failure would otherwise drop the release with the value.
    try {
      return std::pair<B, Release>(f(std::move(x)), r);
    } catch (...) {
      r();
      throw;
    }
  }};
}

// `<$`: the value replaced by x, the release kept.
template <class B, class A>
[[nodiscard]] Cleanup<B> replace(B x, Cleanup<A> c) {
  return fmap([x = std::move(x)](A&&) { return x; }, std::move(c));
}

// Runs c1, then c2; if c2 fails, c1's release runs and the failure propagates
// (a failing release replaces it). The combined release runs c1's release, then
// c2's, the second even when the first failed. If f fails, the combined
// release runs before the failure propagates.
template <class F, class A, class B>
[[nodiscard]] auto liftA2(F f, Cleanup<A> c1, Cleanup<B> c2) -> Cleanup<std::invoke_result_t<F&, A&&, B&&>> {
  using C = std::invoke_result_t<F&, A&&, B&&>;
  return {[f = std::move(f), c1 = std::move(c1), c2 = std::move(c2)]() mutable {
    auto [x1, r1] = c1.runCleanup();
    std::optional<std::pair<B, Release>> p2;
    try {
      p2.emplace(c2.runCleanup());
    } catch (...) {
      r1();
      throw;
    }
    Release both = internal::sequenceReleases(std::move(r1), std::move(p2->second));
    try {
      return std::pair<C, Release>(f(std::move(x1), std::move(p2->first)), both);
    } catch (...) {
      both();
      throw;
    }
  }};
}

// `<*>`: c1's value applied to c2's.
template <class Fn, class A>
[[nodiscard]] auto ap(Cleanup<Fn> c1, Cleanup<A> c2) {
  return liftA2([](Fn&& g, A&& x) { return g(std::move(x)); }, std::move(c1), std::move(c2));
}
// `*>`: c2's value.
template <class A, class B>
[[nodiscard]] Cleanup<B> seqRight(Cleanup<A> c1, Cleanup<B> c2) {
  return liftA2([](A&&, B&& y) { return std::move(y); }, std::move(c1), std::move(c2));
}
// `<*`: c1's value.
template <class A, class B>
[[nodiscard]] Cleanup<A> seqLeft(Cleanup<A> c1, Cleanup<B> c2) {
  return liftA2([](A&& x, B&&) { return std::move(x); }, std::move(c1), std::move(c2));
}

// ---- scope helpers --------------------------------------------------------

// acquire, then use, then release (also when use fails; use's failure
// propagates after release, a failing release replaces it).
template <class Acq, class Rel, class Use>
auto bracket(Acq acquire, Rel release, Use use) {
  auto r = acquire();
  using R = decltype(use(r));
  if constexpr (std::is_void_v<R>) {
    try {
      use(r);
    } catch (...) {
      release(r);
      throw;
    }
    release(r);
  } else {
    std::optional<R> out;
    try {
      out.emplace(use(r));
    } catch (...) {
      release(r);
      throw;
    }
    release(r);
    return std::move(*out);
  }
}

// Runs action, then final, also when action fails.
template <class Act, class Fin>
auto finally(Act action, Fin final_) {
  return bracket([] { return 0; }, [&](int) { final_(); }, [&](int) { return action(); });
}

// ---- general constructors -------------------------------------------------

namespace internal {
// The error raised by a pipe-based setting that was given no pipe end.
[[noreturn]] void throwMissingPipeHandle();
}  // namespace internal

// Creation-phase functions return (value, release); the wrappers make that the
// Cleanup of the setting.
template <class A>
using CreateFn = std::function<std::pair<A, Release>(const ProcessConfig<>&, const std::optional<Handle>&)>;
template <class A>
using PipeCreateFn = std::function<std::pair<A, Release>(const ProcessConfig<>&, const Handle&)>;
using LaunchScope = std::function<void(const std::function<void(const StdStream&)>&)>;

template <StreamType T, class A>
[[nodiscard]] StreamSpec<T, A> mkManagedStreamSpec(LaunchScope scope, CreateFn<A> create) {
  return {std::move(scope), [create = std::move(create)](const auto& cfg, const std::optional<Handle>& h) {
            using Cfg = std::decay_t<decltype(cfg)>;
            return Cleanup<A>{[create, cfg = Cfg(cfg), h] { return create(cfg, h); }};
          }};
}

template <StreamType T, class A>
[[nodiscard]] StreamSpec<T, A> mkStreamSpec(StdStream std, CreateFn<A> create) {
  return mkManagedStreamSpec<T, A>([std = std::move(std)](const auto& k) { k(std); }, std::move(create));
}

template <StreamType T, class A>
[[nodiscard]] StreamSpec<T, A> mkPipeStreamSpec(PipeCreateFn<A> create) {
  return mkStreamSpec<T, A>(CreatePipe{}, [create = std::move(create)](const ProcessConfig<>& cfg,
                                                                       const std::optional<Handle>& h) {
    if (!h) internal::throwMissingPipeHandle();
    return create(cfg, *h);
  });
}

// Maps the value of a setting; its launch phase and release stay.
template <class F, StreamType T, class A>
[[nodiscard]] auto fmap(F f, StreamSpec<T, A> s) -> StreamSpec<T, std::invoke_result_t<F&, A&&>> {
  return {s.ssStream, [f = std::move(f), create = s.ssCreate](const ProcessConfig<>& cfg,
                                                              const std::optional<Handle>& h) {
            return fmap(f, create(cfg, h));
          }};
}
template <class B, StreamType T, class A>
[[nodiscard]] StreamSpec<T, B> replace(B x, StreamSpec<T, A> s) {
  return fmap([x = std::move(x)](A&&) { return x; }, std::move(s));
}

// ---- fixed settings -------------------------------------------------------

namespace internal {
// The creation phase shared by settings that yield unit and release nothing.
[[nodiscard]] const std::function<Cleanup<Unit>(const ProcessConfig<>&, const std::optional<Handle>&)>& unitCreate();
// Opens /dev/null for the duration of k.
void withNullDevice(const std::function<void(const StdStream&)>& k);
}  // namespace internal

inline constexpr const char* nullDevice = "/dev/null";

// Each fixed setting is built on its first use and kept. A BuiltOnce has no guard, so
// a child forked while another thread was building one builds its own.

// The child shares the parent's stream.
template <StreamType T>
[[nodiscard]] const StreamSpec<T, Unit>& inherit() {
  static constinit orlith::BuiltOnce<StreamSpec<T, Unit>> s;
  return s.get([] { return StreamSpec<T, Unit>{[](const auto& k) { k(StdStream{Inherit{}}); }, internal::unitCreate()}; });
}

// The child's descriptor is closed.
template <StreamType T>
[[nodiscard]] const StreamSpec<T, Unit>& closed() {
  static constinit orlith::BuiltOnce<StreamSpec<T, Unit>> s;
  return s.get([] { return StreamSpec<T, Unit>{[](const auto& k) { k(StdStream{NoStream{}}); }, internal::unitCreate()}; });
}

// The child reads end of file and its writes are discarded.
template <StreamType T>
[[nodiscard]] const StreamSpec<T, Unit>& nullStream() {
  static constinit orlith::BuiltOnce<StreamSpec<T, Unit>> s;
  return s.get([] { return StreamSpec<T, Unit>{&internal::withNullDevice, internal::unitCreate()}; });
}

// A pipe; the parent's end is the value and is closed on release.
template <StreamType T>
[[nodiscard]] const StreamSpec<T, Handle>& createPipe() {
  static constinit orlith::BuiltOnce<StreamSpec<T, Handle>> s;
  return s.get([] {
    return mkPipeStreamSpec<T, Handle>(
        [](const ProcessConfig<>&, const Handle& h) { return std::pair<Handle, Release>(h, [h] { h.close(); }); });
  });
}

// The child uses h; h stays open.
template <StreamType T>
[[nodiscard]] StreamSpec<T, Unit> useHandleOpen(Handle h) {
  return {[h](const auto& k) { k(StdStream{UseHandle{h}}); }, internal::unitCreate()};
}

// The child uses h; the release closes it.
template <StreamType T>
[[nodiscard]] StreamSpec<T, Unit> useHandleClose(Handle h) {
  return mkStreamSpec<T, Unit>(UseHandle{h}, [h](const ProcessConfig<>&, const std::optional<Handle>&) {
    return std::pair<Unit, Release>(Unit{}, [h] { h.close(); });
  });
}

}  // namespace taskarn

// The settings above take a ProcessConfig, which holds settings: the one header that
// defines it comes last, so that including this header alone gives a complete type
// wherever a setting is made or used.
#include "taskarn/config.hpp"
