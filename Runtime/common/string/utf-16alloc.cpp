/*
 * Allocates, copies and resizes UTF-16 strings whose sizes are given in bytes. Odd sizes are
 * rounded up to whole units first, and a new or resized block carries a terminator.
 */
#include <pryx/utf16.h>
#include <pryx/err.h>
#include <pryx/mem.h>

namespace {

// cb raised to whole units; false when that does not fit a size_t.
inline bool rtUtf16EvenBytes(size_t cb, size_t *pcbEven)
{
    // Rounding adds 1, which would wrap at the very top; otherwise 5 becomes 6 and 4 stays 4.
    if (cb > RTSTR_MAX - 1)
        return false;
    *pcbEven = (cb + 1) & ~(size_t)1;
    return true;
}

} // namespace

PRTUTF16 RTUtf16Allocate(size_t cb, const char *pszTag)
{
    size_t cbEven;
    if (!rtUtf16EvenBytes(cb, &cbEven))
        return nullptr;
    // A request for 0 bytes still yields an empty string.
    if (cbEven < sizeof(RTUTF16))
        cbEven = sizeof(RTUTF16);
    PRTUTF16 pwsz = (PRTUTF16)RTMemAllocTag(cbEven, pszTag);
    if (pwsz)
        *pwsz = 0;
    return pwsz;
}

PRTUTF16 RTUtf16Duplicate(PCRTUTF16 pwsz, const char *pszTag)
{
    return (PRTUTF16)RTMemDupTag(pwsz, (RTUtf16Length(pwsz) + 1) * sizeof(RTUTF16), pszTag);
}

int RTUtf16Resize(PRTUTF16 *ppwsz, size_t cbNew, const char *pszTag)
{
    size_t cbEven;
    if (!rtUtf16EvenBytes(cbNew, &cbEven))
        return ERR_NO_STR_MEMORY;
    if (cbEven == 0)
    {
        RTMemFree(*ppwsz);
        *ppwsz = nullptr;
        return SUCCESS;
    }
    PRTUTF16 pwsz;
    if (*ppwsz)
    {
        // Held in a local so that on failure *ppwsz keeps the old pointer.
        pwsz = (PRTUTF16)RTMemReallocTag(*ppwsz, cbEven, pszTag);
        if (!pwsz)
            return ERR_NO_STR_MEMORY;
    }
    else
    {
        pwsz = (PRTUTF16)RTMemAllocTag(cbEven, pszTag);
        if (!pwsz)
            return ERR_NO_STR_MEMORY;
        pwsz[0] = 0;
    }
    // Overwrites the last unit, so shrinking to 8 bytes keeps at most 3 units of text.
    pwsz[cbEven / sizeof(RTUTF16) - 1] = 0;
    *ppwsz = pwsz;
    return SUCCESS;
}
