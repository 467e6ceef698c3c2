/*
 * Finds the first occurrence of one string in another by plain comparison at each position; an
 * empty pszFind matches at the start.
 */
#include <pryx/string.h>

const char *RTStrFind(const char *psz, const char *pszFind)
{
    if (!psz || !pszFind)
        return nullptr;
    if (!*pszFind)
        return psz;
    for (; *psz; psz++)
    {
        if (*psz != *pszFind)
            continue;
        size_t i = 1;
        while (pszFind[i] && psz[i] == pszFind[i])
            i++;
        if (!pszFind[i])
            return psz;
    }
    return nullptr;
}
