// The Win32 form of a path: as it is while the Win32 file calls take it, the
// \\?\ long-path form beyond their limit.
#include <pryx/err.h>
#include <pryx/string.h>
#include <pryx/utf16.h>

#include "internal/path-win.h"

static const char g_szTag[] = "Runtime/r3/win/pathint-win";

// Paths up to these lengths lie within the limits of every Win32 file call
// (MAX_PATH, and MAX_PATH - 12 for CreateDirectoryW) and keep their plain form.
static constexpr size_t g_cwcPlainMax = 243;
static constexpr DWORD g_cwcDriveRelFull = 261;

static bool rtPathWinIsSep(RTUTF16 wc)
{
    return wc == '\\' || wc == '/';
}

static bool rtPathWinIsLetter(RTUTF16 wc)
{
    return (wc >= 'A' && wc <= 'Z') || (wc >= 'a' && wc <= 'z');
}

// Resolves a drive-relative path (C:name) in place of *ppwsz when its full
// path fits the plain limit.
static bool rtPathWinResolveDriveRel(PRTUTF16 *ppwsz)
{
    RTUTF16 wszFull[g_cwcDriveRelFull];
    DWORD const cwc = GetFullPathNameW(rtWinW(*ppwsz), g_cwcDriveRelFull, rtWinW(wszFull), nullptr);
    if (cwc == 0 || cwc > g_cwcPlainMax)
        return false;
    PRTUTF16 pwszNew = RTUtf16Duplicate(wszFull, g_szTag);
    if (!pwszNew)
        return false;
    RTStrRelease(*ppwsz);
    *ppwsz = pwszNew;
    return true;
}

// Whether the UTF-16 path pwsz of cwc units can be given to Win32 as it is.
static bool rtPathWinPlainFits(PRTUTF16 *ppwsz, size_t cwc)
{
    PCRTUTF16 const pwsz = *ppwsz;
    if (cwc > g_cwcPlainMax)
        return false;
    if (rtPathWinIsLetter(pwsz[0]) && pwsz[1] == ':')
        return rtPathWinIsSep(pwsz[2]) || rtPathWinResolveDriveRel(ppwsz);
    if (rtPathWinIsSep(pwsz[0]) && rtPathWinIsSep(pwsz[1]))
    {
        if (pwsz[2] == 0 || rtPathWinIsSep(pwsz[2]))
            return cwc <= 241;
        if (pwsz[2] == '?')
            return rtPathWinIsSep(pwsz[3]) ? cwc <= 240 : true;
        return cwc <= 240;
    }
    if (rtPathWinIsSep(pwsz[0]))
        return cwc <= 241;
    return GetCurrentDirectoryW(0, nullptr) + cwc <= 242;
}

int rtPathToWin32Form(PRTUTF16 *ppwszPath, const char *pszPath)
{
    *ppwszPath = nullptr;
    PRTUTF16 pwsz = nullptr;
    int rc = RTStrToUtf16(pszPath, &pwsz, g_szTag);
    if (RT_FAILURE(rc))
        return rc;
    if (rtPathWinPlainFits(&pwsz, RTUtf16Length(pwsz)))
    {
        *ppwszPath = pwsz;
        return SUCCESS;
    }
    RTStrRelease(pwsz);

    // The long form is the NT form with \??\ turned into \\?\.
    UNICODE_STRING NtName;
    HANDLE hRootDir = nullptr;
    rc = rtPathToNtForm(&NtName, &hRootDir, pszPath);
    if (RT_FAILURE(rc))
        return rc;
    size_t const cwcNt = NtName.Length / sizeof(WCHAR);
    if (hRootDir || cwcNt < 4 || NtName.Buffer[0] != '\\' || NtName.Buffer[1] != '?' || NtName.Buffer[2] != '?' ||
        NtName.Buffer[3] != '\\' || NtName.Buffer[cwcNt] != 0)
    {
        // A raw NT path (or a pre-NT 4 prefix) has no Win32 spelling.
        rtPathFreeNtForm(&NtName, &hRootDir);
        return ERR_INVALID_NAME;
    }
    NtName.Buffer[1] = '\\';
    *ppwszPath = reinterpret_cast<PRTUTF16>(NtName.Buffer);
    return SUCCESS;
}

void rtPathFreeWin32Form(PRTUTF16 pwszPath)
{
    RTStrRelease(pwszPath);
}
