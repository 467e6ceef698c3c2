// The Windows side of the runtime initialisation: module handles, version
// record, optional functions, DLL search hardening and the exception filter.
#include <gtest/gtest.h>

#include <pryx/err.h>
#include <pryx/initterm.h>

#include "internal/initterm-win.h"

#include <string>

namespace
{

// Checks what runtime initialisation leaves in process-wide globals by asking Windows the same
// questions again, then drives the exception filter and the DLL search hardening directly. The
// suite set-up initialises the runtime once, before the first InitWin test, and those tests
// compare the resulting globals with fresh Win32 queries. A test that changes the error mode or a
// filter puts the old value back, because the state is shared by the whole process. The hardening
// table needs no fixture: it passes in fake functions that record into g_Calls, so its cases do
// not alter the real DLL search path.
class InitWin : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_EQ(RTR3InitForExe(0, nullptr, 0), SUCCESS); }
};

TEST_F(InitWin, ModuleHandlesAndVersion)
{
    EXPECT_EQ(g_hModKernel32, GetModuleHandleW(L"kernel32.dll"));
    EXPECT_EQ(g_hModNtDll, GetModuleHandleW(L"ntdll.dll"));

    typedef LONG(NTAPI * PFNRTLGETVERSION)(PRTL_OSVERSIONINFOW);
    PFNRTLGETVERSION pfnRtlGetVersion = (PFNRTLGETVERSION)(void *)GetProcAddress(g_hModNtDll, "RtlGetVersion");
    ASSERT_NE(pfnRtlGetVersion, nullptr);
    OSVERSIONINFOEXW Info = {};
    // The size selects the record: with the extended size RtlGetVersion also fills wProductType,
    // which is compared below.
    Info.dwOSVersionInfoSize = sizeof(Info);
    // An NTSTATUS is negative on failure, so zero and above count as success.
    ASSERT_GE(pfnRtlGetVersion((PRTL_OSVERSIONINFOW)&Info), 0);
    EXPECT_EQ(g_WinOsInfoEx.dwOSVersionInfoSize, sizeof(OSVERSIONINFOEXW));
    EXPECT_EQ(g_WinOsInfoEx.dwMajorVersion, Info.dwMajorVersion);
    EXPECT_EQ(g_WinOsInfoEx.dwMinorVersion, Info.dwMinorVersion);
    EXPECT_EQ(g_WinOsInfoEx.dwBuildNumber, Info.dwBuildNumber);
    EXPECT_EQ(g_WinOsInfoEx.dwPlatformId, (DWORD)VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(g_WinOsInfoEx.wProductType, Info.wProductType);
    EXPECT_EQ(g_enmWinVer, rtR3WinCalcOsType(Info.dwPlatformId, Info.dwMajorVersion, Info.dwMinorVersion,
                                             Info.dwBuildNumber, Info.wProductType));
    EXPECT_GE(g_enmWinVer, RTWINOSTYPE_NT310);
}

TEST_F(InitWin, OptionalFunctionsAndWinSock)
{
    // Compared with a fresh lookup instead of with null, so an absent export passes as long as
    // both sides are null. The pointers below must be present.
    EXPECT_EQ((void *)g_pfnIsDebuggerPresent, (void *)GetProcAddress(g_hModKernel32, "IsDebuggerPresent"));
    EXPECT_NE((void *)g_pfnGetSystemTimeAsFileTime, nullptr);
    EXPECT_NE((void *)g_pfnIsProcessorFeaturePresent, nullptr);
    EXPECT_NE((void *)g_pfnNtQueryFullAttributesFile, nullptr);
    EXPECT_NE((void *)g_pfnGetCurrentThreadStackLimits, nullptr);
    EXPECT_NE((void *)g_pfnSetUnhandledExceptionFilter, nullptr);
    EXPECT_NE((void *)g_pfnUnhandledExceptionFilter, nullptr);

    ASSERT_NE(g_hModWinSock, nullptr);
    // GetModuleHandleW loads nothing, so this also shows that the DLL is already in the process.
    EXPECT_EQ(g_hModWinSock, GetModuleHandleW(g_fOldWinSock ? L"wsock32.dll" : L"ws2_32.dll"));
    ASSERT_NE((void *)g_pfnWSAGetLastError, nullptr);
    ASSERT_NE((void *)g_pfnWSASetLastError, nullptr);
    // A value written through one pointer must come back through the other, which shows that the
    // two work as a pair.
    g_pfnWSASetLastError(10054);
    EXPECT_EQ(g_pfnWSAGetLastError(), 10054);
}

TEST_F(InitWin, ErrorModeHasNoCriticalErrorBoxes)
{
    // SetErrorMode returns the previous mode, so the mode is read by setting 0 and restored by the
    // second call.
    UINT const fMode = SetErrorMode(0);
    SetErrorMode(fMode);
    EXPECT_EQ(fMode & (SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX),
              (UINT)(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX));
}

// Stands in for the filter that was installed earlier. It answers differently for null and
// non-null, and never with EXCEPTION_CONTINUE_SEARCH, so the test can tell that it was called and
// that its argument was passed on.
LONG WINAPI TstPrevFilter(PEXCEPTION_POINTERS pXcptPtrs)
{
    return pXcptPtrs ? EXCEPTION_EXECUTE_HANDLER : EXCEPTION_CONTINUE_EXECUTION;
}

TEST_F(InitWin, UnhandledExceptionFilterIsInstalledAndChains)
{
    // The current filter is learned by swapping another one in; the next line puts it back.
    LPTOP_LEVEL_EXCEPTION_FILTER const pfnCurrent = SetUnhandledExceptionFilter(TstPrevFilter);
    SetUnhandledExceptionFilter(pfnCurrent);
    EXPECT_EQ(pfnCurrent, rtR3WinUnhandledXcptFilter);

    // The filter chains through this global, so the real value is kept and restored at the end.
    LPTOP_LEVEL_EXCEPTION_FILTER const pfnKept = g_pfnUnhandledXcptFilter;
    EXCEPTION_RECORD Rec = {};
    Rec.ExceptionCode = EXCEPTION_BREAKPOINT;
    EXCEPTION_POINTERS Ptrs = { &Rec, nullptr };
    g_pfnUnhandledXcptFilter = nullptr;
    // With no earlier filter to chain to, the search goes on.
    EXPECT_EQ(rtR3WinUnhandledXcptFilter(&Ptrs), EXCEPTION_CONTINUE_SEARCH);
    g_pfnUnhandledXcptFilter = TstPrevFilter;
    EXPECT_EQ(rtR3WinUnhandledXcptFilter(&Ptrs), EXCEPTION_EXECUTE_HANDLER);
    EXPECT_EQ(rtR3WinUnhandledXcptFilter(nullptr), EXCEPTION_CONTINUE_EXECUTION);
    g_pfnUnhandledXcptFilter = pfnKept;
}

// Records the calls of the hardening and answers as told.
struct HardeningCalls
{
    int cSetDllDirectory;
    std::wstring strDllDirectory;
    int cSetDefault;
    DWORD fDefault;
    // The two results are inputs: the test sets them and the fakes return them.
    BOOL fSetDllDirectoryResult;
    BOOL fSetDefaultResult;
};
// Global because the fakes must keep the Win32 signatures, which have no room for a context
// argument.
HardeningCalls g_Calls;

BOOL WINAPI TstSetDllDirectoryW(LPCWSTR pwszDir)
{
    g_Calls.cSetDllDirectory++;
    // Null and the empty string mean different things to SetDllDirectoryW: null restores the
    // default search order, empty takes the current directory out of it. The marker keeps them
    // apart.
    g_Calls.strDllDirectory = pwszDir ? pwszDir : L"<null>";
    return g_Calls.fSetDllDirectoryResult;
}

BOOL WINAPI TstSetDefaultDllDirectories(DWORD fDirs)
{
    g_Calls.cSetDefault++;
    g_Calls.fDefault = fDirs;
    return g_Calls.fSetDefaultResult;
}

TEST(InitWinHardening, TableOfHostsAndFlags)
{
    struct
    {
        uint32_t fFlags;
        RTWINOSTYPE enmWinVer;
        bool fHaveSetDllDirectory;
        bool fHaveSetDefault;
        BOOL fSetDllDirectoryResult;
        BOOL fSetDefaultResult;
        int rcExpected;
        int cSetDefaultExpected;
        DWORD fDefaultExpected;
    } const s_aCases[] = {
        // The installer's flags: system directory only on every host that can.
        { RTR3INIT_F_SYSTEM32_ONLY, RTWINOSTYPE_W10, true, true, TRUE, TRUE, SUCCESS, 1, 0x800 },
        { RTR3INIT_F_SYSTEM32_ONLY, RTWINOSTYPE_VISTA, true, true, TRUE, TRUE, SUCCESS, 1, 0x800 },
        { RTR3INIT_F_SYSTEM32_ONLY, RTWINOSTYPE_XP, true, true, TRUE, TRUE, SUCCESS, 1, 0x800 },
        // Without the flag only from Windows 7 / Server 2008 on, with the
        // application directory.
        { 0, RTWINOSTYPE_2008, true, true, TRUE, TRUE, SUCCESS, 1, 0xA00 },
        { 0, RTWINOSTYPE_W11, true, true, TRUE, TRUE, SUCCESS, 1, 0xA00 },
        { 0, RTWINOSTYPE_NT_UNKNOWN, true, true, TRUE, TRUE, SUCCESS, 1, 0xA00 },
        { 0, RTWINOSTYPE_VISTA, true, true, TRUE, TRUE, SUCCESS, 0, 0 },
        { 0, RTWINOSTYPE_XP, true, true, TRUE, TRUE, SUCCESS, 0, 0 },
        // A host without SetDefaultDllDirectories: only SetDllDirectoryW.
        { RTR3INIT_F_SYSTEM32_ONLY, RTWINOSTYPE_W7, true, false, TRUE, TRUE, SUCCESS, 0, 0 },
        { RTR3INIT_F_SYSTEM32_ONLY, RTWINOSTYPE_XP, false, false, TRUE, TRUE, SUCCESS, 0, 0 },
        // Failures.
        { RTR3INIT_F_SYSTEM32_ONLY, RTWINOSTYPE_W10, true, true, FALSE, TRUE, ERR_INTERNAL_ERROR_3, 1, 0x800 },
        { RTR3INIT_F_SYSTEM32_ONLY, RTWINOSTYPE_W10, true, true, TRUE, FALSE, ERR_INTERNAL_ERROR_4, 1, 0x800 },
        { RTR3INIT_F_SYSTEM32_ONLY, RTWINOSTYPE_W10, true, true, FALSE, FALSE, ERR_INTERNAL_ERROR_3, 1, 0x800 },
    };
    for (unsigned i = 0; i < sizeof(s_aCases) / sizeof(s_aCases[0]); i++)
    {
        const auto &Case = s_aCases[i];
        g_Calls = HardeningCalls{ 0, L"", 0, 0, Case.fSetDllDirectoryResult, Case.fSetDefaultResult };
        int const rc = rtR3WinHardenDllSearchWith(Case.fFlags, Case.enmWinVer,
                                                  Case.fHaveSetDllDirectory ? TstSetDllDirectoryW : nullptr,
                                                  Case.fHaveSetDefault ? TstSetDefaultDllDirectories : nullptr);
        EXPECT_EQ(rc, Case.rcExpected) << "case " << i;
        EXPECT_EQ(g_Calls.cSetDllDirectory, Case.fHaveSetDllDirectory ? 1 : 0) << "case " << i;
        if (Case.fHaveSetDllDirectory)
        {
            EXPECT_TRUE(g_Calls.strDllDirectory.empty()) << "case " << i;
        }
        EXPECT_EQ(g_Calls.cSetDefault, Case.cSetDefaultExpected) << "case " << i;
        EXPECT_EQ(g_Calls.fDefault, Case.fDefaultExpected) << "case " << i;
    }
}

} // namespace
