// Splitting a path into root and components, and writing it back.
#include <pryx/err.h>
#include <pryx/path.h>

#include "internal/path.h"

namespace
{
// Working state of one RTPathParse call. It goes on counting after the output array is full, so
// the caller still learns the full number of components.
struct RTPATHPARSESTATE
{
    PRTPATHPARSED pParsed;
    // Entries that fit in aComps of the caller's record; 0 when the buffer holds just the header.
    size_t cMaxComps;
    size_t cComps;
};
} // namespace

// Stores the component only while there is room but counts it either way; cComps above cMaxComps
// is how RTPathParse detects overflow at the end. The casts lose nothing because the path length
// was limited to 0xFFFF first.
static void rtPathParseAddComp(RTPATHPARSESTATE *pState, size_t off, size_t cch)
{
    if (pState->cComps < pState->cMaxComps)
    {
        pState->pParsed->aComps[pState->cComps].off = (uint16_t)off;
        pState->pParsed->aComps[pState->cComps].cch = (uint16_t)cch;
    }
    pState->cComps++;
}

// Root of a DOS path: returns its length and adds its properties.
static size_t rtPathParseDosRoot(const char *pszPath, uint16_t *pfProps)
{
    // A single separator is a root, yet the path stays relative because it names no drive.
    // pszPath[1] may be the terminator, which is no separator.
    if (rtPathIsDosSep(pszPath[0]) && !rtPathIsDosSep(pszPath[1]))
    {
        *pfProps |= RTPATHPROP_RELATIVE | RTPATHPROP_ROOT_SLASH;
        return 1;
    }
    if (rtPathIsDosSep(pszPath[0]))
    {
        // The server name belongs to the root, together with one separator behind it:
        // \\server\share has a root of 9 characters.
        size_t off = 2;
        while (pszPath[off] && !rtPathIsDosSep(pszPath[off]))
            off++;
        *pfProps |= RTPATHPROP_ABSOLUTE | RTPATHPROP_UNC;
        if (off == 3 && (pszPath[2] == '.' || pszPath[2] == '?'))
            *pfProps |= RTPATHPROP_SPECIAL_UNC;
        if (rtPathIsDosSep(pszPath[off]))
        {
            off++;
            *pfProps |= RTPATHPROP_ROOT_SLASH;
        }
        return off;
    }
    if (rtPathHasVolume(pszPath))
    {
        // C:\dir is absolute with a root of 3 characters; C:dir has a root of 2 and depends on the
        // drive's current directory.
        if (rtPathIsDosSep(pszPath[2]))
        {
            *pfProps |= RTPATHPROP_ABSOLUTE | RTPATHPROP_VOLUME | RTPATHPROP_ROOT_SLASH;
            return 3;
        }
        *pfProps |= RTPATHPROP_RELATIVE | RTPATHPROP_VOLUME;
        return 2;
    }
    *pfProps |= RTPATHPROP_RELATIVE;
    return 0;
}

// Fills a record of offsets into pszPath, not copies of the text, so the record is of use only
// together with the same string. On ERR_BUFFER_OVERFLOW the header is still filled in, with cComps
// as the number needed.
int RTPathParse(const char *pszPath, PRTPATHPARSED pParsed, size_t cbParsed, uint32_t fFlags)
{
    if (!RT_VALID_PTR(pszPath) || !RT_VALID_PTR(pParsed))
        return ERR_INVALID_POINTER;
    if (cbParsed < RTPATHPARSED_HDR_SIZE)
        return ERR_INVALID_PARAMETER;
    if ((fFlags & ~(RTPATHSTYLE_MASK | RTPATHPARSE_NO_START | RTPATHPARSE_NO_END)) ||
        (fFlags & RTPATHSTYLE_MASK) == 3)
        return ERR_INVALID_FLAGS;
    if (!*pszPath)
        return ERR_PATH_ZERO_LENGTH;

    // Every offset and length of the record is 16 bits wide.
    size_t cchPath = 0;
    while (pszPath[cchPath])
        if (++cchPath > 0xFFFF)
            return ERR_FILENAME_TOO_LONG;

    uint32_t const uStyle = rtPathResolveStyle(fFlags);
    size_t cMaxComps = (cbParsed - RTPATHPARSED_HDR_SIZE) / sizeof(RTPATHPARSEDCOMP);
    if (cMaxComps > 65520)
        cMaxComps = 65520;
    RTPATHPARSESTATE State = {pParsed, cMaxComps, 0};
    uint16_t fProps = 0;
    size_t off = 0;
    size_t cchOut = 0;

    // The text is taken as the tail of a path: leading separators are skipped instead of read as a
    // root, and a string of nothing but separators counts as empty.
    if (fFlags & RTPATHPARSE_NO_START)
    {
        while (rtPathIsSep(pszPath[off], uStyle))
            off++;
        if (!pszPath[off])
            return ERR_PATH_ZERO_LENGTH;
        fProps |= RTPATHPROP_RELATIVE;
        if (off)
            fProps |= RTPATHPROP_EXTRA_SLASHES;
    }
    else
    {
        if (uStyle == RTPATHSTYLE_UNIX)
        {
            if (pszPath[0] == '/')
            {
                fProps |= RTPATHPROP_ABSOLUTE | RTPATHPROP_ROOT_SLASH;
                off = 1;
            }
            else
                fProps |= RTPATHPROP_RELATIVE;
        }
        else
            off = rtPathParseDosRoot(pszPath, &fProps);
        if (off)
        {
            // The root becomes component 0, its separators included in the length.
            rtPathParseAddComp(&State, 0, off);
            cchOut = off;
        }
        if (rtPathIsSep(pszPath[off], uStyle))
        {
            fProps |= RTPATHPROP_EXTRA_SLASHES;
            while (rtPathIsSep(pszPath[off], uStyle))
                off++;
        }
    }

    // 1 when a root was stored, otherwise 0. Comparing cComps with it tells whether a component
    // follows the root directly.
    size_t const iFirstComp = State.cComps;
    size_t offLast = 0;
    size_t cchLast = 0;
    while (pszPath[off])
    {
        size_t const offComp = off;
        while (pszPath[off] && !rtPathIsSep(pszPath[off], uStyle))
            off++;
        size_t const cchComp = off - offComp;
        // cchOut is the length with single separators, so a//b counts 1 + 1 + 1 = 3. The first
        // component needs none, because a root before it brings its own or, as in C:dir, must not
        // have one.
        if (State.cComps > iFirstComp)
            cchOut++;
        cchOut += cchComp;
        rtPathParseAddComp(&State, offComp, cchComp);
        if (cchComp == 1 && pszPath[offComp] == '.')
            fProps |= RTPATHPROP_DOT_REFS;
        else if (cchComp == 2 && pszPath[offComp] == '.' && pszPath[offComp + 1] == '.')
        {
            // A path with .. in it is reported as relative even when it starts at a root.
            fProps &= (uint16_t)~RTPATHPROP_ABSOLUTE;
            fProps |= RTPATHPROP_DOTDOT_REFS | RTPATHPROP_RELATIVE;
        }
        offLast = offComp;
        cchLast = cchComp;

        size_t cSeps = 0;
        while (rtPathIsSep(pszPath[off], uStyle))
            off++, cSeps++;
        if (cSeps > 1)
            fProps |= RTPATHPROP_EXTRA_SLASHES;
    }

    uint16_t offSuffix = 0;
    uint16_t cchSuffix = 0;
    if (rtPathIsSep(pszPath[cchPath - 1], uStyle))
    {
        if (fFlags & RTPATHPARSE_NO_END)
            fProps |= RTPATHPROP_EXTRA_SLASHES;
        else
        {
            fProps |= RTPATHPROP_DIR_SLASH;
            // The slash of a bare root is already part of the root's length, so it is counted only
            // behind a further component.
            if (State.cComps > iFirstComp)
                cchOut++;
        }
    }
    else
    {
        fProps |= RTPATHPROP_FILENAME;
        if (!(fFlags & RTPATHPARSE_NO_END) && State.cComps > iFirstComp)
        {
            // A dot that is the component's first or last character is no suffix.
            size_t const offEnd = offLast + cchLast;
            // The loop steps down before it tests, which leaves out the last character, and its
            // bound leaves out the first. In a.tar.gz it stops at the dot at 5, giving the suffix
            // .gz of length 3.
            size_t offDot = offEnd - 1;
            while (offDot > offLast + 1)
                if (pszPath[--offDot] == '.')
                {
                    fProps |= RTPATHPROP_SUFFIX;
                    offSuffix = (uint16_t)offDot;
                    cchSuffix = (uint16_t)(offEnd - offDot);
                    break;
                }
        }
    }

    pParsed->cComps = (uint16_t)State.cComps;
    pParsed->fProps = fProps;
    pParsed->cchPath = (uint16_t)cchOut;
    pParsed->u16Reserved = 0;
    pParsed->offSuffix = offSuffix;
    pParsed->cchSuffix = cchSuffix;
    return State.cComps > State.cMaxComps ? ERR_BUFFER_OVERFLOW : SUCCESS;
}

// Joins the components with single separators of the requested style. pParsed must come from a
// successful parse of pszSrcPath: after ERR_BUFFER_OVERFLOW its cComps is larger than the number
// of entries stored.
int RTPathParsedReassemble(const char *pszSrcPath, PCRTPATHPARSED pParsed, uint32_t fFlags, char *pszDstPath,
                           size_t cbDstPath)
{
    if (!RT_VALID_PTR(pszSrcPath) || !RT_VALID_PTR(pParsed) || !RT_VALID_PTR(pszDstPath))
        return ERR_INVALID_POINTER;
    if (pParsed->cComps == 0)
        return ERR_INVALID_PARAMETER;
    if ((fFlags & ~RTPATHSTYLE_MASK) || (fFlags & RTPATHSTYLE_MASK) == 3)
        return ERR_INVALID_FLAGS;

    uint32_t const uStyle = rtPathResolveStyle(fFlags);
    char const chSep = uStyle == RTPATHSTYLE_UNIX ? '/' : '\\';
    // RTPathParse sets at least one of these properties exactly when component 0 is a root.
    bool const fRoot = (pParsed->fProps & (RTPATHPROP_UNC | RTPATHPROP_ROOT_SLASH | RTPATHPROP_VOLUME)) != 0;
    size_t const iFirst = fRoot ? 1 : 0;

    size_t cchNeeded = fRoot ? pParsed->aComps[0].cch : 0;
    size_t cWritten = 0;
    // cWritten++ yields 0 for the first component, so separators count from the second on. This
    // sum must match what the copy loop below writes.
    for (size_t i = iFirst; i < pParsed->cComps; i++)
        if (pParsed->aComps[i].cch)
            cchNeeded += pParsed->aComps[i].cch + (cWritten++ ? 1 : 0);
    bool const fDirSlash = (pParsed->fProps & RTPATHPROP_DIR_SLASH) && cWritten;
    if (fDirSlash)
        cchNeeded++;
    // The >= keeps one byte for the terminator.
    if (cchNeeded >= cbDstPath)
    {
        if (cbDstPath)
            pszDstPath[0] = '\0';
        return ERR_BUFFER_OVERFLOW;
    }

    // Output never runs ahead of the source, so the two may be one buffer.
    size_t off = 0;
    if (fRoot)
    {
        for (size_t i = 0; i < pParsed->aComps[0].cch; i++)
        {
            // Separators inside the root are copied from the source, so they are converted here;
            // the others are written fresh as chSep.
            char const ch = pszSrcPath[pParsed->aComps[0].off + i];
            pszDstPath[off++] = rtPathIsDosSep(ch) ? chSep : ch;
        }
    }
    cWritten = 0;
    for (size_t i = iFirst; i < pParsed->cComps; i++)
    {
        size_t const cch = pParsed->aComps[i].cch;
        if (!cch)
            continue;
        if (cWritten++)
            pszDstPath[off++] = chSep;
        // In place the two ranges can overlap, which memcpy does not allow.
        __builtin_memmove(&pszDstPath[off], &pszSrcPath[pParsed->aComps[i].off], cch);
        off += cch;
    }
    if (fDirSlash)
        pszDstPath[off++] = chSep;
    pszDstPath[off] = '\0';
    return SUCCESS;
}
