// Portable, so that the host's tests check the same rule the executable runs.
#include "QovoStubPathNames.h"

#include <pryx/path.h>

namespace {

char UpperAscii(char ch)
{
    return ch >= 'a' && ch <= 'z' ? (char)(ch - 'a' + 'A') : ch;
}

bool EqualsAsciiNoCase(const char *pch, size_t cch, const char *pszUpper)
{
    for (size_t i = 0; i < cch; i++, pszUpper++)
        if (!*pszUpper || UpperAscii(pch[i]) != *pszUpper)
            return false;
    return !*pszUpper;
}

// A COM or LPT port number: a digit, or a superscript one, two or three.
bool IsPortNumber(const char *pch, size_t cch)
{
    if (cch == 1)
        return pch[0] >= '0' && pch[0] <= '9';
    return cch == 2 && (uint8_t)pch[0] == 0xC2
        && ((uint8_t)pch[1] == 0xB9 || (uint8_t)pch[1] == 0xB2 || (uint8_t)pch[1] == 0xB3);
}

bool IsDeviceName(const char *pchName, size_t cchName)
{
    // What counts is the part before the first dot, without trailing spaces.
    size_t cchBase = 0;
    while (cchBase < cchName && pchName[cchBase] != '.')
        cchBase++;
    while (cchBase > 0 && pchName[cchBase - 1] == ' ')
        cchBase--;
    static const char *const s_apszDevices[] = { "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$" };
    for (const char *pszDevice : s_apszDevices)
        if (EqualsAsciiNoCase(pchName, cchBase, pszDevice))
            return true;
    return cchBase >= 4 && (EqualsAsciiNoCase(pchName, 3, "COM") || EqualsAsciiNoCase(pchName, 3, "LPT"))
        && IsPortNumber(pchName + 3, cchBase - 3);
}

} // namespace

bool IsPlainPathName(const char *pchName, size_t cchName)
{
    if (!cchName || pchName[cchName - 1] == '.' || pchName[cchName - 1] == ' ')
        return false;
    for (size_t i = 0; i < cchName; i++)
        if ((uint8_t)pchName[i] < 0x20 || pchName[i] == 0x7F)
            return false;
    return !IsDeviceName(pchName, cchName);
}

const char *FindUnplainPathName(const char *pszPath, size_t *pcchName)
{
    *pcchName = 0;
    const char *pch = pszPath + RTPathRootLength(pszPath);
    while (*pch)
    {
        size_t cch = 0;
        while (pch[cch] && pch[cch] != '\\' && pch[cch] != '/')
            cch++;
        if (cch && !IsPlainPathName(pch, cch))
        {
            *pcchName = cch;
            return pch;
        }
        pch += cch;
        while (*pch == '\\' || *pch == '/')
            pch++;
    }
    return nullptr;
}

bool SamePathNoCase(const char *psz1, const char *psz2)
{
    for (; *psz1 && *psz2; psz1++, psz2++)
        if (UpperAscii(*psz1) != UpperAscii(*psz2))
            return false;
    return *psz1 == *psz2;
}
