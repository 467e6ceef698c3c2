// Text taken apart or re-encoded: the file name of a path (%Rbn), a
// big-endian UTF-16 string (%Rbls) and the function name of a signature (%Rfn).
#include <pryx/strformat.h>
#include <pryx/string.h>
#include <pryx/utf16.h>
#include "internal/strformatrt.h"

namespace {

// The file name: what follows the last run of separators that has more text
// behind it, so a trailing separator stays with the last component.
size_t rtFmtBaseName(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const char *pszPath, int cchWidth, uint32_t fFlags)
{
    if (!RT_VALID_PTR(pszPath))
        return rtStrFormatBadPointer(pfnOutput, pvArgOutput, pszPath, cchWidth, fFlags, "!BadBaseName");
    const char *pszName = pszPath;
    for (const char *psz = pszPath; *psz; psz++)
    {
        bool const fSep = *psz == '\\' || *psz == '/' || *psz == ':';
        char const chNext = psz[1];
        if (fSep && chNext && chNext != '\\' && chNext != '/' && chNext != ':')
            pszName = psz + 1;
    }
    return rtFmtText(pfnOutput, pvArgOutput, pszName);
}

// The function name out of a signature like "void __cdecl rtFoo(void)".
size_t rtFmtFunctionName(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const char *pszSig, int cchWidth,
                         uint32_t fFlags)
{
    if (!RT_VALID_PTR(pszSig))
        return rtStrFormatBadPointer(pfnOutput, pvArgOutput, pszSig, cchWidth, fFlags, "!BadFnNm");
    const char *pszStart = pszSig;
    const char *psz = pszSig;
    int cAngles = 0;
    for (; *psz && *psz != '('; psz++)
    {
        char const ch = *psz;
        if (ch == '<')
            cAngles++;
        else if (ch == '>')
            cAngles--;
        else if ((ch == ' ' || ch == '\t') && cAngles == 0)
        {
            char const chNext = psz[1];
            if (chNext != ' ' && chNext != '\t' && chNext != '(')
                pszStart = psz + 1;
        }
    }
    const char *pszEnd = psz;
    while (pszEnd > pszStart && (pszEnd[-1] == ' ' || pszEnd[-1] == '\t'))
        pszEnd--;
    return pfnOutput(pvArgOutput, pszStart, (size_t)(pszEnd - pszStart));
}

// Big-endian UTF-16, bounded by the precision in units; ends at the first
// unit that does not decode within the bound.
size_t rtFmtUtf16BE(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, PCRTUTF16 pwsz, int cchWidth, int cchPrecision,
                    uint32_t fFlags)
{
    if (!RT_VALID_PTR(pwsz))
        pwsz = nullptr;
    size_t const cwcMax = pwsz && (fFlags & RTFMT_PRECISION) ? (size_t)cchPrecision : 0;
    size_t cCps = 0;
    size_t cwc = 0;
    while (cwc < cwcMax)
    {
        uint16_t const uUnit = (uint16_t)(pwsz[cwc] << 8 | pwsz[cwc] >> 8);
        if (!uUnit || (uUnit >= 0xd800 && uUnit < 0xdc00 && cwc + 1 >= cwcMax))
            break;
        PCRTUTF16 pwszCur = &pwsz[cwc];
        RTUNICP uc;
        if (RTUtf16BEDecodeCp(&pwszCur, &uc) < 0)
            break;
        cwc = (size_t)(pwszCur - pwsz);
        cCps++;
    }
    size_t const cchText = pwsz ? cCps : 6;
    size_t const cPad = cchWidth > 0 && (size_t)cchWidth > cchText ? (size_t)cchWidth - cchText : 0;
    size_t cchTotal = 0;
    if (!(fFlags & RTFMT_LEFT))
        cchTotal += rtStrFormatSpaces(pfnOutput, pvArgOutput, cPad);
    if (!pwsz)
        cchTotal += rtFmtText(pfnOutput, pvArgOutput, "<NULL>");
    else
    {
        PCRTUTF16 pwszCur = pwsz;
        for (size_t i = 0; i < cCps; i++)
        {
            RTUNICP uc;
            RTUtf16BEDecodeCp(&pwszCur, &uc);
            char achUtf8[8];
            char *pchEnd = RTUtf8EncodeCp(achUtf8, uc);
            cchTotal += pfnOutput(pvArgOutput, achUtf8, (size_t)(pchEnd - achUtf8));
        }
    }
    if (fFlags & RTFMT_LEFT)
        cchTotal += rtStrFormatSpaces(pfnOutput, pvArgOutput, cPad);
    return cchTotal;
}

} // namespace

// b: file names and big-endian UTF-16.
size_t rtStrFormatRtNames(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const char **ppszFormat, va_list *pArgs,
                          int cchWidth, int cchPrecision, uint32_t fFlags, char chArgSize)
{
    const char *psz = *ppszFormat + 1;
    *ppszFormat = rtFmtSkip(psz, 2);
    if (psz[1] == 'n')
        return rtFmtBaseName(pfnOutput, pvArgOutput, va_arg(*pArgs, const char *), cchWidth, fFlags);
    if (psz[1] == 's' && chArgSize == 'l')
        return rtFmtUtf16BE(pfnOutput, pvArgOutput, va_arg(*pArgs, PCRTUTF16), cchWidth, cchPrecision,
                            fFlags);
    return 0;
}

// f: function names.
size_t rtStrFormatRtFunction(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const char **ppszFormat, va_list *pArgs,
                             int cchWidth, int cchPrecision, uint32_t fFlags, char chArgSize)
{
    const char *psz = *ppszFormat + 1;
    *ppszFormat = rtFmtSkip(psz, 2);
    if (psz[1] == 'n')
        return rtFmtFunctionName(pfnOutput, pvArgOutput, va_arg(*pArgs, const char *), cchWidth, fFlags);
    return 0;
}
