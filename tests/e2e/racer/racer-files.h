// File reads of the hostile programs: whatever the file's sharing allows,
// with every sharing mode granted to others.
#pragma once

#include <windows.h>

#include <string>

// The whole file, or empty when it cannot be opened.
inline std::string ReadAll(const std::wstring &path)
{
    std::string s;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return s;
    char ab[16384];
    DWORD cb = 0;
    while (ReadFile(h, ab, sizeof(ab), &cb, nullptr) && cb)
        s.append(ab, cb);
    CloseHandle(h);
    return s;
}
