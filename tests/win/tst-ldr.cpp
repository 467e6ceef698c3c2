// Module loader: system DLLs by bare name from the system directory only,
// absolute paths, symbol lookup, close, and a planted DLL beside the
// executable that must not be picked up.
#include <gtest/gtest.h>

#include <pryx/err.h>
#include <pryx/errinfo.h>
#include <pryx/initterm.h>
#include <pryx/ldr.h>

#include "internal/initterm-win.h"
#include "internal/ldr.h"
#include <pryx/win.h>
#include "tst-win.h"

#include <string>

namespace {

const auto *g_pEnv = ::testing::AddGlobalTestEnvironment(new tstwin::RuntimeEnv);

std::wstring ModulePath(HMODULE hMod)
{
    wchar_t wszPath[MAX_PATH * 2];
    DWORD const cwc = GetModuleFileNameW(hMod, wszPath, MAX_PATH * 2);
    return std::wstring(wszPath, cwc);
}

std::wstring Lower(std::wstring str)
{
    for (wchar_t &wc : str)
        if (wc >= L'A' && wc <= L'Z')
            wc = (wchar_t)(wc - L'A' + L'a');
    return str;
}

std::wstring SystemDir()
{
    wchar_t wszDir[MAX_PATH];
    UINT const cwc = GetSystemDirectoryW(wszDir, MAX_PATH);
    return Lower(std::wstring(wszDir, cwc));
}

std::wstring DirOf(std::wstring const &strPath)
{
    size_t const off = strPath.find_last_of(L"\\/");
    return Lower(off == std::wstring::npos ? std::wstring() : strPath.substr(0, off));
}

using tstwin::IsWine;

} // namespace

TEST(Ldr, SystemLoadAndSymbols)
{
    RTLDRMOD hMod = (RTLDRMOD)1;
    ASSERT_EQ(RTLdrLoadSystem("kernel32.dll", false, &hMod), SUCCESS);
    ASSERT_NE(hMod, NIL_RTLDRMOD);
    HMODULE const hNative = (HMODULE)RTLdrGetNativeHandle(hMod);
    EXPECT_EQ(hNative, GetModuleHandleW(L"kernel32.dll"));
    EXPECT_EQ(DirOf(ModulePath(hNative)), SystemDir());

    void *pv = nullptr;
    EXPECT_EQ(RTLdrGetSymbol(hMod, "GetTickCount", &pv), SUCCESS);
    EXPECT_EQ(pv, (void *)GetProcAddress(hNative, "GetTickCount"));
    EXPECT_EQ(RTLdrGetFunction(hMod, "GetTickCount"), pv);

    pv = (void *)1;
    EXPECT_EQ(RTLdrGetSymbol(hMod, "QovoNoSuchExport", &pv), RTErrConvertFromWinError(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(pv, nullptr);
    EXPECT_EQ(RTLdrGetFunction(hMod, "QovoNoSuchExport"), nullptr);
    EXPECT_EQ(RTLdrGetSymbol(hMod, nullptr, &pv), ERR_INVALID_PARAMETER);
    EXPECT_EQ(RTLdrGetSymbol(hMod, "GetTickCount", (void **)0x20), ERR_INVALID_POINTER);

    EXPECT_EQ(RTLdrClose(hMod), SUCCESS);
    // Loaded by the process before us: still there.
    EXPECT_EQ(GetModuleHandleW(L"kernel32.dll"), hNative);
}

TEST(Ldr, InvalidHandles)
{
    alignas(8) static uint32_t s_au32Bogus[16] = { 0x12345678 };
    void *pv = (void *)1;
    for (RTLDRMOD h : { (RTLDRMOD)0x20, (RTLDRMOD)s_au32Bogus })
    {
        EXPECT_EQ(RTLdrClose(h), ERR_INVALID_HANDLE);
        EXPECT_EQ(RTLdrGetSymbol(h, "GetTickCount", &pv), ERR_INVALID_HANDLE);
        EXPECT_EQ(RTLdrGetNativeHandle(h), ~(uintptr_t)0);
    }
    EXPECT_EQ(RTLdrGetSymbol(NIL_RTLDRMOD, "GetTickCount", &pv), ERR_INVALID_HANDLE);
    EXPECT_EQ(RTLdrClose(NIL_RTLDRMOD), SUCCESS);
    EXPECT_EQ(RTLdrGetNativeHandle(NIL_RTLDRMOD), ~(uintptr_t)0);
}

TEST(Ldr, SystemNamesAndFlags)
{
    std::string const strLong3074(3074, 'a');
    std::string const strLong3075(3075, 'a');
    struct
    {
        const char *pszName;
        uint32_t fFlags;
        int rc;
    } const s_aCases[] = {
        // Bare names only.
        { "sub\\kernel32.dll", 0, ERR_INVALID_PARAMETER },
        { "sub/kernel32.dll", 0, ERR_INVALID_PARAMETER },
        { "c:kernel32.dll", 0, ERR_INVALID_PARAMETER },
        { "kernel32.dll:x", 0, ERR_INVALID_PARAMETER },
        { strLong3075.c_str(), 0, ERR_INVALID_PARAMETER },
        { strLong3074.c_str(), 0, ERR_MODULE_NOT_FOUND },
        { nullptr, 0, ERR_INVALID_PARAMETER },
        // ".DLL" only for a name without suffix; any suffix is taken as given.
        { "kernel32", 0, SUCCESS },
        { "KERNEL32.DLL", 0, SUCCESS },
        { "kernel32.foo", 0, ERR_MODULE_NOT_FOUND },
        { "qovo-no-such-module.dll", 0, ERR_MODULE_NOT_FOUND },
        // The system directory itself is no module.
        { "..", 0, ERR_MODULE_NOT_FOUND },
        { "", 0, ERR_MODULE_NOT_FOUND },
        { "kernel32.dll", RTLDRLOAD_NO_UNLOAD | RTLDRLOAD_SEARCH_SAFE, SUCCESS },
        { "kernel32.dll", RTLDRLOAD_LOCAL, ERR_INVALID_FLAGS },
        { "kernel32.dll", 0x10, ERR_INVALID_FLAGS },
        { "kernel32.dll", 0x800, ERR_INVALID_FLAGS },
        { "kernel32.dll", 0x1000, ERR_INVALID_PARAMETER },
    };
    for (auto const &Case : s_aCases)
    {
        SCOPED_TRACE(Case.pszName ? std::string(Case.pszName).substr(0, 40) : std::string("<null>"));
        RTLDRMOD hMod = (RTLDRMOD)1;
        EXPECT_EQ(RTLdrLoadSystemEx(Case.pszName, Case.fFlags, &hMod), Case.rc);
        if (Case.rc == SUCCESS)
        {
            EXPECT_EQ((HMODULE)RTLdrGetNativeHandle(hMod), GetModuleHandleW(L"kernel32.dll"));
            EXPECT_EQ(RTLdrClose(hMod), SUCCESS);
        }
        else
            EXPECT_EQ(hMod, NIL_RTLDRMOD);
    }
    EXPECT_EQ(RTLdrLoadSystem("kernel32.dll", false, nullptr), ERR_INVALID_PARAMETER);
    EXPECT_EQ(RTLdrLoadSystem("kernel32.dll", false, (PRTLDRMOD)0x20), ERR_INVALID_PARAMETER);
}

TEST(Ldr, NoUnloadKeepsTheModule)
{
    // Two system DLLs this test program does not otherwise load.
    ASSERT_EQ(GetModuleHandleW(L"mpr.dll"), nullptr);
    ASSERT_EQ(GetModuleHandleW(L"shlwapi.dll"), nullptr);

    RTLDRMOD hMod = NIL_RTLDRMOD;
    ASSERT_EQ(RTLdrLoadSystem("mpr", false, &hMod), SUCCESS);
    EXPECT_NE(GetModuleHandleW(L"mpr.dll"), nullptr);
    EXPECT_EQ(RTLdrClose(hMod), SUCCESS);
    EXPECT_EQ(GetModuleHandleW(L"mpr.dll"), nullptr);

    ASSERT_EQ(RTLdrLoadSystem("shlwapi", true, &hMod), SUCCESS);
    typedef BOOL(WINAPI * PFNPATHISRELATIVEA)(LPCSTR);
    PFNPATHISRELATIVEA pfn = (PFNPATHISRELATIVEA)RTLdrGetFunction(hMod, "PathIsRelativeA");
    ASSERT_NE(pfn, nullptr);
    EXPECT_EQ(RTLdrClose(hMod), SUCCESS);
    EXPECT_NE(GetModuleHandleW(L"shlwapi.dll"), nullptr);
    // The address fetched before the close still works.
    EXPECT_TRUE(pfn("dir\\file"));
    EXPECT_FALSE(pfn("C:\\dir\\file"));

    // The one-shot lookup leaves its module loaded too.
    void *pvTickCount = RTLdrGetSystemSymbol("kernel32", "GetTickCount");
    EXPECT_EQ(pvTickCount, (void *)GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTickCount"));
    EXPECT_EQ(RTLdrGetSystemSymbol("kernel32", "QovoNoSuchExport"), nullptr);
    EXPECT_EQ(RTLdrGetSystemSymbol("qovo-no-such-module", "GetTickCount"), nullptr);
}

TEST(Ldr, LoadByAbsolutePath)
{
    std::wstring const strSysDirW = SystemDir();
    std::string strSysDir(strSysDirW.begin(), strSysDirW.end()); // ASCII on every host this runs on

    RTERRINFOSTATIC ErrInfo;
    RTErrInfoInitStatic(&ErrInfo);
    struct
    {
        std::string strPath;
        uint32_t fFlags;
        int rc;
    } const s_aCases[] = {
        { strSysDir + "\\kernel32.dll", 0, SUCCESS },
        { strSysDir + "\\kernel32", 0, SUCCESS },                 // ".DLL" added
        { strSysDir + "/kernel32.dll", RTLDRLOAD_SEARCH_SAFE, SUCCESS }, // slashes turned round
        // Without our suffix LoadLibraryExW still adds ".dll" to a name without one.
        { strSysDir + "\\kernel32", RTLDRLOAD_NO_SUFFIX, SUCCESS },
        { strSysDir + "\\qovo-no-such-module.dll", 0, RTErrConvertFromWinError(ERROR_MOD_NOT_FOUND) },
        { "kernel32.dll", 0, ERR_INTERNAL_ERROR_2 },              // relative: refused
        { strSysDir + "\\kernel32.dll", RTLDRLOAD_LOCAL, ERR_INVALID_FLAGS },
        { strSysDir + "\\kernel32.dll", 0x10, ERR_INVALID_PARAMETER },
    };
    for (auto const &Case : s_aCases)
    {
        SCOPED_TRACE(Case.strPath);
        RTLDRMOD hMod = (RTLDRMOD)1;
        RTErrInfoSet(&ErrInfo.Core, ERR_INTERNAL_ERROR, "stale");
        int const rc = RTLdrLoadEx(Case.strPath.c_str(), &hMod, Case.fFlags, &ErrInfo.Core);
        EXPECT_EQ(rc, Case.rc);
        if (rc == SUCCESS)
        {
            EXPECT_FALSE(RTErrInfoIsSet(&ErrInfo.Core));
            EXPECT_STREQ(ErrInfo.szMsg, "");
            EXPECT_EQ((HMODULE)RTLdrGetNativeHandle(hMod), GetModuleHandleW(L"kernel32.dll"));
            EXPECT_EQ(hMod->fFlags, Case.fFlags);
            EXPECT_EQ(RTLdrClose(hMod), SUCCESS);
        }
        else
        {
            EXPECT_EQ(hMod, NIL_RTLDRMOD);
            if (rc == RTErrConvertFromWinError(ERROR_MOD_NOT_FOUND))
            {
                EXPECT_TRUE(RTErrInfoIsSet(&ErrInfo.Core));
                EXPECT_EQ(ErrInfo.Core.rc, rc);
                EXPECT_STREQ(ErrInfo.szMsg, "GetLastError=126");
            }
        }
    }
    RTLDRMOD hMod = NIL_RTLDRMOD;
    EXPECT_EQ(RTLdrLoad((strSysDir + "\\kernel32.dll").c_str(), &hMod), SUCCESS);
    EXPECT_EQ(RTLdrClose(hMod), SUCCESS);
    EXPECT_EQ(RTLdrLoad(nullptr, &hMod), ERR_INVALID_POINTER);
    EXPECT_EQ(RTLdrLoad("C:\\x.dll", nullptr), ERR_INVALID_POINTER);
}

TEST(Ldr, HandleRecordAndClose)
{
    RTLDRMOD hMod = NIL_RTLDRMOD;
    ASSERT_EQ(RTLdrLoadSystem("kernel32.dll", true, &hMod), SUCCESS);
    EXPECT_EQ(hMod->u32Magic, RTLDRMOD_MAGIC);
    EXPECT_EQ(hMod->eState, RTLDRMOD_STATE_OPEN);
    EXPECT_EQ(hMod->pOps, &g_rtldrNativeOps);
    EXPECT_STREQ(hMod->pOps->pszName, "native");
    EXPECT_EQ(hMod->pReader, nullptr);
    EXPECT_EQ(hMod->enmFormat, RTLDRFMT_NATIVE);
    EXPECT_EQ(hMod->enmType, RTLDRTYPE_SHARED_LIBRARY);
    EXPECT_EQ(hMod->enmEndian, RTLDRENDIAN_LITTLE);
    EXPECT_EQ(hMod->enmArch, RTLDRARCH_HOST);
    EXPECT_EQ(hMod->fFlags, RTLDRLOAD_NO_UNLOAD);
    EXPECT_EQ(sizeof(*hMod), sizeof(void *) == 4 ? 40u : 56u);
    EXPECT_EQ(RTLdrClose(hMod), SUCCESS);
}

namespace {

// An activation context that asks for version 6 of the common controls, the
// classic side-by-side redirection of a system DLL into the component store.
const char kComCtl6Manifest[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\n"
    "  <dependency><dependentAssembly>\n"
    "    <assemblyIdentity type=\"win32\" name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"\n"
    "      processorArchitecture=\"*\" publicKeyToken=\"6595b64144ccf1df\" language=\"*\"/>\n"
    "  </dependentAssembly></dependency>\n"
    "</assembly>\n";

std::wstring LoadSystemPath(const char *pszName)
{
    RTLDRMOD hMod = NIL_RTLDRMOD;
    EXPECT_EQ(RTLdrLoadSystem(pszName, false, &hMod), SUCCESS);
    std::wstring const strPath = Lower(ModulePath((HMODULE)RTLdrGetNativeHandle(hMod)));
    EXPECT_EQ(RTLdrClose(hMod), SUCCESS);
    return strPath;
}

} // namespace

TEST(Ldr, SideBySideRedirectionIntoTheStore)
{
    ASSERT_EQ(GetModuleHandleW(L"comctl32.dll"), nullptr);
    // No activation context: the system directory's copy.
    EXPECT_EQ(DirOf(LoadSystemPath("comctl32.dll")), SystemDir());

    wchar_t wszTemp[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, wszTemp), 0u);
    std::wstring const strManifest = std::wstring(wszTemp) + L"tst-ldr-comctl6.manifest";
    HANDLE hFile = CreateFileW(strManifest.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
    DWORD cbWritten = 0;
    EXPECT_TRUE(WriteFile(hFile, kComCtl6Manifest, sizeof(kComCtl6Manifest) - 1, &cbWritten, nullptr));
    CloseHandle(hFile);

    ACTCTXW ActCtx = {};
    ActCtx.cbSize = sizeof(ActCtx);
    ActCtx.lpSource = strManifest.c_str();
    HANDLE hActCtx = CreateActCtxW(&ActCtx);
    DeleteFileW(strManifest.c_str());
    ASSERT_NE(hActCtx, INVALID_HANDLE_VALUE);
    ULONG_PTR uCookie = 0;
    ASSERT_TRUE(ActivateActCtx(hActCtx, &uCookie));

    std::wstring const strLoaded = LoadSystemPath("comctl32");
    if (!GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlDosApplyFileIsolationRedirection_Ustr"))
    {
        // Wine 8 does not export the redirection query (its own LoadLibraryW
        // redirects internally): without it redirection is ignored.
        EXPECT_TRUE(IsWine());
        EXPECT_EQ(DirOf(strLoaded), SystemDir());
    }
    else
    {
        // Redirected below the Windows directory, the system directory's
        // parent: accepted; the store's copy is another file.
        EXPECT_NE(DirOf(strLoaded), SystemDir());
        EXPECT_NE(strLoaded.find(L"\\winsxs\\"), std::wstring::npos);
    }

    DeactivateActCtx(0, uCookie);
    ReleaseActCtx(hActCtx);
}

TEST(Ldr, RedirectedPathMatchesTheSystemDirectory)
{
    struct
    {
        const char16_t *pwszPath;
        const char16_t *pwszSysDir;
        unsigned cSeps;
    } const s_aCases[] = {
        // The store under the Windows directory: two separators in common.
        { u"C:\\Windows\\WinSxS\\x86_common-controls\\comctl32.dll", u"C:\\Windows\\system32", 2 },
        { u"c:\\windows\\system32\\comctl32.dll", u"C:\\WINDOWS\\System32", 2 },
        { u"C:/Windows/WinSxS/comctl32.dll", u"C:\\Windows\\system32", 2 },
        { u"C:\\\\Windows\\\\WinSxS\\comctl32.dll", u"C:\\Windows\\//system32", 2 },
        // Elsewhere on the drive, beside the application, another drive.
        { u"C:\\Program Files\\App\\comctl32.dll", u"C:\\Windows\\system32", 1 },
        { u"C:\\Windowsx\\comctl32.dll", u"C:\\Windows\\system32", 1 },
        { u"C:\\Win\\comctl32.dll", u"C:\\Windows\\system32", 1 },
        { u"D:\\Windows\\WinSxS\\comctl32.dll", u"C:\\Windows\\system32", 0 },
        // A leading separator is not counted.
        { u"\\\\server\\share\\x.dll", u"\\\\server\\share", 1 },
        // Only ASCII letters fold.
        { u"C:\\W\u00e4nd\\WinSxS\\x.dll", u"C:\\W\u00c4nd\\system32", 1 },
        { u"C:\\W\u00e4nd\\WinSxS\\x.dll", u"C:\\W\u00e4nd\\system32", 2 },
    };
    for (auto const &Case : s_aCases)
    {
        SCOPED_TRACE(std::u16string(Case.pwszPath).size());
        EXPECT_EQ(rtldrNativeCountCommonSeparators((PCRTUTF16)Case.pwszPath, ~(size_t)0, (PCRTUTF16)Case.pwszSysDir),
                  Case.cSeps);
    }
    // The length bounds the redirected path (a counted NT string).
    EXPECT_EQ(rtldrNativeCountCommonSeparators((PCRTUTF16)u"C:\\Windows\\WinSxS", 3, (PCRTUTF16)u"C:\\Windows\\system32"),
              1u);
}

namespace {

// The bytes that the guard writes when start-up has not configured the
// loader, and its stop. gtest runs this in a child process.
LONG WINAPI EndAtBreakpoint(PEXCEPTION_POINTERS)
{
    TerminateProcess(GetCurrentProcess(), 42);
    return EXCEPTION_CONTINUE_SEARCH;
}

void LoadBeforeConfiguration(bool fSystem)
{
    // End quietly at the breakpoint instead of in the system's crash handling.
    SetUnhandledExceptionFilter(EndAtBreakpoint);
    g_hModKernel32 = nullptr;
    RTLDRMOD hMod = NIL_RTLDRMOD;
    if (fSystem)
        RTLdrLoadSystem("kernel32.dll", false, &hMod);
    else
        RTLdrLoad("C:\\windows\\system32\\kernel32.dll", &hMod);
}

} // namespace

TEST(LdrDeathTest, UseBeforeStartUpStops)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(LoadBeforeConfiguration(true), ::testing::ExitedWithCode(42),
                "rtldrNativeLoadSystem\\(kernel32\\.dll,,\\) is called before PRYX has configured the windows loader!");
    EXPECT_EXIT(LoadBeforeConfiguration(false), ::testing::ExitedWithCode(42),
                "rtldrNativeLoad\\(C:\\\\windows\\\\system32\\\\kernel32\\.dll,,\\) is called before PRYX has "
                "configured the windows loader!");
}

namespace {

const char kMarker[] = "QovoPlantedMarker";

bool HasMarker(HMODULE hMod)
{
    return hMod && GetProcAddress(hMod, kMarker) != nullptr;
}

} // namespace

// Run with WINEDLLOVERRIDES=version=n,b (see extra.cmake) so that Wine takes
// the planted file wherever a plain name search finds it first.
TEST(LdrPlanted, SystemLoadIgnoresPlantedDll)
{
    std::wstring const strExeDir = DirOf(ModulePath(nullptr));
    std::wstring const strPlanted = strExeDir + L"\\version.dll";
    ASSERT_NE(GetFileAttributesW(strPlanted.c_str()), INVALID_FILE_ATTRIBUTES) << "planted DLL missing";

    // The plain name search looks beside the executable first and finds the
    // planted file. (Under Wine the process may have it loaded already: its
    // user32 imports version.dll by name, and the test runtime's stack guard
    // set-up pulls user32 in before main.)
    HMODULE hPlain = LoadLibraryW(L"version.dll");
    ASSERT_NE(hPlain, nullptr);
    if (!HasMarker(hPlain) && IsWine())
    {
        FreeLibrary(hPlain);
        GTEST_SKIP() << "needs WINEDLLOVERRIDES=version=n,b";
    }
    EXPECT_TRUE(HasMarker(hPlain));
    EXPECT_EQ(DirOf(ModulePath(hPlain)), strExeDir);

    // The system loader takes the real one, even while the planted one is
    // loaded under the same name.
    for (const char *pszName : { "version.dll", "VERSION", "version" })
    {
        SCOPED_TRACE(pszName);
        RTLDRMOD hMod = NIL_RTLDRMOD;
        ASSERT_EQ(RTLdrLoadSystem(pszName, false, &hMod), SUCCESS);
        HMODULE const hSystem = (HMODULE)RTLdrGetNativeHandle(hMod);
        EXPECT_NE(hSystem, hPlain);
        EXPECT_FALSE(HasMarker(hSystem));
        EXPECT_NE(RTLdrGetFunction(hMod, "GetFileVersionInfoSizeW"), nullptr);
        EXPECT_EQ(RTLdrGetFunction(hMod, kMarker), nullptr);
        EXPECT_EQ(DirOf(ModulePath(hSystem)), SystemDir());
        EXPECT_EQ(RTLdrClose(hMod), SUCCESS);
    }
    FreeLibrary(hPlain);
}
