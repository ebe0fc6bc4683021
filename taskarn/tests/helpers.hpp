#pragma once
// Observations of this test process from /proc: open descriptors and children.
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace taskarn_test {

// Open descriptors of this process. Tests compare it with a count taken at their start
// and want it no higher: where earlier tests ran in the same process, their last
// descriptors may still close meanwhile (their library threads drop them just after
// the runs return), so the count may also come out lower.
inline int openFdCount() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (dirent* e = ::readdir(d)) {
      if (e->d_name[0] != '.') ++n;
    }
    ::closedir(d);
  }
  return n - 1;  // the directory stream itself
}

struct Child {
  pid_t pid;
  char state;
};

// This process's children, zombies included.
inline std::vector<Child> children() {
  std::vector<Child> out;
  const pid_t self = ::getpid();
  if (DIR* d = ::opendir("/proc")) {
    while (dirent* e = ::readdir(d)) {
      if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
      std::ifstream f(std::string("/proc/") + e->d_name + "/stat");
      std::string line;
      if (!std::getline(f, line)) continue;
      auto close = line.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(line.substr(close + 2));
      char state = '?';
      pid_t ppid = 0;
      rest >> state >> ppid;
      if (ppid == self) out.push_back({static_cast<pid_t>(std::stoi(e->d_name)), state});
    }
    ::closedir(d);
  }
  return out;
}

// Waits (up to a generous bound) until pred holds; returns whether it did.
template <class Pred>
bool eventually(Pred pred, std::chrono::seconds bound = std::chrono::seconds(20)) {
  const auto until = std::chrono::steady_clock::now() + bound;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace taskarn_test
