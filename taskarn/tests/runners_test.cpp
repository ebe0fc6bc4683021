// Runners against real programs, and the captured-bytes settings.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "helpers.hpp"
#include "taskarn/taskarn.hpp"

using namespace taskarn;
using taskarn_test::children;
using taskarn_test::eventually;

namespace {

// Runs real programs through the runners and compares exit status, captured bytes and exceptions.
// This shell command writes abc to stdout and xyz to stderr and ends with the given code, so a
// mixed-up stream or a lost status shows at once. Later tests cover when children are waited for
// or stopped, whether text passes byte for byte through input, arguments, environment and
// directory, and what a capture holds once its process is released. The last test exercises the
// transactions that captures and statuses are read with.
const auto abcXyz = [](int code) {
  return shell("printf abc; printf xyz >&2; exit " + std::to_string(code));
};

TEST(Runners, RunProcess) {
  EXPECT_EQ(runProcess(shell("exit 2")), ExitFailure(2));
  EXPECT_EQ(runProcess(proc("true", {})), ExitSuccess);
  EXPECT_NO_THROW(runProcess_(proc("true", {})));
  try {
    runProcess_(setStdout(nullStream<STOutput>(), shell("exit 2")));
    FAIL() << "no exception";
  } catch (const ExitCodeException& e) {
    EXPECT_EQ(e.eceExitCode(), ExitFailure(2));
    EXPECT_TRUE(e.eceStdout().empty());
    EXPECT_TRUE(e.eceStderr().empty());
    // The configuration it carries has every stream inherited.
    const auto& cfg = e.eceProcessConfig();
    EXPECT_EQ(cfg.pcCmdSpec, CmdSpec(ShellCommand{"exit 2"}));
    int inherits = 0;
    // Generic because the stream fields differ in type. ssStream hands the chosen StdStream to the
    // callback, and each Inherit adds 1, so 3 means that even stdout, set to nullStream above, is
    // reported as inherited.
    auto count = [&](const auto& spec) {
      spec.ssStream([&](const StdStream& s) { inherits += std::holds_alternative<Inherit>(s); });
    };
    count(cfg.pcStdin);
    count(cfg.pcStdout);
    count(cfg.pcStderr);
    EXPECT_EQ(inherits, 3);
  }
}

TEST(Runners, ReadRunnersReturnStatusAndOutput) {
  auto [code, out, err] = readProcess(abcXyz(0));
  EXPECT_EQ(code, ExitSuccess);
  EXPECT_EQ(out, "abc");
  EXPECT_EQ(err, "xyz");

  auto [code3, out3, err3] = readProcess(abcXyz(3));
  EXPECT_EQ(code3, ExitFailure(3));
  EXPECT_EQ(out3, "abc");
  EXPECT_EQ(err3, "xyz");

  // The stdout runners return no stderr, so xyz goes to the null stream instead.
  auto quiet = [](const ProcessConfig<>& c) { return setStderr(nullStream<STOutput>(), c); };
  auto [c1, o1] = readProcessStdout(quiet(abcXyz(4)));
  EXPECT_EQ(c1, ExitFailure(4));
  EXPECT_EQ(o1, "abc");
  auto [c2, e2] = readProcessStderr(setStdout(nullStream<STOutput>(), abcXyz(5)));
  EXPECT_EQ(c2, ExitFailure(5));
  EXPECT_EQ(e2, "xyz");

  EXPECT_EQ(readProcess_(abcXyz(0)), std::make_pair(LazyByteString("abc"), LazyByteString("xyz")));
  EXPECT_EQ(readProcessStdout_(quiet(abcXyz(0))), "abc");
  EXPECT_EQ(readProcessStderr_(setStdout(nullStream<STOutput>(), abcXyz(0))), "xyz");
}

TEST(Runners, CheckingReadRunnersCarryTheCapturedOutput) {
  struct Case {
    const char* name;
    std::function<void()> run;
    std::string out, err;
  };
  const auto cfg = abcXyz(1);
  const auto noErr = setStderr(nullStream<STOutput>(), cfg);
  const auto noOut = setStdout(nullStream<STOutput>(), cfg);
  // An uncaptured stream must come back empty in the exception, while the interleaved runner puts
  // both streams into the stdout field and leaves stderr empty.
  const Case cases[] = {
      {"readProcess_", [&] { (void)readProcess_(cfg); }, "abc", "xyz"},
      {"readProcessStdout_", [&] { (void)readProcessStdout_(noErr); }, "abc", ""},
      {"readProcessStderr_", [&] { (void)readProcessStderr_(noOut); }, "", "xyz"},
      {"readProcessInterleaved_", [&] { (void)readProcessInterleaved_(cfg); }, "abcxyz", ""},
  };
  for (const auto& c : cases) {
    try {
      c.run();
      ADD_FAILURE() << c.name << ": no exception";
    } catch (const ExitCodeException& e) {
      EXPECT_EQ(e.eceExitCode(), ExitFailure(1)) << c.name;
      EXPECT_EQ(e.eceStdout().toStrict(), c.out) << c.name;
      EXPECT_EQ(e.eceStderr().toStrict(), c.err) << c.name;
      // rfind with position 0 can match only at the start, so this is a prefix test; the rest of
      // the message is left unchecked.
      EXPECT_EQ(std::string(e.what()).rfind("Received ExitFailure 1 when running\nShell command: ", 0), 0u);
    }
  }
}

TEST(Runners, InterleavedKeepsTheWriteOrder) {
  // One shell writes the three digits in turn, so 123 comes out only if both streams share one
  // pipe; two separate pipes would lose the order between them.
  auto [code, out] = readProcessInterleaved(shell("printf 1; printf 2 >&2; printf 3; exit 6"));
  EXPECT_EQ(code, ExitFailure(6));
  EXPECT_EQ(out, "123");
  EXPECT_EQ(readProcessInterleaved_(shell("echo a; echo b >&2; echo c")), "a\nb\nc\n");
}

TEST(Runners, ReadRunnerWaitsForAGrandchildHoldingThePipe) {
  // The shell exits at once; its background child keeps stdout open a while.
  auto [code, out] = readProcessStdout(shell("(sleep 0.3; printf late) & exit 0"));
  // The status belongs to the shell, which ended at once, but the output is complete only at end
  // of file, about 0.3 seconds later, when the background child drops its copy of the pipe.
  EXPECT_EQ(code, ExitSuccess);
  EXPECT_EQ(out, "late");
  EXPECT_TRUE(eventually([] { return children().empty(); }));
}

TEST(Runners, WithProcessWaitAndTerm) {
  // Wait: the child runs to its own end (here: until its input is closed).
  auto [before, p] = withProcessWait(setStdin(createPipe<STInput>(), shell("read x; exit 4")), [](const auto& q) {
    // Read before the close: the shell is blocked in read until its input ends, so the status is
    // certain to be empty here. Closing first would make this a race, and not closing at all would
    // leave the runner waiting for a child that never ends.
    auto status = getExitCode(q);
    getStdin(q).close();
    return std::make_pair(status, q);
  });
  EXPECT_EQ(before, std::nullopt);
  EXPECT_EQ(getExitCode(p), ExitFailure(4));

  // Term: a still running child is terminated.
  auto t = withProcessTerm(proc("sleep", {"30"}), [](const auto& q) { return q; });
  // A death by signal is reported as the negated signal number, so SIGTERM, 15 on Linux, gives
  // ExitFailure(-15).
  EXPECT_EQ(getExitCode(t), ExitFailure(-SIGTERM));
  auto t2 = withProcess(proc("sleep", {"30"}), [](const auto& q) { return q; });
  EXPECT_EQ(getExitCode(t2), ExitFailure(-SIGTERM));
}

TEST(Runners, CheckingWithRunners) {
  EXPECT_EQ(withProcessWait_(shell("exit 0"), [](const auto&) { return 7; }), 7);
  try {
    withProcessWait_(shell("exit 9"), [](const auto&) { return 7; });
    FAIL() << "no exception";
  } catch (const ExitCodeException& e) {
    EXPECT_EQ(e.eceExitCode(), ExitFailure(9));
  }
  // Term_ checks after stopping: a child still running when f returns fails.
  try {
    // The function returns 1 while sleep still runs, so the stop kills the child, the check sees a
    // failure and the 1 is never delivered.
    withProcessTerm_(proc("sleep", {"30"}), [](const auto&) { return 1; });
    FAIL() << "no exception";
  } catch (const ExitCodeException& e) {
    EXPECT_EQ(e.eceExitCode(), ExitFailure(-SIGTERM));
  }
  // A child that succeeded before f returned passes.
  EXPECT_EQ(withProcess_(shell("exit 0"), [](const auto& p) { return waitExitCode(p); }), ExitSuccess);
}

TEST(Runners, FailureInsideFStopsTheChild) {
  std::optional<pid_t> pid;
  EXPECT_THROW(withProcessTerm(proc("sleep", {"30"}),
                               [&](const auto& p) -> int {
                                 pid = unsafeProcessHandle(p).pid();
                                 throw std::runtime_error("inside");
                               }),
               std::runtime_error);
  // Checked at once, without polling: the child must already be reaped when the exception leaves
  // the runner.
  EXPECT_TRUE(children().empty());
  // With the checking form the release's ExitCodeException replaces f's failure.
  EXPECT_THROW(withProcessTerm_(proc("sleep", {"30"}), [](const auto&) -> int { throw std::runtime_error("x"); }),
               ExitCodeException);
}

TEST(Runners, RepeatedChecksAndCaptures) {
  auto [out, code] = withProcessTerm(setStdout(byteStringOutput(), shell("printf hi")), [](const auto& p) {
    // Neither a check nor a read of the capture uses up its value, so each is done twice and must
    // give the same result.
    checkExitCode(p);
    checkExitCode(p);
    LazyByteString a = atomically(getStdout(p));
    LazyByteString b = atomically(getStdout(p));
    EXPECT_EQ(a, b);
    return std::make_pair(a, atomically(getExitCodeSTM(p)));
  });
  EXPECT_EQ(out, "hi");
  EXPECT_EQ(code, ExitSuccess);
}

TEST(ByteStreams, EmptyAndLargeOutput) {
  EXPECT_EQ(readProcessStdout_(proc("true", {})), "");
  // Several chunks, delivered complete and in order.
  auto out = readProcessStdout_(shell("i=0; while [ $i -lt 20000 ]; do echo line$i; i=$((i+1)); done"));
  // The expected text is 188,890 bytes, from line0 to line19999, more than a default Linux pipe
  // holds, so the child can finish only if its output is drained while it runs.
  std::string expected;
  for (int i = 0; i < 20000; ++i) expected += "line" + std::to_string(i) + "\n";
  // Guards the test itself: with a single chunk, the comparison below would say nothing about
  // joining chunks in order.
  EXPECT_GT(out.chunks().size(), 1u);
  EXPECT_EQ(out.toStrict(), expected);
}

TEST(ByteStreams, InputIsFedAndClosed) {
  // cat ends only at end of file, so getting a result at all shows that the input was closed after
  // the last byte.
  EXPECT_EQ(readProcessStdout_(setStdin(byteStringInput("hello"), proc("cat", {}))), "hello");
  EXPECT_EQ(readProcessStdout_(setStdin("from literal", proc("cat", {}))), "from literal");
  // od prints the bytes in hex, which shows that the two-byte character arrives as c3 a9 and is
  // not re-encoded.
  EXPECT_EQ(readProcessStdout_(setStdin("h\xC3\xA9llo\n", proc("od", {"-An", "-tx1"}))).toStrict(),
            " 68 c3 a9 6c 6c 6f 0a\n");
}

// Texts whose bytes must reach a child unchanged: UTF-8 beyond ASCII, and byte
// sequences that are not UTF-8 at all. None holds a quote, a slash or a NUL, so
// each fits in a quoted shell word, a file name and a C string.
const std::string bytesCases[] = {
    "plain",
    "h\xC3\xA9llo\n",                         // U+00E9
    "\xC5\x81\xE2\x82\xAC\xF0\x9F\x98\x80",     // two, three and four bytes
    "\xE9",                                  // a lone Latin-1 byte
    "\xFF\xFE x",                            // bytes that never occur in UTF-8
    "\xC3",                                  // a truncated sequence
    "\xC0\xAF",                              // an overlong form
    "\xED\xA0\x80",                          // an encoded surrogate
    "a\x80z",                                // a stray continuation byte
};

TEST(ByteStreams, TextReachesTheChildByteForByte) {
  for (const std::string& t : bytesCases) {
    // A view carries its own length and takes the same route as a string literal given to
    // setStdin; the explicit byteStringInput is checked next to it.
    const std::string_view literal = t;
    EXPECT_EQ(readProcessStdout_(setStdin(literal, proc("cat", {}))).toStrict(), t) << orlith::show(t);
    EXPECT_EQ(readProcessStdout_(setStdin(byteStringInput(t), proc("cat", {}))).toStrict(), t) << orlith::show(t);
  }
}

TEST(Launch, CommandArgumentsAndEnvironmentReachTheChildByteForByte) {
  for (const std::string& t : bytesCases) {
    // The text is an argument to %s and not the format itself, so printf does not interpret it.
    const std::string cmd = "printf '%s' '" + t + "'";
    EXPECT_EQ(readProcessStdout_(proc("printf", {"%s", t})).toStrict(), t) << orlith::show(t);
    EXPECT_EQ(readProcessStdout_(shell(cmd)).toStrict(), t) << orlith::show(t);
    EXPECT_EQ(readProcessStdout_(ProcessConfig<>(cmd)).toStrict(), t) << orlith::show(t);
    // printenv ends the value with a newline, hence the added one.
    EXPECT_EQ(readProcessStdout_(setEnv({{"V", t}}, proc("printenv", {"V"}))).toStrict(), t + "\n")
        << orlith::show(t);
  }
}

TEST(Launch, WorkingDirectoryReachesTheChildByteForByte) {
  // A writable array, because mkdtemp replaces the X characters in place.
  char base[] = "/tmp/taskarn-wd-XXXXXX";
  ASSERT_NE(::mkdtemp(base), nullptr);
  // pwd -P prints the path with symbolic links resolved, so the expected root must be resolved
  // too, or the comparison fails where /tmp is a link. realpath allocates the result, which is
  // freed once copied.
  char* real = ::realpath(base, nullptr);
  ASSERT_NE(real, nullptr);
  const std::string root = real;
  std::free(real);
  for (const std::string& t : bytesCases) {
    const std::string dir = root + "/" + t;
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0) << orlith::show(t);
    EXPECT_EQ(readProcessStdout_(setWorkingDir(dir, proc("pwd", {"-P"}))).toStrict(), dir + "\n") << orlith::show(t);
    ::rmdir(dir.c_str());
  }
  ::rmdir(base);
}

TEST(ByteStreams, ChildExitingBeforeReadingItsInput) {
  // 8 MiB is far more than a pipe holds, so the feeder is still writing when head stops reading.
  // The broken pipe must not replace the child's own status 3 or its captured output.
  std::string big(8 << 20, 'y');
  auto [code, out, err] = readProcess(setStdin(byteStringInput(big), shell("head -c 10; printf done >&2; exit 3")));
  EXPECT_EQ(code, ExitFailure(3));
  EXPECT_EQ(out, std::string(10, 'y'));
  EXPECT_EQ(err, "done");
}

TEST(ByteStreams, ReleaseBeforeEndOfFileStoresTheFailure) {
  // The grandchild keeps the output pipe open until the test closes `hold`, so
  // the reader is still reading when the release closes its handle.
  int fds[2];
  // Close-on-exec keeps the write end out of the started shell. A copy there would pass to the
  // grandchild, which would then hold its own input open and not see end of file when the test
  // closes hold.
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  const Handle hold = Handle::adopt(fds[1]);
  // A shell without job control gives background commands an empty stdin, so the pipe is first
  // copied to descriptor 3 and read from there. The background read inherits stdout, which keeps
  // the capture's pipe open after the shell exits.
  const std::string cmd = "exec 3<&0; read x <&3 & echo started; exit 0";
  auto cfg = setStdin(useHandleClose<STInput>(Handle::adopt(fds[0])), setStdout(byteStringOutput(), shell(cmd)));
  auto p = startProcess(cfg);
  EXPECT_EQ(waitExitCode(p), ExitSuccess);
  // The shell is gone but the capture has not reached end of file, so this release closes the
  // handle under the reader, and that failure becomes the capture's result.
  stopProcess(p);
  try {
    atomically(getStdout(p));
    FAIL() << "no exception";
  } catch (const ByteStringOutputException& e) {
    EXPECT_EQ(std::string(e.what()).rfind("ByteStringOutputException hGetBufSome: handle is closed", 0), 0u)
        << e.what();
    EXPECT_EQ(show(e.config()), "Shell command: " + cmd + "\n");
  }
  // Same outcome every time.
  EXPECT_THROW(atomically(getStdout(p)), ByteStringOutputException);
  hold.close();  // the grandchild reads end of file and exits
}

TEST(ByteStreams, CaptureFinishedBeforeReleaseStaysAvailable) {
  auto p = startProcess(setStdout(byteStringOutput(), shell("printf done")));
  // Returns only once the capture is complete, so the stop below comes after the result is stored
  // and must not overwrite it.
  EXPECT_EQ(atomically(getStdout(p)), "done");
  stopProcess(p);
  EXPECT_EQ(atomically(getStdout(p)), "done");
}

TEST(Transactions, OneTransactionWaitsForAllSlots) {
  auto a = newEmptySlot<int>();
  auto b = newEmptySlot<int>();
  std::atomic<int> runs{0};
  std::thread filler([&] {
    a->fillIfEmpty(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    b->fillIfEmpty(2);
  });
  // The body may run more than once: if it starts while a slot is still empty, it waits and runs
  // again, and only a run that finds both full returns 1 + 2 = 3. Side effects in it can therefore
  // repeat, as the counter does.
  int sum = atomically([&](Tx& tx) {
    ++runs;
    return a->waitFull(tx) + b->waitFull(tx);
  });
  filler.join();
  EXPECT_EQ(sum, 3);
  // A full slot refuses a second value and keeps the first, so 5 is dropped and peek still gives
  // 1.
  EXPECT_FALSE(a->fillIfEmpty(5));
  EXPECT_EQ(a->peek(), 1);
  // The number of runs depends on timing; if both slots are filled before the transaction starts,
  // one run is enough.
  EXPECT_GE(runs.load(), 1);
}

}  // namespace
