/*
 * Copies a string into a sized buffer; text that does not fit is cut and terminated, and
 * ERR_BUFFER_OVERFLOW reports it.
 */
#include <pryx/string.h>
#include <pryx/err.h>

int RTStrCopySized(char *pszDst, size_t cbDst, const char *pszSrc)
{
    size_t const cchSrc = __builtin_strlen(pszSrc);
    if (cchSrc < cbDst)
    {
        __builtin_memcpy(pszDst, pszSrc, cchSrc + 1);
        return SUCCESS;
    }
    if (cbDst)
    {
        __builtin_memcpy(pszDst, pszSrc, cbDst - 1);
        pszDst[cbDst - 1] = '\0';
    }
    return ERR_BUFFER_OVERFLOW;
}
