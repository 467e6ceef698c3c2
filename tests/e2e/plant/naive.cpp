// The control for the planting test: a program that loads libraries the
// plain way, by name through the default search order, as a program that
// takes no care does. Whatever is planted where that search looks first
// gets loaded here.
//
//   qovo-plant-naive <name>...    (names without ".dll")
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t **argv)
{
    for (int i = 1; i < argc; i++)
    {
        std::wstring const name = std::wstring(argv[i]) + L".dll";
        HMODULE hMod = LoadLibraryW(name.c_str());
        wchar_t wszPath[MAX_PATH] = L"-";
        if (hMod)
            GetModuleFileNameW(hMod, wszPath, MAX_PATH);
        std::printf("%ls %ls\n", name.c_str(), hMod ? wszPath : L"not loaded");
    }
    return 0;
}
