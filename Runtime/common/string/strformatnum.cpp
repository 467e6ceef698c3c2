#include <pryx/strformat.h>
#include <pryx/err.h>
#include "internal/strformat.h"

namespace {

constexpr char g_achDigitsLower[] = "0123456789abcdef";
constexpr char g_achDigitsUpper[] = "0123456789ABCDEF";

// Two decimal digits per division.
constexpr char g_achDigitPairs[201] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
    "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";

// Largest number of digits a 64-bit value has in base 8, 10 or 16 (base 8);
// only base 10 goes through this scratch array (grouped digits).
constexpr int RTSTRFMT_MAX_DIGITS = 22;

inline void rtStrFmtPutPair(char *pch, uint32_t uPair)
{
    pch[0] = g_achDigitPairs[uPair * 2];
    pch[1] = g_achDigitPairs[uPair * 2 + 1];
}

// Writes the decimal digits of u backwards, ending in front of pchEnd.
// 64-bit divisions are costly on 32-bit hosts, so the value is brought into
// 32 bits with at most two of them and the rest is done in 32-bit arithmetic.
char *rtStrFmtDecimal(char *pchEnd, uint64_t u)
{
    char *pch = pchEnd;
    while (u > UINT32_MAX)
    {
        uint64_t const uHigh = u / 1000000000;
        uint32_t uLow = (uint32_t)(u - uHigh * 1000000000);
        for (int i = 0; i < 4; i++)
        {
            uint32_t const uNext = uLow / 100;
            pch -= 2;
            rtStrFmtPutPair(pch, uLow - uNext * 100);
            uLow = uNext;
        }
        *--pch = (char)('0' + uLow);
        u = uHigh;
    }
    uint32_t u32 = (uint32_t)u;
    while (u32 >= 100)
    {
        uint32_t const uNext = u32 / 100;
        pch -= 2;
        rtStrFmtPutPair(pch, u32 - uNext * 100);
        u32 = uNext;
    }
    if (u32 >= 10)
    {
        pch -= 2;
        rtStrFmtPutPair(pch, u32);
    }
    else
        *--pch = (char)('0' + u32);
    return pch;
}

char *rtStrFmtDigits(char *pchEnd, uint64_t u, unsigned uiBase, const char *pachDigits)
{
    char *pch = pchEnd;
    switch (uiBase)
    {
        case 16:
            do
            {
                *--pch = pachDigits[u & 15];
                u >>= 4;
            } while (u);
            return pch;
        case 8:
            do
            {
                *--pch = pachDigits[u & 7];
                u >>= 3;
            } while (u);
            return pch;
        case 10:
            return rtStrFmtDecimal(pchEnd, u);
        default:
            do
            {
                *--pch = pachDigits[u % uiBase];
                u /= uiBase;
            } while (u);
            return pch;
    }
}

constexpr uint64_t g_au64Pow10[20] = {
    UINT64_C(1),
    UINT64_C(10),
    UINT64_C(100),
    UINT64_C(1000),
    UINT64_C(10000),
    UINT64_C(100000),
    UINT64_C(1000000),
    UINT64_C(10000000),
    UINT64_C(100000000),
    UINT64_C(1000000000),
    UINT64_C(10000000000),
    UINT64_C(100000000000),
    UINT64_C(1000000000000),
    UINT64_C(10000000000000),
    UINT64_C(100000000000000),
    UINT64_C(1000000000000000),
    UINT64_C(10000000000000000),
    UINT64_C(100000000000000000),
    UINT64_C(1000000000000000000),
    UINT64_C(10000000000000000000),
};

// Counting first lets the digits go straight into the caller's buffer.
int rtStrFmtCountDigits(uint64_t u, unsigned uiBase)
{
    if (!u)
        return 1;
    int const cBits = 64 - __builtin_clzll(u);
    switch (uiBase)
    {
        case 16:
            return (cBits + 3) / 4;
        case 8:
            return (cBits + 2) / 3;
        case 10:
        {
            // log10(2) is about 1233/4096; the table settles the last digit.
            int const cApprox = (cBits * 1233) >> 12;
            return cApprox + (u >= g_au64Pow10[cApprox]);
        }
        default:
        {
            int cDigits = 0;
            do
            {
                cDigits++;
                u /= uiBase;
            } while (u);
            return cDigits;
        }
    }
}

// Copies the text of a scratch buffer into a caller buffer of cbBuf bytes.
int rtStrFmtCopyOut(char *pszBuf, size_t cbBuf, const char *pszText, int cchText)
{
    if ((size_t)cchText < cbBuf)
    {
        __builtin_memcpy(pszBuf, pszText, (size_t)cchText + 1);
        return cchText;
    }
    if (cbBuf)
    {
        __builtin_memcpy(pszBuf, pszText, cbBuf - 1);
        pszBuf[cbBuf - 1] = '\0';
    }
    return ERR_BUFFER_OVERFLOW;
}

int rtStrFmtUnsigned(char *pszBuf, size_t cbBuf, uint64_t u64Value, unsigned uiBase, int cchWidth, int cchPrecision,
                     uint32_t fFlags)
{
    if (cbBuf >= RTSTRFMT_NUMBER_BUF)
        return RTStrFmtNumber(pszBuf, u64Value, uiBase, cchWidth, cchPrecision, fFlags);
    char szTmp[RTSTRFMT_NUMBER_BUF];
    int const cch = RTStrFmtNumber(szTmp, u64Value, uiBase, cchWidth, cchPrecision, fFlags);
    return rtStrFmtCopyOut(pszBuf, cbBuf, szTmp, cch);
}

// Padding and precision never take the text past 63 characters; only the
// digits of a base-2 value may (65 with a sign).
constexpr int RTSTRFMT_MAX_PADDED = 63;

// The sign of a signed value; a negative value is replaced by its magnitude.
// A 32-bit value may come zero-extended: its sign is then bit 31.
char rtStrFmtTakeSign(uint64_t *pu64Value, uint32_t fFlags)
{
    if (!(fFlags & RTFMT_SIGNED))
        return '\0';
    uint64_t const u64 = *pu64Value;
    if (!(fFlags & RTFMT_64BIT) && !(u64 >> 32))
    {
        if ((int32_t)(uint32_t)u64 < 0)
        {
            *pu64Value = (uint32_t)(0u - (uint32_t)u64);
            return '-';
        }
    }
    else if ((int64_t)u64 < 0)
    {
        *pu64Value = 0 - u64;
        return '-';
    }
    if (fFlags & RTFMT_PLUS)
        return '+';
    if (fFlags & RTFMT_BLANK)
        return ' ';
    return '\0';
}

// Sign, then "0" (base 8) or "0x"/"0X" (base 16) with RTFMT_SPECIAL; at most
// 3 characters. Returns the count.
int rtStrFmtPutPrefix(char *pch, char chSign, unsigned uiBase, uint32_t fFlags)
{
    int i = 0;
    if (chSign)
        pch[i++] = chSign;
    if (fFlags & RTFMT_SPECIAL)
    {
        if (uiBase == 8)
            pch[i++] = '0';
        else if (uiBase == 16)
        {
            pch[i++] = '0';
            pch[i++] = fFlags & RTFMT_CAPITAL ? 'X' : 'x';
        }
    }
    return i;
}

// Writes the cchDigits digits of u64Value at pch, with a blank between
// groups of three when fGrouped (decimal only). Returns the characters written.
int rtStrFmtPutValue(char *pch, uint64_t u64Value, unsigned uiBase, const char *pachDigits, int cchDigits,
                     bool fGrouped)
{
    if (!fGrouped)
    {
        rtStrFmtDigits(&pch[cchDigits], u64Value, uiBase, pachDigits);
        return cchDigits;
    }
    char achDigits[RTSTRFMT_MAX_DIGITS];
    const char *pchDigits = rtStrFmtDigits(&achDigits[cchDigits], u64Value, uiBase, pachDigits);
    int i = 0;
    int j = cchDigits - (cchDigits - 1) / 3 * 3;
    for (int k = 0; k < j; k++)
        pch[i++] = pchDigits[k];
    for (; j < cchDigits; j += 3)
    {
        pch[i] = ' ';
        pch[i + 1] = pchDigits[j];
        pch[i + 2] = pchDigits[j + 1];
        pch[i + 3] = pchDigits[j + 2];
        i += 4;
    }
    return i;
}

// How many blanks go before the prefix, zeros between prefix and digits,
// and blanks after the digits.
struct RTSTRFMTPADDING
{
    int cchSpacesBefore;
    int cchZeros;
    int cchSpacesAfter;
};

inline int rtStrFmtClamp(int cch, int cchMax)
{
    if (cch > cchMax)
        cch = cchMax;
    return cch > 0 ? cch : 0;
}

// Room is what the text may still take besides prefix and value; the width
// pads, the precision adds zeros up to its count of digits, neither beyond
// the room. Zeros for the width count against the precision; blanks are
// limited to one less than the room.
RTSTRFMTPADDING rtStrFmtPadding(int cchPrefix, int cchValue, int cchWidth, int cchPrecision, uint32_t fFlags)
{
    RTSTRFMTPADDING Pad = {0, 0, 0};
    int const cchRoom = RTSTRFMT_MAX_PADDED - cchPrefix - cchValue;
    int const cchPad = cchWidth > cchPrefix + cchValue ? cchWidth - cchPrefix - cchValue : 0;
    if (cchPrecision < 0)
        cchPrecision = -1;

    if (fFlags & RTFMT_ZEROPAD)
    {
        Pad.cchZeros = rtStrFmtClamp(cchPad, cchRoom - cchPrefix);
        cchPrecision -= Pad.cchZeros;
    }
    else if (!(fFlags & RTFMT_LEFT))
        Pad.cchSpacesBefore = rtStrFmtClamp(cchPad, cchRoom - 1);

    int const cchUsed = Pad.cchSpacesBefore + cchPrefix + Pad.cchZeros;
    if (cchPrecision > cchValue)
        Pad.cchZeros += rtStrFmtClamp(cchPrecision - cchValue, cchRoom - cchUsed);

    // Precision zeros are not taken off the width, so a left-justified text
    // could outgrow the limit; the trailing blanks are cut to what is left.
    if (fFlags & RTFMT_LEFT)
        Pad.cchSpacesAfter = rtStrFmtClamp(rtStrFmtClamp(cchPad, cchRoom - 1),
                                           RTSTRFMT_MAX_PADDED - cchPrefix - Pad.cchZeros - cchValue);
    return Pad;
}

int rtStrFmtPutChars(char *pch, char ch, int cch)
{
    for (int i = 0; i < cch; i++)
        pch[i] = ch;
    return cch;
}

} // namespace

int RTStrFmtNumber(char *pszBuf, uint64_t u64Value, unsigned uiBase, int cchWidth, int cchPrecision, uint32_t fFlags)
{
    if (uiBase < 2 || uiBase > 16)
        uiBase = 10;
    const char *pachDigits = fFlags & RTFMT_CAPITAL ? g_achDigitsUpper : g_achDigitsLower;
    if (fFlags & RTFMT_LEFT)
        fFlags &= ~RTFMT_ZEROPAD;
    if ((fFlags & RTFMT_GROUPED) && (uiBase != 10 || (fFlags & RTFMT_ZEROPAD)))
        fFlags &= ~RTFMT_GROUPED;

    char const chSign = rtStrFmtTakeSign(&u64Value, fFlags);
    int const cchDigits = rtStrFmtCountDigits(u64Value, uiBase);
    bool const fGrouped = (fFlags & RTFMT_GROUPED) && cchDigits > 3;
    int const cchValue = fGrouped ? cchDigits + (cchDigits - 1) / 3 : cchDigits;

    char achPrefix[4];
    int const cchPrefix = rtStrFmtPutPrefix(achPrefix, chSign, uiBase, fFlags);
    RTSTRFMTPADDING const Pad = rtStrFmtPadding(cchPrefix, cchValue, cchWidth, cchPrecision, fFlags);

    int i = rtStrFmtPutChars(pszBuf, ' ', Pad.cchSpacesBefore);
    for (int j = 0; j < cchPrefix; j++)
        pszBuf[i++] = achPrefix[j];
    i += rtStrFmtPutChars(&pszBuf[i], '0', Pad.cchZeros);
    i += rtStrFmtPutValue(&pszBuf[i], u64Value, uiBase, pachDigits, cchDigits, fGrouped);
    i += rtStrFmtPutChars(&pszBuf[i], ' ', Pad.cchSpacesAfter);
    pszBuf[i] = '\0';
    return i;
}

int RTStrFmtU32(char *pszBuf, size_t cbBuf, uint32_t u32Value, unsigned uiBase, int cchWidth, int cchPrecision,
                uint32_t fFlags)
{
    fFlags = (fFlags & (RTFMT_8BIT - 1)) | RTFMT_32BIT;
    return rtStrFmtUnsigned(pszBuf, cbBuf, u32Value, uiBase, cchWidth, cchPrecision, fFlags);
}

int RTStrFmtU64(char *pszBuf, size_t cbBuf, uint64_t u64Value, unsigned uiBase, int cchWidth, int cchPrecision,
                uint32_t fFlags)
{
    fFlags = (fFlags & (RTFMT_8BIT - 1)) | RTFMT_64BIT;
    return rtStrFmtUnsigned(pszBuf, cbBuf, u64Value, uiBase, cchWidth, cchPrecision, fFlags);
}

namespace {

int rtStrFmtPutText(char *pch, const char *psz)
{
    int i = 0;
    while (psz[i])
    {
        pch[i] = psz[i];
        i++;
    }
    return i;
}

// "0x" and the 13 hex digits of a 52-bit mantissa.
int rtStrFmtPutMantissa(char *pch, uint64_t uMantissa)
{
    pch[0] = '0';
    pch[1] = 'x';
    for (int i = 12; i >= 0; i--)
    {
        pch[2 + i] = g_achDigitsLower[uMantissa & 15];
        uMantissa >>= 4;
    }
    return 15;
}

} // namespace

int RTStrFmtDouble(char *pszBuf, size_t cbBuf, const double *prd, int cchWidth, int cchPrecision, uint32_t fFlags)
{
    uint64_t u64;
    __builtin_memcpy(&u64, prd, sizeof(u64));
    bool const fNegative = (u64 >> 63) != 0;
    unsigned const uExponent = (unsigned)(u64 >> 52) & 0x7ff;
    uint64_t const uMantissa = u64 & ((UINT64_C(1) << 52) - 1);

    char szTmp[RTSTRFMT_NUMBER_BUF];
    int i = 0;
    szTmp[i++] = fNegative ? '-' : '+';
    if (uExponent == 0 && uMantissa == 0)
        szTmp[i++] = '0';
    else if (uExponent == 0x7ff)
    {
        if (uMantissa == 0)
            i += rtStrFmtPutText(&szTmp[i], "Inf");
        else
        {
            bool const fQuiet = (uMantissa >> 51) & 1;
            if (fFlags & RTFMT_SPECIAL)
            {
                i += rtStrFmtPutText(&szTmp[i], fQuiet ? "QNaN[." : "SNaN[.");
                i += rtStrFmtPutMantissa(&szTmp[i], uMantissa);
                szTmp[i++] = ']';
            }
            else
                i += rtStrFmtPutText(&szTmp[i], fQuiet ? "QNan" : "SNan");
        }
    }
    else if (uExponent == 0)
    {
        i += rtStrFmtPutText(&szTmp[i], "0m");
        i += rtStrFmtPutMantissa(&szTmp[i], uMantissa);
        if (fFlags & RTFMT_SPECIAL)
            i += rtStrFmtPutText(&szTmp[i], "[SubN]");
    }
    else
    {
        i += rtStrFmtPutText(&szTmp[i], "1m");
        i += rtStrFmtPutMantissa(&szTmp[i], uMantissa);
        szTmp[i++] = '^';
        int iExponent = (int)uExponent - 1023;
        if (iExponent < 0)
        {
            szTmp[i++] = '-';
            iExponent = -iExponent;
        }
        char achExp[8];
        char *pchEnd = &achExp[sizeof(achExp)];
        const char *pch = rtStrFmtDecimal(pchEnd, (uint32_t)iExponent);
        while (pch < pchEnd)
            szTmp[i++] = *pch++;
    }
    szTmp[i] = '\0';
    return rtStrFmtCopyOut(pszBuf, cbBuf, szTmp, i);
}
