// Which Windows the 32-bit installer runs on, not what it is itself.
#include "QovoStubHostArch.h"
#include "QovoStubMessages.h"
#include "QovoStubPackages.h"

#include <pryx/win.h>

// IsWow64Process2 is asked first because it names the host's machine outright; IsWow64Process is
// the fallback where kernel32.dll lacks it. Both are looked up at run time, since a static import
// would keep the executable from starting on a Windows without them. Every failed query or unknown
// machine prints an error and yields QOVO_ARCH_X86.
uint32_t GetHostArchitecture()
{
    HMODULE hKernel32 = GetModuleHandleW(L"kernel32.dll");
    typedef BOOL(WINAPI * PFNISWOW64PROCESS2)(HANDLE, USHORT *, USHORT *);
    typedef BOOL(WINAPI * PFNISWOW64PROCESS)(HANDLE, BOOL *);
    auto pfnIsWow64Process2 = (PFNISWOW64PROCESS2)(void *)GetProcAddress(hKernel32, "IsWow64Process2");
    if (pfnIsWow64Process2)
    {
        USHORT uProcess = 0;
        USHORT uNative = 0;
        if (!pfnIsWow64Process2(GetCurrentProcess(), &uProcess, &uNative))
        {
            PrintError("IsWow64Process2 failed: %u", GetLastError());
            return QOVO_ARCH_X86;
        }
        switch (uNative)
        {
            case IMAGE_FILE_MACHINE_AMD64: return QOVO_ARCH_AMD64;
            case IMAGE_FILE_MACHINE_ARM64: return QOVO_ARCH_ARM64;
            case IMAGE_FILE_MACHINE_I386: return QOVO_ARCH_X86;
        }
        PrintError("IsWow64Process2 return unknown host machine value: %#x (wow machine %#x)", uNative, uProcess);
        return QOVO_ARCH_X86;
    }

    auto pfnIsWow64Process = (PFNISWOW64PROCESS)(void *)GetProcAddress(hKernel32, "IsWow64Process");
    if (pfnIsWow64Process)
    {
        BOOL fWow64 = TRUE;
        if (!pfnIsWow64Process(GetCurrentProcess(), &fWow64))
        {
            PrintError("IsWow64Process failed: %u\n", GetLastError());
            return QOVO_ARCH_X86;
        }
        // This call tells only that a 32-bit process runs on a 64-bit Windows, not which kind, so
        // ARM64 can come from the branch above alone.
        return fWow64 ? QOVO_ARCH_AMD64 : QOVO_ARCH_X86;
    }
    PrintError("Neither IsWow64Process nor IsWow64Process2 was found!");
    return QOVO_ARCH_X86;
}
