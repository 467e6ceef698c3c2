// A stub built for another product carries that product's identity: in its
// version block, its help and version texts, its boxes, its log file name
// and its single-instance mutex. The project's own stub keeps its own.
#include "e2e-util.h"

#include <gtest/gtest.h>

using namespace e2e;

namespace {

// A string of the version block (language 0409, code page 04B0); empty
// when the file has none of that name.
std::wstring VersionString(const std::wstring &exe, const wchar_t *pwszName)
{
    DWORD dwHandle = 0;
    DWORD const cb = GetFileVersionInfoSizeW(exe.c_str(), &dwHandle);
    if (!cb)
        return {};
    std::vector<unsigned char> block(cb);
    if (!GetFileVersionInfoW(exe.c_str(), 0, cb, block.data()))
        return {};
    std::wstring const path = std::wstring(L"\\StringFileInfo\\040904B0\\") + pwszName;
    void *pv = nullptr;
    UINT cch = 0;
    if (!VerQueryValueW(block.data(), path.c_str(), &pv, &cch) || !pv)
        return {};
    return static_cast<const wchar_t *>(pv);
}

struct VersionCase
{
    const char *pszStub;
    const wchar_t *pwszName;
    const wchar_t *pwszValue;
};

class VersionBlock : public testing::TestWithParam<VersionCase> {};

TEST_P(VersionBlock, NamesTheProduct)
{
    VersionCase const &c = GetParam();
    EXPECT_EQ(VersionString(StubFromEnv(c.pszStub), c.pwszName), c.pwszValue) << Narrow(c.pwszName);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, VersionBlock,
    testing::Values(
        VersionCase{ "QOVO_STUB", L"CompanyName", L"Qovolane" },
        VersionCase{ "QOVO_STUB", L"ProductName", L"Qovolane" },
        VersionCase{ "QOVO_STUB", L"LegalCopyright", L"Copyright (C) Qovolane" },
        VersionCase{ "QOVO_STUB", L"FileDescription", L"Qovolane Installer" },
        VersionCase{ "QOVO_STUB", L"OriginalFilename", L"QovoStub.exe" },
        VersionCase{ "QOVO_STUB", L"InternalName", L"QovoStub" },
        VersionCase{ "QOVO_STUB", L"ProductVersion", L"1.2.0.42" },
        VersionCase{ "QOVO_STUB", L"FileVersion", L"1.2.0.42" },
        VersionCase{ "QOVO_STUB_STUB_ZENTRO", L"CompanyName", L"Zentro \"Labs\" \\ Z\u00fcrich" },
        VersionCase{ "QOVO_STUB_STUB_ZENTRO", L"ProductName", L"Zentro" },
        VersionCase{ "QOVO_STUB_STUB_ZENTRO", L"LegalCopyright", L"Copyright (C) Zentro \"Labs\" \\ Z\u00fcrich" },
        VersionCase{ "QOVO_STUB_STUB_ZENTRO", L"FileDescription", L"Zentro Installer" },
        VersionCase{ "QOVO_STUB_STUB_ZENTRO", L"OriginalFilename", L"stub-zentro.exe" },
        VersionCase{ "QOVO_STUB_STUB_ZENTRO", L"InternalName", L"stub-zentro" },
        VersionCase{ "QOVO_STUB_STUB_ZENTRO", L"ProductVersion", L"3.4.0.7" },
        VersionCase{ "QOVO_STUB_STUB_ZENTRO", L"FileVersion", L"3.4.0.7" }),
    [](testing::TestParamInfo<VersionCase> const &info) {
        return (std::string(info.param.pszStub) == "QOVO_STUB" ? "Default" : "Zentro") + Narrow(info.param.pwszName);
    });

class Identity : public StubTest {};

TEST_F(Identity, HelpAndVersionNameTheProduct)
{
    RunResult r = RunStub("QOVO_STUB_STUB_ZENTRO", { L"--silent", L"--help" });
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_EQ(r.out.rfind("-- Zentro Installer v3.4.0r7 --\r\n\r\nCommand Line Parameters:\r\n", 0), 0u) << r.out;
    for (const char *psz : { "    Do not install Zentro Certificate automatically\r\n",
                             "    Forces Zentro to get re-installed\r\n",
                             "stub-zentro.exe --msiparams \"INSTALLDIR=\"\"C:\\Program Files\\Zentro\"\"\"\r\n" })
        EXPECT_NE(r.out.find(psz), std::string::npos) << psz << "\n---\n" << r.out;
    EXPECT_EQ(r.out.find("Qovolane"), std::string::npos) << r.out;

    r = RunStub("QOVO_STUB_STUB_ZENTRO", { L"--silent", L"--version" });
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_EQ(r.out, "Version: 3.4.0r7\r\n");
}

// The summary of a verbose run names the --logging log; the box at the end
// of an interactive extraction carries the product's caption.
TEST_F(Identity, BoxCaptionAndLogFileNameTheProduct)
{
    std::wstring const dir = tmp + L"\\out";
    RunOptions o = Opts();
    o.whileRunning = [&](HANDLE, DWORD pid) {
        HWND hwnd = WaitForWindow(L"Zentro Installer", pid, 60000);
        ASSERT_NE(hwnd, nullptr) << "no box captioned Zentro Installer";
        PressOk(hwnd);
    };
    // The summary goes to the standard output it is given, a pipe here.
    RunResult r = RunProgram(StubFromEnv("QOVO_STUB_STUB_ZENTRO"),
                             { L"--extract", L"--verbose", L"--logging", L"--path", dir }, o);
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    std::string const line = "Logging to file          : " + Narrow(dir) + "\\ZentroInstallLog.txt";
    EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
}

// Each product has a mutex of its own, unless its build names a shared one:
// the project's own mutex held here blocks only the product that shares it.
TEST_F(Identity, ProductsAreBlockedOnlyByTheirOwnMutex)
{
    struct MutexCase
    {
        const wchar_t *pwszHeld;
        const char *pszStub;
        DWORD exitCode;
    };
    int n = 0;
    for (MutexCase const &c : { MutexCase{ L"QovoStubInstaller", "QOVO_STUB_STUB_ZENTRO", 0 },
                                MutexCase{ L"QovoStubInstaller-Zentro", "QOVO_STUB_STUB_ZENTRO", 1 },
                                MutexCase{ L"QovoStubInstaller-Zentro", "QOVO_STUB_STUB_SHAREDMUTEX", 0 },
                                MutexCase{ L"QovoStubInstaller", "QOVO_STUB_STUB_SHAREDMUTEX", 1 } })
    {
        HANDLE hMutex = CreateMutexW(nullptr, FALSE, c.pwszHeld);
        ASSERT_NE(hMutex, nullptr);
        RunResult r = RunStub(c.pszStub, { L"--silent", L"--extract", L"--path", tmp + L"\\out" + std::to_wstring(n++) });
        CloseHandle(hMutex);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.pszStub << " with " << Narrow(c.pwszHeld) << " held\n" << r.err;
        EXPECT_EQ(r.err.find("Another installer is already running") != std::string::npos, c.exitCode == 1)
            << r.err;
    }
}

} // namespace
