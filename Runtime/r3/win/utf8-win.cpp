/*
 * Converts a UTF-8 string to the process's ANSI code page by way of UTF-16, or validates and
 * copies it when that code page is UTF-8 already.
 */
#include <pryx/string.h>
#include <pryx/err.h>
#include <pryx/mem.h>

#include <pryx/win.h>

int RTUtf8ToAnsi(char **ppszAnsi, const char *pszUtf8, const char *pszTag)
{
    *ppszAnsi = nullptr;
    if (!*pszUtf8)
    {
        *ppszAnsi = RTStrAllocate(1, pszTag);
        return *ppszAnsi ? SUCCESS : ERR_NO_TMP_MEMORY;
    }

    UINT const uCodePage = GetACP();
    if (uCodePage == CP_UTF8)
    {
        int rc = RTUtf8Validate(pszUtf8, RTSTR_MAX, 0);
        if (RT_FAILURE(rc))
            return rc;
        return RTStrDuplicateNEx(ppszAnsi, pszUtf8, RTSTR_MAX, pszTag);
    }

    PRTUTF16 pwsz = nullptr;
    int rc = RTStrToUtf16Ex(pszUtf8, RTSTR_MAX, &pwsz, 0, nullptr, "Runtime/r3/win/utf8-win");
    if (RT_FAILURE(rc))
        return rc;

    // Length -1 makes the count include the terminator: plain "abc" gives 4, so the allocation
    // below needs no extra byte.
    int const cbAnsi = WideCharToMultiByte(uCodePage, 0, rtWinW(pwsz), -1, nullptr, 0, nullptr, nullptr);
    if (cbAnsi <= 0)
    {
        // The last error is read before the release, which could overwrite it.
        rc = RTErrConvertFromWinError(GetLastError());
        RTStrRelease(pwsz);
        return rc;
    }
    char *pszAnsi = (char *)RTMemAllocTag((size_t)cbAnsi, pszTag);
    if (!pszAnsi)
    {
        RTStrRelease(pwsz);
        return ERR_NO_TMP_MEMORY;
    }
    // Both calls must use the same code page, flags and input, or the measured size would not fit.
    if (WideCharToMultiByte(uCodePage, 0, rtWinW(pwsz), -1, pszAnsi, cbAnsi, nullptr, nullptr) <= 0)
    {
        rc = RTErrConvertFromWinError(GetLastError());
        RTStrRelease(pszAnsi);
        RTStrRelease(pwsz);
        return rc;
    }
    RTStrRelease(pwsz);
    *ppszAnsi = pszAnsi;
    return SUCCESS;
}
