// Files and directories of the installer's Windows tests, by their UTF-8
// (here: ANSI) names.
#pragma once

#include <windows.h>

#include <string>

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
