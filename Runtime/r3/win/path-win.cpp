// Current directory on Windows.
#include <pryx/err.h>
#include <pryx/mem.h>
#include <pryx/path.h>
#include <pryx/string.h>
#include <pryx/utf16.h>

#include "internal/path-win.h"
#include "internal/path.h"

static const char g_szTag[] = "Runtime/r3/win/path-win";

// Current directories longer than this are read into a heap buffer.
static constexpr DWORD g_cwcStackPath = 4100;

// Calls GetCurrentDirectoryW or GetFullPathNameW(pwszIn) into pwszStack
// (g_cwcStackPath units), or into a heap buffer (*ppwszHeap, which the caller
// releases) when the result is longer. *ppwszOut receives the result.
static int rtPathWinQuery(PCRTUTF16 pwszIn, PRTUTF16 pwszStack, PRTUTF16 *ppwszOut, PRTUTF16 *ppwszHeap)
{
    *ppwszHeap = nullptr;
    PRTUTF16 pwszBuf = pwszStack;
    DWORD cwcBuf = g_cwcStackPath;
    // The directory can change between the calls; a few rounds settle it.
    for (unsigned iTry = 0; iTry < 8; iTry++)
    {
        DWORD const cwc = pwszIn ? GetFullPathNameW(rtWinW(pwszIn), cwcBuf, rtWinW(pwszBuf), nullptr)
                                 : GetCurrentDirectoryW(cwcBuf, rtWinW(pwszBuf));
        if (cwc == 0)
            return RTErrConvertFromWinError(GetLastError());
        if (cwc < cwcBuf)
        {
            *ppwszOut = pwszBuf;
            return SUCCESS;
        }
        RTStrRelease(*ppwszHeap);
        *ppwszHeap = RTUtf16Allocate((size_t)cwc * sizeof(RTUTF16), g_szTag);
        if (!*ppwszHeap)
            return ERR_NO_TMP_MEMORY;
        pwszBuf = *ppwszHeap;
        cwcBuf = cwc;
    }
    return ERR_FILENAME_TOO_LONG;
}

// Normalises pwszIn with GetFullPathNameW and converts it into the caller's
// buffer, with the drive letter upper-cased when fUpperDrive is set.
static int rtPathWinFullToUtf8(PCRTUTF16 pwszIn, bool fUpperDrive, char *pszPath, size_t cbPath)
{
    RTUTF16 wszFull[g_cwcStackPath];
    PRTUTF16 pwszFull = nullptr;
    PRTUTF16 pwszHeap = nullptr;
    int rc = rtPathWinQuery(pwszIn, wszFull, &pwszFull, &pwszHeap);
    if (RT_SUCCESS(rc))
    {
        if (fUpperDrive && pwszFull[0] >= 'a' && pwszFull[0] <= 'z' && pwszFull[1] == ':')
            pwszFull[0] = (RTUTF16)(pwszFull[0] - 'a' + 'A');
        rc = RTUtf16ToUtf8Ex(pwszFull, RTSTR_MAX, &pszPath, cbPath, nullptr, g_szTag);
    }
    RTStrRelease(pwszHeap);
    return rc;
}

int RTPathGetCurrent(char *pszPath, size_t cbPath)
{
    if (!cbPath)
        return ERR_BUFFER_OVERFLOW;
    if (!RT_VALID_PTR(pszPath))
        return ERR_INVALID_POINTER;

    RTUTF16 wszCwd[g_cwcStackPath];
    PRTUTF16 pwszCwd = nullptr;
    PRTUTF16 pwszHeap = nullptr;
    int rc = rtPathWinQuery(nullptr, wszCwd, &pwszCwd, &pwszHeap);
    if (RT_SUCCESS(rc))
        rc = rtPathWinFullToUtf8(pwszCwd, true /*fUpperDrive*/, pszPath, cbPath);
    RTStrRelease(pwszHeap);
    return rc;
}

int RTPathGetCurrentOnDrive(char chDrive, char *pszPath, size_t cbPath)
{
    if (!cbPath)
        return ERR_BUFFER_OVERFLOW;
    if (!RT_VALID_PTR(pszPath))
        return ERR_INVALID_POINTER;
    if (!rtPathIsAsciiLetter(chDrive))
        return ERR_INVALID_PARAMETER;
    RTUTF16 const wszDrive[3] = {(RTUTF16)chDrive, ':', 0};
    return rtPathWinFullToUtf8(wszDrive, false /*fUpperDrive*/, pszPath, cbPath);
}

int RTPathSetCurrent(const char *pszPath)
{
    if (!RT_VALID_PTR(pszPath))
        return ERR_INVALID_POINTER;
    if (!*pszPath)
        return ERR_INVALID_PARAMETER;

    PRTUTF16 pwszPath = nullptr;
    int rc = rtPathToWin32Form(&pwszPath, pszPath);
    if (RT_FAILURE(rc))
        return rc;
    // A trailing separator is dropped, except the one of a drive root (C:\).
    size_t const cwc = RTUtf16Length(pwszPath);
    if (cwc > 1 && (pwszPath[cwc - 1] == '\\' || pwszPath[cwc - 1] == '/') && pwszPath[cwc - 2] != ':')
        pwszPath[cwc - 1] = 0;
    if (!SetCurrentDirectoryW(rtWinW(pwszPath)))
        rc = RTErrConvertFromWinError(GetLastError());
    rtPathFreeWin32Form(pwszPath);
    return rc;
}
