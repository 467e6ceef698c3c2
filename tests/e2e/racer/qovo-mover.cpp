// A hostile process of the same user that leaves the package alone and
// moves the way to it instead, once the installer has written and checked
// it: it waits until a file <name> somewhere below <watch> holds exactly
// <original>, waits <delay> milliseconds more, and then either
//  - rename: renames the directory <moved> (a parent of the extraction
//    directory) aside and builds a tree of its own at its old path, with
//    <substitute> under the package's name where the package was; or
//  - relink: points the symbolic link <link> (a Unix path; Wine has no
//    Windows call that makes links) at <target> (a Unix path), where a
//    tree with the substitute waits.
//
//   qovo-mover rename <watch> <name> <original> <substitute> <delay> <ready-event> <stop-event> <moved>
//   qovo-mover relink <watch> <name> <original> <substitute> <delay> <ready-event> <stop-event> <link> <target>
//
// It prints "found=0|1", "attacked=0|1" and "winError=<Windows error>" of the
// attack on standard output.
#include "racer-files.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

bool WriteAll(const std::wstring &path, const std::string &bytes)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD cb = 0;
    bool const ok = WriteFile(h, bytes.data(), (DWORD)bytes.size(), &cb, nullptr) && cb == bytes.size();
    CloseHandle(h);
    return ok;
}

// The first file <name> below dir (two levels at most) that holds original.
std::wstring Find(const std::wstring &dir, const std::wstring &name, const std::string &original, int depth)
{
    std::wstring const candidate = dir + L"\\" + name;
    if (ReadAll(candidate) == original)
        return candidate;
    if (depth == 0)
        return {};
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return {};
    std::wstring found;
    do
        if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && fd.cFileName[0] != '.')
            found = Find(dir + L"\\" + fd.cFileName, name, original, depth - 1);
    while (found.empty() && FindNextFileW(h, &fd));
    FindClose(h);
    return found;
}

// Every directory of path below root, made anew.
void MakeDirs(const std::wstring &root, const std::wstring &path)
{
    CreateDirectoryW(root.c_str(), nullptr);
    for (size_t off = root.size() + 1; (off = path.find(L'\\', off)) != std::wstring::npos; off++)
        CreateDirectoryW(path.substr(0, off).c_str(), nullptr);
}

DWORD Relink(const std::wstring &link, const std::wstring &target)
{
    // "ln -sfn" replaces the link itself, not what it points at.
    std::wstring cmd = L"Z:\\bin\\ln -sfn \"" + target + L"\" \"" + link + L"\"";
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return GetLastError();
    // The handle of a Unix process does not tell when it ends; ln is done
    // within milliseconds.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    std::wstring const mode = argc > 1 ? argv[1] : L"";
    if (!((mode == L"rename" && argc == 10) || (mode == L"relink" && argc == 11)))
    {
        std::fprintf(stderr, "usage: qovo-mover rename|relink <watch> <name> <original> <substitute> <delay> "
                             "<ready-event> <stop-event> <moved> | <link> <target>\n");
        return 2;
    }
    std::wstring const watch = argv[2], name = argv[3];
    std::string const original = ReadAll(argv[4]), substitute = ReadAll(argv[5]);
    DWORD const msDelay = (DWORD)_wtoi(argv[6]);
    HANDLE hReady = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[7]);
    HANDLE hStop = OpenEventW(SYNCHRONIZE, FALSE, argv[8]);
    if (original.empty() || substitute.empty() || !hReady || !hStop)
    {
        std::fprintf(stderr, "qovo-mover: cannot read the packages or open the events: %lu\n", GetLastError());
        return 2;
    }
    SetEvent(hReady);

    std::wstring found;
    while (found.empty() && WaitForSingleObject(hStop, 0) != WAIT_OBJECT_0)
        found = Find(watch, name, original, 2);
    bool fAttacked = false;
    DWORD dwError = 0;
    if (!found.empty())
    {
        Sleep(msDelay);
        if (mode == L"rename")
        {
            std::wstring const moved = argv[9];
            if (MoveFileW(moved.c_str(), (moved + L".racer-moved").c_str()))
            {
                fAttacked = true;
                MakeDirs(moved, found);
                WriteAll(found, substitute);
            }
            else
                dwError = GetLastError();
        }
        else
        {
            dwError = Relink(argv[9], argv[10]);
            fAttacked = dwError == 0;
        }
    }
    std::printf("found=%d\nattacked=%d\nwinError=%lu\n", !found.empty(), fAttacked, dwError);
    return 0;
}
