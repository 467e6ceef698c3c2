// Entry point of an executable built without the C runtime: records the
// executable path, runs the static initialisers, turns the UTF-16 command
// line of the process parameters into a UTF-8 argument vector, calls main
// and ends the process with main's result.
#include <pryx/err.h>
#include <pryx/getopt.h>
#include <pryx/message.h>
#include <pryx/utf16.h>

#include "internal/nocrt.h"
#include <pryx/win.h>

extern int main(int cArgs, char **papszArgs, char **papszEnv);

namespace
{

typedef NTSTATUS(NTAPI *PFNNTPROTECTVIRTUALMEMORY)(HANDLE, PVOID *, PSIZE_T, ULONG, PULONG);

// NT 3.1 leaves the part of a section between its raw size and its virtual
// size uninitialised instead of zeroing it.
void rtNoCrtZeroSectionTails(void)
{
    DWORD const dwVersion = GetVersion();
    if ((dwVersion & 0xff) != 3 || ((dwVersion >> 8) & 0xff) >= 50)
        return;

    uint8_t *pbImage = (uint8_t *)GetModuleHandleW(NULL);
    IMAGE_DOS_HEADER const *pDosHdr = (IMAGE_DOS_HEADER const *)pbImage;
    IMAGE_NT_HEADERS const *pNtHdrs = (IMAGE_NT_HEADERS const *)(pbImage + pDosHdr->e_lfanew);
    IMAGE_SECTION_HEADER const *paSections = IMAGE_FIRST_SECTION(pNtHdrs);
    PFNNTPROTECTVIRTUALMEMORY pfnNtProtectVirtualMemory = nullptr;
    HMODULE const hModNtDll = GetModuleHandleW(L"ntdll.dll");
    if (hModNtDll)
        pfnNtProtectVirtualMemory =
            (PFNNTPROTECTVIRTUALMEMORY)(void *)GetProcAddress(hModNtDll, "NtProtectVirtualMemory");

    for (unsigned i = 0; i < pNtHdrs->FileHeader.NumberOfSections; i++)
    {
        IMAGE_SECTION_HEADER const *pSect = &paSections[i];
        if (pSect->Misc.VirtualSize <= pSect->SizeOfRawData)
            continue;
        uint8_t *pbTail = pbImage + pSect->VirtualAddress + pSect->SizeOfRawData;
        size_t const cbTail = pSect->Misc.VirtualSize - pSect->SizeOfRawData;
        bool const fWritable = (pSect->Characteristics & IMAGE_SCN_MEM_WRITE) != 0;
        ULONG fOldProt = 0;
        PVOID pvProt = pbTail;
        SIZE_T cbProt = cbTail;
        if (!fWritable)
        {
            if (!pfnNtProtectVirtualMemory
                || pfnNtProtectVirtualMemory(GetCurrentProcess(), &pvProt, &cbProt, PAGE_READWRITE, &fOldProt) < 0)
                continue;
        }
        __builtin_memset(pbTail, 0, cbTail);
        if (!fWritable)
        {
            ULONG fIgnored;
            pvProt = pbTail;
            cbProt = cbTail;
            pfnNtProtectVirtualMemory(GetCurrentProcess(), &pvProt, &cbProt, fOldProt, &fIgnored);
        }
    }
}

PPEB rtNoCrtCurrentPeb(void)
{
    PTEB pTeb;
#if defined(__x86_64__)
    __asm__("movq %%gs:0x30, %0" : "=r"(pTeb));
#else
    __asm__("movl %%fs:0x18, %0" : "=r"(pTeb));
#endif
    return pTeb->ProcessEnvironmentBlock;
}

[[noreturn]] __attribute__((noinline)) void rtNoCrtExeMain(void)
{
    initProcExecPath();

    int const rcInit = rtNoCrtRunInitializers();
    if (rcInit != 0)
    {
        rtNoCrtWriteLiteral("A C static initializor failed (");
        rtNoCrtWriteDecHex((uint32_t)rcInit);
        rtNoCrtWriteLiteral("\r\n");
        rtNoCrtExit(rcInit, false);
    }

    PPEB const pPeb = rtNoCrtCurrentPeb();
    PRTL_USER_PROCESS_PARAMETERS const pParams = pPeb ? pPeb->ProcessParameters : nullptr;
    if (!pParams)
    {
        rtNoCrtWriteLiteral("No command line\r\n");
        rtNoCrtExit(RTEXITCODE_INIT, true);
    }

    char *pszCmdLine = nullptr;
    int rc = RTUtf16ToUtf8Ex((PCRTUTF16)pParams->CommandLine.Buffer, pParams->CommandLine.Length / sizeof(RTUTF16),
                             &pszCmdLine, 0, nullptr, "Runtime/r3/win/nocrt/nocrt-startup-exe-win");
    if (RT_FAILURE(rc))
    {
        rtNoCrtWriteStatus("Failed to convert command line to UTF-8: ",
                           sizeof("Failed to convert command line to UTF-8: ") - 1, rc);
        rtNoCrtExit(RTEXITCODE_INIT, true);
    }

    char **papszArgs = nullptr;
    int cArgs = 0;
    rc = RTGetOptArgvFromCmdLine(&papszArgs, &cArgs, pszCmdLine, RTOPTARGV_MS_STYLE | RTOPTARGV_MODIFY_INPUT,
                                 nullptr);
    if (RT_FAILURE(rc))
    {
        rtNoCrtWriteStatus("Error parsing command line: ", sizeof("Error parsing command line: ") - 1, rc);
        rtNoCrtExit(RTEXITCODE_INIT, true);
    }

    rtNoCrtExit(main(cArgs, papszArgs, nullptr), true);
}

} // namespace

// The image's entry point. The stack-protection value changes here, so this
// frame carries no protection of its own; the rest runs in a separate frame.
extern "C" [[noreturn]] __attribute__((no_stack_protector, force_align_arg_pointer)) void rtNoCrtExeEntry(void)
{
    rtNoCrtZeroSectionTails();
    rtNoCrtInitStackGuard();
    rtNoCrtExeMain();
}
