// System libraries bound on the first call of one of their functions
// instead of through the import table: a run that shows no window never
// loads USER32, a silent run never loads GDI+, and only certificate runs
// load CRYPT32. The window, drawing, memory-stream and COM functions of the
// splash screen are bound the same way, because GDI32, SHLWAPI and OLE32 in
// the import table would bring USER32 into every run.
// Callers use the platform declarations unchanged: a dllimport call goes
// through __imp__F@N, which is the function's slot here, and a plain call
// reaches _F@N, a forwarding entry that jumps through it. Each slot starts
// at its first-call routine, which binds the slot and then jumps on with the
// caller's arguments, return address and registers intact.
#include <pryx/assert.h>
#include <pryx/err.h>
#include <pryx/ldr.h>

#include "internal/win.h"

namespace {

enum LazyLibraryIndex : unsigned
{
    kLazyMsi, kLazyCrypt32, kLazyWs2_32, kLazyUser32, kLazyShell32, kLazyComCtl32, kLazyGdiPlus,
    kLazyGdi32, kLazyShlwapi, kLazyOle32
};

struct LazyLibrary
{
    const char *pszName;
    const char *const *papszFunctions;
    void **const *papSlots;
    unsigned cFunctions;
};

} // namespace

// One function: its first-call routine, its slot and its forwarding entry.
// The routine pushes (library << 16 | function) and enters the common thunk.
#define QOVO_LAZY_FUNCTION(lib, idx, name, cbArgs) \
    __asm__(".text\n" \
            "_qovoLazyFirst_" #name ":\n\t" \
            "pushl $(" #lib " * 65536 + " #idx ")\n\t" \
            "jmp _qovoLazyThunk\n" \
            ".data\n\t.balign 4\n" \
            ".globl __imp__" #name "@" #cbArgs "\n" \
            "__imp__" #name "@" #cbArgs ":\n\t" \
            ".long _qovoLazyFirst_" #name "\n" \
            ".text\n" \
            ".globl _" #name "@" #cbArgs "\n" \
            "_" #name "@" #cbArgs ":\n\t" \
            "jmp *__imp__" #name "@" #cbArgs "\n"); \
    extern "C" void *g_pfnLazySlot_##name __asm__("__imp__" #name "@" #cbArgs);

// Library indexes as plain numbers for the assembler (see LazyLibraryIndex).
QOVO_LAZY_FUNCTION(0, 0, MsiInstallProductW, 8)
QOVO_LAZY_FUNCTION(0, 1, MsiEnableLogW, 12)
QOVO_LAZY_FUNCTION(0, 2, MsiSetInternalUI, 8)
QOVO_LAZY_FUNCTION(1, 0, CertCreateCertificateContext, 12)
QOVO_LAZY_FUNCTION(1, 1, CertOpenStore, 20)
QOVO_LAZY_FUNCTION(1, 2, CertFreeCertificateContext, 4)
QOVO_LAZY_FUNCTION(1, 3, CertAddCertificateContextToStore, 16)
QOVO_LAZY_FUNCTION(1, 4, CertCloseStore, 8)
QOVO_LAZY_FUNCTION(2, 0, WSASetLastError, 4)
QOVO_LAZY_FUNCTION(2, 1, WSAGetLastError, 0)
QOVO_LAZY_FUNCTION(3, 0, MessageBoxW, 16)
QOVO_LAZY_FUNCTION(3, 1, MessageBoxA, 16)
QOVO_LAZY_FUNCTION(3, 2, GetDesktopWindow, 0)
QOVO_LAZY_FUNCTION(3, 3, RegisterClassA, 4)
QOVO_LAZY_FUNCTION(3, 4, CreateWindowExA, 48)
QOVO_LAZY_FUNCTION(3, 5, DestroyWindow, 4)
QOVO_LAZY_FUNCTION(3, 6, DefWindowProcA, 16)
QOVO_LAZY_FUNCTION(3, 7, GetMessageA, 16)
QOVO_LAZY_FUNCTION(3, 8, TranslateMessage, 4)
QOVO_LAZY_FUNCTION(3, 9, DispatchMessageA, 4)
QOVO_LAZY_FUNCTION(3, 10, PostMessageA, 16)
QOVO_LAZY_FUNCTION(3, 11, PostQuitMessage, 4)
QOVO_LAZY_FUNCTION(3, 12, SetTimer, 16)
QOVO_LAZY_FUNCTION(3, 13, KillTimer, 8)
QOVO_LAZY_FUNCTION(3, 14, InvalidateRect, 12)
QOVO_LAZY_FUNCTION(3, 15, BeginPaint, 8)
QOVO_LAZY_FUNCTION(3, 16, EndPaint, 8)
QOVO_LAZY_FUNCTION(3, 17, GetSystemMetrics, 4)
QOVO_LAZY_FUNCTION(3, 18, SetWindowLongA, 12)
QOVO_LAZY_FUNCTION(3, 19, GetWindowLongA, 8)
QOVO_LAZY_FUNCTION(4, 0, CommandLineToArgvW, 8)
QOVO_LAZY_FUNCTION(4, 1, SHFileOperationW, 4)
QOVO_LAZY_FUNCTION(5, 0, InitCommonControlsEx, 4)
QOVO_LAZY_FUNCTION(6, 0, GdipAlloc, 4)
QOVO_LAZY_FUNCTION(6, 1, GdipFree, 4)
QOVO_LAZY_FUNCTION(6, 2, GdiplusStartup, 12)
QOVO_LAZY_FUNCTION(6, 3, GdiplusShutdown, 4)
QOVO_LAZY_FUNCTION(6, 4, GdipLoadImageFromStream, 8)
QOVO_LAZY_FUNCTION(6, 5, GdipLoadImageFromStreamICM, 8)
QOVO_LAZY_FUNCTION(6, 6, GdipCloneImage, 8)
QOVO_LAZY_FUNCTION(6, 7, GdipDisposeImage, 4)
QOVO_LAZY_FUNCTION(6, 8, GdipCreateFromHDC, 8)
QOVO_LAZY_FUNCTION(6, 9, GdipDeleteGraphics, 4)
QOVO_LAZY_FUNCTION(6, 10, GdipDrawImageRectI, 24)
QOVO_LAZY_FUNCTION(6, 11, GdipGetImageWidth, 8)
QOVO_LAZY_FUNCTION(6, 12, GdipGetImageHeight, 8)
QOVO_LAZY_FUNCTION(6, 13, GdipCloneBrush, 8)
QOVO_LAZY_FUNCTION(6, 14, GdipDeleteBrush, 4)
QOVO_LAZY_FUNCTION(6, 15, GdipCreateSolidFill, 8)
QOVO_LAZY_FUNCTION(6, 16, GdipFillEllipseI, 24)
QOVO_LAZY_FUNCTION(6, 17, GdipGraphicsClear, 8)
QOVO_LAZY_FUNCTION(7, 0, CreateCompatibleDC, 4)
QOVO_LAZY_FUNCTION(7, 1, CreateCompatibleBitmap, 12)
QOVO_LAZY_FUNCTION(7, 2, SelectObject, 8)
QOVO_LAZY_FUNCTION(7, 3, BitBlt, 36)
QOVO_LAZY_FUNCTION(7, 4, DeleteObject, 4)
QOVO_LAZY_FUNCTION(7, 5, DeleteDC, 4)
QOVO_LAZY_FUNCTION(8, 0, SHCreateMemStream, 8)
QOVO_LAZY_FUNCTION(9, 0, CoUninitialize, 0)

// The common part of every first-call routine. On entry the stack holds the
// routine's id above the caller's return address. The scratch registers are
// saved, the stack aligned for the resolver, and the id replaced by the
// bound address, so the final ret lands in the real function as if the
// caller had called it directly.
__asm__(".text\n"
        "_qovoLazyThunk:\n\t"
        "pushl %eax\n\t"
        "pushl %ecx\n\t"
        "pushl %edx\n\t"
        "pushl %ebp\n\t"
        "movl %esp, %ebp\n\t"
        "andl $-16, %esp\n\t"
        "subl $12, %esp\n\t"
        "pushl 16(%ebp)\n\t"
        "call _qovoLazyResolve\n\t"
        "movl %eax, 16(%ebp)\n\t"
        "movl %ebp, %esp\n\t"
        "popl %ebp\n\t"
        "popl %edx\n\t"
        "popl %ecx\n\t"
        "popl %eax\n\t"
        "ret\n");

namespace {

const char *const g_apszMsi[] = { "MsiInstallProductW", "MsiEnableLogW", "MsiSetInternalUI" };
void **const g_apMsiSlots[] = { &g_pfnLazySlot_MsiInstallProductW, &g_pfnLazySlot_MsiEnableLogW,
                                &g_pfnLazySlot_MsiSetInternalUI };

const char *const g_apszCrypt32[] = { "CertCreateCertificateContext", "CertOpenStore", "CertFreeCertificateContext",
                                      "CertAddCertificateContextToStore", "CertCloseStore" };
void **const g_apCrypt32Slots[] = { &g_pfnLazySlot_CertCreateCertificateContext, &g_pfnLazySlot_CertOpenStore,
                                    &g_pfnLazySlot_CertFreeCertificateContext,
                                    &g_pfnLazySlot_CertAddCertificateContextToStore, &g_pfnLazySlot_CertCloseStore };

const char *const g_apszWs2_32[] = { "WSASetLastError", "WSAGetLastError" };
void **const g_apWs2_32Slots[] = { &g_pfnLazySlot_WSASetLastError, &g_pfnLazySlot_WSAGetLastError };

const char *const g_apszUser32[] = {
    "MessageBoxW", "MessageBoxA", "GetDesktopWindow", "RegisterClassA", "CreateWindowExA", "DestroyWindow",
    "DefWindowProcA", "GetMessageA", "TranslateMessage", "DispatchMessageA", "PostMessageA", "PostQuitMessage",
    "SetTimer", "KillTimer", "InvalidateRect", "BeginPaint", "EndPaint", "GetSystemMetrics", "SetWindowLongA",
    "GetWindowLongA" };
void **const g_apUser32Slots[] = {
    &g_pfnLazySlot_MessageBoxW, &g_pfnLazySlot_MessageBoxA, &g_pfnLazySlot_GetDesktopWindow,
    &g_pfnLazySlot_RegisterClassA, &g_pfnLazySlot_CreateWindowExA, &g_pfnLazySlot_DestroyWindow,
    &g_pfnLazySlot_DefWindowProcA, &g_pfnLazySlot_GetMessageA, &g_pfnLazySlot_TranslateMessage,
    &g_pfnLazySlot_DispatchMessageA, &g_pfnLazySlot_PostMessageA, &g_pfnLazySlot_PostQuitMessage,
    &g_pfnLazySlot_SetTimer, &g_pfnLazySlot_KillTimer, &g_pfnLazySlot_InvalidateRect, &g_pfnLazySlot_BeginPaint,
    &g_pfnLazySlot_EndPaint, &g_pfnLazySlot_GetSystemMetrics, &g_pfnLazySlot_SetWindowLongA,
    &g_pfnLazySlot_GetWindowLongA };

const char *const g_apszShell32[] = { "CommandLineToArgvW", "SHFileOperationW" };
void **const g_apShell32Slots[] = { &g_pfnLazySlot_CommandLineToArgvW, &g_pfnLazySlot_SHFileOperationW };

const char *const g_apszComCtl32[] = { "InitCommonControlsEx" };
void **const g_apComCtl32Slots[] = { &g_pfnLazySlot_InitCommonControlsEx };

const char *const g_apszGdiPlus[] = {
    "GdipAlloc", "GdipFree", "GdiplusStartup", "GdiplusShutdown", "GdipLoadImageFromStream",
    "GdipLoadImageFromStreamICM", "GdipCloneImage", "GdipDisposeImage", "GdipCreateFromHDC",
    "GdipDeleteGraphics", "GdipDrawImageRectI", "GdipGetImageWidth", "GdipGetImageHeight",
    "GdipCloneBrush", "GdipDeleteBrush", "GdipCreateSolidFill", "GdipFillEllipseI", "GdipGraphicsClear" };
void **const g_apGdiPlusSlots[] = {
    &g_pfnLazySlot_GdipAlloc, &g_pfnLazySlot_GdipFree, &g_pfnLazySlot_GdiplusStartup,
    &g_pfnLazySlot_GdiplusShutdown, &g_pfnLazySlot_GdipLoadImageFromStream,
    &g_pfnLazySlot_GdipLoadImageFromStreamICM, &g_pfnLazySlot_GdipCloneImage, &g_pfnLazySlot_GdipDisposeImage,
    &g_pfnLazySlot_GdipCreateFromHDC, &g_pfnLazySlot_GdipDeleteGraphics, &g_pfnLazySlot_GdipDrawImageRectI,
    &g_pfnLazySlot_GdipGetImageWidth, &g_pfnLazySlot_GdipGetImageHeight, &g_pfnLazySlot_GdipCloneBrush,
    &g_pfnLazySlot_GdipDeleteBrush, &g_pfnLazySlot_GdipCreateSolidFill, &g_pfnLazySlot_GdipFillEllipseI,
    &g_pfnLazySlot_GdipGraphicsClear };

const char *const g_apszGdi32[] = { "CreateCompatibleDC", "CreateCompatibleBitmap", "SelectObject", "BitBlt",
                                    "DeleteObject", "DeleteDC" };
void **const g_apGdi32Slots[] = { &g_pfnLazySlot_CreateCompatibleDC, &g_pfnLazySlot_CreateCompatibleBitmap,
                                  &g_pfnLazySlot_SelectObject, &g_pfnLazySlot_BitBlt, &g_pfnLazySlot_DeleteObject,
                                  &g_pfnLazySlot_DeleteDC };

const char *const g_apszShlwapi[] = { "SHCreateMemStream" };
void **const g_apShlwapiSlots[] = { &g_pfnLazySlot_SHCreateMemStream };

const char *const g_apszOle32[] = { "CoUninitialize" };
void **const g_apOle32Slots[] = { &g_pfnLazySlot_CoUninitialize };

template <size_t N>
constexpr LazyLibrary MakeLibrary(const char *pszName, const char *const (&apszFunctions)[N],
                                  void **const (&apSlots)[N])
{
    return LazyLibrary{ pszName, apszFunctions, apSlots, N };
}

constexpr LazyLibrary g_aLazyLibraries[] = {
    MakeLibrary("MSI.DLL", g_apszMsi, g_apMsiSlots),
    MakeLibrary("CRYPT32.DLL", g_apszCrypt32, g_apCrypt32Slots),
    MakeLibrary("WS2_32.DLL", g_apszWs2_32, g_apWs2_32Slots),
    MakeLibrary("USER32.DLL", g_apszUser32, g_apUser32Slots),
    MakeLibrary("SHELL32.DLL", g_apszShell32, g_apShell32Slots),
    MakeLibrary("COMCTL32.DLL", g_apszComCtl32, g_apComCtl32Slots),
    MakeLibrary("GDIPLUS.DLL", g_apszGdiPlus, g_apGdiPlusSlots),
    MakeLibrary("GDI32.DLL", g_apszGdi32, g_apGdi32Slots),
    MakeLibrary("SHLWAPI.DLL", g_apszShlwapi, g_apShlwapiSlots),
    MakeLibrary("OLE32.DLL", g_apszOle32, g_apOle32Slots),
};
static_assert(RT_ELEMENTS(g_aLazyLibraries) == kLazyOle32 + 1);

// Module-handle cells; each is written whole, so two threads that bind at
// once at worst both load the library and store the same handle.
RTLDRMOD g_ahLazyModules[RT_ELEMENTS(g_aLazyLibraries)];

[[noreturn]] void LazyFatal()
{
    TerminateProcess(GetCurrentProcess(), RTEXITCODE_FAILURE);
    for (;;)
        TerminateProcess(GetCurrentProcess(), RTEXITCODE_FAILURE);
}

} // namespace

extern "C" __attribute__((used)) void *qovoLazyResolve(uint32_t uId)
{
    LazyLibrary const &Lib = g_aLazyLibraries[uId >> 16];
    unsigned const iFunction = uId & 0xffff;

    RTLDRMOD hMod = __atomic_load_n(&g_ahLazyModules[uId >> 16], __ATOMIC_ACQUIRE);
    if (!hMod)
    {
        int rc = RTLdrLoadSystem(Lib.pszName, true /*fNoUnload*/, &hMod);
        if (RT_FAILURE(rc))
        {
            RTAssertMsgSecond("Lazy loader failed to load \"%s\": %Rrc\n", Lib.pszName, rc);
            LazyFatal();
        }
        __atomic_store_n(&g_ahLazyModules[uId >> 16], hMod, __ATOMIC_RELEASE);
    }

    void *pfn = nullptr;
    int rc = RTLdrGetSymbol(hMod, Lib.papszFunctions[iFunction], &pfn);
    if (RT_FAILURE(rc))
    {
        RTAssertMsgSecond("Lazy loader failed to resolve symbol \"%s\" in \"%s\": %Rrc\n",
                          Lib.papszFunctions[iFunction], Lib.pszName, rc);
        LazyFatal();
    }
    __atomic_store_n(Lib.papSlots[iFunction], pfn, __ATOMIC_RELEASE);
    return pfn;
}
