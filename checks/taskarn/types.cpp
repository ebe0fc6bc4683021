// <taskarn/types.hpp> alone: exit statuses, captured bytes and their printed forms.
#include <taskarn/types.hpp>

#include <sstream>
#include <string>
#include <vector>

// Checks printed exit statuses and chunked bytes, returning 0 only if all hold.
int main() {
  const taskarn::ExitCode failed = taskarn::ExitFailure(3);
  // The empty piece is dropped, so three pieces leave two chunks.
  const taskarn::LazyByteString bytes(std::vector<std::string>{"ab", "", "c"});
  std::ostringstream os;
  os << failed << ' ' << bytes;
  // Precedence 11 puts parentheses round the whole; the negative code has its own pair.
  const bool ok = taskarn::show(taskarn::ExitSuccess) == "ExitSuccess" && taskarn::show(failed) == "ExitFailure 3" &&
                  taskarn::showsPrec(11, taskarn::ExitFailure(-2)) == "(ExitFailure (-2))" && bytes.toStrict() == "abc" &&
                  bytes == taskarn::LazyByteString("abc") && bytes.chunks().size() == 2 && !os.str().empty();
  return ok ? 0 : 1;
}
