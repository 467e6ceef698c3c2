// Scratch directories and UTF-8/UTF-16 helpers for the file and directory
// suites. Each suite works below its own fresh directory in %TEMP%.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include <pryx/win.h>

namespace tstfile
{
inline std::string ToUtf8(const std::wstring &wstr)
{
    if (wstr.empty())
        return std::string();
    int const cb = WideCharToMultiByte(CP_UTF8, 0, wstr.c_str(), (int)wstr.size(), nullptr, 0, nullptr, nullptr);
    std::string str((size_t)cb, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wstr.c_str(), (int)wstr.size(), &str[0], cb, nullptr, nullptr);
    return str;
}

inline std::wstring ToUtf16(const std::string &str)
{
    if (str.empty())
        return std::wstring();
    int const cwc = MultiByteToWideChar(CP_UTF8, 0, str.c_str(), (int)str.size(), nullptr, 0);
    std::wstring wstr((size_t)cwc, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, str.c_str(), (int)str.size(), &wstr[0], cwc);
    return wstr;
}

// Long-path form for the helpers, so that deep trees can be removed too.
inline std::wstring LongForm(const std::string &strPath)
{
    std::wstring wstr = ToUtf16(strPath);
    if (wstr.compare(0, 4, L"\\\\?\\") == 0)
        return wstr;
    return L"\\\\?\\" + wstr;
}

inline void RemoveTree(const std::wstring &wstrDir)
{
    WIN32_FIND_DATAW Data;
    HANDLE hFind = FindFirstFileW((wstrDir + L"\\*").c_str(), &Data);
    if (hFind != INVALID_HANDLE_VALUE)
    {
        do
        {
            std::wstring const wstrName = Data.cFileName;
            if (wstrName == L"." || wstrName == L"..")
                continue;
            std::wstring const wstrChild = wstrDir + L"\\" + wstrName;
            SetFileAttributesW(wstrChild.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(wstrChild);
            else
                DeleteFileW(wstrChild.c_str());
        } while (FindNextFileW(hFind, &Data));
        FindClose(hFind);
    }
    RemoveDirectoryW(wstrDir.c_str());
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
        std::wstring wstrName = ToUtf16(pInfo->test_suite_name()) + L"-" + ToUtf16(pInfo->name());
        for (wchar_t &wc : wstrName)
            if (wc == L'/')
                wc = L'_';
        std::wstring wstrDir = wstrBase + L"\\pryx-" + wstrName + L"-" + std::to_wstring(GetCurrentProcessId());
        RemoveTree(L"\\\\?\\" + wstrDir);
        ASSERT_TRUE(CreateDirectoryW(wstrDir.c_str(), nullptr)) << GetLastError();
        m_strDir = ToUtf8(wstrDir);
    }

    void TearDown() override { RemoveTree(LongForm(m_strDir)); }

    std::string Path(const std::string &strName) const { return m_strDir + "\\" + strName; }

    std::string m_strDir;
};
} // namespace tstfile
