// <taskarn/stream_settings.hpp> alone: the stream settings of a launch and clean-up actions.
#include <taskarn/stream_settings.hpp>

#include <string>

// Builds stream settings without launching a child, then runs the clean-up actions on a counter
// whose final value proves their order.
int main() {
  using namespace taskarn;
  const StreamSpec<STInput, Unit> text("abc");
  const StreamSpec<STOutput, Handle> pipe = createPipe<STOutput>();
  const auto fd = fmap([](const Handle& h) { return h.fd(); }, pipe);
  const auto quiet = replace(std::string("quiet"), nullStream<STOutput>());
  (void)inherit<STInput>();
  (void)closed<STOutput>();
  (void)text;
  (void)fd;
  (void)quiet;
  int released = 0;
  // The release adds the acquired 2; finally then adds 1 and multiplies by 10, so (2 + 1) * 10 =
  // 30, where the reverse order would give 21.
  const int got = bracket([] { return 2; }, [&released](int r) { released += r; }, [](int r) { return r + 1; });
  finally([&released] { released += 1; }, [&released] { released *= 10; });
  const Cleanup<int> sum = liftA2([](int a, int b) { return a + b; }, pure(1), fmap([](int a) { return a * 2; }, pure(3)));
  (void)sum;
  return released == 30 && got == 3 ? 0 : 1;
}
