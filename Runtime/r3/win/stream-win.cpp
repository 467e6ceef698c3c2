// Windows back end of the streams: the standard handles and the console
// check, the file layer, and the registration of the stream terminator.
#include <pryx/err.h>

#include "internal/stream.h"
#include <pryx/win.h>

namespace
{

// Runs at process end after the exit handlers (see the start-up).
__attribute__((section(".CRT$XTU"), used)) void (*const g_pfnStreamTerm)(void) = rtStreamTerm;

} // namespace

RTFILE rtStrmNativeStdHandle(int iStream, bool *pfRedirected)
{
    *pfRedirected = false;
    static const DWORD s_aidStd[] = { STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE };
    if (iStream < 0 || (size_t)iStream >= RT_ELEMENTS(s_aidStd))
        return NIL_RTFILE;
    HANDLE const hNative = GetStdHandle(s_aidStd[iStream]);
    if (!hNative || hNative == INVALID_HANDLE_VALUE)
        return NIL_RTFILE;
    RTFILE hFile = NIL_RTFILE;
    if (RT_FAILURE(RTFileFromNative(&hFile, (intptr_t)hNative)))
        return NIL_RTFILE;
    DWORD fMode = 0;
    *pfRedirected = !GetConsoleMode(hNative, &fMode);
    return hFile;
}

int rtStrmNativeOpen(const char *pszFilename, uint64_t fOpen, RTFILE *phFile)
{
    return RTFileOpenEx(pszFilename, fOpen, phFile, nullptr);
}

int rtStrmNativeWrite(RTFILE hFile, const void *pv, size_t cb)
{
    return RTFileWrite(hFile, pv, cb, nullptr);
}

int rtStrmNativeClose(RTFILE hFile)
{
    return RTFileClose(hFile);
}
