// The thread's error values saved around an assertion report.
#pragma once

#include <pryx/types.h>

inline constexpr uint32_t RTASSERT_ERRSTATE_MARKER = UINT32_C(0x19520117);
// Windows Sockets' "not initialised" value, kept when the socket error value
// cannot be read.
inline constexpr int32_t RTASSERT_WSA_NOT_INITIALISED = 10093;

struct RTASSERTERRSTATE
{
    uint32_t uMarker;     // RTASSERT_ERRSTATE_MARKER once saved
    uint32_t uLastError;  // the Windows last-error value (errno on the host)
    int32_t iWsaLastError; // the Windows Sockets last-error value
};

// Saves the calling thread's error values into *pState.
void rtAssertSaveErrors(RTASSERTERRSTATE *pState);
// Restores them; does nothing unless *pState holds the marker.
void rtAssertRestoreErrors(const RTASSERTERRSTATE *pState);
