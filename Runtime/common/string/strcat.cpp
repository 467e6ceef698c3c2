/*
 * Appends a string within a buffer of fixed size, cutting the text if needed but keeping it
 * terminated.
 */
#include <pryx/string.h>
#include <pryx/err.h>

int RTStrAppendSized(char *pszDst, size_t cbDst, const char *pszSrc)
{
    size_t offEnd = 0;
    while (offEnd < cbDst && pszDst[offEnd])
        offEnd++;
    // No terminator within cbDst means there is no end to append to.
    if (offEnd >= cbDst)
        return ERR_INVALID_PARAMETER;

    size_t const cbRoom = cbDst - offEnd;
    size_t const cchSrc = __builtin_strlen(pszSrc);
    if (cchSrc < cbRoom)
    {
        __builtin_memcpy(pszDst + offEnd, pszSrc, cchSrc + 1);
        return SUCCESS;
    }
    __builtin_memcpy(pszDst + offEnd, pszSrc, cbRoom - 1);
    pszDst[cbDst - 1] = '\0';
    return ERR_BUFFER_OVERFLOW;
}
