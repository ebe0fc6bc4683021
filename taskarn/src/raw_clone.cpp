// The clone trampoline (raw_clone.hpp): the system call, and in the child the call of
// its function on the new stack and the exit, in one piece of assembly that no
// compiler instrumentation and no symbol interposition reaches.
#include "raw_clone.hpp"

#if TASKARN_RAW_CLONE && defined(__x86_64__)
// In: rdi flags, rsi stack top, rdx pidfd, rcx fn, r8 arg (the C calling convention).
// The kernel takes clone(flags, stack, parent_tid, child_tid, tls) in rdi, rsi, rdx,
// r10, r8 (child_tid and tls are zero here), stores the pidfd of CLONE_PIDFD through
// parent_tid, returns the pid or -errno in rax and clobbers rcx and r11. fn and arg go
// on top of the new stack, where the child pops them: that leaves its stack pointer at
// the 16-byte aligned top for the call, as the calling convention wants.
asm(R"(
    .text
    .globl taskarn_raw_clone
    .hidden taskarn_raw_clone
    .type taskarn_raw_clone, @function
    .p2align 4
taskarn_raw_clone:
    .cfi_startproc
    andq $-16, %rsi
    subq $16, %rsi
    movq %rcx, 8(%rsi)
    movq %r8, (%rsi)
    xorl %r10d, %r10d
    xorl %r8d, %r8d
    movl $56, %eax
    syscall
    testq %rax, %rax
    jz 1f
    ret
1:
    .cfi_undefined %rip
    xorl %ebp, %ebp
    popq %rdi
    popq %rax
    call *%rax
    movl %eax, %edi
    movl $60, %eax
    syscall
    hlt
    .cfi_endproc
    .size taskarn_raw_clone, .-taskarn_raw_clone
)");
#endif
