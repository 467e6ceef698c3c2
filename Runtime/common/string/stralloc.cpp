/*
 * Allocates, copies, resizes and frees heap strings through the RTMem allocator, passing on the
 * caller's tag. The buffers belong to the caller, who returns them through RTStrRelease. Running
 * out of memory shows as a null pointer or as ERR_NO_UTF8_MEMORY.
 */
#include <pryx/string.h>
#include <pryx/err.h>
#include <pryx/mem.h>

namespace {

size_t rtStrNLen(const char *psz, size_t cchMax)
{
    // The limit is tested before the read, so psz needs no terminator within cchMax characters.
    size_t cch = 0;
    while (cch < cchMax && psz[cch])
        cch++;
    return cch;
}

} // namespace

void RTStrRelease(void *pvString)
{
    RTMemFree(pvString);
}

char *RTStrAllocate(size_t cb, const char *pszTag)
{
    // A request for 0 bytes still gets 1, to hold the terminator.
    char *psz = (char *)RTMemAllocTag(cb ? cb : 1, pszTag);
    if (psz)
        *psz = '\0';
    return psz;
}

char *RTStrDuplicate(const char *psz, const char *pszTag)
{
    return (char *)RTMemDupTag(psz, __builtin_strlen(psz) + 1, pszTag);
}

char *RTStrDuplicateN(const char *psz, size_t cchMax, const char *pszTag)
{
    size_t const cch = rtStrNLen(psz, cchMax);
    // cch == SIZE_MAX is only possible for a string filling the whole address
    // space; refusing it keeps cch + 1 from wrapping.
    if (cch == RTSTR_MAX)
        return nullptr;
    char *pszCopy = (char *)RTMemAllocTag(cch + 1, pszTag);
    if (pszCopy)
    {
        __builtin_memcpy(pszCopy, psz, cch);
        pszCopy[cch] = '\0';
    }
    return pszCopy;
}

int RTStrDuplicateNEx(char **ppsz, const char *psz, size_t cchMax, const char *pszTag)
{
    *ppsz = RTStrDuplicateN(psz, cchMax, pszTag);
    return *ppsz ? SUCCESS : ERR_NO_UTF8_MEMORY;
}

int RTStrResize(char **ppsz, size_t cbNew, const char *pszTag)
{
    // Size 0 frees the string and succeeds with *ppsz null.
    if (cbNew == 0)
    {
        RTMemFree(*ppsz);
        *ppsz = nullptr;
        return SUCCESS;
    }
    char *psz;
    if (*ppsz)
    {
        psz = (char *)RTMemReallocTag(*ppsz, cbNew, pszTag);
        if (!psz)
            return ERR_NO_UTF8_MEMORY;
    }
    else
    {
        psz = (char *)RTMemAllocTag(cbNew, pszTag);
        if (!psz)
            return ERR_NO_UTF8_MEMORY;
        psz[0] = '\0';
    }
    // Shrinking cuts the text to cbNew - 1 characters. *ppsz is replaced only once the allocation
    // has succeeded.
    psz[cbNew - 1] = '\0';
    *ppsz = psz;
    return SUCCESS;
}
