#include <pryx/assert.h>
#include <pryx/err.h>
#include <pryx/ldr.h>
#include <pryx/string.h>
#include <pryx/thread.h>

#include "internal/initterm-win.h"
#include "internal/thread.h"
#include <pryx/win.h>

namespace {

constexpr const char *kSourceUnit = "Runtime/r3/win/thread-win";

// Windows priority per RTTHREADTYPE, for the process priority class left as
// it is.
constexpr int g_aiPriorities[RTTHREADTYPE_END] = {
    THREAD_PRIORITY_BELOW_NORMAL, // unspecified
    THREAD_PRIORITY_LOWEST,       // infrequent
    THREAD_PRIORITY_BELOW_NORMAL, // background
    THREAD_PRIORITY_NORMAL,       // worker
    THREAD_PRIORITY_NORMAL,       // default
    THREAD_PRIORITY_NORMAL,       // GUI
    THREAD_PRIORITY_NORMAL,       // main worker
    THREAD_PRIORITY_NORMAL,       // I/O helper
    THREAD_PRIORITY_ABOVE_NORMAL, // debugger
    THREAD_PRIORITY_ABOVE_NORMAL, // message pump
    THREAD_PRIORITY_HIGHEST,      // I/O
    THREAD_PRIORITY_HIGHEST,      // timer
};

// The debugger convention for naming threads: this exception with a
// THREADNAME_INFO record as its arguments.
constexpr DWORD kXcptSetThreadName = 0x406d1388;
struct RTTHREADNAMEINFO
{
    ULONG_PTR uType;     // 0x1000
    ULONG_PTR pszName;   // ANSI name
    ULONG_PTR idThread;
    ULONG_PTR fFlags;
};

constexpr DWORD kCoInitMta = 0xc; // COINIT_DISABLE_OLE1DDE | COINIT_SPEED_OVER_MEMORY
constexpr DWORD kCoInitSta = 0xa; // COINIT_APARTMENTTHREADED | COINIT_SPEED_OVER_MEMORY

typedef HRESULT(WINAPI *PFNCOINITIALIZEEX)(LPVOID, DWORD);
typedef void(WINAPI *PFNCOUNINITIALIZE)(void);
typedef void(WINAPI *PFNOLEUNINITIALIZE)(void);
typedef HRESULT(WINAPI *PFNSETTHREADDESCRIPTION)(HANDLE, PCWSTR);

// The part of the thread's OLE data (TEB ReservedForOle) that counts its COM
// and OLE initialisations.
struct RTOLETLSDATA
{
    void *pvThreadBase;
    void *pSmAllocator;
    DWORD dwApartmentID;
    DWORD dwFlags;
    LONG TlsMapIndex;
    void **ppTlsSlot;
    DWORD cComInits;
    DWORD cOleInits;
};

// The loader data of the process environment block, as far as the shutdown
// marker (absent on hosts whose record is shorter).
struct RTPEBLDRDATA
{
    ULONG Length;
    BOOLEAN Initialized;
    HANDLE SsHandle;
    LIST_ENTRY InLoadOrderModuleList;
    LIST_ENTRY InMemoryOrderModuleList;
    LIST_ENTRY InInitializationOrderModuleList;
    PVOID EntryInProgress;
    BOOLEAN ShutdownInProgress;
};

// The calling thread's TEB through its self pointer (NtCurrentTeb's segment
// read trips a false array-bounds warning in this compiler).
TEB *rtThreadNativeCurrentTeb(void)
{
    TEB *pTeb;
#if defined(__x86_64__)
    __asm__("movq %%gs:0x30, %0" : "=r"(pTeb));
#else
    __asm__("movl %%fs:0x18, %0" : "=r"(pTeb));
#endif
    return pTeb;
}

constinit DWORD g_iTlsSelf = TLS_OUT_OF_INDEXES;
constinit PFNSETTHREADDESCRIPTION g_pfnSetThreadDescription = nullptr;
constinit bool g_fNameHandlerInstalled = false;

// ole32 functions, resolved by the first thread that asks for COM. Racing
// threads store the same values.
constinit bool g_fOle32Resolved = false;
constinit PFNCOINITIALIZEEX g_pfnCoInitializeEx = nullptr;
constinit PFNCOUNINITIALIZE g_pfnCoUninitialize = nullptr;
constinit PFNOLEUNINITIALIZE g_pfnOleUninitialize = nullptr;

// Continues after the naming exception when no debugger took it (the
// compiler offers no __try/__except here).
LONG CALLBACK rtThreadNativeNameXcptHandler(PEXCEPTION_POINTERS pXcptPtrs)
{
    if (pXcptPtrs->ExceptionRecord->ExceptionCode == kXcptSetThreadName)
        return EXCEPTION_CONTINUE_EXECUTION;
    return EXCEPTION_CONTINUE_SEARCH;
}

void rtThreadNativeInformDebugger(PRTTHREADINT pThread)
{
    if (!__atomic_load_n(&g_fNameHandlerInstalled, __ATOMIC_ACQUIRE))
    {
        if (!AddVectoredExceptionHandler(1, rtThreadNativeNameXcptHandler))
            return;
        __atomic_store_n(&g_fNameHandlerInstalled, true, __ATOMIC_RELEASE);
    }
    RTTHREADNAMEINFO Info;
    Info.uType = 0x1000;
    Info.pszName = (ULONG_PTR)pThread->szName;
    Info.idThread = GetCurrentThreadId();
    Info.fFlags = 0;
    RaiseException(kXcptSetThreadName, 0, sizeof(Info) / sizeof(ULONG_PTR), (ULONG_PTR const *)&Info);
}

void rtThreadNativeResolveOle32(bool fLoad)
{
    if (__atomic_load_n(&g_fOle32Resolved, __ATOMIC_ACQUIRE))
        return;
    if (fLoad)
    {
        RTLDRMOD hMod = NIL_RTLDRMOD;
        if (RT_FAILURE(RTLdrLoadSystem("ole32.dll", true /*fNoUnload*/, &hMod)))
            return;
        g_pfnOleUninitialize = (PFNOLEUNINITIALIZE)RTLdrGetFunction(hMod, "OleUninitialize");
        g_pfnCoUninitialize = (PFNCOUNINITIALIZE)RTLdrGetFunction(hMod, "CoUninitialize");
        g_pfnCoInitializeEx = (PFNCOINITIALIZEEX)RTLdrGetFunction(hMod, "CoInitializeEx");
        RTLdrClose(hMod);
    }
    else
    {
        // Only what the thread itself brought in; never load ole32 for this.
        HMODULE const hMod = GetModuleHandleW(L"ole32.dll");
        if (!hMod)
            return;
        g_pfnOleUninitialize = (PFNOLEUNINITIALIZE)(void *)GetProcAddress(hMod, "OleUninitialize");
        g_pfnCoUninitialize = (PFNCOUNINITIALIZE)(void *)GetProcAddress(hMod, "CoUninitialize");
        g_pfnCoInitializeEx = (PFNCOINITIALIZEEX)(void *)GetProcAddress(hMod, "CoInitializeEx");
    }
    __atomic_store_n(&g_fOle32Resolved, true, __ATOMIC_RELEASE);
}

bool rtThreadNativeComInit(uint32_t fFlags)
{
    rtThreadNativeResolveOle32(true);
    if (!g_pfnCoInitializeEx)
        return false;
    HRESULT const hrc = g_pfnCoInitializeEx(nullptr, (fFlags & RTTHREADFLAGS_COM_MTA) ? kCoInitMta : kCoInitSta);
    return SUCCEEDED(hrc);
}

// Undoes the COM and OLE initialisations that the thread function left
// behind, as far as the counters look sane.
void rtThreadNativeBalanceCom(void)
{
    RTOLETLSDATA const *pOleData = (RTOLETLSDATA const *)rtThreadNativeCurrentTeb()->ReservedForOle;
    if (!pOleData)
        return;
    DWORD const cComInits = pOleData->cComInits;
    DWORD const cOleInits = pOleData->cOleInits;
    if (cComInits >= 1000 || cOleInits >= 1000 || cComInits < cOleInits || cComInits == 0)
        return;
    rtThreadNativeResolveOle32(false);
    if (!g_pfnOleUninitialize || !g_pfnCoUninitialize)
        return;
    for (DWORD i = 0; i < cOleInits; i++)
        g_pfnOleUninitialize();
    for (DWORD i = cOleInits; i < cComInits; i++)
        g_pfnCoUninitialize();
}

DWORD WINAPI rtThreadNativeMain(LPVOID pvArg)
{
    PRTTHREADINT const pThread = (PRTTHREADINT)pvArg;
    DWORD const idThread = GetCurrentThreadId();
    if (!TlsSetValue(g_iTlsSelf, pThread))
    {
        RTAssertMsgFirst("TlsSetValue(g_iTlsSelf, pThread)", __LINE__, kSourceUnit, "rtThreadNativeMain");
        RTAssertMsgSecond("failed to set self TLS. lasterr=%d thread '%s'\n", (int)GetLastError(), pThread->szName);
        for (;;)
            RTAssertBreakpoint();
    }
    rtThreadNativeNameSelf(pThread);

    uint32_t const fFlags = pThread->fFlags;
    bool const fComInited = (fFlags & (RTTHREADFLAGS_COM_MTA | RTTHREADFLAGS_COM_STA)) && rtThreadNativeComInit(fFlags);

    // The record may be gone once this returns.
    int const rc = rtThreadMain(pThread, idThread);

    TlsSetValue(g_iTlsSelf, nullptr);
    if (fComInited && g_pfnCoUninitialize)
        g_pfnCoUninitialize();
    rtThreadNativeBalanceCom();
    ExitThread((DWORD)rc);
}

} // namespace

int rtThreadNativeInit(void)
{
    g_iTlsSelf = TlsAlloc();
    if (g_iTlsSelf == TLS_OUT_OF_INDEXES)
        return ERR_NO_TLS_FOR_SELF;
    HMODULE const hModKernel32 = g_hModKernel32 ? g_hModKernel32 : GetModuleHandleW(L"kernel32.dll");
    if (hModKernel32)
        g_pfnSetThreadDescription =
            (PFNSETTHREADDESCRIPTION)(void *)GetProcAddress(hModKernel32, "SetThreadDescription");
    return SUCCESS;
}

int rtThreadNativeSetSelf(PRTTHREADINT pThread)
{
    return TlsSetValue(g_iTlsSelf, pThread) ? SUCCESS : ERR_FAILED_TO_SET_SELF_TLS;
}

PRTTHREADINT rtThreadNativeGetSelf(void)
{
    if (g_iTlsSelf == TLS_OUT_OF_INDEXES)
        return nullptr;
    // TlsGetValue clears the last error on success; callers of waits may
    // still want to read theirs.
    DWORD const dwErr = GetLastError();
    PRTTHREADINT const pThread = (PRTTHREADINT)TlsGetValue(g_iTlsSelf);
    SetLastError(dwErr);
    return pThread;
}

void rtThreadNativeNameSelf(PRTTHREADINT pThread)
{
    if (g_pfnIsDebuggerPresent && g_pfnIsDebuggerPresent())
        rtThreadNativeInformDebugger(pThread);

    if (g_pfnSetThreadDescription)
    {
        RTUTF16 wszName[RTTHREAD_NAME_LEN + 1];
        PRTUTF16 pwszName = wszName;
        if (RT_FAILURE(RTStrToUtf16Ex(pThread->szName, RTSTR_MAX, &pwszName, RT_ELEMENTS(wszName), nullptr,
                                      kSourceUnit)))
        {
            // An adopted name cut inside a UTF-8 sequence: widen byte by byte.
            size_t i = 0;
            for (; i < RTTHREAD_NAME_LEN && pThread->szName[i]; i++)
                wszName[i] = (unsigned char)pThread->szName[i];
            wszName[i] = 0;
        }
        g_pfnSetThreadDescription(GetCurrentThread(), rtWinW(wszName));
    }
}

int rtThreadNativeCreate(PRTTHREADINT pThread, RTNATIVETHREAD *pNativeThread)
{
    size_t cbStack = pThread->cbStack;
    if (cbStack == ~(size_t)0)
        return ERR_INVALID_PARAMETER;
    // Sizes on the 64 KiB allocation granularity get a page more, so that the
    // guard page does not come out of the size the caller asked for.
    if (cbStack && !(cbStack & 0xffff))
        cbStack += 4096;

    DWORD idThread = 0;
    HANDLE const hThread = CreateThread(nullptr, cbStack, rtThreadNativeMain, pThread, 0, &idThread);
    if (!hThread)
        return RTErrConvertFromWinError(GetLastError());
    __atomic_store_n(&pThread->hThread, (uintptr_t)hThread, __ATOMIC_RELEASE);
    *pNativeThread = idThread;
    return SUCCESS;
}

int rtThreadNativeSetPriority(PRTTHREADINT pThread, RTTHREADTYPE enmType)
{
    if ((uint32_t)enmType >= RTTHREADTYPE_END)
        return ERR_INVALID_PARAMETER;
    HANDLE hThread;
    if (rtThreadNativeGetSelf() == pThread)
        hThread = GetCurrentThread();
    else
    {
        hThread = (HANDLE)__atomic_load_n(&pThread->hThread, __ATOMIC_ACQUIRE);
        if (hThread == INVALID_HANDLE_VALUE)
            return ERR_INVALID_HANDLE;
    }
    if (!SetThreadPriority(hThread, g_aiPriorities[enmType]))
        return RTErrConvertFromWinError(GetLastError());
    return SUCCESS;
}

bool rtThreadNativeIsAliveKludge(PRTTHREADINT pThread)
{
    RTPEBLDRDATA const *pLdr = (RTPEBLDRDATA const *)rtThreadNativeCurrentTeb()->ProcessEnvironmentBlock->Ldr;
    if (!pLdr || pLdr->Length <= __builtin_offsetof(RTPEBLDRDATA, ShutdownInProgress) || !pLdr->ShutdownInProgress)
        return true;
    HANDLE const hThread = (HANDLE)__atomic_load_n(&pThread->hThread, __ATOMIC_ACQUIRE);
    if (hThread == INVALID_HANDLE_VALUE)
        return true;
    return WaitForSingleObject(hThread, 0) != WAIT_OBJECT_0;
}

void rtThreadNativeDestroy(PRTTHREADINT pThread)
{
    if (g_iTlsSelf != TLS_OUT_OF_INDEXES && rtThreadNativeGetSelf() == pThread)
        TlsSetValue(g_iTlsSelf, nullptr);
    HANDLE const hThread = (HANDLE)__atomic_exchange_n(&pThread->hThread, ~(uintptr_t)0, __ATOMIC_ACQ_REL);
    if (hThread != INVALID_HANDLE_VALUE)
        CloseHandle(hThread);
}

RTNATIVETHREAD RTThreadNativeSelf(void)
{
    return GetCurrentThreadId();
}

int RTThreadSleep(RTMSINTERVAL cMillies)
{
    Sleep(cMillies);
    return SUCCESS;
}

bool RTThreadYield(void)
{
    uint64_t const u64Start = __builtin_ia32_rdtsc();
    Sleep(0);
    uint64_t const cTicks = __builtin_ia32_rdtsc() - u64Start;
    return cTicks > 1500 || (cTicks >> 32) != 0;
}
