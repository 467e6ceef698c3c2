// Pieces shared by the units of the %R type families (strformatrt-*.cpp).
#pragma once

#include <pryx/strformat.h>
#include "internal/strformat.h"

namespace {

inline constexpr char g_achHexLower[] = "0123456789abcdef";
inline constexpr char g_achHexUpper[] = "0123456789ABCDEF";

// Collects small formatted pieces and hands them over in few calls.
struct RTSTRFMTOUT
{
    RTFMTOUTPUTFN pfnOutput;
    void *pvArgOutput;
    size_t cchTotal;
    size_t off;
    char ach[128];
};

inline void rtFmtOutInit(RTSTRFMTOUT &Out, RTFMTOUTPUTFN pfnOutput, void *pvArgOutput)
{
    Out.pfnOutput = pfnOutput;
    Out.pvArgOutput = pvArgOutput;
    Out.cchTotal = 0;
    Out.off = 0;
}

inline void rtFmtOutFlush(RTSTRFMTOUT &Out)
{
    if (Out.off)
    {
        Out.cchTotal += Out.pfnOutput(Out.pvArgOutput, Out.ach, Out.off);
        Out.off = 0;
    }
}

inline size_t rtFmtOutDone(RTSTRFMTOUT &Out)
{
    rtFmtOutFlush(Out);
    return Out.cchTotal;
}

inline void rtFmtOutPut(RTSTRFMTOUT &Out, const char *pch, size_t cch)
{
    if (cch > sizeof(Out.ach) - Out.off)
    {
        rtFmtOutFlush(Out);
        if (cch > sizeof(Out.ach))
        {
            Out.cchTotal += Out.pfnOutput(Out.pvArgOutput, pch, cch);
            return;
        }
    }
    __builtin_memcpy(&Out.ach[Out.off], pch, cch);
    Out.off += cch;
}

// Hands a run of source bytes over in one call of its own.
inline void rtFmtOutRun(RTSTRFMTOUT &Out, const char *pch, size_t cch)
{
    if (!cch)
        return;
    rtFmtOutFlush(Out);
    Out.cchTotal += Out.pfnOutput(Out.pvArgOutput, pch, cch);
}

inline void rtFmtOutStr(RTSTRFMTOUT &Out, const char *psz)
{
    rtFmtOutPut(Out, psz, __builtin_strlen(psz));
}

inline void rtFmtOutChar(RTSTRFMTOUT &Out, char ch)
{
    if (Out.off >= sizeof(Out.ach))
        rtFmtOutFlush(Out);
    Out.ach[Out.off++] = ch;
}

inline void rtFmtOutRepeat(RTSTRFMTOUT &Out, char ch, size_t cch)
{
    while (cch-- > 0)
        rtFmtOutChar(Out, ch);
}

inline void rtFmtOutHex2(RTSTRFMTOUT &Out, uint8_t b)
{
    rtFmtOutChar(Out, g_achHexLower[b >> 4]);
    rtFmtOutChar(Out, g_achHexLower[b & 15]);
}

inline void rtFmtOutNum(RTSTRFMTOUT &Out, uint64_t u64, unsigned uiBase, int cchWidth, uint32_t fFlags)
{
    char szNum[RTSTRFMT_NUMBER_BUF];
    int const cch = RTStrFmtNumber(szNum, u64, uiBase, cchWidth, -1, fFlags);
    rtFmtOutPut(Out, szNum, (size_t)cch);
}

// Zero-padded lower-case hex of exactly (at least) cDigits digits.
inline void rtFmtOutHex(RTSTRFMTOUT &Out, uint64_t u64, int cDigits)
{
    rtFmtOutNum(Out, u64, 16, cDigits, RTFMT_ZEROPAD | RTFMT_64BIT);
}

inline size_t rtFmtText(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const char *psz)
{
    return pfnOutput(pvArgOutput, psz, __builtin_strlen(psz));
}

inline size_t rtFmtNumber(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, uint64_t u64, unsigned uiBase, int cchWidth,
                   int cchPrecision, uint32_t fFlags)
{
    char szNum[RTSTRFMT_NUMBER_BUF];
    int const cch = RTStrFmtNumber(szNum, u64, uiBase, cchWidth, cchPrecision, fFlags);
    return pfnOutput(pvArgOutput, szNum, (size_t)cch);
}

constexpr uint32_t rtFmtWidthFlag(unsigned cb)
{
    return cb >= 8 ? RTFMT_64BIT : cb >= 4 ? RTFMT_32BIT : cb == 2 ? RTFMT_16BIT : RTFMT_8BIT;
}

// Byte-order comparison of the first cch bytes; the format text may end early.
constexpr int rtFmtCompareName(const char *pszText, const char *pszName, size_t cchName)
{
    for (size_t i = 0; i < cchName; i++)
    {
        unsigned char const ch1 = (unsigned char)pszText[i];
        unsigned char const ch2 = (unsigned char)pszName[i];
        if (ch1 != ch2)
            return ch1 < ch2 ? -1 : 1;
        if (!ch1)
            break;
    }
    return 0;
}

inline bool rtFmtStartsWith(const char *psz, const char *pszPrefix)
{
    size_t const cch = __builtin_strlen(pszPrefix);
    return rtFmtCompareName(psz, pszPrefix, cch) == 0;
}

// The cursor advances over the letters looked at, never over the terminator.
inline const char *rtFmtSkip(const char *psz, size_t cch)
{
    while (cch-- > 0 && *psz)
        psz++;
    return psz;
}

} // namespace

// What an entry of the %R type table prints: a number, a fixed-width hex
// handle or a boolean (strformatrt-types.cpp), or a record
// (strformatrt-records.cpp).
enum RTSTRFMTRTKIND : uint8_t
{
    RTSTRFMTRTKIND_NUMBER = 0,
    RTSTRFMTRTKIND_HEX_FIXED,
    RTSTRFMTRTKIND_BOOL,
    RTSTRFMTRTKIND_FAR16,
    RTSTRFMTRTKIND_FAR32,
    RTSTRFMTRTKIND_FAR64,
    RTSTRFMTRTKIND_IPV4,
    RTSTRFMTRTKIND_IPV6,
    RTSTRFMTRTKIND_MAC,
    RTSTRFMTRTKIND_NETADDR,
    RTSTRFMTRTKIND_UUID,
    RTSTRFMTRTKIND_ERRINFO,
    RTSTRFMTRTKIND_ERRINFO_MSG,
};

// Prints a record of kind enmKind (not a number, handle or boolean), taking
// its argument from *pArgs.
typedef size_t RTSTRFMTRTRECORDFN(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, RTSTRFMTRTKIND enmKind, va_list *pArgs,
                                  int cchWidth, uint32_t fFlags);
RTSTRFMTRTRECORDFN rtStrFormatRtRecord;

// The status code rc as %Rrc (chType 'c'), %Rrs ('s'), %Rra ('a') or %Rrf
// ('f') print it.
size_t rtStrFormatStatus(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, int rc, char chType);
// The Windows error or HRESULT uCode as %Rwc/%Rhrc ('c'), %Rwa/%Rhra ('a') or
// %Rwf/%Rhrf ('f') print it.
size_t rtStrFormatWinError(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, uint32_t uCode, char chType);
