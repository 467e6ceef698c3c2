// Files and directories of the installer's Windows tests, by their UTF-8
// (here: ANSI) names.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

inline bool Exists(const std::string &path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Removes path with everything below it; what cannot be removed stays.
inline void RemoveTree(const std::string &path)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((path + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE)
    {
        do
        {
            std::string const name = fd.cFileName;
            if (name == "." || name == "..")
                continue;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path + "\\" + name);
            else
                DeleteFileA((path + "\\" + name).c_str());
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    RemoveDirectoryA(path.c_str());
}

// The bytes of the file at path (empty when it cannot be read), read while
// others may write it.
inline std::string ReadAll(const std::string &path)
{
    std::string bytes;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return bytes;
    char ab[4096];
    DWORD cb = 0;
    while (ReadFile(h, ab, sizeof(ab), &cb, nullptr) && cb)
        bytes.append(ab, cb);
    CloseHandle(h);
    return bytes;
}

// Makes the file at path hold bytes (made, or emptied first); false when it
// cannot be written whole.
inline bool WriteAll(const std::string &path, const std::string &bytes)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD cb = 0;
    bool const fOk = WriteFile(h, bytes.data(), (DWORD)bytes.size(), &cb, nullptr) && cb == bytes.size();
    return CloseHandle(h) && fOk;
}

// A Unix command with the Unix paths of the given Windows ones, run behind
// the run's back; true once done(), polled, says so.
inline bool RunUnixCommand(const char *pszCommand, std::vector<std::string> const &paths,
                           std::function<bool()> const &done)
{
    using PFN = char *(CDECL *)(LPCWSTR);
    auto pfnUnixName = (PFN)(void *)GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
    if (!pfnUnixName)
        return false;
    std::string cmd = pszCommand;
    for (std::string const &path : paths)
    {
        std::wstring const wide(path.begin(), path.end());
        char *psz = pfnUnixName(wide.c_str());
        if (!psz)
            return false;
        cmd += " \"" + std::string(psz) + "\"";
        HeapFree(GetProcessHeap(), 0, psz);
    }
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // The handle of a Unix process does not tell when it ends.
    for (int i = 0; i < 500 && !done(); i++)
        Sleep(10);
    return done();
}
