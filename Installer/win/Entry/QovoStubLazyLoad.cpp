// System libraries bound on the first call of one of their functions
// instead of through the import table: a run that shows no window never
// loads USER32, a silent run never loads GDI+, and only certificate runs
// load CRYPT32. The window, drawing, memory-stream and COM functions of the
// splash screen are bound the same way, because GDI32, SHLWAPI and OLE32 in
// the import table would bring USER32 into every run.
// Callers use the platform declarations unchanged: a dllimport call goes
// through __imp__F@N (__imp_F in a 64-bit build), which is the function's
// slot here, and a plain call reaches _F@N (F), a forwarding entry that
// jumps through it. Each slot starts at its first-call routine, which calls
// the common thunk with the function's record right behind the call: the
// thunk binds the slot and jumps on with the caller's arguments, return
// address and registers intact.
#include <pryx/assert.h>
#include <pryx/err.h>
#include <pryx/ldr.h>

#include <pryx/win.h>
#include <winsock2.h>
#include <msi.h>
#include <shellapi.h>
#include <commctrl.h>
#include <objbase.h>
#include <shlwapi.h>
#include <gdiplus.h>

namespace {

enum LazyLibraryIndex : unsigned
{
#define QOVO_LAZY_LIBRARY(Id, File) kLazy##Id,
#define QOVO_LAZY_FUNCTION(Id, Name, cbArgs)
#include "QovoStubLazyLoad.def"
#undef QOVO_LAZY_LIBRARY
#undef QOVO_LAZY_FUNCTION
    kLazyLibraryCount
};

constexpr const char *g_apszLazyLibraries[] = {
#define QOVO_LAZY_LIBRARY(Id, File) File,
#define QOVO_LAZY_FUNCTION(Id, Name, cbArgs)
#include "QovoStubLazyLoad.def"
#undef QOVO_LAZY_LIBRARY
#undef QOVO_LAZY_FUNCTION
};
static_assert(RT_ELEMENTS(g_apszLazyLibraries) == kLazyLibraryCount);

// A function's record, which its first-call routine carries behind its call
// of the thunk: the slot to bind, the library and where the export's name
// starts in the names area.
struct __attribute__((packed)) LazyRecord
{
    void **ppvSlot;
    uint8_t iLibrary;
    uint16_t offName;
};
static_assert(sizeof(LazyRecord) == sizeof(void *) + 3);
static_assert(kLazyLibraryCount <= 256, "a library index is one byte");

// The bytes a stdcall function takes off the stack: each argument rounded
// up to 4. A function of another calling convention has no value here, so
// naming one in the list does not compile.
template <typename T> struct StdcallArgBytes;
template <typename R, typename... A> struct StdcallArgBytes<R(__stdcall *)(A...)>
{
    static constexpr unsigned value = (0u + ... + ((sizeof(A) + 3u) & ~3u));
};

// GDI+ declares its flat functions in namespaces.
using namespace Gdiplus::DllExports;
using Gdiplus::GdiplusShutdown;
using Gdiplus::GdiplusStartup;

} // namespace

// How the assembler spells a function's slot, its forwarding entry, a
// pointer-sized datum and a reference to data from code.
#if defined(__x86_64__)
# define QOVO_LAZY_SLOT(Name, cbArgs) "__imp_" #Name
# define QOVO_LAZY_ENTRY(Name, cbArgs) #Name
# define QOVO_LAZY_PTR ".quad "
# define QOVO_LAZY_PTR_ALIGN ".balign 8"
# define QOVO_LAZY_DATA_REF "(%rip)"
#else
# define QOVO_LAZY_SLOT(Name, cbArgs) "__imp__" #Name "@" #cbArgs
# define QOVO_LAZY_ENTRY(Name, cbArgs) "_" #Name "@" #cbArgs
# define QOVO_LAZY_PTR ".long "
# define QOVO_LAZY_PTR_ALIGN ".balign 4"
# define QOVO_LAZY_DATA_REF ""
#endif

// Every function's first-call routine with its record, its slot, its
// forwarding entry and its name, in one statement, so that the assembler
// sees the list in its order: the libraries are numbered as they come, as
// the enumeration above numbers them, and each name's place in the names
// area is the distance of its label from the area's start (the area stays
// far below the 64 KiB a record can reach).
__asm__(".set qovoLazyLibraryNumber, 0\n"
        ".section .rdata,\"dr\"\n"
        "_qovoLazyNames:\n"
#define QOVO_LAZY_LIBRARY(Id, File) \
        ".set qovoLazyLibrary_" #Id ", qovoLazyLibraryNumber\n" \
        ".set qovoLazyLibraryNumber, qovoLazyLibraryNumber + 1\n"
#define QOVO_LAZY_FUNCTION(Id, Name, cbArgs) \
        ".text\n" \
        "_qovoLazyFirst_" #Name ":\n\t" \
        "call _qovoLazyThunk\n\t" \
        QOVO_LAZY_PTR QOVO_LAZY_SLOT(Name, cbArgs) "\n\t" \
        ".byte qovoLazyLibrary_" #Id "\n\t" \
        ".word _qovoLazyName_" #Name " - _qovoLazyNames\n" \
        ".section .rdata,\"dr\"\n" \
        "_qovoLazyName_" #Name ":\n\t" \
        ".asciz \"" #Name "\"\n" \
        ".data\n\t" QOVO_LAZY_PTR_ALIGN "\n" \
        ".globl " QOVO_LAZY_SLOT(Name, cbArgs) "\n" \
        QOVO_LAZY_SLOT(Name, cbArgs) ":\n\t" \
        QOVO_LAZY_PTR "_qovoLazyFirst_" #Name "\n" \
        ".text\n" \
        ".globl " QOVO_LAZY_ENTRY(Name, cbArgs) "\n" \
        QOVO_LAZY_ENTRY(Name, cbArgs) ":\n\t" \
        "jmp *" QOVO_LAZY_SLOT(Name, cbArgs) QOVO_LAZY_DATA_REF "\n"
#include "QovoStubLazyLoad.def"
#undef QOVO_LAZY_LIBRARY
#undef QOVO_LAZY_FUNCTION
        ".text\n");

extern "C" const char g_achLazyNames[] __asm__("_qovoLazyNames");

// Each function's declaration must take the argument bytes its @N says
// (a 32-bit fact: 64-bit names carry no argument bytes).
#if defined(__i386__)
#define QOVO_LAZY_LIBRARY(Id, File)
#define QOVO_LAZY_FUNCTION(Id, Name, cbArgs) \
    static_assert(StdcallArgBytes<decltype(&Name)>::value == cbArgs, #Name ": argument bytes differ from its declaration");
#include "QovoStubLazyLoad.def"
#undef QOVO_LAZY_LIBRARY
#undef QOVO_LAZY_FUNCTION
#endif

// The common part of every first-call routine. On entry the stack holds the
// address of the routine's record (the call's return address) above the
// caller's return address. The scratch registers are saved, the stack
// aligned for the resolver, and the record's address replaced by the bound
// address, so the final ret lands in the real function as if the caller had
// called it directly.
#if defined(__x86_64__)
// The same in the 64-bit convention: the argument registers, the vector
// argument registers among them, are kept; the resolver gets the record in
// RCX and its shadow space on a 16-byte aligned stack.
__asm__(".text\n"
        "_qovoLazyThunk:\n\t"
        "pushq %rbp\n\t"
        "movq %rsp, %rbp\n\t"
        "pushq %rcx\n\t"
        "pushq %rdx\n\t"
        "pushq %r8\n\t"
        "pushq %r9\n\t"
        "andq $-16, %rsp\n\t"
        "subq $96, %rsp\n\t"
        "movdqa %xmm0, 32(%rsp)\n\t"
        "movdqa %xmm1, 48(%rsp)\n\t"
        "movdqa %xmm2, 64(%rsp)\n\t"
        "movdqa %xmm3, 80(%rsp)\n\t"
        "movq 8(%rbp), %rcx\n\t"
        "call qovoLazyResolve\n\t"
        "movq %rax, 8(%rbp)\n\t"
        "movdqa 32(%rsp), %xmm0\n\t"
        "movdqa 48(%rsp), %xmm1\n\t"
        "movdqa 64(%rsp), %xmm2\n\t"
        "movdqa 80(%rsp), %xmm3\n\t"
        "leaq -32(%rbp), %rsp\n\t"
        "popq %r9\n\t"
        "popq %r8\n\t"
        "popq %rdx\n\t"
        "popq %rcx\n\t"
        "popq %rbp\n\t"
        "ret\n");
#else
__asm__(".text\n"
        "_qovoLazyThunk:\n\t"
        "pushl %eax\n\t"
        "pushl %ecx\n\t"
        "pushl %edx\n\t"
        "pushl %ebp\n\t"
        "movl %esp, %ebp\n\t"
        "andl $-16, %esp\n\t"
        "subl $12, %esp\n\t"
        "pushl 16(%ebp)\n\t"
        "call _qovoLazyResolve\n\t"
        "movl %eax, 16(%ebp)\n\t"
        "movl %ebp, %esp\n\t"
        "popl %ebp\n\t"
        "popl %edx\n\t"
        "popl %ecx\n\t"
        "popl %eax\n\t"
        "ret\n");
#endif

namespace {

// Module-handle cells; each is written whole, so two threads that bind at
// once at worst both load the library and store the same handle.
RTLDRMOD g_ahLazyModules[kLazyLibraryCount];

[[noreturn]] void LazyFatal()
{
    TerminateProcess(GetCurrentProcess(), RTEXITCODE_FAILURE);
    for (;;)
        TerminateProcess(GetCurrentProcess(), RTEXITCODE_FAILURE);
}

// The library's module, loaded from the system directory on first use;
// failing that, the process ends.
RTLDRMOD LazyModule(LazyLibraryIndex iLibrary)
{
    RTLDRMOD hMod = __atomic_load_n(&g_ahLazyModules[iLibrary], __ATOMIC_ACQUIRE);
    if (hMod)
        return hMod;
    const char *pszLibrary = g_apszLazyLibraries[iLibrary];
    int rc = RTLdrLoadSystem(pszLibrary, true /*fNoUnload*/, &hMod);
    if (RT_FAILURE(rc))
    {
        RTAssertMsgSecond("Lazy loader failed to load \"%s\": %Rrc\n", pszLibrary, rc);
        LazyFatal();
    }
    __atomic_store_n(&g_ahLazyModules[iLibrary], hMod, __ATOMIC_RELEASE);
    return hMod;
}

} // namespace

extern "C" __attribute__((used)) void *qovoLazyResolve(LazyRecord const *pFunction)
{
    if (pFunction->iLibrary >= kLazyLibraryCount)
        LazyFatal();
    LazyLibraryIndex const iLibrary = (LazyLibraryIndex)pFunction->iLibrary;
    const char *pszName = &g_achLazyNames[pFunction->offName];
    // Wine's input-method library, which comes in with the first window or
    // box, binds OLE32 by its bare name on a search that ignores the
    // process's DLL directories and so looks beside the exe first. With
    // OLE32 loaded from the system directory before USER32, that search
    // finds it loaded.
    if (iLibrary == kLazyUser32)
        LazyModule(kLazyOle32);
    RTLDRMOD const hMod = LazyModule(iLibrary);

    void *pfn = nullptr;
    int rc = RTLdrGetSymbol(hMod, pszName, &pfn);
    if (RT_FAILURE(rc))
    {
        RTAssertMsgSecond("Lazy loader failed to resolve symbol \"%s\" in \"%s\": %Rrc\n",
                          pszName, g_apszLazyLibraries[iLibrary], rc);
        LazyFatal();
    }
    __atomic_store_n(pFunction->ppvSlot, pfn, __ATOMIC_RELEASE);
    return pfn;
}
