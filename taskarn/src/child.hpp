#pragma once
// What the child of clone does between its creation and exec (child.cpp), and the
// plan the parent prepares for it.
#include <sys/types.h>

#include <cerrno>

namespace taskarn::internal {

// What one standard stream of the child becomes.
struct ChildStream {
  int source = -1;  // dup2 source in the child, -1 for none
  bool close = false;
};

// The step of the child that failed.
enum Stage { kNone, kSetsid, kSetpgid, kSetgid, kSetuid, kDup2, kChdir, kExec };

// Where the child writes the step that failed and its errno before it exits. It lies
// in memory the parent sees also when the child has a copy of the memory of its own.
struct ChildReport {
  volatile int stage = kNone;
  volatile int err = 0;
};

// Everything the child does between its creation and exec, prepared by the
// parent: the child shares the parent's memory until it execs (or has a copy of
// it, when it changes its user or group), so it only reads this and makes system
// calls (no allocation, no library state).
struct ChildPlan {
  ChildStream streams[3];
  bool newSession = false;
  bool createGroup = false;
  bool setGroup = false;
  gid_t group = 0;
  bool setUser = false;
  uid_t user = 0;
  const char* cwd = nullptr;
  bool closeFds = false;
  long fdLimit = 0;  // the hard limit of open files, for the last resort of closeFds
  char* const* paths = nullptr;  // null-terminated candidates for the program
  int notFound = ENOENT;          // the error when no candidate is found
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  ChildReport* report = nullptr;  // written by the child when a step fails
};

// The child: runs the plan arg points to, then execs; when a step fails, writes it
// into the plan's report and exits with 127.
__attribute__((visibility("hidden"))) int childMain(void* arg);

}  // namespace taskarn::internal
