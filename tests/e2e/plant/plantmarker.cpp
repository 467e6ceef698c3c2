// Planted under the name of a system DLL, beside a program or in its
// current directory: it has none of that DLL's exports, only a DllMain that
// leaves "<its own path>.loaded" naming the program that loaded it. It
// imports nothing but KERNEL32, so that it loads whichever name it has.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID)
{
    if (dwReason != DLL_PROCESS_ATTACH)
        return TRUE;
    wchar_t wszMarker[MAX_PATH + 8];
    DWORD cwc = GetModuleFileNameW(hInstance, wszMarker, MAX_PATH);
    if (!cwc || cwc >= MAX_PATH)
        return TRUE;
    const wchar_t wszSuffix[] = L".loaded";
    for (unsigned i = 0; i < sizeof(wszSuffix) / sizeof(wchar_t); i++)
        wszMarker[cwc + i] = wszSuffix[i];
    wchar_t wszHost[MAX_PATH];
    DWORD const cwcHost = GetModuleFileNameW(nullptr, wszHost, MAX_PATH);
    HANDLE h = CreateFileW(wszMarker, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE)
    {
        DWORD cb;
        WriteFile(h, wszHost, cwcHost * sizeof(wchar_t), &cb, nullptr);
        CloseHandle(h);
    }
    return TRUE;
}
