// Scratch directories and file helpers for the file and directory suites.
// Each suite works below its own fresh directory in %TEMP%.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include <pryx/win.h>
#include "tst-win.h"

namespace tstfile
{
using tstwin::RemoveTree;
using tstwin::Utf16;
using tstwin::Utf8;

// Long-path form for the helpers, so that deep trees can be removed too.
inline std::wstring LongForm(const std::string &strPath)
{
    std::wstring wstr = Utf16(strPath);
    if (wstr.compare(0, 4, L"\\\\?\\") == 0)
        return wstr;
    return L"\\\\?\\" + wstr;
}

inline bool PathExists(const std::string &strPath)
{
    return GetFileAttributesW(LongForm(strPath).c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline DWORD Attributes(const std::string &strPath) { return GetFileAttributesW(LongForm(strPath).c_str()); }

// Writes cb bytes of a pattern into a new file with plain Win32 calls.
inline void MakeFile(const std::string &strPath, size_t cb = 0)
{
    HANDLE h = CreateFileW(LongForm(strPath).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << strPath << " " << GetLastError();
    std::string str(cb, 'x');
    DWORD cbWritten = 0;
    if (cb)
    {
        ASSERT_TRUE(WriteFile(h, str.data(), (DWORD)cb, &cbWritten, nullptr));
    }
    CloseHandle(h);
}

inline void MakeDir(const std::string &strPath)
{
    ASSERT_TRUE(CreateDirectoryW(LongForm(strPath).c_str(), nullptr)) << strPath << " " << GetLastError();
}

// Whether the file system keeps FILE_ATTRIBUTE_NOT_CONTENT_INDEXED. Windows
// does; Wine accepts the attribute and drops it.
inline bool FsKeepsNotContentIndexed(const std::string &strDir)
{
    std::wstring const wstrProbe = LongForm(strDir + "\\indexing-probe");
    HANDLE h = CreateFileW(wstrProbe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    bool const fKept = SetFileAttributesW(wstrProbe.c_str(), FILE_ATTRIBUTE_NOT_CONTENT_INDEXED)
                       && (GetFileAttributesW(wstrProbe.c_str()) & FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    DeleteFileW(wstrProbe.c_str());
    return fKept;
}

// Creates a symbolic link; false when the platform cannot make one (Wine's
// CreateSymbolicLinkW reports success and creates nothing).
inline bool MakeSymlink(const std::string &strLink, const std::string &strTarget, DWORD fFlags)
{
    return CreateSymbolicLinkW(LongForm(strLink).c_str(), LongForm(strTarget).c_str(), fFlags)
           && GetFileAttributesW(LongForm(strLink).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The Unix path of a Windows one under Wine; empty elsewhere.
inline std::string UnixPath(const std::string &strPath)
{
    using PFNUNIXNAME = char *(CDECL *)(LPCWSTR);
    auto const pfn = (PFNUNIXNAME)(void *)GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
    if (!pfn)
        return std::string();
    char *psz = pfn(LongForm(strPath).c_str());
    if (!psz)
        return std::string();
    std::string const str = psz;
    HeapFree(GetProcessHeap(), 0, psz);
    return str;
}

// Starts a Unix program under Wine (the command line names it by its Windows
// path, Z:\bin\...). Its process handle says nothing about its end: the
// caller waits for the effect.
inline bool StartUnixProgram(std::wstring wstrCmd)
{
    STARTUPINFOW Si = {};
    Si.cb = sizeof(Si);
    PROCESS_INFORMATION Pi = {};
    if (!CreateProcessW(nullptr, &wstrCmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Si, &Pi))
        return false;
    CloseHandle(Pi.hThread);
    CloseHandle(Pi.hProcess);
    return true;
}

// Plants a Unix symbolic link at strLink that leads to strTarget (Wine only:
// Wine has no Windows call that makes one) and waits for the link to lead
// there. False where it cannot be made.
inline bool MakeUnixLink(const std::string &strLink, const std::string &strTarget)
{
    std::string const strUnixTarget = UnixPath(strTarget);
    std::string const strUnixLink = UnixPath(strLink);
    if (strUnixTarget.empty() || strUnixLink.empty())
        return false;
    if (!StartUnixProgram(L"Z:\\bin\\ln -sfn \"" + Utf16(strUnixTarget) + L"\" \"" + Utf16(strUnixLink) + L"\""))
        return false;
    return tstwin::WaitUntil([&] { return PathExists(strLink); });
}

// Removes a scratch tree. Wine's Windows calls cannot remove a Unix link (they
// reach what it leads to, and a dangling one is invisible but keeps its
// directory from being removed): what they leave goes with a Unix rm.
inline void RemoveScratch(const std::string &strDir)
{
    RemoveTree(LongForm(strDir));
    if (!PathExists(strDir))
        return;
    std::string const strUnix = UnixPath(strDir);
    if (!strUnix.empty() && StartUnixProgram(L"Z:\\bin\\rm -rf \"" + Utf16(strUnix) + L"\""))
        tstwin::WaitUntil([&] { return !PathExists(strDir); });
}

// A fresh directory below %TEMP% for one suite, removed with everything in it.
class ScratchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wchar_t wszTemp[MAX_PATH + 1];
        DWORD const cwc = GetTempPathW(MAX_PATH + 1, wszTemp);
        ASSERT_GT(cwc, 0u);
        std::wstring wstrBase = wszTemp;
        if (!wstrBase.empty() && wstrBase.back() == L'\\')
            wstrBase.pop_back();
        const ::testing::TestInfo *pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
        std::wstring wstrName = Utf16(pInfo->test_suite_name()) + L"-" + Utf16(pInfo->name());
        for (wchar_t &wc : wstrName)
            if (wc == L'/')
                wc = L'_';
        std::wstring wstrDir = wstrBase + L"\\pryx-" + wstrName + L"-" + std::to_wstring(GetCurrentProcessId());
        m_strDir = Utf8(wstrDir);
        RemoveScratch(m_strDir);
        ASSERT_TRUE(CreateDirectoryW(wstrDir.c_str(), nullptr)) << GetLastError();
    }

    void TearDown() override { RemoveScratch(m_strDir); }

    std::string Path(const std::string &strName) const { return m_strDir + "\\" + strName; }

    std::string m_strDir;
};
} // namespace tstfile
