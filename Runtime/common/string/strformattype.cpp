/*
 * Formats the %R[name] types: it cuts the name out of the format string, finds it in a table by
 * binary search and lets the entry's handler print the pointer argument. A name that is not in the
 * table is printed as a visible placeholder instead. rtStrFormatTypeWith works on whatever table
 * it is given, while rtStrFormatType passes an empty one, so through it a well-formed name ends as
 * the placeholder.
 */
#include <pryx/strformat.h>
#include "internal/strformat.h"

namespace {

// Shorter names sort before longer ones with the same beginning.
int rtStrFmtTypeCompare(const char *pchName, size_t cchName, const char *pszEntry)
{
    // pchName is a slice of the format string without a terminator, so cchName bounds it, while
    // pszEntry ends at its NUL.
    size_t i = 0;
    for (; i < cchName && pszEntry[i]; i++)
    {
        // Compared as unsigned so that bytes from 0x80 up sort after ASCII whatever the signedness
        // of char; the table has to be in this same order.
        unsigned char const ch1 = (unsigned char)pchName[i];
        unsigned char const ch2 = (unsigned char)pszEntry[i];
        if (ch1 != ch2)
            return ch1 < ch2 ? -1 : 1;
    }
    if (i < cchName)
        return 1;
    // "ab" against "abc" leaves the loop at i = 2 with 'c' still to come, giving -1.
    return pszEntry[i] ? -1 : 0;
}

size_t rtStrFmtText(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const char *psz)
{
    return pfnOutput(pvArgOutput, psz, __builtin_strlen(psz));
}

} // namespace

// The entries must be sorted ascending by rtStrFmtTypeCompare. With cEntries 0 paEntries is not
// touched and may be null.
const RTSTRFMTNAMEDTYPE *rtStrFormatTypeLookup(const RTSTRFMTNAMEDTYPE *paEntries, size_t cEntries,
                                               const char *pchName, size_t cchName)
{
    size_t iStart = 0;
    size_t iEnd = cEntries;
    while (iStart < iEnd)
    {
        size_t const i = (iStart + iEnd) / 2;
        int const iDiff = rtStrFmtTypeCompare(pchName, cchName, paEntries[i].pszName);
        if (iDiff == 0)
            return &paEntries[i];
        // The candidates are the half-open range [iStart, iEnd); both branches drop entry i, so
        // the range shrinks on each turn.
        if (iDiff < 0)
            iEnd = i;
        else
            iStart = i + 1;
    }
    return nullptr;
}

size_t rtStrFormatTypeWith(const RTSTRFMTNAMEDTYPE *paEntries, size_t cEntries, RTFMTOUTPUTFN pfnOutput,
                           void *pvArgOutput, const char **ppszFormat, va_list *pArgs, int cchWidth,
                           int cchPrecision, uint32_t fFlags)
{
    // Fetched before the name is examined, so a malformed or unknown name still uses up its
    // argument and later ones stay aligned.
    const void *pvValue = va_arg(*pArgs, const void *);
    const char *pszName = *ppszFormat + 2;
    const char *pszEnd = pszName;
    while (*pszEnd != ']')
    {
        // With no closing bracket the format position moves to just behind '[', and nothing is
        // printed.
        if (*pszEnd == '\0' || *pszEnd == '%' || *pszEnd == '[')
        {
            *ppszFormat = pszName;
            return 0;
        }
        pszEnd++;
    }
    *ppszFormat = pszEnd + 1;
    size_t const cchName = (size_t)(pszEnd - pszName);

    const RTSTRFMTNAMEDTYPE *pEntry = rtStrFormatTypeLookup(paEntries, cEntries, pszName, cchName);
    if (pEntry)
        return pEntry->pfnHandler(pfnOutput, pvArgOutput, pEntry->pszName, pvValue, cchWidth, cchPrecision, fFlags,
                                  pEntry->pvUser);
    // An unknown "foo" becomes <missing:%R[foo]>, 12 + 3 + 2 characters.
    size_t cchTotal = rtStrFmtText(pfnOutput, pvArgOutput, "<missing:%R[");
    cchTotal += pfnOutput(pvArgOutput, pszName, cchName);
    cchTotal += rtStrFmtText(pfnOutput, pvArgOutput, "]>");
    return cchTotal;
}

// The process registry: nothing in this system registers a named type, so it
// stays empty and is only ever read.
size_t rtStrFormatType(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const char **ppszFormat, va_list *pArgs,
                       int cchWidth, int cchPrecision, uint32_t fFlags, char chArgSize)
{
    return rtStrFormatTypeWith(nullptr, 0, pfnOutput, pvArgOutput, ppszFormat, pArgs, cchWidth, cchPrecision,
                               fFlags);
}
