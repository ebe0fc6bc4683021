// Clean-up combination and the fixed stream settings.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "orlith/value/error.hpp"
#include "taskarn/taskarn.hpp"

using namespace taskarn;

namespace {

// An acquisition that logs its steps and can be told to fail.
struct Step {
  // Borrowed, not owned: copies of a Step write to the same vector, so it must outlive the
  // cleanups and releases built from them.
  std::vector<std::string>* log;
  std::string name;
  // An acquisition told to fail still logs its name first, so the expected logs include the
  // attempt itself.
  bool acquireFails = false;
  bool releaseFails = false;

  Cleanup<int> cleanup(int value) const {
    // The lambdas capture this copy rather than `this`, so a cleanup stays usable after its Step
    // is gone, as with the temporary Step built inside an expression further down.
    Step s = *this;
    return {[s, value] {
      s.log->push_back("acquire " + s.name);
      if (s.acquireFails) throw std::runtime_error("acquire " + s.name);
      // Built only once the acquisition has succeeded, so a failed step hands out no release at
      // all.
      Release r = [s] {
        s.log->push_back("release " + s.name);
        if (s.releaseFails) throw std::runtime_error("release " + s.name);
      };
      return std::pair<int, Release>(value, r);
    }};
  }
};

// Table-driven check of two combined steps. Each row sets which acquisitions and releases throw,
// then compares the complete log and the one error that reaches the caller. The rows fix three
// rules: releases run in acquisition order, a throwing release does not stop the next one, and a
// later error replaces an earlier one, even when the earlier one came from an acquisition.
TEST(Cleanup, ReleaseOrderAndFailures) {
  struct Case {
    const char* name;
    bool acq1, acq2, rel1, rel2;
    std::vector<std::string> expectedLog;
    std::string expectedError;  // empty: none
  };
  const Case cases[] = {
      {"all fine", false, false, false, false,
       {"acquire a", "acquire b", "release a", "release b"}, ""},
      {"first acquisition fails", true, false, false, false, {"acquire a"}, "acquire a"},
      {"second acquisition fails", false, true, false, false, {"acquire a", "acquire b", "release a"}, "acquire b"},
      {"second fails and first release fails", false, true, true, false,
       {"acquire a", "acquire b", "release a"}, "release a"},
      {"first release fails", false, false, true, false,
       {"acquire a", "acquire b", "release a", "release b"}, "release a"},
      {"second release fails", false, false, false, true,
       {"acquire a", "acquire b", "release a", "release b"}, "release b"},
      {"both releases fail, last wins", false, false, true, true,
       {"acquire a", "acquire b", "release a", "release b"}, "release b"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> log;
    Step a{&log, "a", c.acq1, c.rel1};
    Step b{&log, "b", c.acq2, c.rel2};
    // 1 and 2 give 1 * 10 + 2 = 12, while swapped arguments would give 21, so the value check also
    // covers argument order.
    auto combined = liftA2([](int x, int y) { return x * 10 + y; }, a.cleanup(1), b.cleanup(2));
    std::string error;
    try {
      // When an acquisition fails this throws, skipping the value check and the explicit release
      // below; any "release a" in such a row's log was therefore written by the combination
      // itself.
      auto [v, release] = combined.runCleanup();
      EXPECT_EQ(v, 12) << c.name;
      // Kept inside the try so that release errors and acquisition errors are caught in the same
      // place.
      release();
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
    EXPECT_EQ(log, c.expectedLog) << c.name;
    EXPECT_EQ(error, c.expectedError) << c.name;
  }
}

TEST(Cleanup, ThreeActionsReleaseInAcquisitionOrder) {
  std::vector<std::string> log;
  Step a{&log, "a"}, b{&log, "b", false, true}, c{&log, "c"};
  // seqRight keeps the right value (2) and seqLeft then keeps the left one, so 2 survives although
  // 3 was acquired last.
  auto abc = seqLeft(seqRight(a.cleanup(1), b.cleanup(2)), c.cleanup(3));
  auto [v, release] = abc.runCleanup();
  EXPECT_EQ(v, 2);
  // The middle release throws, yet the log below still ends with "release c".
  EXPECT_THROW(release(), std::runtime_error);
  EXPECT_EQ(log, (std::vector<std::string>{"acquire a", "acquire b", "acquire c", "release a", "release b",
                                           "release c"}));

  log.clear();
  Step failing{&log, "c", true};
  // The third acquisition fails, so the two steps already acquired are released in order and "c"
  // has no release entry.
  EXPECT_THROW(seqRight(seqRight(a.cleanup(1), Step{&log, "b"}.cleanup(2)), failing.cleanup(3)).runCleanup(),
               std::runtime_error);
  EXPECT_EQ(log, (std::vector<std::string>{"acquire a", "acquire b", "acquire c", "release a", "release b"}));
}

TEST(Cleanup, FunctorAndApplicative) {
  std::vector<std::string> log;
  Step a{&log, "a"};
  // Only the value is mapped, 41 + 1 turned into "42"; the release still belongs to the original
  // step. Each release is called before the next run, hence the alternating log at the end.
  auto [x, r] = fmap([](int v) { return std::to_string(v + 1); }, a.cleanup(41)).runCleanup();
  EXPECT_EQ(x, "42");
  r();
  auto [y, r2] = replace(std::string("k"), a.cleanup(1)).runCleanup();
  EXPECT_EQ(y, "k");
  r2();
  // `pure` adds nothing to the log, so this run contributes one acquire and one release, and the
  // value is 4 * 2 = 8.
  auto [z, r3] = ap(pure(std::function<int(int)>([](int v) { return v * 2; })), a.cleanup(4)).runCleanup();
  EXPECT_EQ(z, 8);
  r3();
  EXPECT_EQ(log, (std::vector<std::string>{"acquire a", "release a", "acquire a", "release a", "acquire a",
                                           "release a"}));
}

TEST(Scopes, BracketAndFinallyRunTheRelease) {
  std::vector<std::string> log;
  EXPECT_EQ(bracket([&] { log.push_back("acq"); return 5; }, [&](int) { log.push_back("rel"); },
                    [&](int v) { return v + 1; }),
            6);
  // This acquisition logs nothing, which is why the final log holds one "acq" but two "rel"
  // entries.
  EXPECT_THROW(bracket([&] { return 0; }, [&](int) { log.push_back("rel"); },
                       [&](int) -> int { throw std::runtime_error("use"); }),
               std::runtime_error);
  EXPECT_THROW(finally([&] { throw std::runtime_error("act"); }, [&] { log.push_back("fin"); }),
               std::runtime_error);
  EXPECT_EQ(log, (std::vector<std::string>{"acq", "rel", "rel", "fin"}));
}

// Runs the creation phase with no handle and checks the resulting error in full: message, call
// stack and source location.
template <class S>
void expectInvariantError(const S& spec) {
  try {
    spec.ssCreate(defaultProcessConfig(), std::nullopt).runCleanup();
    FAIL() << "no error";
  } catch (const orlith::ErrorCall& e) {
    EXPECT_STREQ(e.what(), "Invariant violation: making StreamSpec with CreatePipe unexpectedly did not return a Handle");
    // Fatal assertions, because the lines after them dereference the call stack and read its first
    // entry.
    ASSERT_TRUE(e.callStack());
    ASSERT_EQ(e.callStack()->entries.size(), 1u);
    const orlith::SrcLoc& loc = e.callStack()->entries[0];
    EXPECT_EQ(loc.function, "error");
    // A prefix test: rfind limited to position 0 returns 0 only if the name starts with "taskarn",
    // and whatever follows is accepted.
    EXPECT_EQ(loc.package.rfind("taskarn", 0), 0u);
    EXPECT_EQ(loc.module, "System.Taskarn.Internal");
    EXPECT_EQ(loc.file, "src/System/Taskarn/Internal");
    EXPECT_EQ(std::vector<int>({loc.startLine, loc.startCol, loc.endLine, loc.endCol}),
              std::vector<int>({470, 20, 470, 25}));
  }
}

TEST(StreamSpecs, PipeSettingsWithoutHandleRaiseTheInvariantError) {
  // Building them raises nothing; using the creation phase without a handle does.
  auto custom = mkPipeStreamSpec<STOutput, int>(
      [](const ProcessConfig<>&, const Handle&) { return std::pair<int, Release>(1, [] {}); });
  auto cfg = setStdin(byteStringInput("x"), setStdout(createPipe<STOutput>(), shell("true")));
  (void)cfg;
  expectInvariantError(createPipe<STInput>());
  expectInvariantError(createPipe<STOutput>());
  expectInvariantError(custom);
  expectInvariantError(byteStringInput("abc"));
  expectInvariantError(byteStringOutput());
}

TEST(StreamSpecs, LaunchPhasePassesTheSetting) {
  // Returns only which StdStream alternative the spec passes on, not its contents. The optional is
  // dereferenced unchecked, so the spec must call the callback before ssStream returns.
  auto launched = [](const auto& spec) {
    std::optional<StdStream> got;
    spec.ssStream([&](const StdStream& s) { got = s; });
    return got->index();
  };
  EXPECT_EQ(launched(inherit<STInput>()), StdStream(Inherit{}).index());
  EXPECT_EQ(launched(closed<STOutput>()), StdStream(NoStream{}).index());
  EXPECT_EQ(launched(createPipe<STOutput>()), StdStream(CreatePipe{}).index());
  // The -1 handle is just a filler to build the alternative, since only indexes are compared.
  EXPECT_EQ(launched(nullStream<STInput>()), StdStream(UseHandle{Handle::adopt(-1)}).index());
  EXPECT_EQ(launched(byteStringOutput()), StdStream(CreatePipe{}).index());
}

TEST(StreamSpecs, NullStreamClosesItsHandleAfterTheScope) {
  Handle seen = Handle::adopt(-1);
  nullStream<STInput>().ssStream([&](const StdStream& s) {
    // The copy kept outside the callback lets the test see the handle's state after ssStream has
    // ended: open inside, closed afterwards.
    seen = std::get<UseHandle>(s).handle;
    EXPECT_FALSE(seen.isClosed());
  });
  EXPECT_TRUE(seen.isClosed());
  // Same check when the callback throws: the handle must be closed and the exception must still
  // reach the caller.
  EXPECT_THROW(nullStream<STInput>().ssStream([&](const StdStream& s) {
    seen = std::get<UseHandle>(s).handle;
    throw std::runtime_error("creation failed");
  }),
               std::runtime_error);
  EXPECT_TRUE(seen.isClosed());
}

TEST(StreamSpecs, MappedSettingKeepsLaunchAndRelease) {
  // Maps the pipe's handle to a bool, so getStdout yields that bool instead of a Handle.
  auto spec = fmap([](Handle h) { return h.fd() >= 0; }, createPipe<STOutput>());
  auto [code, ok] = withProcessTerm(setStdout(spec, shell("exit 0")), [](const auto& p) {
    return std::pair<ExitCode, bool>(waitExitCode(p), getStdout(p));
  });
  EXPECT_EQ(code, ExitSuccess);
  EXPECT_TRUE(ok);
  auto replaced = replace(std::string("tag"), inherit<STOutput>());
  // The child still runs with the inherited stream; only the value returned by getStdout becomes
  // "tag".
  EXPECT_EQ(withProcessTerm(setStdout(replaced, shell("true")), [](const auto& p) { return getStdout(p); }), "tag");
}

}  // namespace
