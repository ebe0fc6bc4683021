// Configurations, their printed forms and text literals; printed forms of the
// exceptions and exit statuses.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <string>
#include <type_traits>

#include "taskarn/taskarn.hpp"

using namespace taskarn;

namespace {

// Pins down exact texts and field values by building configurations with shell, proc and the
// nested setters and comparing them with literals. Most tests loop over a table whose name or text
// column is streamed into the failure message. show gives the plain form, while showsPrec adds a
// precedence, which decides on parentheses, and text to append. Only the stream setter test starts
// a process; the others work on values alone.
struct ShowCase {
  const char* name;
  ProcessConfig<> config;
  std::string expected;
};

TEST(ConfigShow, PrintedForms) {
  // A word is quoted when it is empty or holds a space, backslash, double quote or apostrophe; a
  // tab, newline or non-ASCII byte alone does not cause quoting. Once quoted, the whole word is
  // escaped, so a newline that would print raw becomes \n. The bytes C3 A9 decode to character
  // 233. An escape is closed with \& where the next character would extend it: 233 before the
  // digit 1 would read as 2331, and \SO before H as \SOH.
  const ShowCase cases[] = {
      {"default", defaultProcessConfig(), "Shell command: \n"},
      {"shell", shell("ls -l | wc"), "Shell command: ls -l | wc\n"},
      {"raw words", proc("echo", {"a b", "", "x"}), "Raw command: echo \"a b\" \"\" x\n"},
      {"empty program", proc("", {}), "Raw command: \"\"\n"},
      {"backslash", proc("p", {"a\\b"}), "Raw command: p \"a\\\\b\"\n"},
      {"double quote", proc("p", {"say \"hi\""}), "Raw command: p \"say \\\"hi\\\"\"\n"},
      {"apostrophe kept", proc("p", {"it's"}), "Raw command: p \"it's\"\n"},
      {"tab raw", proc("p", {"a\tb"}), "Raw command: p a\tb\n"},
      {"newline raw", proc("p", {"a\nb"}), "Raw command: p a\nb\n"},
      {"control escaped when quoted", proc("p", {"a b\n\x01"}), "Raw command: p \"a b\\n\\SOH\"\n"},
      {"non-ascii escaped when quoted", proc("p", {"\xC3\xA9 1"}), "Raw command: p \"\\233 1\"\n"},
      {"numeric escape before digit", proc("p", {"\xC3\xA9" "1 "}), "Raw command: p \"\\233\\&1 \"\n"},
      {"SO before H", proc("p", {"\x0EH "}), "Raw command: p \"\\SO\\&H \"\n"},
      {"non-ascii raw unquoted", proc("p", {"\xC3\xA9"}), "Raw command: p \xC3\xA9\n"},
      // A byte that is not part of UTF-8 prints apart from the character of its
      // value (U+DC00 plus the byte), so the printed form tells the bytes apart.
      {"invalid byte escaped apart", proc("p", {"\xE9 1"}), "Raw command: p \"\\56553 1\"\n"},
      {"invalid bytes amid text", proc("p", {"\xC3\xA9\xC3 \x80" "a"}), "Raw command: p \"\\233\\56515 \\56448a\"\n"},
      {"invalid byte raw unquoted", proc("p", {"\xE9"}), "Raw command: p \xE9\n"},
      {"working dir and env", setEnv({{"A", "1"}, {"B", "2"}}, setWorkingDir("/tmp", shell("true"))),
       "Shell command: true\nRun from: /tmp\nModified environment:\nA=1\nB=2\n"},
      {"empty env heading", setEnv({}, shell("true")), "Shell command: true\nModified environment:\n"},
      {"flags not printed", setNewSession(true, setCloseFds(true, setChildUser(0, shell("x")))), "Shell command: x\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(show(c.config), c.expected) << c.name;
    // Precedence 11 adds no parentheses to a configuration, unlike ExitFailure, and the rest
    // follows its final newline directly.
    EXPECT_EQ(showsPrec(11, c.config, "|rest"), c.expected + "|rest") << c.name;
  }
}

TEST(ConfigShow, ListRendering) {
  // Each configuration ends with its own newline, so the comma and the closing bracket begin new
  // lines.
  std::vector<ProcessConfig<>> xs{shell("a"), proc("b", {})};
  EXPECT_EQ(showList(xs), "[Shell command: a\n,Raw command: b\n]");
}

TEST(ConfigFromString, SpaceMakesShellCommand) {
  struct Case {
    std::string text;
    CmdSpec expected;
  };
  // Only the space character selects the shell. Text with a tab or newline stays whole as the
  // program name, with no arguments, and a lone space is already a shell command.
  const Case cases[] = {
      {"", RawCommand{"", {}}},
      {"ls", RawCommand{"ls", {}}},
      {"ls\t-l", RawCommand{"ls\t-l", {}}},
      {"a\nb", RawCommand{"a\nb", {}}},
      {"ls -l", ShellCommand{"ls -l"}},
      {" ", ShellCommand{" "}},
  };
  for (const auto& c : cases) {
    // Goes through the implicit conversion from a string, which must agree with fromString.
    ProcessConfig<> cfg = c.text;
    EXPECT_EQ(cfg.pcCmdSpec, c.expected) << c.text;
    EXPECT_EQ(fromString(c.text).pcCmdSpec, c.expected) << c.text;
  }
  EXPECT_EQ(show(ProcessConfig<>("")), "Raw command: \"\"\n");
}

TEST(ConfigSetters, EachSetsOneFieldAndLeavesTheOldOne) {
  const ProcessConfig<> base = proc("prog", {"a"});
  // The calls apply from the inside out, setWorkingDir first and setChildGroup last. Each sets a
  // different field, so a setter that disturbed another's field would show below.
  auto c = setChildGroup(7, setChildUser(8, setNewSession(true, setCreateNewConsole(true, setDetachConsole(true,
               setDelegateCtlc(true, setCreateGroup(true, setCloseFds(true, setEnv({{"K", "V"}},
               setWorkingDir("/w", base))))))))));
  EXPECT_EQ(c.pcWorkingDir, "/w");
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(c.pcEnv, (EnvList{{"K", "V"}}));
  EXPECT_TRUE(c.pcCloseFds && c.pcCreateGroup && c.pcDelegateCtlc && c.pcDetachConsole && c.pcCreateNewConsole &&
              c.pcNewSession);
  EXPECT_EQ(c.pcChildGroup, 7u);
  EXPECT_EQ(c.pcChildUser, 8u);
  EXPECT_EQ(c.pcCmdSpec, base.pcCmdSpec);

  auto r = setChildGroupInherit(setChildUserInherit(setEnvInherit(setWorkingDirInherit(c))));
  // False here means that no value is set, which differs from an empty one: setEnv({}) still
  // prints its heading in the table above.
  EXPECT_FALSE(r.pcWorkingDir || r.pcEnv || r.pcChildGroup || r.pcChildUser);
  EXPECT_EQ(setShell("x y", c).pcCmdSpec, CmdSpec(ShellCommand{"x y"}));
  EXPECT_EQ(setProc("p", {"q"}, c).pcCmdSpec, CmdSpec(RawCommand{"p", {"q"}}));

  // The base is untouched.
  EXPECT_FALSE(base.pcWorkingDir || base.pcEnv || base.pcCloseFds || base.pcChildUser);
}

TEST(ConfigSetters, StreamSettersChangeTheValueType) {
  const ProcessConfig<> base = shell("true");
  auto c = setStdout(createPipe<STOutput>(), base);
  // The type parameters stand for input, output and error in that order, so setting the output
  // changes only the second one.
  static_assert(std::is_same_v<decltype(c), ProcessConfig<Unit, Handle, Unit>>);
  auto d = setStderr(byteStringOutput(), setStdin(createPipe<STInput>(), c));
  static_assert(std::is_same_v<decltype(d), ProcessConfig<Handle, Handle, Capture>>);
  // Streams leave no trace in the printed form, so configurations of different types can print
  // alike.
  EXPECT_EQ(show(d), show(base));
  // The old configuration still runs as before.
  EXPECT_EQ(runProcess(base), ExitSuccess);
}

TEST(ExitCodeShow, Forms) {
  EXPECT_EQ(show(ExitSuccess), "ExitSuccess");
  EXPECT_EQ(show(ExitFailure(3)), "ExitFailure 3");
  // A negative number gets parentheses of its own, even where the whole expression has none.
  EXPECT_EQ(show(ExitFailure(-2)), "ExitFailure (-2)");
  // At precedence 11 a status with an argument is wrapped as a whole, while ExitSuccess has no
  // argument and stays bare.
  EXPECT_EQ(showsPrec(11, ExitFailure(3)), "(ExitFailure 3)");
  EXPECT_EQ(showsPrec(11, ExitSuccess), "ExitSuccess");
}

TEST(ExceptionShow, ExitCodeExceptionText) {
  struct Case {
    const char* name;
    ExitCodeException e;
    std::string expected;
  };
  const ProcessConfig<> withEnv = setEnv({{"A", "1"}}, setWorkingDir("/d", shell("false")));
  // A stream's heading appears only when its text is not empty. No newline is added after the
  // text, so "abc" runs straight into "Standard error:", and the byte E9 passes through unchanged.
  const Case cases[] = {
      {"no output", ExitCodeException(ExitFailure(1), shell("false")),
       "Received ExitFailure 1 when running\nShell command: false\n"},
      {"negative code", ExitCodeException(ExitFailure(-2), proc("x", {})),
       "Received ExitFailure (-2) when running\nRaw command: x\n"},
      {"environment never shown", ExitCodeException(ExitFailure(1), withEnv),
       "Received ExitFailure 1 when running\nShell command: false\nRun from: /d\n"},
      {"outputs raw and unseparated", ExitCodeException(ExitFailure(1), shell("false"), "abc", "x"),
       "Received ExitFailure 1 when running\nShell command: false\nStandard output:\n\nabcStandard error:\n\nx"},
      {"only error", ExitCodeException(ExitFailure(1), shell("false"), "", "e\xE9"),
       "Received ExitFailure 1 when running\nShell command: false\nStandard error:\n\ne\xE9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::string(c.e.what()), c.expected) << c.name;
    EXPECT_EQ(show(c.e), c.expected) << c.name;
    EXPECT_EQ(showsPrec(11, c.e, "!"), c.expected + "!") << c.name;
  }
}

TEST(ExceptionShow, ByteStringOutputExceptionText) {
  const ProcessConfig<> withEnv = setEnv({{"A", "1"}}, shell("cat"));
  ByteStringOutputException inner(std::make_exception_ptr(IOError(EBADF, "hGetBufSome")), shell("x"));
  // Nests one exception as the cause of another, to show how the cause is wrapped.
  ByteStringOutputException e(std::make_exception_ptr(inner), withEnv);
  const std::string innerText = "ByteStringOutputException hGetBufSome: Bad file descriptor Shell command: x\n";
  EXPECT_EQ(std::string(inner.what()), innerText);
  // The inner text keeps its final newline, so the closing parenthesis starts a line. Unlike
  // ExitCodeException, this one prints the environment.
  const std::string outer = "ByteStringOutputException (" + innerText +
                            ") Shell command: cat\nModified environment:\nA=1\n";
  EXPECT_EQ(show(e), outer);
  EXPECT_EQ(showsPrec(11, e), "(" + outer + ")");
  // Parentheses start above precedence 10: 11 wraps the whole text and 10 does not.
  EXPECT_EQ(showsPrec(10, e), outer);
  EXPECT_EQ(showList(std::vector<ByteStringOutputException>{inner, inner}),
            "[" + innerText + "," + innerText + "]");
}

TEST(ExceptionShow, RecognisedOnlyAsTheirOwnType) {
  auto ece = toException(ExitCodeException(ExitFailure(1), shell("x")));
  // The first exception becomes the cause of the second, so the last check proves that
  // fromException matches the outer type and does not search the cause.
  auto bsoe = toException(ByteStringOutputException(ece, shell("x")));
  EXPECT_TRUE(fromException<ExitCodeException>(ece));
  EXPECT_FALSE(fromException<ByteStringOutputException>(ece));
  EXPECT_TRUE(fromException<ByteStringOutputException>(bsoe));
  EXPECT_FALSE(fromException<ExitCodeException>(bsoe));
}

RC_GTEST_PROP(ConfigShow, UnquotedWordsPrintAsStored, (const std::string& word)) {
  // An empty word is not special here yet is still quoted, so neither assertion below applies to
  // it.
  const bool special = word.find_first_of(" \\\"'") != std::string::npos;
  const std::string printed = show(proc("p", {word}));
  if (!special && !word.empty()) RC_ASSERT(printed == "Raw command: p " + word + "\n");
  // The prefix up to and including the opening quote is 16 characters long; the escaped remainder
  // is left to the table of printed forms.
  if (special) RC_ASSERT(printed.substr(0, 16) == "Raw command: p \"");
}

}  // namespace
