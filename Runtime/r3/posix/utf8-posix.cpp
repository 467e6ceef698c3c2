#include <pryx/string.h>
#include <pryx/err.h>

// The host build has no ANSI code page: its terminals and files are UTF-8, so
// the "ANSI" form of a string is the validated UTF-8 text itself. Validation
// keeps the contract of the Windows back end, which fails on invalid input.
int RTUtf8ToAnsi(char **ppszAnsi, const char *pszUtf8, const char *pszTag)
{
    *ppszAnsi = nullptr;
    int rc = RTUtf8Validate(pszUtf8, RTSTR_MAX, 0);
    if (RT_FAILURE(rc))
        return rc;
    return RTStrDuplicateNEx(ppszAnsi, pszUtf8, RTSTR_MAX, pszTag);
}
