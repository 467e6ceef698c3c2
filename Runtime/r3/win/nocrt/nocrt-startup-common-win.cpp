// What the executable needs from a C runtime besides the entry point: the
// executable path at start-up, the static initialiser and terminator tables,
// the end of the process, and the stack-protection value with its failure
// report. Everything here runs before the runtime is initialised, so messages
// go through the raw writers.
#include <pryx/err.h>
#include <pryx/message.h>

#include "internal/initterm-win.h"
#include "internal/nocrt.h"

// The instruction pointer of a CONTEXT record.
#if defined(__x86_64__)
# define RTNOCRT_CTX_PC(pCtx) ((pCtx)->Rip)
#else
# define RTNOCRT_CTX_PC(pCtx) ((pCtx)->Eip)
#endif

typedef int (*PFNRTNOCRTSTATUSINIT)(void);
typedef void (*PFNRTNOCRTVOID)(void);

// The linker collects .CRT$XI* (status initialisers), .CRT$XC* (plain
// initialisers), .CRT$XP* (pre-terminators) and .CRT$XT* (terminators), each
// sorted by name, between these markers. The linker script spells them with
// three leading underscores in both word sizes.
extern "C" {
extern PFNRTNOCRTSTATUSINIT __crt_xi_start__[] __asm__("___crt_xi_start__");
extern PFNRTNOCRTSTATUSINIT __crt_xi_end__[] __asm__("___crt_xi_end__");
extern PFNRTNOCRTVOID __crt_xc_start__[] __asm__("___crt_xc_start__");
extern PFNRTNOCRTVOID __crt_xc_end__[] __asm__("___crt_xc_end__");
extern PFNRTNOCRTVOID __crt_xp_start__[] __asm__("___crt_xp_start__");
extern PFNRTNOCRTVOID __crt_xp_end__[] __asm__("___crt_xp_end__");
extern PFNRTNOCRTVOID __crt_xt_start__[] __asm__("___crt_xt_start__");
extern PFNRTNOCRTVOID __crt_xt_end__[] __asm__("___crt_xt_end__");

// The compiler's constructor list (-1, constructors..., 0). It stays empty:
// globals are constant-initialised.
extern PFNRTNOCRTVOID __CTOR_LIST__[];

// Changed once at start-up, before any protected frame that must return.
uintptr_t __stack_chk_guard = UINT32_C(0x2b992ddf);

[[noreturn]] void __stack_chk_fail(void);
void __main(void);
}

namespace
{

void rtNoCrtRunVoidTable(PFNRTNOCRTVOID *papfnStart, PFNRTNOCRTVOID *papfnEnd)
{
    for (PFNRTNOCRTVOID *ppfn = papfnStart; ppfn < papfnEnd; ppfn++)
        if (*ppfn)
            (*ppfn)();
}

} // namespace

int rtNoCrtRunInitializers(void)
{
    for (PFNRTNOCRTSTATUSINIT *ppfn = __crt_xi_start__; ppfn < __crt_xi_end__; ppfn++)
        if (*ppfn)
        {
            int const rc = (*ppfn)();
            if (rc != 0)
                return rc;
        }
    rtNoCrtRunVoidTable(__crt_xc_start__, __crt_xc_end__);
    return 0;
}

// gcc calls this at the start of main to run the constructor list.
void __main(void)
{
    static bool s_fDone = false;
    if (s_fDone)
        return;
    s_fDone = true;
    size_t cCtors = 0;
    while (__CTOR_LIST__[cCtors + 1])
        cCtors++;
    while (cCtors > 0)
        __CTOR_LIST__[cCtors--]();
}

void initProcExecPath(void)
{
    size_t cchPath = 0;
    int const rc = rtProcInitExePath(g_rtProcExecPath.szPath, sizeof(g_rtProcExecPath.szPath), &cchPath);
    if (RT_FAILURE(rc))
    {
        g_rtProcExecPath.szPath[0] = '\0';
        rtNoCrtWriteStatus("initProcExecPath: rtProcInitExePath failed: ",
                           sizeof("initProcExecPath: rtProcInitExePath failed: ") - 1, rc);
        return;
    }
    g_rtProcExecPath.cchPath = cchPath;
    g_rtProcExecPath.cchDir = rtProcExecPathDirLenRaw(g_rtProcExecPath.szPath, cchPath);
    g_rtProcExecPath.offName = cchPath;
}

[[noreturn]] void rtNoCrtExit(int rcExit, bool fRunHandlers)
{
    if (fRunHandlers)
    {
        rtNoCrtAtExitRunAll();
        rtNoCrtRunVoidTable(__crt_xp_start__, __crt_xp_end__);
        rtNoCrtRunVoidTable(__crt_xt_start__, __crt_xt_end__);
    }
    for (;;)
        TerminateProcess(GetCurrentProcess(), (UINT)rcExit);
}

[[noreturn]] void rtNoCrtCheckFailure(uint32_t uFastFailCode, void *pvContext)
{
    PCONTEXT const pCtx = (PCONTEXT)pvContext;
    if (g_pfnIsProcessorFeaturePresent && g_pfnIsProcessorFeaturePresent(PF_FASTFAIL_AVAILABLE))
        __asm__ __volatile__("int $0x29" : : "c"(uFastFailCode) : "memory");

    if (g_pfnIsDebuggerPresent && g_pfnIsDebuggerPresent())
        __asm__ __volatile__("int3");
    else if (g_pfnSetUnhandledExceptionFilter && g_pfnUnhandledExceptionFilter)
    {
        // Hand the failure to the system's error reporting, as if it were an
        // unhandled exception that nobody may catch.
        EXCEPTION_RECORD XcptRec;
        __builtin_memset(&XcptRec, 0, sizeof(XcptRec));
        XcptRec.ExceptionCode = (DWORD)STATUS_STACK_BUFFER_OVERRUN;
        XcptRec.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
        XcptRec.ExceptionAddress = pCtx ? (PVOID)(uintptr_t)RTNOCRT_CTX_PC(pCtx) : nullptr;
        XcptRec.NumberParameters = 1;
        XcptRec.ExceptionInformation[0] = uFastFailCode;
        EXCEPTION_POINTERS XcptPtrs;
        XcptPtrs.ExceptionRecord = &XcptRec;
        XcptPtrs.ContextRecord = pCtx;
        g_pfnSetUnhandledExceptionFilter(nullptr);
        g_pfnUnhandledExceptionFilter(&XcptPtrs);
    }

    for (;;)
        TerminateProcess(GetCurrentProcess(), (UINT)STATUS_STACK_BUFFER_OVERRUN);
}

__attribute__((no_stack_protector)) void rtNoCrtInitStackGuard(void)
{
    uint32_t uSeed = (uint32_t)__stack_chk_guard;
    uint32_t uLo, uHi;
    __asm__ __volatile__("rdtsc" : "=a"(uLo), "=d"(uHi));
    uSeed ^= uLo ^ (uHi << 16);
    uSeed ^= GetCurrentProcessId() << 8;
    uSeed ^= GetCurrentThreadId() << 20;
    uSeed ^= GetTickCount();
    LARGE_INTEGER Perf;
    if (QueryPerformanceCounter(&Perf))
        uSeed ^= (uint32_t)Perf.LowPart ^ ((uint32_t)Perf.HighPart << 12);
    uSeed ^= (uint32_t)(uintptr_t)&uSeed;
    if (uSeed == 0 || uSeed == (uint32_t)__stack_chk_guard)
        uSeed ^= UINT32_C(0x5a17c0de);
    __stack_chk_guard = uSeed;
}

// Called by gcc's protected frames when the value below their return address
// changed. The compiler passes nothing, so the value that was found is not
// known here.
[[noreturn]] __attribute__((no_stack_protector)) void __stack_chk_fail(void)
{
    CONTEXT Ctx;
    __builtin_memset(&Ctx, 0, sizeof(Ctx));
    RtlCaptureContext(&Ctx);
    RTNOCRT_CTX_PC(&Ctx) = (uintptr_t)__builtin_return_address(0);

    rtNoCrtWriteLiteral("\r\n\r\n!!Stack cookie corruption!!\r\n\r\nexpected");
    rtNoCrtWriteHex32((uint32_t)__stack_chk_guard);
    rtNoCrtWriteLiteral(", found ");
    rtNoCrtWriteLiteral("????????");
    rtNoCrtWriteLiteral("\r\n");
    rtNoCrtCheckFailure(RTNOCRT_FAST_FAIL_STACK_COOKIE_CHECK_FAILURE, &Ctx);
}
