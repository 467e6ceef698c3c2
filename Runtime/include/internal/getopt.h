// Digit and number readers shared by the option parser and its value
// converters (getopt.cpp, getoptvalue.cpp).
#pragma once

#include <pryx/types.h>

inline bool rtGetOptIsDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

inline int rtGetOptDigitValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return 99;
}

inline bool rtGetOptIsHexPrefix(const char *psz)
{
    return psz[0] == '0' && (psz[1] == 'x' || psz[1] == 'X') && rtGetOptDigitValue(psz[2]) < 16;
}

// Reads an unsigned number in uBase and stops at the first byte that is no
// digit of the base. Fails without digits or when the value passes uMax.
inline bool rtGetOptReadNumber(const char **ppsz, unsigned uBase, uint64_t uMax, uint64_t *puValue)
{
    const char *psz = *ppsz;
    uint64_t uValue = 0;
    bool fOverflow = false;
    for (;; psz++)
    {
        unsigned const uDigit = (unsigned)rtGetOptDigitValue(*psz);
        if (uDigit >= uBase)
            break;
        if (__builtin_mul_overflow(uValue, (uint64_t)uBase, &uValue)
            || __builtin_add_overflow(uValue, (uint64_t)uDigit, &uValue))
            fOverflow = true;
    }
    if (psz == *ppsz || fOverflow || uValue > uMax)
        return false;
    *ppsz = psz;
    *puValue = uValue;
    return true;
}

// The whole text psz is a number in uBase.
inline bool rtGetOptReadWholeNumber(const char *psz, unsigned uBase, uint64_t uMax, uint64_t *puValue)
{
    return rtGetOptReadNumber(&psz, uBase, uMax, puValue) && *psz == '\0';
}
