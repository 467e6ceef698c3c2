// The error values that an assertion report must leave unchanged on Windows:
// the last-error value and, when Windows Sockets is available, its own.
#include "internal/assert.h"
#include "internal/initterm-win.h"

void rtAssertSaveErrors(RTASSERTERRSTATE *pState)
{
    pState->uMarker = RTASSERT_ERRSTATE_MARKER;
    pState->uLastError = GetLastError();
    PFNWSAGETLASTERROR const pfnWSAGetLastError = g_pfnWSAGetLastError;
    pState->iWsaLastError = pfnWSAGetLastError ? pfnWSAGetLastError() : RTASSERT_WSA_NOT_INITIALISED;
}

void rtAssertRestoreErrors(const RTASSERTERRSTATE *pState)
{
    if (pState->uMarker != RTASSERT_ERRSTATE_MARKER)
        return;
    PFNWSASETLASTERROR const pfnWSASetLastError = g_pfnWSASetLastError;
    if (pState->iWsaLastError != RTASSERT_WSA_NOT_INITIALISED && pfnWSASetLastError)
        pfnWSASetLastError(pState->iWsaLastError);
    SetLastError(pState->uLastError);
}
