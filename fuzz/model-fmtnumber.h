// A reference of the number formatter for bases 8, 10 and 16, step by step
// from its documented rules: flags that cancel each other, the sign of a
// 32-bit or 64-bit value, grouping, prefixes, zero padding and precision
// limited to the room of 63 characters, spaces on either side.
#pragma once

#include <pryx/strformat.h>

#include <stdint.h>

#include <algorithm>
#include <string>

inline std::string ModelFmtNumber(uint64_t u64, unsigned uiBase, int cchWidth, int cchPrecision, uint32_t fFlags)
{
    const char *pszDigits = fFlags & RTFMT_CAPITAL ? "0123456789ABCDEF" : "0123456789abcdef";
    if (fFlags & RTFMT_LEFT)
        fFlags &= ~RTFMT_ZEROPAD;
    if (uiBase != 10 || (fFlags & RTFMT_ZEROPAD))
        fFlags &= ~RTFMT_GROUPED;

    bool fNegative = false;
    uint64_t uMag = u64;
    if (fFlags & RTFMT_SIGNED)
    {
        if (!(fFlags & RTFMT_64BIT) && !(u64 >> 32))
        {
            if ((int32_t)(uint32_t)u64 < 0)
                fNegative = true, uMag = (uint32_t)(0u - (uint32_t)u64);
        }
        else if ((int64_t)u64 < 0)
            fNegative = true, uMag = 0 - u64;
    }

    std::string sDigits;
    do
    {
        sDigits.insert(sDigits.begin(), pszDigits[uMag % uiBase]);
        uMag /= uiBase;
    } while (uMag);
    if (sDigits.size() <= 3)
        fFlags &= ~RTFMT_GROUPED;
    if (fFlags & RTFMT_GROUPED)
        for (size_t i = sDigits.size() - 3; i > 0; i -= std::min<size_t>(i, 3))
            sDigits.insert(i, 1, ' ');
    int const cchDigits = (int)sDigits.size();

    std::string sPrefix;
    if (fFlags & RTFMT_SIGNED)
    {
        if (fNegative)
            sPrefix = "-";
        else if (fFlags & RTFMT_PLUS)
            sPrefix = "+";
        else if (fFlags & RTFMT_BLANK)
            sPrefix = " ";
    }
    if (fFlags & RTFMT_SPECIAL)
    {
        if (uiBase == 8)
            sPrefix += "0";
        else if (uiBase == 16)
            sPrefix += fFlags & RTFMT_CAPITAL ? "0X" : "0x";
    }
    int const cchPrefix = (int)sPrefix.size();
    int const cchRoom = 63 - cchPrefix - cchDigits;
    long long const cchLeft = (long long)cchWidth - cchPrefix - cchDigits;
    long long const cchSpaces = std::min<long long>(cchLeft, cchRoom - 1);

    std::string s;
    int cZeros = 0;
    if (fFlags & RTFMT_ZEROPAD)
    {
        s = sPrefix;
        for (long long i = 0; i < cchLeft && (int)s.size() < cchRoom; i++, cZeros++)
            s += '0';
    }
    else
    {
        if (!(fFlags & RTFMT_LEFT) && cchSpaces > 0)
            s.append((size_t)cchSpaces, ' ');
        s += sPrefix;
    }
    for (; (long long)cZeros + cchDigits < cchPrecision && (int)s.size() < cchRoom; cZeros++)
        s += '0';
    s += sDigits;
    // Precision zeros are not taken off the width, so the trailing spaces are
    // cut to keep the text within its 63 characters.
    if ((fFlags & RTFMT_LEFT) && cchSpaces > 0)
        s.append(std::min<size_t>((size_t)cchSpaces, 63 - s.size()), ' ');
    return s;
}
