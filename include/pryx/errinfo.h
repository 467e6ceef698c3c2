// Extended error information: a status plus a message text in a buffer that
// the caller provides. Functions that take a PRTERRINFO (which may be null)
// reset it first and fill it when they fail.
#pragma once

#include <pryx/types.h>

inline constexpr uint32_t RTERRINFO_FLAGS_SET = 0x4;           // a status and message are stored
inline constexpr uint32_t RTERRINFO_FLAGS_MAGIC = 0xBABE0000;  // upper half of every initialised record

struct RTERRINFO
{
    uint32_t fFlags;
    int32_t rc;
    char *pszMsg;   // caller's buffer, always terminated (may be null when cbMsg is 0)
    size_t cbMsg;   // its size in bytes
};
typedef RTERRINFO *PRTERRINFO;
typedef const RTERRINFO *PCRTERRINFO;

// A record with a buffer of its own, for the caller's stack.
struct RTERRINFOSTATIC
{
    RTERRINFO Core;
    char szMsg[3072];
};

// Sets the record up over pszMsg/cbMsg, cleared. Returns pErrInfo.
PRTERRINFO RTErrInfoInit(PRTERRINFO pErrInfo, char *pszMsg, size_t cbMsg);
// Sets the record up over its own buffer, cleared. Returns &pStatic->Core.
PRTERRINFO RTErrInfoInitStatic(RTERRINFOSTATIC *pStatic);
// Clears the flag, the status and the message.
void RTErrInfoClear(PRTERRINFO pErrInfo);
// Stores rc and a copy of pszMsg (cut to the buffer). A null pErrInfo is
// allowed. Returns rc, so a failing function can end with "return RTErrInfoSet(...)".
int RTErrInfoSet(PRTERRINFO pErrInfo, int rc, const char *pszMsg);
// As RTErrInfoSet with a formatted message.
int RTErrInfoSetF(PRTERRINFO pErrInfo, int rc, const char *pszFormat, ...);
int RTErrInfoSetV(PRTERRINFO pErrInfo, int rc, const char *pszFormat, va_list va);
// Whether a status and message are stored.
inline bool RTErrInfoIsSet(PCRTERRINFO pErrInfo)
{
    return pErrInfo && (pErrInfo->fFlags & RTERRINFO_FLAGS_SET);
}
