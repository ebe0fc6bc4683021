// <orlith/capability/io.hpp> alone: runnable actions, mapped and sequenced.
#include <orlith/capability/io.hpp>

#include <string>

// Builds actions on a shared log to show that mapping and binding run nothing by themselves.
int main() {
  using namespace orlith;
  std::string log;
  const IO<int> a([&log] {
    log += "a";
    return 2;
  });
  const IO<int> mapped = Functor<IOK>::fmap([](int x) { return x * 10; }, a);
  const IO<int> bound = Monad<IOK>::bind(a, [&log](int x) { return IO<int>([&log, x] { log += "k"; return x + 1; }); });
  // Must be read before the first run.
  const bool unchanged = log.empty();
  // The tests go left to right, and a runs again inside bound, hence "aak".
  const bool ok = unchanged && mapped.run() == 20 && bound() == 3 && returnIO(5).run() == 5 && log == "aak";
  return ok ? 0 : 1;
}
