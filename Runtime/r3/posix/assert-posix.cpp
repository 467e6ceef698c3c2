// The error value that an assertion report must leave unchanged on the host.
#include "internal/assert.h"

#include <errno.h>

void rtAssertSaveErrors(RTASSERTERRSTATE *pState)
{
    pState->uMarker = RTASSERT_ERRSTATE_MARKER;
    pState->uLastError = (uint32_t)errno;
    pState->iWsaLastError = RTASSERT_WSA_NOT_INITIALISED;
}

void rtAssertRestoreErrors(const RTASSERTERRSTATE *pState)
{
    if (pState->uMarker != RTASSERT_ERRSTATE_MARKER)
        return;
    errno = (int)pState->uLastError;
}
