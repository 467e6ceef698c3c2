// Appending a component to a path and joining two paths, with exact
// separator rules and buffer bounds.
#include <pryx/err.h>
#include <pryx/path.h>
#include <pryx/string.h>

#include "internal/path.h"

size_t rtPathRootSpecLen(const char *pszPath)
{
    if (!pszPath || !*pszPath)
        return 0;
    if (rtPathHasVolume(pszPath))
        return rtPathIsDosSep(pszPath[2]) ? 3 : 2;
    if (!rtPathIsDosSep(pszPath[0]))
        return 0;
    if (!rtPathIsDosSep(pszPath[1]))
        return 1;
    if (!pszPath[2] || rtPathIsDosSep(pszPath[2]))
        return 1;

    // UNC: a server name is taken to be at least two characters long, so its
    // end is looked for from the fifth character on (never past the end).
    size_t off = 2;
    while (off < 4 && pszPath[off])
        off++;
    while (pszPath[off] && !rtPathIsDosSep(pszPath[off]))
        off++;
    if (!pszPath[off])
        return 1;
    while (rtPathIsDosSep(pszPath[off]))
        off++;
    while (pszPath[off] && !rtPathIsDosSep(pszPath[off]))
        off++;
    if (rtPathIsDosSep(pszPath[off]))
        off++;
    return off;
}

size_t RTPathRootLength(const char *pszPath)
{
    return rtPathRootSpecLen(pszPath);
}

namespace
{
// What appending does to a path of cchPath bytes, worked out before anything
// is written so that a failure leaves the destination alone.
struct RTPATHAPPENDPLAN
{
    size_t cchKeep;        // bytes of the path that stay
    char chSep;            // separator to insert, or 0
    const char *pchAppend; // text to copy behind it
    size_t cchAppend;
};
} // namespace

static bool rtPathIsPlainDrive(const char *pszPath, size_t cchPath)
{
    return cchPath == 2 && rtPathHasVolume(pszPath);
}

static void rtPathAppendPlan(const char *pszPath, size_t cchPath, const char *pszAppend, size_t cchAppend,
                             uint32_t uStyle, RTPATHAPPENDPLAN *pPlan)
{
    pPlan->cchKeep = cchPath;
    pPlan->chSep = 0;
    pPlan->pchAppend = pszAppend;
    pPlan->cchAppend = cchAppend;
    if (cchPath == 0)
        return;

    bool const fUnix = uStyle == RTPATHSTYLE_UNIX;
    if (rtPathIsSep(pszPath[cchPath - 1], uStyle))
    {
        while (pPlan->cchAppend && rtPathIsSep(*pPlan->pchAppend, uStyle))
        {
            pPlan->pchAppend++;
            pPlan->cchAppend--;
        }
        size_t cchMin = 1;
        if (!fUnix)
        {
            size_t const cchRoot = rtPathRootSpecLen(pszPath);
            if (cchRoot > cchMin)
                cchMin = cchRoot;
        }
        while (pPlan->cchKeep > cchMin && rtPathIsSep(pszPath[pPlan->cchKeep - 2], uStyle))
            pPlan->cchKeep--;
    }
    else if (rtPathIsSep(*pszAppend, uStyle))
    {
        while (pPlan->cchAppend > 1 && rtPathIsSep(pPlan->pchAppend[1], uStyle))
        {
            pPlan->pchAppend++;
            pPlan->cchAppend--;
        }
    }
    else if (fUnix || !rtPathIsPlainDrive(pszPath, cchPath))
        pPlan->chSep = fUnix ? '/' : '\\';
}

static size_t rtPathPlanLength(const RTPATHAPPENDPLAN *pPlan)
{
    return pPlan->cchKeep + (pPlan->chSep ? 1 : 0) + pPlan->cchAppend;
}

// Writes the appended part behind the kept bytes of pszDst.
static void rtPathPlanApply(char *pszDst, const RTPATHAPPENDPLAN *pPlan)
{
    char *pch = pszDst + pPlan->cchKeep;
    if (pPlan->chSep)
        *pch++ = pPlan->chSep;
    __builtin_memmove(pch, pPlan->pchAppend, pPlan->cchAppend);
    pch[pPlan->cchAppend] = '\0';
}

static int rtPathCheckStyle(uint32_t fFlags)
{
    if ((fFlags & ~RTPATHSTYLE_MASK) || (fFlags & RTPATHSTYLE_MASK) == 3)
        return ERR_INVALID_FLAGS;
    return SUCCESS;
}

int RTPathAppendEx(char *pszPath, size_t cbPathDst, const char *pszAppend, size_t cchAppendMax, uint32_t fFlags)
{
    int rc = rtPathCheckStyle(fFlags);
    if (RT_FAILURE(rc))
        return rc;
    char const *pchEnd = (char const *)__builtin_memchr(pszPath, '\0', cbPathDst);
    if (!pchEnd)
        return ERR_INVALID_PARAMETER;
    if (!pszAppend || !*pszAppend)
        return SUCCESS;

    size_t const cchPath = (size_t)(pchEnd - pszPath);
    size_t cchAppend = 0;
    while (cchAppend < cchAppendMax && pszAppend[cchAppend])
        cchAppend++;
    if (!cchAppend)
        return SUCCESS;

    RTPATHAPPENDPLAN Plan;
    rtPathAppendPlan(pszPath, cchPath, pszAppend, cchAppend, rtPathResolveStyle(fFlags), &Plan);
    if (rtPathPlanLength(&Plan) >= cbPathDst)
        return ERR_BUFFER_OVERFLOW;
    rtPathPlanApply(pszPath, &Plan);
    return SUCCESS;
}

int RTPathAppend(char *pszPath, size_t cbPathDst, const char *pszAppend)
{
    return RTPathAppendEx(pszPath, cbPathDst, pszAppend, RTSTR_MAX, RTPATHSTYLE_HOST);
}

int RTPathJoin(char *pszPathDst, size_t cbPathDst, const char *pszPathSrc, const char *pszAppend)
{
    size_t const cchSrc = __builtin_strlen(pszPathSrc);
    if (cchSrc >= cbPathDst)
        return ERR_BUFFER_OVERFLOW;

    RTPATHAPPENDPLAN Plan = {cchSrc, 0, "", 0};
    if (pszAppend && *pszAppend)
        rtPathAppendPlan(pszPathSrc, cchSrc, pszAppend, __builtin_strlen(pszAppend), RTPATHSTYLE_DOS, &Plan);
    if (rtPathPlanLength(&Plan) >= cbPathDst)
        return ERR_BUFFER_OVERFLOW;
    // The source may lie in the destination; the kept part moves first.
    __builtin_memmove(pszPathDst, pszPathSrc, Plan.cchKeep);
    rtPathPlanApply(pszPathDst, &Plan);
    return SUCCESS;
}

char *RTPathJoinA(const char *pszPathSrc, const char *pszAppend, const char *pszTag)
{
    size_t const cbFirst = __builtin_strlen(pszPathSrc) + (pszAppend ? __builtin_strlen(pszAppend) : 0) + 4;
    char *psz = RTStrAllocate(cbFirst, pszTag);
    if (!psz)
        return nullptr;
    int rc = RTPathJoin(psz, cbFirst, pszPathSrc, pszAppend);
    if (RT_SUCCESS(rc))
        return psz;

    rc = RTStrResize(&psz, cbFirst * 2, pszTag);
    if (RT_SUCCESS(rc))
        rc = RTPathJoin(psz, cbFirst * 2, pszPathSrc, pszAppend);
    if (RT_SUCCESS(rc))
        return psz;
    RTStrRelease(psz);
    return nullptr;
}
