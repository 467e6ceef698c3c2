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

// Largest number of digits a 64-bit value has in any supported base (base 8).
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
    if (cbBuf >= RTSTRFMT_NUM_BUF)
        return RTStrFmtNumber(pszBuf, u64Value, uiBase, cchWidth, cchPrecision, fFlags);
    char szTmp[RTSTRFMT_NUM_BUF];
    int const cch = RTStrFmtNumber(szTmp, u64Value, uiBase, cchWidth, cchPrecision, fFlags);
    return rtStrFmtCopyOut(pszBuf, cbBuf, szTmp, cch);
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

    // A 32-bit value may come zero-extended; its sign is then bit 31.
    bool fNegative = false;
    if (fFlags & RTFMT_SIGNED)
    {
        if (!(fFlags & RTFMT_64BIT) && !(u64Value >> 32))
        {
            if ((int32_t)(uint32_t)u64Value < 0)
            {
                fNegative = true;
                u64Value = (uint32_t)(0u - (uint32_t)u64Value);
            }
        }
        else if ((int64_t)u64Value < 0)
        {
            fNegative = true;
            u64Value = 0 - u64Value;
        }
    }

    int const cchDigits = rtStrFmtCountDigits(u64Value, uiBase);
    int cchValue = cchDigits;
    if (fFlags & RTFMT_GROUPED)
    {
        if (cchDigits > 3)
            cchValue += (cchDigits - 1) / 3;
        else
            fFlags &= ~RTFMT_GROUPED;
    }

    int i = 0;
    if (fFlags & RTFMT_SIGNED)
    {
        if (fNegative)
            pszBuf[i++] = '-';
        else if (fFlags & RTFMT_PLUS)
            pszBuf[i++] = '+';
        else if (fFlags & RTFMT_BLANK)
            pszBuf[i++] = ' ';
    }
    if (fFlags & RTFMT_SPECIAL)
    {
        if (uiBase == 8)
            pszBuf[i++] = '0';
        else if (uiBase == 16)
        {
            pszBuf[i++] = '0';
            pszBuf[i++] = fFlags & RTFMT_CAPITAL ? 'X' : 'x';
        }
    }
    int const cchPrefix = i;
    int const cchMax = (int)RTSTRFMT_NUM_BUF - 1;
    int const cchRoom = cchMax - cchPrefix - cchValue;
    int cchPad = cchWidth > cchPrefix + cchValue ? cchWidth - cchPrefix - cchValue : 0;
    if (cchPrecision < 0)
        cchPrecision = -1;

    if (fFlags & RTFMT_ZEROPAD)
    {
        while (cchPad > 0 && i < cchRoom)
        {
            pszBuf[i++] = '0';
            cchPad--;
            cchPrecision--;
        }
    }
    else if (!(fFlags & RTFMT_LEFT) && cchPad > 0)
    {
        int const cchSpaces = cchPad < cchRoom - 1 ? cchPad : cchRoom - 1;
        for (int j = cchPrefix - 1; j >= 0; j--)
            pszBuf[j + cchSpaces] = pszBuf[j];
        for (int j = 0; j < cchSpaces; j++)
            pszBuf[j] = ' ';
        i += cchSpaces;
    }

    while (cchPrecision > cchValue && i < cchRoom)
    {
        pszBuf[i++] = '0';
        cchPrecision--;
    }

    if (fFlags & RTFMT_GROUPED)
    {
        char achDigits[RTSTRFMT_MAX_DIGITS];
        const char *pchDigits = rtStrFmtDigits(&achDigits[cchDigits], u64Value, uiBase, pachDigits);
        int j = cchDigits - (cchDigits - 1) / 3 * 3;
        for (int k = 0; k < j; k++)
            pszBuf[i++] = pchDigits[k];
        for (; j < cchDigits; j += 3)
        {
            pszBuf[i] = ' ';
            pszBuf[i + 1] = pchDigits[j];
            pszBuf[i + 2] = pchDigits[j + 1];
            pszBuf[i + 3] = pchDigits[j + 2];
            i += 4;
        }
    }
    else
    {
        i += cchDigits;
        rtStrFmtDigits(&pszBuf[i], u64Value, uiBase, pachDigits);
    }

    // Precision zeros are not taken off the width, so a left-justified text
    // could outgrow the buffer; the trailing spaces are cut to what is left.
    if (fFlags & RTFMT_LEFT)
    {
        int cchSpaces = cchPad < cchRoom - 1 ? cchPad : cchRoom - 1;
        if (cchSpaces > cchMax - i)
            cchSpaces = cchMax - i;
        while (cchSpaces-- > 0)
            pszBuf[i++] = ' ';
    }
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

    char szTmp[RTSTRFMT_NUM_BUF];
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
