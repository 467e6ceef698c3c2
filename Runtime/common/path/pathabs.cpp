// Making a path absolute and normalising it.
#include <pryx/err.h>
#include <pryx/mem.h>
#include <pryx/path.h>
#include <pryx/string.h>

#include "internal/path.h"

static const char g_szTag[] = "Runtime/common/path/pathabs";
// Smallest heap buffer for a current directory that does not fit the caller's.
static constexpr size_t g_cbCwdHeapMin = 64 * 1024;

inline constexpr uint32_t RTPATHABS_VALID_MASK =
    RTPATHSTYLE_MASK | RTPATHABS_STOP_AT_BASE | RTPATHABS_STOP_AT_CWD | RTPATHABS_TRAILING_SLASH;

namespace
{
// A parsed path in a 1 KiB record on the stack, or on the heap when the path
// has more components than that holds.
struct RTPATHABSPARSED
{
    PRTPATHPARSED pParsed;
    union
    {
        RTPATHPARSED Hdr;
        uint8_t ab[1024];
    } Stack;
};

// Output into the caller's buffer that keeps counting when the buffer is
// full, so that an overflow can report the size needed.
struct RTPATHABSOUT
{
    char *pszDst;
    size_t cbDst;
    size_t off;
    char chSep;
    bool fSepPending; // a component was written: the next one needs a separator
    bool fComp;       // a component (not only a root) was written
};
} // namespace

static int rtPathAbsParse(const char *pszPath, uint32_t uStyle, RTPATHABSPARSED *pThis)
{
    pThis->pParsed = &pThis->Stack.Hdr;
    int rc = RTPathParse(pszPath, pThis->pParsed, sizeof(pThis->Stack), uStyle);
    if (rc != ERR_BUFFER_OVERFLOW)
        return rc;
    size_t const cb = 4 * (size_t)pThis->pParsed->cComps + 20;
    PRTPATHPARSED pHeap = (PRTPATHPARSED)RTMemAllocTag(cb, g_szTag);
    if (!pHeap)
    {
        pThis->pParsed = nullptr;
        return ERR_NO_TMP_MEMORY;
    }
    pThis->pParsed = pHeap;
    return RTPathParse(pszPath, pHeap, cb, uStyle);
}

static void rtPathAbsParsedFree(RTPATHABSPARSED *pThis)
{
    if (pThis->pParsed && pThis->pParsed != &pThis->Stack.Hdr)
        RTMemFree(pThis->pParsed);
    pThis->pParsed = nullptr;
}

static bool rtPathAbsHasRoot(PCRTPATHPARSED pParsed)
{
    return (pParsed->fProps & (RTPATHPROP_UNC | RTPATHPROP_ROOT_SLASH | RTPATHPROP_VOLUME)) != 0;
}

static bool rtPathAbsIsDot(const char *psz, RTPATHPARSEDCOMP Comp)
{
    return Comp.cch == 1 && psz[Comp.off] == '.';
}

static bool rtPathAbsIsDotDot(const char *psz, RTPATHPARSEDCOMP Comp)
{
    return Comp.cch == 2 && psz[Comp.off] == '.' && psz[Comp.off + 1] == '.';
}

// Removes the last kept component in [iFirst, iEnd). With fKeepFirst the
// first kept component of the range (the share of a UNC path) is never
// removed. Returns whether one was removed.
static bool rtPathAbsDropLast(PRTPATHPARSED pParsed, size_t iFirst, size_t iEnd, bool fKeepFirst)
{
    for (size_t i = iEnd; i-- > iFirst;)
    {
        if (!pParsed->aComps[i].cch)
            continue;
        if (fKeepFirst)
        {
            bool fEarlier = false;
            for (size_t j = iFirst; j < i && !fEarlier; j++)
                fEarlier = pParsed->aComps[j].cch != 0;
            if (!fEarlier)
                return false;
        }
        pParsed->aComps[i].cch = 0;
        return true;
    }
    return false;
}

// Drops "." and resolves ".." among the components of pszPath after its root;
// ".." never climbs above the root, nor above the share of a UNC path.
static void rtPathAbsNormalise(const char *pszPath, PRTPATHPARSED pParsed)
{
    size_t const iFirst = rtPathAbsHasRoot(pParsed) ? 1 : 0;
    bool const fUnc = (pParsed->fProps & RTPATHPROP_UNC) != 0;
    for (size_t i = iFirst; i < pParsed->cComps; i++)
    {
        RTPATHPARSEDCOMP const Comp = pParsed->aComps[i];
        if (rtPathAbsIsDot(pszPath, Comp))
            pParsed->aComps[i].cch = 0;
        else if (rtPathAbsIsDotDot(pszPath, Comp))
        {
            pParsed->aComps[i].cch = 0;
            rtPathAbsDropLast(pParsed, iFirst, i, fUnc);
        }
    }
}

static void rtPathAbsPut(RTPATHABSOUT *pOut, const char *pch, size_t cch)
{
    if (pOut->off + cch < pOut->cbDst)
        __builtin_memmove(&pOut->pszDst[pOut->off], pch, cch);
    pOut->off += cch;
}

static void rtPathAbsPutSep(RTPATHABSOUT *pOut)
{
    rtPathAbsPut(pOut, &pOut->chSep, 1);
}

// A root, with its separators turned into the output's one; no separator
// goes between a root and the component after it.
static void rtPathAbsPutRoot(RTPATHABSOUT *pOut, const char *pch, size_t cch, bool fUpperDrive)
{
    for (size_t i = 0; i < cch; i++)
    {
        char ch = pch[i];
        if (rtPathIsDosSep(ch))
            ch = pOut->chSep;
        else if (i == 0 && fUpperDrive && cch >= 2 && pch[1] == ':')
            ch = rtPathUpperAscii(ch);
        rtPathAbsPut(pOut, &ch, 1);
    }
    pOut->fSepPending = false;
}

static void rtPathAbsPutComp(RTPATHABSOUT *pOut, const char *pch, size_t cch)
{
    if (!cch)
        return;
    if (pOut->fSepPending)
        rtPathAbsPutSep(pOut);
    rtPathAbsPut(pOut, pch, cch);
    pOut->fSepPending = true;
    pOut->fComp = true;
}

// Writes the root (when it has one) and the kept components of a parsed path.
static void rtPathAbsPutParsed(RTPATHABSOUT *pOut, const char *pszPath, PCRTPATHPARSED pParsed, bool fUpperDrive)
{
    size_t i = 0;
    if (rtPathAbsHasRoot(pParsed))
    {
        rtPathAbsPutRoot(pOut, pszPath, pParsed->aComps[0].cch,
                         fUpperDrive && (pParsed->fProps & RTPATHPROP_VOLUME));
        i = 1;
    }
    for (; i < pParsed->cComps; i++)
        rtPathAbsPutComp(pOut, &pszPath[pParsed->aComps[i].off], pParsed->aComps[i].cch);
}

static int rtPathAbsFinish(RTPATHABSOUT *pOut, bool fTrailingSep, size_t *pcbAbsPath)
{
    if (fTrailingSep && pOut->fComp)
        rtPathAbsPutSep(pOut);
    if (pOut->off < pOut->cbDst)
    {
        pOut->pszDst[pOut->off] = '\0';
        *pcbAbsPath = pOut->off;
        return SUCCESS;
    }
    if (pOut->cbDst)
        pOut->pszDst[0] = '\0';
    *pcbAbsPath = pOut->off + 1;
    return ERR_BUFFER_OVERFLOW;
}

static int rtPathAbsFromAbsolute(const char *pszPath, PRTPATHPARSED pParsed, uint32_t fFlags,
                                 RTPATHABSOUT *pOut, size_t *pcbAbsPath)
{
    for (size_t i = 1; i < pParsed->cComps; i++)
        if (rtPathAbsIsDot(pszPath, pParsed->aComps[i]))
            pParsed->aComps[i].cch = 0;
    bool const fTrailing = (pParsed->fProps & RTPATHPROP_DIR_SLASH) ||
                           ((fFlags & RTPATHABS_TRAILING_SLASH) && pParsed->cComps > 1);
    rtPathAbsPutParsed(pOut, pszPath, pParsed, true /*fUpperDrive*/);
    return rtPathAbsFinish(pOut, fTrailing, pcbAbsPath);
}

// The drive or UNC root that a root-relative path (\dir\file) is put on: the
// base's when it has one, else that of the current directory. Written
// straight into the output.
static int rtPathAbsPutDriveOf(RTPATHABSOUT *pOut, const char *pszBase, uint32_t uStyle)
{
    if (pszBase && *pszBase)
    {
        RTPATHABSPARSED Base;
        int rc = rtPathAbsParse(pszBase, uStyle, &Base);
        if (RT_FAILURE(rc))
        {
            rtPathAbsParsedFree(&Base);
            return rc;
        }
        PRTPATHPARSED const pBase = Base.pParsed;
        if (pBase->fProps & RTPATHPROP_VOLUME)
        {
            char const achDrive[2] = {rtPathUpperAscii(pszBase[0]), ':'};
            rtPathAbsPut(pOut, achDrive, 2);
            rtPathAbsParsedFree(&Base);
            return SUCCESS;
        }
        if (pBase->fProps & RTPATHPROP_UNC)
        {
            size_t cchServer = pBase->aComps[0].cch - 2;
            if (pBase->fProps & RTPATHPROP_ROOT_SLASH)
                cchServer--;
            rtPathAbsPutSep(pOut);
            rtPathAbsPutSep(pOut);
            rtPathAbsPut(pOut, &pszBase[2], cchServer);
            if (!(pBase->fProps & RTPATHPROP_SPECIAL_UNC))
            {
                // The share is the base's first component once its "." and
                // ".." are resolved, as in the base made absolute itself.
                rtPathAbsNormalise(pszBase, pBase);
                for (size_t i = 1; i < pBase->cComps; i++)
                    if (pBase->aComps[i].cch)
                    {
                        rtPathAbsPutSep(pOut);
                        rtPathAbsPut(pOut, &pszBase[pBase->aComps[i].off], pBase->aComps[i].cch);
                        break;
                    }
            }
            rtPathAbsParsedFree(&Base);
            return SUCCESS;
        }
        rtPathAbsParsedFree(&Base);
    }

    // The output buffer is free at this point: read the drive straight into it.
    int rc = pOut->cbDst ? RTPathGetCurrentDrive(pOut->pszDst, pOut->cbDst) : ERR_BUFFER_OVERFLOW;
    if (RT_SUCCESS(rc))
    {
        pOut->off = __builtin_strlen(pOut->pszDst);
        return SUCCESS;
    }
    if (rc != ERR_BUFFER_OVERFLOW)
        return rc;
    char *pszDrive = RTStrAllocate(RTPATH_MAX, g_szTag);
    if (!pszDrive)
        return ERR_NO_TMP_MEMORY;
    rc = RTPathGetCurrentDrive(pszDrive, RTPATH_MAX);
    if (RT_SUCCESS(rc))
    {
        pOut->off = 0;
        rtPathAbsPut(pOut, pszDrive, __builtin_strlen(pszDrive));
    }
    else if (rc == ERR_BUFFER_OVERFLOW)
        rc = ERR_FILENAME_TOO_LONG;
    RTStrRelease(pszDrive);
    return rc;
}

static int rtPathAbsFromRooted(const char *pszBase, const char *pszPath, PRTPATHPARSED pParsed, uint32_t fFlags,
                               RTPATHABSOUT *pOut, size_t *pcbAbsPath)
{
    uint32_t const uStyle = rtPathResolveStyle(fFlags);
    rtPathAbsNormalise(pszPath, pParsed);
    if (uStyle == RTPATHSTYLE_DOS && !(pParsed->fProps & (RTPATHPROP_VOLUME | RTPATHPROP_UNC)))
    {
        int rc = rtPathAbsPutDriveOf(pOut, pszBase, uStyle);
        if (RT_FAILURE(rc))
            return rc;
    }
    rtPathAbsPutParsed(pOut, pszPath, pParsed, false /*fUpperDrive*/);
    bool const fTrailing =
        (pParsed->fProps & RTPATHPROP_DIR_SLASH) || (fFlags & RTPATHABS_TRAILING_SLASH);
    return rtPathAbsFinish(pOut, fTrailing, pcbAbsPath);
}

// Reads the current directory (of the path's drive for a drive-relative path)
// into the caller's buffer, or into a heap buffer when it does not fit there.
// *ppszHeap receives the heap buffer, if one was needed.
static int rtPathAbsGetCwd(char chDrive, char *pszDst, size_t cbDst, const char **ppszCwd, char **ppszHeap)
{
    *ppszHeap = nullptr;
    int rc = ERR_BUFFER_OVERFLOW;
    if (cbDst)
        rc = chDrive ? RTPathGetCurrentOnDrive(chDrive, pszDst, cbDst) : RTPathGetCurrent(pszDst, cbDst);
    if (RT_SUCCESS(rc))
    {
        *ppszCwd = pszDst;
        return rc;
    }
    if (rc != ERR_BUFFER_OVERFLOW)
        return rc;

    size_t cbHeap = cbDst * 4;
    if (cbHeap < g_cbCwdHeapMin)
        cbHeap = g_cbCwdHeapMin;
    char *pszHeap = RTStrAllocate(cbHeap, g_szTag);
    if (!pszHeap)
        return ERR_NO_TMP_MEMORY;
    rc = chDrive ? RTPathGetCurrentOnDrive(chDrive, pszHeap, cbHeap) : RTPathGetCurrent(pszHeap, cbHeap);
    if (RT_FAILURE(rc))
    {
        RTStrRelease(pszHeap);
        return rc == ERR_BUFFER_OVERFLOW ? ERR_FILENAME_TOO_LONG : rc;
    }
    *ppszCwd = pszHeap;
    *ppszHeap = pszHeap;
    return rc;
}

// Makes a base that is not absolute yet absolute, the same way as the
// current directory is read.
static int rtPathAbsBase(const char *pszBase, uint32_t uStyle, char *pszDst, size_t cbDst, const char **ppszAbs,
                         char **ppszHeap)
{
    *ppszHeap = nullptr;
    size_t cb = cbDst;
    int rc = cbDst ? RTPathAbsEx(nullptr, pszBase, uStyle, pszDst, &cb) : ERR_BUFFER_OVERFLOW;
    if (RT_SUCCESS(rc))
    {
        *ppszAbs = pszDst;
        return rc;
    }
    if (rc != ERR_BUFFER_OVERFLOW)
        return rc;
    size_t cbHeap = cbDst * 4;
    if (cbHeap < g_cbCwdHeapMin)
        cbHeap = g_cbCwdHeapMin;
    char *pszHeap = RTStrAllocate(cbHeap, g_szTag);
    if (!pszHeap)
        return ERR_NO_TMP_MEMORY;
    cb = cbHeap;
    rc = RTPathAbsEx(nullptr, pszBase, uStyle, pszHeap, &cb);
    if (RT_FAILURE(rc))
    {
        RTStrRelease(pszHeap);
        return rc == ERR_BUFFER_OVERFLOW ? ERR_FILENAME_TOO_LONG : rc;
    }
    *ppszAbs = pszHeap;
    *ppszHeap = pszHeap;
    return rc;
}

// Puts the relative path behind the absolute base pszBase.
static int rtPathAbsJoin(const char *pszBase, const char *pszPath, PRTPATHPARSED pParsed, uint32_t fFlags,
                         bool fStopAtBase, RTPATHABSOUT *pOut, size_t *pcbAbsPath)
{
    uint32_t const uStyle = rtPathResolveStyle(fFlags);
    RTPATHABSPARSED Base;
    int rc = rtPathAbsParse(pszBase, uStyle, &Base);
    if (RT_FAILURE(rc))
    {
        rtPathAbsParsedFree(&Base);
        return rc;
    }
    PRTPATHPARSED const pBase = Base.pParsed;
    rtPathAbsNormalise(pszBase, pBase);
    if ((pBase->fProps & (RTPATHPROP_UNC | RTPATHPROP_VOLUME)) && !(pBase->fProps & RTPATHPROP_ROOT_SLASH))
    {
        rtPathAbsParsedFree(&Base);
        return ERR_PATH_NO_ROOT_SLASH;
    }

    size_t const iBaseFirst = rtPathAbsHasRoot(pBase) ? 1 : 0;
    bool const fBaseUnc = (pBase->fProps & RTPATHPROP_UNC) != 0;
    size_t const iFirst = (pParsed->fProps & RTPATHPROP_VOLUME) ? 1 : 0;
    if (iFirst)
        pParsed->aComps[0].cch = 0;
    bool fPathLeft = false;
    for (size_t i = iFirst; i < pParsed->cComps; i++)
    {
        RTPATHPARSEDCOMP const Comp = pParsed->aComps[i];
        if (rtPathAbsIsDot(pszPath, Comp))
            pParsed->aComps[i].cch = 0;
        else if (rtPathAbsIsDotDot(pszPath, Comp))
        {
            pParsed->aComps[i].cch = 0;
            if (!rtPathAbsDropLast(pParsed, iFirst, i, false) && !fStopAtBase)
                rtPathAbsDropLast(pBase, iBaseFirst, pBase->cComps, fBaseUnc);
        }
    }
    for (size_t i = iFirst; i < pParsed->cComps && !fPathLeft; i++)
        fPathLeft = pParsed->aComps[i].cch != 0;

    rtPathAbsPutParsed(pOut, pszBase, pBase, true /*fUpperDrive*/);
    bool const fBaseHasComps = pOut->fComp;
    for (size_t i = iFirst; i < pParsed->cComps; i++)
        rtPathAbsPutComp(pOut, &pszPath[pParsed->aComps[i].off], pParsed->aComps[i].cch);
    bool const fTrailing = (pParsed->fProps & RTPATHPROP_DIR_SLASH) || (fFlags & RTPATHABS_TRAILING_SLASH) ||
                           (!fPathLeft && fBaseHasComps);
    rtPathAbsParsedFree(&Base);
    return rtPathAbsFinish(pOut, fTrailing, pcbAbsPath);
}

static int rtPathAbsFromRelative(const char *pszBase, const char *pszPath, PRTPATHPARSED pParsed, uint32_t fFlags,
                                 RTPATHABSOUT *pOut, size_t *pcbAbsPath)
{
    uint32_t const uStyle = rtPathResolveStyle(fFlags);
    bool const fDriveRel = uStyle == RTPATHSTYLE_DOS && (pParsed->fProps & RTPATHPROP_VOLUME);
    bool fUseCwd = !pszBase || !*pszBase;
    if (!fUseCwd && fDriveRel)
        fUseCwd = !rtPathHasVolume(pszBase) || rtPathUpperAscii(pszBase[0]) != rtPathUpperAscii(pszPath[0]);

    const char *pszAbsBase = pszBase;
    char *pszHeap = nullptr;
    bool fStopAtBase = (fFlags & RTPATHABS_STOP_AT_BASE) != 0;
    int rc;
    if (fUseCwd)
    {
        rc = rtPathAbsGetCwd(fDriveRel ? pszPath[0] : '\0', pOut->pszDst, pOut->cbDst, &pszAbsBase, &pszHeap);
        if (fFlags & RTPATHABS_STOP_AT_CWD)
            fStopAtBase = true;
    }
    else
    {
        RTPATHABSPARSED Base;
        rc = rtPathAbsParse(pszBase, uStyle, &Base);
        bool const fAbsolute = RT_SUCCESS(rc) && (Base.pParsed->fProps & RTPATHPROP_ABSOLUTE);
        rtPathAbsParsedFree(&Base);
        if (RT_SUCCESS(rc) && !fAbsolute)
            rc = rtPathAbsBase(pszBase, uStyle, pOut->pszDst, pOut->cbDst, &pszAbsBase, &pszHeap);
    }
    if (RT_SUCCESS(rc))
        rc = rtPathAbsJoin(pszAbsBase, pszPath, pParsed, fFlags, fStopAtBase, pOut, pcbAbsPath);
    RTStrRelease(pszHeap);
    return rc;
}

static bool rtPathAbsOverlaps(const char *psz, const char *pszDst, size_t cbDst)
{
    return psz && (uintptr_t)psz - (uintptr_t)pszDst < cbDst;
}

int RTPathAbsEx(const char *pszBase, const char *pszPath, uint32_t fFlags, char *pszAbsPath, size_t *pcbAbsPath)
{
    if (!RT_VALID_PTR(pszPath) || !RT_VALID_PTR(pszAbsPath) || !RT_VALID_PTR(pcbAbsPath) ||
        (pszBase && !RT_VALID_PTR(pszBase)))
        return ERR_INVALID_POINTER;
    if (!*pszPath)
        return ERR_PATH_ZERO_LENGTH;
    if ((fFlags & ~RTPATHABS_VALID_MASK) || (fFlags & RTPATHSTYLE_MASK) == 3)
        return ERR_INVALID_FLAGS;

    // The destination is used as scratch space for the base: inputs that lie
    // in it are copied out first.
    size_t const cbDst = *pcbAbsPath;
    if (rtPathAbsOverlaps(pszPath, pszAbsPath, cbDst) || rtPathAbsOverlaps(pszBase, pszAbsPath, cbDst))
    {
        char *pszPathCopy = RTStrDuplicate(pszPath, g_szTag);
        char *pszBaseCopy = pszBase ? RTStrDuplicate(pszBase, g_szTag) : nullptr;
        int rc = ERR_NO_TMP_MEMORY;
        if (pszPathCopy && (pszBaseCopy || !pszBase))
            rc = RTPathAbsEx(pszBaseCopy, pszPathCopy, fFlags, pszAbsPath, pcbAbsPath);
        RTStrRelease(pszPathCopy);
        RTStrRelease(pszBaseCopy);
        return rc;
    }

    uint32_t const uStyle = rtPathResolveStyle(fFlags);
    fFlags = (fFlags & ~RTPATHSTYLE_MASK) | uStyle;
    RTPATHABSPARSED Path;
    int rc = rtPathAbsParse(pszPath, uStyle, &Path);
    if (RT_SUCCESS(rc))
    {
        RTPATHABSOUT Out = {pszAbsPath, cbDst, 0, uStyle == RTPATHSTYLE_UNIX ? '/' : '\\', false, false};
        PRTPATHPARSED const pParsed = Path.pParsed;
        if (pParsed->fProps & RTPATHPROP_ABSOLUTE)
            rc = rtPathAbsFromAbsolute(pszPath, pParsed, fFlags, &Out, pcbAbsPath);
        else if (pParsed->fProps & RTPATHPROP_ROOT_SLASH)
            rc = rtPathAbsFromRooted(pszBase, pszPath, pParsed, fFlags, &Out, pcbAbsPath);
        else
            rc = rtPathAbsFromRelative(pszBase, pszPath, pParsed, fFlags, &Out, pcbAbsPath);
        if (RT_FAILURE(rc) && rc != ERR_BUFFER_OVERFLOW && cbDst)
            pszAbsPath[0] = '\0';
    }
    rtPathAbsParsedFree(&Path);
    return rc;
}

int RTPathAbs(const char *pszPath, char *pszAbsPath, size_t cbAbsPath)
{
    return RTPathAbsEx(nullptr, pszPath, RTPATHSTYLE_HOST, pszAbsPath, &cbAbsPath);
}

char *RTPathAbsExDup(const char *pszBase, const char *pszPath, uint32_t fFlags)
{
    size_t cb = 2050;
    for (unsigned iTry = 0; iTry < 16; iTry++)
    {
        char *psz = RTStrAllocate(cb, g_szTag);
        if (!psz)
            return nullptr;
        size_t cbActual = cb;
        int rc = RTPathAbsEx(pszBase, pszPath, fFlags, psz, &cbActual);
        if (RT_SUCCESS(rc))
        {
            // A failed shrink leaves the bigger block, which is just as good.
            if (cbActual < cb / 2)
                RTStrResize(&psz, cbActual + 1, g_szTag);
            return psz;
        }
        RTStrRelease(psz);
        if (rc != ERR_BUFFER_OVERFLOW)
            return nullptr;
        size_t const cbNeeded = (cbActual + 79) & ~(size_t)63;
        cb = cbNeeded > cb + 256 ? cbNeeded : cb + 256;
    }
    return nullptr;
}
