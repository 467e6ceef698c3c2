// Native stages of the runtime initialisation on Windows: module handles, the
// version record, DLL search hardening, optional functions, Windows Sockets
// and the unhandled-exception filter.
#include <pryx/err.h>
#include <pryx/initterm.h>
#include <pryx/ldr.h>

#include "internal/initterm-win.h"

// Module handles from GetModuleHandleW carry no reference of their own, so they must not be freed.
// These two are set before anything else because the lookups depend on them.
HMODULE g_hModKernel32;
HMODULE g_hModNtDll;
OSVERSIONINFOEXW g_WinOsInfoEx;
RTWINOSTYPE g_enmWinVer;
// Function pointers filled by lookup stay null when the export is missing, so a user has to test
// them before calling.
PFNISDEBUGGERPRESENT g_pfnIsDebuggerPresent;
PFNGETSYSTEMTIMEASFILETIME g_pfnGetSystemTimeAsFileTime;
PFNISPROCESSORFEATUREPRESENT g_pfnIsProcessorFeaturePresent;
PFNGETCURRENTTHREADSTACKLIMITS g_pfnGetCurrentThreadStackLimits;
PFNSETUNHANDLEDEXCEPTIONFILTER g_pfnSetUnhandledExceptionFilter;
PFNUNHANDLEDEXCEPTIONFILTER g_pfnUnhandledExceptionFilter;
PFNNTQUERYFULLATTRIBUTESFILE g_pfnNtQueryFullAttributesFile;
HMODULE g_hModWinSock;
bool g_fOldWinSock;
PFNWSAGETLASTERROR g_pfnWSAGetLastError;
PFNWSASETLASTERROR g_pfnWSASetLastError;
// The filter that was in place before rtR3WinUnhandledXcptFilter; null means there was none.
LPTOP_LEVEL_EXCEPTION_FILTER g_pfnUnhandledXcptFilter;

namespace
{

typedef NTSTATUS(NTAPI *PFNRTLGETVERSION)(PRTL_OSVERSIONINFOW);
typedef BOOL(WINAPI *PFNGETVERSIONEXW)(LPOSVERSIONINFOW);
typedef BOOLEAN(NTAPI *PFNRTLGETNTPRODUCTTYPE)(int *);

template <typename T>
T rtR3WinLookup(HMODULE hMod, const char *pszName)
{
    return (T)(void *)GetProcAddress(hMod, pszName);
}

// Uses the first source that works: RtlGetVersion, GetVersionExW with the extended record,
// GetVersionExW with the basic record, and last GetVersion. RtlGetVersion leads because newer
// Windows versions fit the answers of the other two to the program's manifest. Both module handles
// must be set by then.
void rtR3WinInitVersion(void)
{
    __builtin_memset(&g_WinOsInfoEx, 0, sizeof(g_WinOsInfoEx));
    g_WinOsInfoEx.dwOSVersionInfoSize = sizeof(g_WinOsInfoEx);
    PFNRTLGETVERSION const pfnRtlGetVersion = rtR3WinLookup<PFNRTLGETVERSION>(g_hModNtDll, "RtlGetVersion");
    if (pfnRtlGetVersion && pfnRtlGetVersion((PRTL_OSVERSIONINFOW)&g_WinOsInfoEx) >= 0)
        return;

    PFNGETVERSIONEXW const pfnGetVersionExW = rtR3WinLookup<PFNGETVERSIONEXW>(g_hModKernel32, "GetVersionExW");
    // Cleared again so that nothing a failed call wrote mixes with the next answer. The size has
    // to be set anew, as it tells the function which record layout it was given.
    __builtin_memset(&g_WinOsInfoEx, 0, sizeof(g_WinOsInfoEx));
    g_WinOsInfoEx.dwOSVersionInfoSize = sizeof(g_WinOsInfoEx);
    if (pfnGetVersionExW && pfnGetVersionExW((LPOSVERSIONINFOW)&g_WinOsInfoEx))
        return;

    __builtin_memset(&g_WinOsInfoEx, 0, sizeof(g_WinOsInfoEx));
    // The smaller size asks for the basic record, which has the same layout as the start of the
    // extended one, so the same memory serves.
    g_WinOsInfoEx.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    if (!pfnGetVersionExW || !pfnGetVersionExW((LPOSVERSIONINFOW)&g_WinOsInfoEx))
    {
        DWORD const dwVersion = GetVersion();
        // The lowest byte is the major version, the next the minor one and the upper half the
        // build: 0x1DB10106 gives 6, 1 and 7601. With the top bit set, the build is put at 511
        // instead.
        g_WinOsInfoEx.dwMajorVersion = dwVersion & 0xff;
        g_WinOsInfoEx.dwMinorVersion = (dwVersion >> 8) & 0xff;
        g_WinOsInfoEx.dwBuildNumber = (dwVersion & UINT32_C(0x80000000)) ? 511 : dwVersion >> 16;
        g_WinOsInfoEx.dwPlatformId = VER_PLATFORM_WIN32_NT;
    }

    // The basic record has no product type.
    g_WinOsInfoEx.wProductType = VER_NT_WORKSTATION;
    // The workstation type set above stands unless ntdll reports another.
    PFNRTLGETNTPRODUCTTYPE const pfnRtlGetNtProductType =
        rtR3WinLookup<PFNRTLGETNTPRODUCTTYPE>(g_hModNtDll, "RtlGetNtProductType");
    int iProductType = 0;
    if (pfnRtlGetNtProductType && pfnRtlGetNtProductType(&iProductType))
        g_WinOsInfoEx.wProductType = (BYTE)iProductType;
}

// Takes the Windows Sockets functions from ws2_32.dll (or the old
// wsock32.dll) so that assertion reports can keep the socket error value.
void rtR3WinInitWinSock(void)
{
    // A ws2_32.dll already in the process is used as it is, and loading is tried only without one.
    // If neither library can be had, both function pointers stay null and the initialisation still
    // goes on.
    g_hModWinSock = GetModuleHandleW(L"ws2_32.dll");
    if (!g_hModWinSock)
    {
        static const char *const s_apszNames[] = { "ws2_32.dll", "wsock32.dll" };
        for (unsigned i = 0; i < RT_ELEMENTS(s_apszNames) && !g_hModWinSock; i++)
        {
            RTLDRMOD hLdrMod = NIL_RTLDRMOD;
            if (RT_FAILURE(RTLdrLoadSystem(s_apszNames[i], true /*fNoUnload*/, &hLdrMod)))
                continue;
            uintptr_t const uNative = RTLdrGetNativeHandle(hLdrMod);
            // All ones means no native handle; the loop then moves on to the next name.
            if (uNative != ~(uintptr_t)0)
            {
                g_hModWinSock = (HMODULE)uNative;
                g_fOldWinSock = i == 1;
            }
            // Loaded without unload: the module stays, only the handle goes.
            RTLdrClose(hLdrMod);
        }
        if (!g_hModWinSock)
            return;
    }
    g_pfnWSAGetLastError = rtR3WinLookup<PFNWSAGETLASTERROR>(g_hModWinSock, "WSAGetLastError");
    g_pfnWSASetLastError = rtR3WinLookup<PFNWSASETLASTERROR>(g_hModWinSock, "WSASetLastError");
}

} // namespace

// The process's unhandled-exception filter: passes the exception on to the
// filter it replaced, or leaves it to the system's default handling.
LONG WINAPI rtR3WinUnhandledXcptFilter(PEXCEPTION_POINTERS pXcptPtrs)
{
    LPTOP_LEVEL_EXCEPTION_FILTER const pfnPrev = g_pfnUnhandledXcptFilter;
    if (pfnPrev)
        return pfnPrev(pXcptPtrs);
    return EXCEPTION_CONTINUE_SEARCH;
}

// The two functions come in as parameters, and a null one skips its step without changing the
// result. The second step runs even if the first failed, and the code of the first failure is
// returned.
int rtR3WinHardenDllSearchWith(uint32_t fFlags, RTWINOSTYPE enmWinVer, PFNSETDLLDIRECTORYW pfnSetDllDirectoryW,
                               PFNSETDEFAULTDLLDIRECTORIES pfnSetDefaultDllDirectories)
{
    int rc = SUCCESS;
    UINT const fErrorBoxes = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;
    // SetErrorMode replaces the whole mode and returns the old one. The first call thus reads the
    // old mode, and the second restores its flags beside the two new ones.
    UINT const fPrevMode = SetErrorMode(fErrorBoxes);
    SetErrorMode(fPrevMode | fErrorBoxes);

    // An empty string takes the current directory out of the DLL search path.
    if (pfnSetDllDirectoryW && !pfnSetDllDirectoryW(L""))
        rc = ERR_INTERNAL_ERROR_3;

    // RTR3INIT_F_SYSTEM32_ONLY sets the default directories on any version that has the function.
    // Without the flag, only versions after RTWINOSTYPE_VISTA get them, and the application
    // directory stays in the set.
    if ((enmWinVer > RTWINOSTYPE_VISTA || (fFlags & RTR3INIT_F_SYSTEM32_ONLY)) && pfnSetDefaultDllDirectories)
    {
        DWORD const fDirs = (fFlags & RTR3INIT_F_SYSTEM32_ONLY)
                              ? LOAD_LIBRARY_SEARCH_SYSTEM32
                              : LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_APPLICATION_DIR;
        if (!pfnSetDefaultDllDirectories(fDirs) && RT_SUCCESS(rc))
            rc = ERR_INTERNAL_ERROR_4;
    }
    return rc;
}

// Needs g_hModKernel32 and g_enmWinVer. When rtR3InitNativeFirst is told to defer the hardening,
// the three pointers set here stay null and the exception filter is not installed until this runs.
int rtR3InitNativeHardenDllSearch(uint32_t fFlags)
{
    int const rc = rtR3WinHardenDllSearchWith(
        fFlags, g_enmWinVer, rtR3WinLookup<PFNSETDLLDIRECTORYW>(g_hModKernel32, "SetDllDirectoryW"),
        rtR3WinLookup<PFNSETDEFAULTDLLDIRECTORIES>(g_hModKernel32, "SetDefaultDllDirectories"));

    g_pfnGetCurrentThreadStackLimits =
        rtR3WinLookup<PFNGETCURRENTTHREADSTACKLIMITS>(g_hModKernel32, "GetCurrentThreadStackLimits");
    g_pfnSetUnhandledExceptionFilter =
        rtR3WinLookup<PFNSETUNHANDLEDEXCEPTIONFILTER>(g_hModKernel32, "SetUnhandledExceptionFilter");
    g_pfnUnhandledExceptionFilter =
        rtR3WinLookup<PFNUNHANDLEDEXCEPTIONFILTER>(g_hModKernel32, "UnhandledExceptionFilter");

    // A recorded previous filter shows that the installation was done, so a repeated call leaves
    // it alone.
    if (g_pfnSetUnhandledExceptionFilter && !g_pfnUnhandledXcptFilter)
    {
        LPTOP_LEVEL_EXCEPTION_FILTER const pfnPrev = g_pfnSetUnhandledExceptionFilter(rtR3WinUnhandledXcptFilter);
        // If there was no previous filter, a second call gets this same function back. Storing it
        // would make the filter call itself without end.
        if (pfnPrev != rtR3WinUnhandledXcptFilter)
            g_pfnUnhandledXcptFilter = pfnPrev;
    }
    return rc;
}

int rtR3InitNativeFirst(uint32_t fFlags)
{
    g_hModKernel32 = GetModuleHandleW(L"kernel32.dll");
    g_hModNtDll = GetModuleHandleW(L"ntdll.dll");
    if (!g_hModKernel32 || !g_hModNtDll)
        return ERR_INTERNAL_ERROR_2;

    rtR3WinInitVersion();
    // Has to follow the version record and come before the hardening, which compares g_enmWinVer.
    g_enmWinVer = rtR3WinCalcOsType(g_WinOsInfoEx.dwPlatformId, g_WinOsInfoEx.dwMajorVersion,
                                    g_WinOsInfoEx.dwMinorVersion, g_WinOsInfoEx.dwBuildNumber,
                                    g_WinOsInfoEx.wProductType);

    int rc = SUCCESS;
    // A failure here does not end the stage: the remaining pointers are still looked up, and the
    // status is returned at the end.
    if (!(fFlags & RTR3INIT_F_DEFER_DLL_HARDENING))
        rc = rtR3InitNativeHardenDllSearch(fFlags);

    g_pfnIsDebuggerPresent = rtR3WinLookup<PFNISDEBUGGERPRESENT>(g_hModKernel32, "IsDebuggerPresent");
    g_pfnGetSystemTimeAsFileTime =
        rtR3WinLookup<PFNGETSYSTEMTIMEASFILETIME>(g_hModKernel32, "GetSystemTimeAsFileTime");
    g_pfnIsProcessorFeaturePresent =
        rtR3WinLookup<PFNISPROCESSORFEATUREPRESENT>(g_hModKernel32, "IsProcessorFeaturePresent");
    g_pfnNtQueryFullAttributesFile =
        rtR3WinLookup<PFNNTQUERYFULLATTRIBUTESFILE>(g_hModNtDll, "NtQueryFullAttributesFile");

    rtR3WinInitWinSock();
    return rc;
}

int rtR3InitNativeFinal(uint32_t fFlags)
{
    (void)fFlags;
    return SUCCESS;
}

uint32_t rtR3InitNativeProcessId(void)
{
    return GetCurrentProcessId();
}
