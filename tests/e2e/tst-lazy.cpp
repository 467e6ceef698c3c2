// Which system libraries a run loads: the test starts the stub as its
// debugger and notes every library load the system reports. The lazily
// bound libraries must only come in when a run needs them.
#include "e2e-util.h"
#include "e2e-windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <set>
#include <thread>

using namespace e2e;

namespace {

// The libraries the stub binds on first use. WS2_32.DLL is among them too,
// but the runtime's start-up loads it in every run to keep the socket error
// value for its assertion reports, so it says nothing about the binding.
const wchar_t *const g_apwszLazy[] = { L"msi.dll",     L"crypt32.dll", L"user32.dll",  L"shell32.dll",
                                       L"comctl32.dll", L"gdiplus.dll", L"gdi32.dll",   L"shlwapi.dll",
                                       L"ole32.dll" };

std::wstring Lower(std::wstring s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](wchar_t ch) { return (wchar_t)std::towlower(ch); });
    return s;
}

struct TracedRun
{
    DWORD exitCode = 0xFFFFFFFF;
    std::string output;              // standard output and standard error together
    std::set<std::wstring> lazy;     // lazily bound libraries that were loaded, lower case
};

std::wstring ImageName(HANDLE hProcess, LOAD_DLL_DEBUG_INFO const &info)
{
    // lpImageName is the address of a pointer to the name, both in the
    // debuggee, and may be null; the file handle names it as well.
    void *pvName = nullptr;
    SIZE_T cbRead = 0;
    if (info.lpImageName && ReadProcessMemory(hProcess, info.lpImageName, &pvName, sizeof(pvName), &cbRead)
        && pvName && info.fUnicode)
    {
        wchar_t wsz[MAX_PATH] = {};
        if (ReadProcessMemory(hProcess, pvName, wsz, sizeof(wsz) - sizeof(wchar_t), &cbRead))
            return wsz;
    }
    wchar_t wsz[MAX_PATH] = {};
    if (info.hFile && GetFinalPathNameByHandleW(info.hFile, wsz, MAX_PATH, 0))
        return wsz;
    return {};
}

std::wstring EnvironmentWith(std::vector<std::pair<std::wstring, std::wstring>> const &set)
{
    std::vector<std::wstring> vars;
    wchar_t *pwszEnv = GetEnvironmentStringsW();
    for (wchar_t *p = pwszEnv; *p; p += wcslen(p) + 1)
    {
        bool fReplaced = false;
        for (auto const &[name, value] : set)
            fReplaced |= _wcsnicmp(p, (name + L"=").c_str(), name.size() + 1) == 0;
        if (!fReplaced)
            vars.emplace_back(p);
    }
    FreeEnvironmentStringsW(pwszEnv);
    for (auto const &[name, value] : set)
        vars.push_back(name + L"=" + value);
    std::wstring block;
    for (auto const &v : vars)
        block += v + L'\0';
    return block + L'\0';
}

// Runs the stub under the debug interface. fPressBox: a thread waits for
// its message box and presses OK.
TracedRun RunTraced(const std::wstring &exe, const std::vector<std::wstring> &args, const std::wstring &tmp,
                    bool fPressBox)
{
    TracedRun res;
    std::wstring cmd = QuoteArg(exe);
    for (auto const &a : args)
        cmd += L" " + QuoteArg(a);
    std::wstring env = EnvironmentWith({ { L"PRYX_TMPDIR", tmp }, { L"TMP", tmp }, { L"TEMP", tmp } });

    std::wstring outFile = tmp + L"\\..\\" + Widen(std::to_string(GetCurrentProcessId())) + L"-lazy.out";
    SECURITY_ATTRIBUTES sa = { sizeof(sa), nullptr, TRUE };
    HANDLE hOut = CreateFileW(outFile.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = hOut;
    si.hStdError = hOut;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, TRUE,
                        DEBUG_ONLY_THIS_PROCESS | CREATE_UNICODE_ENVIRONMENT, env.data(), nullptr, &si, &pi))
    {
        res.output = "CreateProcessW failed: " + std::to_string(GetLastError()) + " for " + Narrow(exe);
        CloseHandle(hOut);
        return res;
    }

    std::thread presser;
    if (fPressBox)
        presser = std::thread([&pi] {
            if (HWND hwnd = WaitForBox(pi.hProcess, pi.dwProcessId, 120000))
                PressOk(hwnd);
        });

    DWORD const msStart = GetTickCount();
    for (bool fDone = false; !fDone;)
    {
        DEBUG_EVENT ev;
        if (!WaitForDebugEvent(&ev, 1000))
        {
            if (GetTickCount() - msStart > 180000)
            {
                TerminateProcess(pi.hProcess, 0xDEAD);
                res.output += "timed out\n";
            }
            continue;
        }
        DWORD dwContinue = DBG_CONTINUE;
        switch (ev.dwDebugEventCode)
        {
            case LOAD_DLL_DEBUG_EVENT:
            {
                std::wstring path = Lower(ImageName(pi.hProcess, ev.u.LoadDll));
                std::wstring name = path.substr(path.find_last_of(L"\\/") + 1);
                for (const wchar_t *pwsz : g_apwszLazy)
                    if (name == pwsz)
                        res.lazy.insert(name);
                if (ev.u.LoadDll.hFile)
                    CloseHandle(ev.u.LoadDll.hFile);
                break;
            }
            case CREATE_PROCESS_DEBUG_EVENT:
                if (ev.u.CreateProcessInfo.hFile)
                    CloseHandle(ev.u.CreateProcessInfo.hFile);
                break;
            case EXCEPTION_DEBUG_EVENT:
                // The loader's breakpoint and thread names are for the
                // debugger; anything else goes back to the program.
                if (ev.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT
                    && ev.u.Exception.ExceptionRecord.ExceptionCode != 0x406D1388)
                    dwContinue = DBG_EXCEPTION_NOT_HANDLED;
                break;
            case EXIT_PROCESS_DEBUG_EVENT:
                res.exitCode = ev.u.ExitProcess.dwExitCode;
                fDone = true;
                break;
        }
        ContinueDebugEvent(ev.dwProcessId, ev.dwThreadId, dwContinue);
    }
    if (presser.joinable())
        presser.join();
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    CloseHandle(hOut);
    res.output = ReadFileBytes(outFile) + res.output;
    DeleteFileW(outFile.c_str());
    return res;
}

// The libraries that loading these brings in by itself: the closure over
// the system libraries' own import tables, restricted to the lazily bound
// ones (under Wine, for example, CRYPT32.DLL imports USER32.DLL).
std::set<std::wstring> WithTheirImports(std::set<std::wstring> const &direct)
{
    std::set<std::wstring> seen, result;
    std::vector<std::wstring> todo(direct.begin(), direct.end());
    while (!todo.empty())
    {
        std::wstring name = Lower(todo.back());
        todo.pop_back();
        if (!seen.insert(name).second)
            continue;
        for (const wchar_t *pwsz : g_apwszLazy)
            if (name == pwsz)
                result.insert(name);
        HMODULE hMod = LoadLibraryExW(name.c_str(), nullptr,
                                      LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!hMod)
            continue;
        // The low bits of a resource mapping's handle only mark it as such.
        auto *pbBase = reinterpret_cast<BYTE *>(reinterpret_cast<ULONG_PTR>(hMod) & ~(ULONG_PTR)3);
        auto *pNt = reinterpret_cast<IMAGE_NT_HEADERS *>(pbBase + reinterpret_cast<IMAGE_DOS_HEADER *>(pbBase)->e_lfanew);
        IMAGE_DATA_DIRECTORY const &dir = pNt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        if (dir.VirtualAddress && dir.Size)
            for (auto *pDesc = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(pbBase + dir.VirtualAddress); pDesc->Name;
                 pDesc++)
                todo.push_back(Widen(reinterpret_cast<const char *>(pbBase + pDesc->Name)));
        FreeLibrary(hMod);
    }
    return result;
}

std::string Join(const std::set<std::wstring> &names)
{
    std::string s;
    for (auto const &n : names)
        s += (s.empty() ? "" : " ") + Narrow(n);
    return s.empty() ? "<none>" : s;
}

using Lazy = StubTest;

struct LoadCase
{
    const char *pszName;
    const char *pszStubVar;
    std::vector<std::wstring> args;     // "<out>" stands for a directory of the test's own
    bool fPressBox;                     // the run ends with a box to press
    std::set<std::wstring> needed;      // what the run binds; with their imports, all that may come in
};

// The splash screen binds the window, drawing, picture, stream and COM
// libraries; a box USER32; the certificate CRYPT32.
const std::set<std::wstring> g_Splash = { L"user32.dll", L"gdi32.dll", L"gdiplus.dll", L"shlwapi.dll", L"ole32.dll" };
const std::set<std::wstring> g_Box = { L"user32.dll" };
// What the system's dialog code may load on its own for a box: the
// manifest asks for Common Controls 6, and Wine's dialogs also bring in COM.
const std::set<std::wstring> g_BoxMayLoad = { L"comctl32.dll", L"ole32.dll" };

std::set<std::wstring> Minus(std::set<std::wstring> a, std::set<std::wstring> const &b)
{
    for (auto const &n : b)
        a.erase(n);
    return a;
}

// Everything the run needed came in, and nothing else but what a box may
// bring along.
void ExpectLoaded(std::set<std::wstring> const &loaded, std::set<std::wstring> const &needed, bool fBox,
                  std::string const &output)
{
    std::set<std::wstring> const expected = WithTheirImports(needed);
    EXPECT_EQ(Join(Minus(expected, loaded)), "<none>") << "not loaded; loaded: " << Join(loaded) << "\n" << output;
    std::set<std::wstring> extra = Minus(loaded, expected);
    if (fBox)
        extra = Minus(extra, WithTheirImports(g_BoxMayLoad));
    EXPECT_EQ(Join(extra), "<none>") << "loaded without need; loaded: " << Join(loaded) << "\n" << output;
}

class LazyRuns : public Lazy, public testing::WithParamInterface<LoadCase>
{
};

TEST_P(LazyRuns, LoadOnlyWhatTheRunNeeds)
{
    LoadCase const &c = GetParam();
    std::vector<std::wstring> args = c.args;
    for (auto &a : args)
        if (a == L"<out>")
            a = tmp + L"\\out";
    TracedRun r = RunTraced(StubFromEnv(c.pszStubVar), args, tmp, c.fPressBox);
    EXPECT_EQ(r.exitCode, 0u) << r.output;
    ExpectLoaded(r.lazy, c.needed, c.fPressBox, r.output);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, LazyRuns,
    testing::Values(
        LoadCase{ "SilentExtract", "QOVO_STUB", { L"--silent", L"--extract", L"--path", L"<out>" }, false, {} },
        LoadCase{ "SilentWithoutCertificate", "QOVO_STUB_STUB_CABONLY", { L"--silent", L"--no-silent-cert" },
                  false, {} },
        LoadCase{ "SilentWithCertificate", "QOVO_STUB_STUB_CABONLY", { L"--silent" }, false, { L"crypt32.dll" } },
        LoadCase{ "Interactive", "QOVO_STUB_STUB_CABONLY", {}, false, g_Splash },
        LoadCase{ "InteractiveExtract", "QOVO_STUB", { L"--extract", L"--path", L"<out>" }, true, g_Splash }),
    [](testing::TestParamInfo<LoadCase> const &info) { return std::string(info.param.pszName); });

// The same refusal, once on the console and once in a box: only the box
// brings in USER32, and neither run starts a splash screen.
TEST_F(Lazy, OnlyTheBoxBringsInUser32)
{
    HANDLE hMutex = CreateMutexW(nullptr, FALSE, L"QovoStubInstaller");
    ASSERT_NE(hMutex, nullptr);
    TracedRun silent = RunTraced(StubFromEnv("QOVO_STUB_STUB_CABONLY"), { L"--silent" }, tmp, false);
    TracedRun boxed = RunTraced(StubFromEnv("QOVO_STUB_STUB_CABONLY"), {}, tmp, true);
    CloseHandle(hMutex);

    EXPECT_EQ(silent.exitCode, 1u);
    EXPECT_NE(silent.output.find("Another installer is already running"), std::string::npos) << silent.output;
    ExpectLoaded(silent.lazy, {}, false, silent.output);
    EXPECT_EQ(boxed.exitCode, 1u);
    ExpectLoaded(boxed.lazy, g_Box, true, boxed.output);
}

// A library that cannot be loaded ends the process at its first call: here
// the picture library under the splash screen, disabled for one copy of the
// stub through Wine's per-program library settings (so Wine only).
TEST_F(Lazy, LibraryThatCannotBeLoadedEndsTheRun)
{
    if (!GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
        GTEST_SKIP() << "needs Wine's per-program library settings";
    std::wstring exe = tmp + L"\\qovo-no-gdiplus.exe";
    ASSERT_TRUE(CopyFileW(StubFromEnv("QOVO_STUB_STUB_CABONLY").c_str(), exe.c_str(), FALSE));
    const wchar_t kKey[] = L"Software\\Wine\\AppDefaults\\qovo-no-gdiplus.exe\\DllOverrides";
    HKEY hKey = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &hKey, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(hKey, L"gdiplus", 0, REG_SZ, (const BYTE *)L"", sizeof(wchar_t));   // empty: disabled
    RegCloseKey(hKey);

    RunResult r = RunProgram(exe, {}, Opts());
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Wine\\AppDefaults\\qovo-no-gdiplus.exe");
    EXPECT_EQ(r.exitCode, 1u) << r.out << r.err;
    EXPECT_NE(r.err.find("Lazy loader failed to load \"GDIPLUS.DLL\": ERR_MODULE_NOT_FOUND"), std::string::npos)
        << r.err;
}

} // namespace
