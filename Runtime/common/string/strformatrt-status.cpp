// Status codes (%Rrc, %Rrs, %Rra, %Rrf) and Windows error codes (%Rwc, %Rwa, %Rwf).
#include <pryx/strformat.h>
#include <pryx/err.h>
#include "internal/strformatrt.h"

namespace {

// Passes the code as its 32-bit pattern and lets RTFMT_SIGNED restore the sign, so negative status
// codes print with a minus.
size_t rtFmtDecimalSigned(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, int rc)
{
    char szNum[RTSTRFMT_NUMBER_BUF];
    int const cch = RTStrFmtU32(szNum, sizeof(szNum), (uint32_t)rc, 10, -1, -1, RTFMT_SIGNED);
    return pfnOutput(pvArgOutput, szNum, (size_t)cch);
}

// RTFMT_SPECIAL adds the 0x prefix; no width is set, so leading zeros are not forced.
size_t rtFmtHex32(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, uint32_t u32)
{
    char szNum[RTSTRFMT_NUMBER_BUF];
    int const cch = RTStrFmtU32(szNum, sizeof(szNum), u32, 16, -1, -1, RTFMT_SPECIAL);
    return pfnOutput(pvArgOutput, szNum, (size_t)cch);
}

} // namespace

// Variant c gives the name, or the bare decimal for an unknown code. The others share one fallback
// for unknown codes, so -2 without an entry reads "Unknown Status -2 (0xfffffffe)". For known
// codes a puts the name and number before the message, while f and s both give the message alone.
size_t rtStrFormatStatus(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, int rc, char chType)
{
    const RTSTATUSENTRY *pEntry = RTErrLookupStatus(rc);
    if (chType == 'c')
    {
        if (pEntry)
            return RTErrFormatName(pEntry, pfnOutput, pvArgOutput);
        return rtFmtDecimalSigned(pfnOutput, pvArgOutput, rc);
    }
    size_t cchTotal = 0;
    if (!pEntry)
    {
        cchTotal += rtFmtText(pfnOutput, pvArgOutput, "Unknown Status ");
        cchTotal += rtFmtDecimalSigned(pfnOutput, pvArgOutput, rc);
        cchTotal += rtFmtText(pfnOutput, pvArgOutput, " (");
        cchTotal += rtFmtHex32(pfnOutput, pvArgOutput, (uint32_t)rc);
        cchTotal += rtFmtText(pfnOutput, pvArgOutput, ")");
        return cchTotal;
    }
    if (chType == 'a')
    {
        cchTotal += RTErrFormatName(pEntry, pfnOutput, pvArgOutput);
        cchTotal += rtFmtText(pfnOutput, pvArgOutput, " (");
        cchTotal += rtFmtDecimalSigned(pfnOutput, pvArgOutput, rc);
        cchTotal += rtFmtText(pfnOutput, pvArgOutput, ") - ");
    }
    cchTotal += RTErrFormatMessage(pEntry, pfnOutput, pvArgOutput);
    return cchTotal;
}

// Windows error codes and HRESULTs; facility 7 wraps a Windows error code.
size_t rtStrFormatWinError(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, uint32_t uCode, char chType)
{
    const char *pszName = RTErrLookupWinError(uCode);
    const char *pszWrapped = nullptr;
    // The mask drops the top three bits, severity among them, before the facility is compared. For
    // 0x80070005, 0x8007 & 0x1fff is 7, so the low half, 5, is looked up. A direct match on the
    // full code takes precedence.
    if (!pszName && ((uCode >> 16) & 0x1fff) == 7)
        pszWrapped = RTErrLookupWinError(uCode & 0xffff);
    size_t cchTotal = 0;
    if (chType == 'a')
    {
        if (pszName || pszWrapped)
        {
            // The full code follows in parentheses, so a wrapped error still shows its HRESULT and
            // not just the inner name.
            cchTotal += rtFmtText(pfnOutput, pvArgOutput, pszName ? pszName : pszWrapped);
            cchTotal += rtFmtText(pfnOutput, pvArgOutput, " (");
            cchTotal += rtFmtHex32(pfnOutput, pvArgOutput, uCode);
            cchTotal += rtFmtText(pfnOutput, pvArgOutput, ")");
        }
        else
        {
            cchTotal += rtFmtText(pfnOutput, pvArgOutput, "Unknown Status ");
            cchTotal += rtFmtHex32(pfnOutput, pvArgOutput, uCode);
        }
        return cchTotal;
    }
    if (pszName)
        return rtFmtText(pfnOutput, pvArgOutput, pszName);
    if (pszWrapped)
    {
        // For c and f, a wrapped name is followed by a slash and the full code, which tells it
        // apart from a direct match. A code with no name at all prints as hex only.
        cchTotal += rtFmtText(pfnOutput, pvArgOutput, pszWrapped);
        cchTotal += rtFmtText(pfnOutput, pvArgOutput, "/");
    }
    cchTotal += rtFmtHex32(pfnOutput, pvArgOutput, uCode);
    return cchTotal;
}

// r: status codes.
size_t rtStrFormatRtStatus(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const char **ppszFormat, va_list *pArgs,
                           int cchWidth, int cchPrecision, uint32_t fFlags, char chArgSize)
{
    const char *psz = *ppszFormat + 1;
    // The argument is taken before the variant letter is checked, so an unknown letter prints
    // nothing but later conversions still read their own arguments.
    int const rc = va_arg(*pArgs, int);
    *ppszFormat = rtFmtSkip(psz, 2);
    char const ch1 = psz[1];
    if (ch1 != 'a' && ch1 != 'c' && ch1 != 'f' && ch1 != 's')
        return 0;
    return rtStrFormatStatus(pfnOutput, pvArgOutput, rc, ch1);
}

// w: Windows error codes.
size_t rtStrFormatRtWinError(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const char **ppszFormat, va_list *pArgs,
                             int cchWidth, int cchPrecision, uint32_t fFlags, char chArgSize)
{
    const char *psz = *ppszFormat + 1;
    // As with status codes, the argument is used up even when the variant letter turns out to be
    // unknown.
    uint32_t const uCode = va_arg(*pArgs, uint32_t);
    *ppszFormat = rtFmtSkip(psz, 2);
    char const ch1 = psz[1];
    if (ch1 != 'a' && ch1 != 'c' && ch1 != 'f')
        return 0;
    return rtStrFormatWinError(pfnOutput, pvArgOutput, uCode, ch1);
}
