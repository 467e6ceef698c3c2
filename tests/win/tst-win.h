// What the Windows suites share: the runtime started once per program,
// bounded polling, UTF-8/UTF-16 conversion with the platform's own calls,
// and removal of a directory tree.
#pragma once

#include <gtest/gtest.h>

#include <pryx/err.h>
#include <pryx/initterm.h>
#include <pryx/thread.h>

#include <windows.h>

#include <string>

namespace tstwin
{

// Starts the runtime before the first test of the program (plain
// RTR3InitForExe flags: without RTR3INIT_F_SYSTEM32_ONLY, so that a plain
// LoadLibraryW still looks beside the executable). A suite that needs it
// registers it: ::testing::AddGlobalTestEnvironment(new tstwin::RuntimeEnv).
class RuntimeEnv : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_EQ(RTR3InitForExe(0, nullptr, 0), SUCCESS); }
};

// Polls until pred() holds, for about 20 s at most, so that a broken
// primitive fails the test instead of hanging it. Returns the last answer.
template <typename F>
bool WaitUntil(F pred)
{
    for (int i = 0; i < 20000; i++)
    {
        if (pred())
            return true;
        RTThreadSleep(1);
    }
    return pred();
}

// True under Wine, whose ntdll has an export that Windows lacks.
inline bool IsWine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

inline std::string Utf8(const std::wstring &wstr)
{
    if (wstr.empty())
        return std::string();
    int const cb = WideCharToMultiByte(CP_UTF8, 0, wstr.c_str(), (int)wstr.size(), nullptr, 0, nullptr, nullptr);
    std::string str((size_t)(cb > 0 ? cb : 0), '\0');
    if (cb > 0)
        WideCharToMultiByte(CP_UTF8, 0, wstr.c_str(), (int)wstr.size(), &str[0], cb, nullptr, nullptr);
    return str;
}

// fFlags as MultiByteToWideChar takes them: with MB_ERR_INVALID_CHARS,
// text that is not UTF-8 gives an empty string.
inline std::wstring Utf16(const std::string &str, DWORD fFlags = 0)
{
    if (str.empty())
        return std::wstring();
    int const cwc = MultiByteToWideChar(CP_UTF8, fFlags, str.c_str(), (int)str.size(), nullptr, 0);
    std::wstring wstr((size_t)(cwc > 0 ? cwc : 0), L'\0');
    if (cwc > 0)
        MultiByteToWideChar(CP_UTF8, fFlags, str.c_str(), (int)str.size(), &wstr[0], cwc);
    return wstr;
}

// Removes wstrDir and everything below it, read-only files included. Give
// the long form ("\\?\C:\...") for trees deeper than MAX_PATH.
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

} // namespace tstwin
