/*
 * Keeps a status code and an optional message in a record whose text buffer belongs to the caller.
 * A record must go through RTErrInfoInit before other calls use it; the setters then overwrite
 * status and text and mark the record as set, until RTErrInfoClear resets it.
 */
#include <pryx/errinfo.h>
#include <pryx/strformat.h>
#include <pryx/string.h>

PRTERRINFO RTErrInfoInit(PRTERRINFO pErrInfo, char *pszMsg, size_t cbMsg)
{
    pErrInfo->pszMsg = pszMsg;
    pErrInfo->cbMsg = pszMsg ? cbMsg : 0;
    // The format types print only records that carry the magic.
    pErrInfo->fFlags = RTERRINFO_FLAGS_MAGIC;
    RTErrInfoClear(pErrInfo);
    return pErrInfo;
}

PRTERRINFO RTErrInfoInitStatic(RTERRINFOSTATIC *pStatic)
{
    return RTErrInfoInit(&pStatic->Core, pStatic->szMsg, sizeof(pStatic->szMsg));
}

void RTErrInfoClear(PRTERRINFO pErrInfo)
{
    // Drops only the set mark; the magic from RTErrInfoInit stays, so the record can be used
    // again.
    pErrInfo->fFlags &= ~RTERRINFO_FLAGS_SET;
    pErrInfo->rc = 0;
    if (pErrInfo->pszMsg && pErrInfo->cbMsg)
        pErrInfo->pszMsg[0] = '\0';
}

int RTErrInfoSet(PRTERRINFO pErrInfo, int rc, const char *pszMsg)
{
    // A null record is allowed, and rc comes back unchanged, so callers can report and return in
    // one statement.
    if (!pErrInfo)
        return rc;
    if (pErrInfo->pszMsg && pErrInfo->cbMsg)
        RTStrCopySized(pErrInfo->pszMsg, pErrInfo->cbMsg, pszMsg ? pszMsg : "");
    pErrInfo->rc = rc;
    pErrInfo->fFlags |= RTERRINFO_FLAGS_SET;
    return rc;
}

int RTErrInfoSetV(PRTERRINFO pErrInfo, int rc, const char *pszFormat, va_list va)
{
    if (!pErrInfo)
        return rc;
    if (pErrInfo->pszMsg && pErrInfo->cbMsg)
        RTStrPrintfTruncV(pErrInfo->pszMsg, pErrInfo->cbMsg, pszFormat, va);
    pErrInfo->rc = rc;
    pErrInfo->fFlags |= RTERRINFO_FLAGS_SET;
    return rc;
}

int RTErrInfoSetF(PRTERRINFO pErrInfo, int rc, const char *pszFormat, ...)
{
    va_list va;
    va_start(va, pszFormat);
    rc = RTErrInfoSetV(pErrInfo, rc, pszFormat, va);
    va_end(va);
    return rc;
}
