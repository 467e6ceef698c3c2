// The floor for extraction: a plain Windows program that writes a file's
// bytes to a new file, reads them back in 64 KiB blocks and compares, which
// is the least any extractor with a read-back check must do.
//   writeread.exe <source> <destination>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

int wmain(int argc, wchar_t **argv)
{
    if (argc != 3)
        return 2;
    HANDLE hSrc = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    LARGE_INTEGER cb;
    if (hSrc == INVALID_HANDLE_VALUE || !GetFileSizeEx(hSrc, &cb))
        return 1;
    std::vector<char> data((size_t)cb.QuadPart);
    DWORD cbRead;
    ReadFile(hSrc, data.data(), (DWORD)data.size(), &cbRead, nullptr);
    CloseHandle(hSrc);

    LARGE_INTEGER freq, t0, t1;
    QueryPerformanceFrequency(&freq);
    QueryPerformanceCounter(&t0);
    HANDLE hDst = CreateFileW(argv[2], GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD cbDone;
    if (hDst == INVALID_HANDLE_VALUE || !WriteFile(hDst, data.data(), (DWORD)data.size(), &cbDone, nullptr))
        return 1;
    CloseHandle(hDst);
    HANDLE hBack = CreateFileW(argv[2], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    static char s_abBlock[65536];
    for (size_t off = 0; off < data.size(); off += sizeof(s_abBlock))
    {
        DWORD cbBlock = (DWORD)(data.size() - off < sizeof(s_abBlock) ? data.size() - off : sizeof(s_abBlock));
        if (!ReadFile(hBack, s_abBlock, cbBlock, &cbDone, nullptr) || cbDone != cbBlock
            || memcmp(s_abBlock, data.data() + off, cbBlock) != 0)
            return 1;
    }
    CloseHandle(hBack);
    QueryPerformanceCounter(&t1);
    printf("write+read+compare: %.3f s\n", (double)(t1.QuadPart - t0.QuadPart) / freq.QuadPart);
    return 0;
}
