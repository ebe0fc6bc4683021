/*
 * Describes one child-process launch as a plain value, and derives changed copies of it instead of
 * altering a shared one. A configuration starts from the defaults, a program with arguments, a
 * shell command or a text; setters then nest around it, each returning a new value, so for one
 * field the outermost call wins. Stream setters can change the configuration's type and therefore
 * rebuild it through withStreams, while the other setters edit their by-value parameter and keep
 * the type. Every printed form ends in show, which hands the command, working directory and
 * environment to internal::showConfig.
 */
#pragma once
#include "orlith/cxx20.hpp"
// The immutable description of one child-process launch.
#include <sys/types.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "orlith/text/show.hpp"
#include "taskarn/stream_settings.hpp"
#include "taskarn/types.hpp"
#include "orlith/value/lifetime.hpp"

namespace taskarn {

namespace internal {
// The printed form from the three printed fields; env is left out when null.
[[nodiscard]] std::string showConfig(const CmdSpec& cmd, const std::optional<std::string>& wd, const EnvList* env);
// The command of a text literal: shell command when it holds a space.
[[nodiscard]] CmdSpec cmdSpecFromString(std::string_view text);
}  // namespace internal

// In, Out and Err are the value types of the three stream settings.
template <class In, class Out, class Err>
struct ProcessConfig {
  CmdSpec pcCmdSpec;
  StreamSpec<STInput, In> pcStdin;
  StreamSpec<STOutput, Out> pcStdout;
  StreamSpec<STOutput, Err> pcStderr;
  std::optional<std::string> pcWorkingDir;
  // Empty means inherit. A present but empty list is a different state: show then passes a
  // non-null pointer to it.
  std::optional<EnvList> pcEnv;
  bool pcCloseFds = false;
  bool pcCreateGroup = false;
  bool pcDelegateCtlc = false;
  // This flag and pcCreateNewConsole are carried along like the others, but the creation record
  // gives its fields of the same meaning no effect on Linux.
  bool pcDetachConsole = false;
  bool pcCreateNewConsole = false;
  bool pcNewSession = false;
  // Optional instead of a reserved number, because 0 is a real id (root's); the same holds for
  // pcChildUser.
  std::optional<gid_t> pcChildGroup;
  std::optional<uid_t> pcChildUser;

  // Guards the constructors that fill in inherited streams: those settings carry Unit, so they fit
  // only when all three value types are Unit.
  static constexpr bool allUnit = std::is_same_v<In, Unit> && std::is_same_v<Out, Unit> && std::is_same_v<Err, Unit>;

  ProcessConfig(CmdSpec cmd, StreamSpec<STInput, In> in, StreamSpec<STOutput, Out> out, StreamSpec<STOutput, Err> err)
      : pcCmdSpec(std::move(cmd)), pcStdin(std::move(in)), pcStdout(std::move(out)), pcStderr(std::move(err)) {}

  // The defaults: empty shell command, every stream inherited.
  ProcessConfig()
    requires allUnit
      : ProcessConfig(ShellCommand{}, inherit<STInput>(), inherit<STOutput>(), inherit<STOutput>()) {}

  // A text literal: a shell command when the text holds a space, else a
  // program without arguments.
  ProcessConfig(std::string_view text)  // NOLINT: literal conversion
    requires allUnit
      : ProcessConfig(internal::cmdSpecFromString(text), inherit<STInput>(), inherit<STOutput>(),
                      inherit<STOutput>()) {}
  // Lets a literal convert implicitly: going through string_view would take two user-defined
  // conversions, and C++ applies only one. The pointer must be non-null and zero-terminated.
  ProcessConfig(const char* text)  // NOLINT: literal conversion
    requires allUnit
      : ProcessConfig(std::string_view(text)) {}
  ProcessConfig(const std::string& text)  // NOLINT: literal conversion
    requires allUnit
      : ProcessConfig(std::string_view(text)) {}

  // This configuration with other stream settings.
  template <class I2, class O2, class E2>
  [[nodiscard]] ProcessConfig<I2, O2, E2> withStreams(StreamSpec<STInput, I2> in, StreamSpec<STOutput, O2> out,
                                        StreamSpec<STOutput, E2> err) const {
    // The result may be a different type, so it can't be copied whole: the constructor takes the
    // command and streams, and the rest is assigned one by one. A field added to the struct must
    // be added here too, or every stream setter would silently put it back to its default.
    ProcessConfig<I2, O2, E2> c(pcCmdSpec, std::move(in), std::move(out), std::move(err));
    c.pcWorkingDir = pcWorkingDir;
    c.pcEnv = pcEnv;
    c.pcCloseFds = pcCloseFds;
    c.pcCreateGroup = pcCreateGroup;
    c.pcDelegateCtlc = pcDelegateCtlc;
    c.pcDetachConsole = pcDetachConsole;
    c.pcCreateNewConsole = pcCreateNewConsole;
    c.pcNewSession = pcNewSession;
    c.pcChildGroup = pcChildGroup;
    c.pcChildUser = pcChildUser;
    return c;
  }
};

// Gives a reference to one shared configuration, built by the lambda passed to get. constinit
// makes the compiler reject a holder that would need run-time initialisation.
[[nodiscard]] inline const ProcessConfig<>& defaultProcessConfig() {
  static constinit orlith::BuiltOnce<ProcessConfig<>> c;
  return c.get([] { return ProcessConfig<>(); });
}

[[nodiscard]] inline ProcessConfig<> proc(std::string program, std::vector<std::string> args) {
  // A copy, so the edit below leaves the shared default as it was.
  ProcessConfig<> c = defaultProcessConfig();
  c.pcCmdSpec = RawCommand{std::move(program), std::move(args)};
  return c;
}

// Takes the command as a shell command whatever it holds: shell("ls") stays one, while
// fromString("ls") has no space and becomes a program without arguments.
[[nodiscard]] inline ProcessConfig<> shell(std::string command) {
  ProcessConfig<> c = defaultProcessConfig();
  c.pcCmdSpec = ShellCommand{std::move(command)};
  return c;
}

[[nodiscard]] inline ProcessConfig<> fromString(std::string_view text) { return ProcessConfig<>(text); }

// The configuration with all three stream settings inherited.
template <class I, class O, class E>
[[nodiscard]] ProcessConfig<> inheritAllStreams(const ProcessConfig<I, O, E>& c) {
  // Whatever the value types were, the result is ProcessConfig<>, the type the library's
  // exceptions store. Command, directory, environment and flags are kept.
  return c.withStreams(inherit<STInput>(), inherit<STOutput>(), inherit<STOutput>());
}

// ---- setters: new value first, configuration last --------------------------

#define TASKARN_FIELD_SETTER(name, field, Type)                                   \
  template <class I, class O, class E>                                            \
  [[nodiscard]] ProcessConfig<I, O, E> name(Type v, ProcessConfig<I, O, E> c) {   \
    c.field = std::move(v);                                                       \
    return c;                                                                     \
  }
// Works only for optional fields: reset() empties them, which is the inherit state.
#define TASKARN_FIELD_RESET(name, field)                                          \
  template <class I, class O, class E>                                            \
  [[nodiscard]] ProcessConfig<I, O, E> name(ProcessConfig<I, O, E> c) {           \
    c.field.reset();                                                              \
    return c;                                                                     \
  }

// I, O and E are deduced from the last argument, so it must already be a ProcessConfig; a bare
// text literal there doesn't compile.
TASKARN_FIELD_SETTER(setWorkingDir, pcWorkingDir, std::string)
TASKARN_FIELD_RESET(setWorkingDirInherit, pcWorkingDir)
TASKARN_FIELD_SETTER(setEnv, pcEnv, EnvList)
TASKARN_FIELD_RESET(setEnvInherit, pcEnv)
TASKARN_FIELD_SETTER(setCloseFds, pcCloseFds, bool)
TASKARN_FIELD_SETTER(setCreateGroup, pcCreateGroup, bool)
TASKARN_FIELD_SETTER(setDelegateCtlc, pcDelegateCtlc, bool)
TASKARN_FIELD_SETTER(setDetachConsole, pcDetachConsole, bool)
TASKARN_FIELD_SETTER(setCreateNewConsole, pcCreateNewConsole, bool)
TASKARN_FIELD_SETTER(setNewSession, pcNewSession, bool)
TASKARN_FIELD_SETTER(setChildGroup, pcChildGroup, gid_t)
TASKARN_FIELD_RESET(setChildGroupInherit, pcChildGroup)
TASKARN_FIELD_SETTER(setChildUser, pcChildUser, uid_t)
TASKARN_FIELD_RESET(setChildUserInherit, pcChildUser)

#undef TASKARN_FIELD_SETTER
#undef TASKARN_FIELD_RESET

template <class I, class O, class E>
[[nodiscard]] ProcessConfig<I, O, E> setProc(std::string program, std::vector<std::string> args, ProcessConfig<I, O, E> c) {
  c.pcCmdSpec = RawCommand{std::move(program), std::move(args)};
  return c;
}

template <class I, class O, class E>
[[nodiscard]] ProcessConfig<I, O, E> setShell(std::string command, ProcessConfig<I, O, E> c) {
  c.pcCmdSpec = ShellCommand{std::move(command)};
  return c;
}

// Deduces I2 from a StreamSpec argument. A text literal offers nothing to deduce from, hence the
// overload below with Unit fixed; for a StreamSpec<STInput, Unit> both match and that one wins as
// the more specialised.
template <class I2, class I, class O, class E>
[[nodiscard]] ProcessConfig<I2, O, E> setStdin(StreamSpec<STInput, I2> s, const ProcessConfig<I, O, E>& c) {
  return c.withStreams(std::move(s), c.pcStdout, c.pcStderr);
}

// A text literal as standard input.
template <class I, class O, class E>
[[nodiscard]] ProcessConfig<Unit, O, E> setStdin(StreamSpec<STInput, Unit> s, const ProcessConfig<I, O, E>& c) {
  return c.withStreams(std::move(s), c.pcStdout, c.pcStderr);
}

// Out becomes the new setting's value type: passing byteStringOutput() with a ProcessConfig<>
// yields ProcessConfig<Unit, Capture, Unit>.
template <class O2, class I, class O, class E>
[[nodiscard]] ProcessConfig<I, O2, E> setStdout(StreamSpec<STOutput, O2> s, const ProcessConfig<I, O, E>& c) {
  return c.withStreams(c.pcStdin, std::move(s), c.pcStderr);
}

template <class E2, class I, class O, class E>
[[nodiscard]] ProcessConfig<I, O, E2> setStderr(StreamSpec<STOutput, E2> s, const ProcessConfig<I, O, E>& c) {
  return c.withStreams(c.pcStdin, c.pcStdout, std::move(s));
}

// ---- printed form ----------------------------------------------------------
// The command line, then "Run from: " and "Modified environment:" when set.
// The precedence never adds parentheses.

template <class I, class O, class E>
[[nodiscard]] std::string show(const ProcessConfig<I, O, E>& c) {
  // The environment is lent by pointer for the duration of the call. Stream settings, flags and
  // ids aren't passed, so configurations differing only in those print alike.
  return internal::showConfig(c.pcCmdSpec, c.pcWorkingDir, c.pcEnv ? &*c.pcEnv : nullptr);
}

// Appends rest directly after the printed form, with no separator.
template <class I, class O, class E>
[[nodiscard]] std::string showsPrec(int /*prec*/, const ProcessConfig<I, O, E>& c, std::string rest = {}) {
  return show(c) + rest;
}

template <class I, class O, class E>
std::ostream& operator<<(std::ostream& os, const ProcessConfig<I, O, E>& c) {
  // Formats the whole text first, so a field width set on the stream applies to it as one string.
  return os << show(c);
}

// "[" elements joined by "," "]", each printed as by showsPrec 0.
template <class T>
[[nodiscard]] std::string showList(const std::vector<T>& xs) {
  return orlith::show(xs);
}

}  // namespace taskarn

// Must be declared before the first use of orlith::Show with a ProcessConfig, so it belongs in
// this header beside the type.
template <class I, class O, class E>
struct orlith::Show<taskarn::ProcessConfig<I, O, E>> {
  static void showsPrec(int prec, const taskarn::ProcessConfig<I, O, E>& c, std::string& out) {
    // Appends, keeping what out already holds. The taskarn:: qualifier is needed, since the plain
    // name would find this member function instead.
    out += taskarn::showsPrec(prec, c);
  }
};
