// Stream settings that need compiled code: clean-up sequencing, the null
// device, the missing-pipe error, and the byte-string reader and writer.
#include <atomic>
#include <variant>

#include "orlith/value/error.hpp"
#include "taskarn/byte_streams.hpp"
#include "taskarn/internal/task.hpp"
#include "orlith/value/lifetime.hpp"

namespace taskarn {

namespace internal {

// r2 runs even when r1 throws. If both throw, r2's exception leaves from its own call and the one
// saved from r1 is lost; if r1 alone throws, its exception is raised after r2 has finished.
Release sequenceReleases(Release r1, Release r2) {
  return [r1 = std::move(r1), r2 = std::move(r2)] {
    std::exception_ptr first;
    try {
      r1();
    } catch (...) {
      first = std::current_exception();
    }
    r2();
    if (first) std::rethrow_exception(first);
  };
}

const Release& noRelease() {
  static constinit orlith::BuiltOnce<Release> r;
  return r.get([] { return Release([] {}); });
}

const std::function<Cleanup<Unit>(const ProcessConfig<>&, const std::optional<Handle>&)>& unitCreate() {
  using Create = std::function<Cleanup<Unit>(const ProcessConfig<>&, const std::optional<Handle>&)>;
  static constinit orlith::BuiltOnce<Create> f;
  return f.get([] { return Create([](const ProcessConfig<>&, const std::optional<Handle>&) { return pure(Unit{}); }); });
}

// The handle is open only while k runs, so whatever uses it, such as the launch of the child, must
// happen inside k.
void withNullDevice(const std::function<void(const StdStream&)>& k) {
  Handle h = Handle::openReadWrite(nullDevice);
  try {
    k(StdStream{UseHandle{h}});
  } catch (...) {
    h.close();
    throw;
  }
  h.close();
}

void throwMissingPipeHandle() {
  throw orlith::errorAt("Invariant violation: making StreamSpec with CreatePipe unexpectedly did not return a Handle",
                          "taskarn-0.1.0.0", "System.Taskarn.Internal", "src/System/Taskarn/Internal", 470, 20, 25);
}

StreamSpec<STInput, Unit> inputFromText(std::string_view text) { return byteStringInput(LazyByteString(text)); }

namespace {

// Bytes read per call, and the most one captured chunk holds.
constexpr std::size_t kChunkSize = 64 * 1024;

using CaptureOutcome = std::variant<LazyByteString, ByteStringOutputException>;

}  // namespace
}  // namespace internal

// The thread drains the pipe while the child runs, since a child that fills an unread pipe would
// block. It puts either the bytes or the failure into the slot, and the capture waits for that
// slot inside a transaction.
std::pair<Capture, Release> byteStringFromHandle(const ProcessConfig<>& config, const Handle& h) {
  auto slot = internal::newLibraryFilledSlot<internal::CaptureOutcome>("byteStringFromHandle");
  internal::startThread([slot, h, config] {
    try {
      internal::ChunkCollector chunks;
      for (;;) {
        const std::size_t n = h.readInto(chunks.buffer(internal::kChunkSize), internal::kChunkSize);
        // A count of 0 is the end of input; the buffer of that read is not kept.
        if (n == 0) break;
        chunks.keep(n);
      }
      slot->fillIfEmpty(chunks.finish());
    } catch (...) {
      // The bytes read before a failure are dropped with the collector, and the exception is
      // stored as a value.
      slot->fillIfEmpty(ByteStringOutputException(std::current_exception(), config));
    }
  });
  Capture capture = [slot](Tx& tx) -> LazyByteString {
    const auto& outcome = slot->waitFull(tx);
    // This throws a copy, so the stored failure is still there for later captures.
    if (const auto* failure = std::get_if<ByteStringOutputException>(&outcome)) throw *failure;
    return std::get<LazyByteString>(outcome);
  };
  return {std::move(capture), [h] { h.close(); }};
}

// The writing has its own thread because a pipe holds a limited amount: writing long input here
// would block the start until the child read it.
StreamSpec<STInput, Unit> byteStringInput(LazyByteString bytes) {
  return mkPipeStreamSpec<STInput, Unit>([bytes = std::move(bytes)](const ProcessConfig<>&, const Handle& h) {
    internal::startThread([h, bytes] {
      // A failed write (the child stopped reading) ends the writer quietly; the
      // release closes the pipe.
      for (const auto& chunk : bytes.chunks()) h.writeAll(chunk);
      // Closing gives the child its end of input. The release closes the same handle, so close()
      // has to bear being called twice.
      h.close();
    });
    return std::pair<Unit, Release>(Unit{}, [h] { h.close(); });
  });
}

namespace {
constinit std::atomic<void (*)()> outputSettingHook{nullptr};
}  // namespace

// byteStringOutput() calls the hook while it builds its shared setting, so a hook set after that
// has no effect.
void internal::setOutputSettingHookForTests(void (*hook)()) noexcept { outputSettingHook.store(hook); }

const StreamSpec<STOutput, Capture>& byteStringOutput() {
  static constinit orlith::BuiltOnce<StreamSpec<STOutput, Capture>> s;
  return s.get([] {
    if (auto* hook = outputSettingHook.load()) hook();
    return mkPipeStreamSpec<STOutput, Capture>(
        [](const ProcessConfig<>& cfg, const Handle& h) { return byteStringFromHandle(cfg, h); });
  });
}

}  // namespace taskarn
