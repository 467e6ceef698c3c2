// Stack probes for frames larger than a page. Windows commits the stack one
// guard page at a time, so a frame that skips past the guard page would fault;
// these touch every page from the current stack pointer down to the new one.
//
// ___chkstk_ms (what gcc calls): EAX = bytes; probes, changes no register and
// leaves ESP alone; the caller subtracts EAX itself.
// ___chkstk / __alloca: EAX = bytes; probes and moves ESP down by EAX.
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
