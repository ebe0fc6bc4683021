// <taskarn/exceptions.hpp> alone: the failures the library reports and their printed forms.
#include <taskarn/exceptions.hpp>

#include <exception>
#include <sstream>
#include <stdexcept>
#include <string>

int main() {
  using namespace taskarn;
  const ExitCodeException e(ExitFailure(2), proc("false", {}), "out", "err");
  const ByteStringOutputException b(std::make_exception_ptr(std::runtime_error("read")), proc("cat", {}));
  std::ostringstream os;
  os << e << b;
  const std::exception_ptr p = toException(e);
  const std::optional<ExitCodeException> back = fromException<ExitCodeException>(p);
  const bool ok = back && back->eceExitCode() == ExitFailure(2) && back->eceStdout().toStrict() == "out" &&
                  show(e) == e.what() && !show(b).empty() && !showException(0, p).empty() && !os.str().empty() &&
                  !fromException<ByteStringOutputException>(p);
  return ok ? 0 : 1;
}
