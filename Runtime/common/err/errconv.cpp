// The search shared by the Windows error and NT status conversions.
#include "internal/errconv.h"

int rtErrConvLookup(const RTERRCONVPAIR *paPairs, size_t cPairs, uint32_t uKey)
{
    size_t iLow = 0;
    size_t iHigh = cPairs;
    while (iLow < iHigh)
    {
        size_t const iMid = iLow + (iHigh - iLow) / 2;
        uint32_t const uMid = paPairs[iMid].uKey; // compared at 32 bits: wider keys match nothing
        if (uKey == uMid)
            return paPairs[iMid].iStatus;
        if (uKey < uMid)
            iHigh = iMid;
        else
            iLow = iMid + 1;
    }
    return ERR_UNRESOLVED_ERROR;
}
