// Tables of the Windows error and NT status conversions: pairs of a 16-bit
// key and the status code, sorted by key and searched by halving, which is
// a fraction of the size of the switch statements they replace.
#pragma once

#include <pryx/err.h>

// Narrowing in the tables' brace initialisers stops the build when a key or
// a status does not fit 16 bits.
struct RTERRCONVPAIR
{
    uint16_t uKey;
    int16_t  iStatus;
};

// True when the keys rise strictly, so the search finds each one.
template <size_t t_cPairs>
constexpr bool rtErrConvIsSorted(const RTERRCONVPAIR (&aPairs)[t_cPairs])
{
    for (size_t i = 1; i < t_cPairs; i++)
        if (aPairs[i - 1].uKey >= aPairs[i].uKey)
            return false;
    return true;
}

// The status of uKey in the cPairs sorted pairs at paPairs, or
// ERR_UNRESOLVED_ERROR when it has none (as every key above 16 bits).
int rtErrConvLookup(const RTERRCONVPAIR *paPairs, size_t cPairs, uint32_t uKey);
