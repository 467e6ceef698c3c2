// File name, suffix and directory part of a path; slash and trailing
// separator fix-ups.
#include <pryx/path.h>

#include "internal/path.h"

const char *RTPathFilename(const char *pszPath)
{
    const char *pszName = pszPath;
    for (const char *psz = pszPath; *psz; psz++)
        if (rtPathIsDosSep(*psz) || *psz == ':')
            pszName = psz + 1;
    return *pszName ? pszName : nullptr;
}

// A separator or colon discards an earlier dot, so a.b\c has no suffix. After the loop psz is at
// the terminator, which is how a trailing dot is recognised.
const char *RTPathSuffix(const char *pszPath)
{
    const char *pszDot = nullptr;
    const char *psz = pszPath;
    for (; *psz; psz++)
    {
        if (rtPathIsDosSep(*psz) || *psz == ':')
            pszDot = nullptr;
        else if (*psz == '.')
            pszDot = psz;
    }
    if (!pszDot || pszDot == pszPath || pszDot + 1 == psz)
        return nullptr;
    return pszDot;
}

// Root as the simple parser sees it: drive prefix or \\server, then every
// separator that follows.
static size_t rtPathSimpleRootLen(const char *pszPath)
{
    size_t off = 0;
    if (rtPathHasVolume(pszPath))
        off = 2;
    else if (rtPathIsDosSep(pszPath[0]) && rtPathIsDosSep(pszPath[1]))
    {
        off = 2;
        while (pszPath[off] && !rtPathIsDosSep(pszPath[off]))
            off++;
    }
    while (rtPathIsDosSep(pszPath[off]))
        off++;
    return off;
}

// Returns the whole length; each output pointer may be null. For C:\dir\file.txt the root is 3,
// the name starts at 7, the suffix at 11, the directory length is 6 and the result is 15.
size_t RTPathParseSimple(const char *pszPath, size_t *pcchDir, ptrdiff_t *poffName, ptrdiff_t *poffSuffix)
{
    size_t const cchRoot = rtPathSimpleRootLen(pszPath);
    size_t offComp = cchRoot;
    ptrdiff_t offDot = -1;
    size_t cch = cchRoot;
    for (; pszPath[cch]; cch++)
    {
        if (rtPathIsDosSep(pszPath[cch]))
        {
            offComp = cch + 1;
            offDot = -1;
        }
        else if (pszPath[cch] == '.')
            offDot = (ptrdiff_t)cch;
    }

    bool const fName = offComp < cch;
    if (poffName)
        *poffName = fName ? (ptrdiff_t)offComp : -1;
    // The comparison is signed because offDot is -1 without a dot, which as an unsigned number
    // would be huge.
    if (poffSuffix)
        *poffSuffix = fName && offDot > (ptrdiff_t)offComp && (size_t)offDot + 1 < cch ? offDot : -1;
    if (pcchDir)
    {
        size_t cchDir = fName ? offComp : cch;
        while (cchDir > cchRoot && rtPathIsDosSep(pszPath[cchDir - 1]))
            cchDir--;
        *pcchDir = cchDir;
    }
    return cch;
}

char *RTPathToDosSlashes(char *pszPath, bool fForce)
{
    (void)fForce;
    for (char *psz = pszPath; *psz; psz++)
        if (*psz == '/')
            *psz = '\\';
    return pszPath;
}

// Returns the new length, or 0 with the buffer unchanged when no terminator lies within cbPath or
// the addition does not fit.
size_t RTPathEnsureTrailingSeparator(char *pszPath, size_t cbPath)
{
    char const *pchEnd = (char const *)__builtin_memchr(pszPath, '\0', cbPath);
    if (!pchEnd)
        return 0;
    size_t const cch = (size_t)(pchEnd - pszPath);
    if (cch == 0)
    {
        if (cbPath <= 2)
            return 0;
        pszPath[0] = '.';
        pszPath[1] = '\\';
        pszPath[2] = '\0';
        return 2;
    }
    char const chLast = pszPath[cch - 1];
    // A separator behind C: would turn a drive-relative path into the drive's root.
    if (rtPathIsDosSep(chLast) || chLast == ':')
        return cch;
    if (cbPath < cch + 2)
        return 0;
    pszPath[cch] = '\\';
    pszPath[cch + 1] = '\0';
    return cch + 1;
}
