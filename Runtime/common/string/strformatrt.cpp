// The %R types: the letter after "%R" chooses the family that formats it.
#include <pryx/strformat.h>
#include "internal/strformatrt.h"

// Hands a %R type to the handler registered for its letter; the first table entry with that letter
// wins, and the handler has to advance *ppszFormat itself.
size_t rtStrFormatRuntime(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const char **ppszFormat, va_list *pArgs,
                          int cchWidth, int cchPrecision, uint32_t fFlags, char chArgSize)
{
    const char *psz = *ppszFormat + 1;
    char const ch = *psz;
    const RTSTRFMTRTFAMILIES &Families = g_RTStrFmtRtFamilies;
    // Testing ch keeps a format that ends right after "%R" from matching an entry.
    for (size_t i = 0; ch && i < Families.cFamilies; i++)
        if (Families.paFamilies[i].chPrefix == ch)
            return Families.paFamilies[i].pfnHandler(pfnOutput, pvArgOutput, ppszFormat, pArgs, cchWidth,
                                                     cchPrecision, fFlags, chArgSize);
    *ppszFormat = rtFmtSkip(psz, 1);
    // An unknown letter prints nothing and takes no argument from pArgs.
    return 0;
}
