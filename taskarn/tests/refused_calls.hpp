#pragma once
// System calls refused as a sandbox or an older kernel refuses them: a seccomp filter
// in this process (and every process it makes from now on) that fails the chosen calls
// with a chosen errno. Install it only in a child made for the purpose (see
// forked_child.hpp): a filter cannot be taken back.
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace taskarn_test {

#if defined(__x86_64__)
inline constexpr std::uint32_t kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
inline constexpr std::uint32_t kAuditArch = AUDIT_ARCH_AARCH64;
#else
inline constexpr std::uint32_t kAuditArch = 0;  // no filters here
#endif

// A system call (its number) failing with err: always, or only when the low 32 bits
// of its first argument have one of the bits given, or are the value given.
struct RefusedCall {
  enum class When { Always, FirstArgHasBits, FirstArgIs };
  long nr;
  int err;
  When when;
  std::uint32_t value;
};
inline RefusedCall refused(long nr, int err) { return {nr, err, RefusedCall::When::Always, 0}; }
inline RefusedCall refusedWithBits(long nr, int err, std::uint32_t bits) {
  return {nr, err, RefusedCall::When::FirstArgHasBits, bits};
}
inline RefusedCall refusedWhenFirstArgIs(long nr, int err, std::uint32_t value) {
  return {nr, err, RefusedCall::When::FirstArgIs, value};
}

// Refuses the calls listed; returns "" or what went wrong.
inline std::string refuseSystemCalls(const std::vector<RefusedCall>& calls) {
  if (kAuditArch == 0) return "no system-call filter for this architecture";
  constexpr std::uint32_t nrAt = offsetof(seccomp_data, nr);
  constexpr std::uint32_t archAt = offsetof(seccomp_data, arch);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  constexpr std::uint32_t firstArgAt = offsetof(seccomp_data, args);
#else
  constexpr std::uint32_t firstArgAt = offsetof(seccomp_data, args) + 4;
#endif
  auto op = [](std::uint16_t code, std::uint32_t k, std::uint8_t jt = 0, std::uint8_t jf = 0) {
    return sock_filter{code, jt, jf, k};
  };
  const std::uint32_t allow = SECCOMP_RET_ALLOW;
  std::vector<sock_filter> prog = {
      op(BPF_LD | BPF_W | BPF_ABS, archAt),
      op(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
      op(BPF_RET | BPF_K, allow),
  };
  for (const RefusedCall& c : calls) {
    const std::uint32_t refuse = SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(c.err) & SECCOMP_RET_DATA);
    const bool onArg = c.when != RefusedCall::When::Always;
    // nr == c.nr, then (when asked) the first argument's test, then the refusal;
    // a failed test jumps past the block.
    prog.push_back(op(BPF_LD | BPF_W | BPF_ABS, nrAt));
    prog.push_back(op(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(c.nr), 0, onArg ? 3 : 1));
    if (onArg) {
      prog.push_back(op(BPF_LD | BPF_W | BPF_ABS, firstArgAt));
      const std::uint16_t test = c.when == RefusedCall::When::FirstArgHasBits ? BPF_JSET : BPF_JEQ;
      prog.push_back(op(BPF_JMP | test | BPF_K, c.value, 0, 1));
    }
    prog.push_back(op(BPF_RET | BPF_K, refuse));
  }
  prog.push_back(op(BPF_RET | BPF_K, allow));
  sock_fprog fprog{static_cast<unsigned short>(prog.size()), prog.data()};
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return std::string("PR_SET_NO_NEW_PRIVS: ") + std::strerror(errno);
  if (::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &fprog) != 0) {
    return std::string("PR_SET_SECCOMP: ") + std::strerror(errno);
  }
  return "";
}

}  // namespace taskarn_test
