// Stack probes for frames larger than a page. Windows commits the stack one
// guard page at a time, so a frame that skips past the guard page would fault;
// these touch every page from the current stack pointer down to the new one.
//
// ___chkstk_ms (what gcc calls): EAX/RAX = bytes; probes, changes no
// register and leaves the stack pointer alone; the caller subtracts itself.
// ___chkstk / __alloca (32-bit only): EAX = bytes; probes and moves ESP down
// by EAX.
#if defined(__x86_64__)
__asm__(".text\n"
        ".globl ___chkstk_ms\n"
        ".def ___chkstk_ms; .scl 2; .type 32; .endef\n"
        "___chkstk_ms:\n"
        "    pushq %rcx\n"
        "    pushq %rax\n"
        "    leaq 24(%rsp), %rcx\n" // the caller's RSP before the call
        "    cmpq $0x1000, %rax\n"
        "    jb 2f\n"
        "1:  subq $0x1000, %rcx\n"
        "    orq $0, (%rcx)\n"
        "    subq $0x1000, %rax\n"
        "    cmpq $0x1000, %rax\n"
        "    ja 1b\n"
        "2:  subq %rax, %rcx\n"
        "    orq $0, (%rcx)\n"
        "    popq %rax\n"
        "    popq %rcx\n"
        "    ret\n");
#else
__asm__(".text\n"
        ".globl ___chkstk_ms\n"
        ".def ___chkstk_ms; .scl 2; .type 32; .endef\n"
        "___chkstk_ms:\n"
        "    pushl %ecx\n"
        "    pushl %eax\n"
        "    leal 12(%esp), %ecx\n" // the caller's ESP before the call
        "    cmpl $0x1000, %eax\n"
        "    jb 2f\n"
        "1:  subl $0x1000, %ecx\n"
        "    orl $0, (%ecx)\n"
        "    subl $0x1000, %eax\n"
        "    cmpl $0x1000, %eax\n"
        "    ja 1b\n"
        "2:  subl %eax, %ecx\n"
        "    orl $0, (%ecx)\n"
        "    popl %eax\n"
        "    popl %ecx\n"
        "    ret\n"
        "\n"
        ".globl ___chkstk\n"
        ".def ___chkstk; .scl 2; .type 32; .endef\n"
        ".globl __alloca\n"
        ".def __alloca; .scl 2; .type 32; .endef\n"
        "___chkstk:\n"
        "__alloca:\n"
        "    pushl %ecx\n"
        "    leal 8(%esp), %ecx\n" // the caller's ESP before the call
        "    cmpl $0x1000, %eax\n"
        "    jb 2f\n"
        "1:  subl $0x1000, %ecx\n"
        "    orl $0, (%ecx)\n"
        "    subl $0x1000, %eax\n"
        "    cmpl $0x1000, %eax\n"
        "    ja 1b\n"
        "2:  subl %eax, %ecx\n"
        "    orl $0, (%ecx)\n"
        "    movl %esp, %eax\n"     // EAX -> saved ECX, return address above it
        "    movl %ecx, %esp\n"     // the new stack pointer
        "    movl (%eax), %ecx\n"
        "    movl 4(%eax), %eax\n"
        "    pushl %eax\n"
        "    ret\n");
#endif
