#include "QovoStubLogLine.h"
#include "QovoStub.h"

#include <pryx/strformat.h>

ptrdiff_t FormatLogLine(char **ppszLine, LogTime const *pTime, const char *pszText)
{
    *ppszLine = nullptr;
    char *psz = nullptr;
    ptrdiff_t cch = RTStrPrintfAlloc(&psz, QOVO_TAG, "%04u-%02u-%02u %02u:%02u:%02u.%03u %s\n", pTime->year,
                                     pTime->month, pTime->day, pTime->hour, pTime->minute, pTime->second,
                                     pTime->millisecond, pszText);
    if (cch < 0 || !psz)
        return cch < 0 ? cch : -1;
    // The stamp is 23 characters and a blank; the text follows it.
    size_t const offText = 24;
    size_t cchText = (size_t)cch - 1 - offText;
    for (size_t i = 0; i < cchText; i++)
    {
        unsigned char const ch = (unsigned char)psz[offText + i];
        if (ch < 0x20 && ch != '\t')
            psz[offText + i] = ' ';
    }
    while (cchText && (psz[offText + cchText - 1] == ' ' || psz[offText + cchText - 1] == '\t'))
        cchText--;
    psz[offText + cchText] = '\n';
    psz[offText + cchText + 1] = '\0';
    *ppszLine = psz;
    return (ptrdiff_t)(offText + cchText + 1);
}
