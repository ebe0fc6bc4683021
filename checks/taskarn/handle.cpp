// <taskarn/handle.hpp> alone: handles over descriptors, written, read and closed.
#include <taskarn/handle.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <string>

int main() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return 1;
  const taskarn::Handle in = taskarn::Handle::adopt(fds[0]);
  const taskarn::Handle out = taskarn::Handle::adopt(fds[1]);
  out.writeAll("hello");
  out.close();
  std::string got = in.readSome(3);
  char rest[8];
  got.append(rest, in.readInto(rest, sizeof rest));
  {
    taskarn::Handle::Use use(in);
    if (use.fd() != fds[0]) return 1;
  }
  in.close();
  return got == "hello" && in.isClosed() && out.isClosed() && !(in == out) ? 0 : 1;
}
