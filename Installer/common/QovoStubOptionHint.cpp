#include "QovoStubOptionHint.h"

namespace {

// Longer arguments are no mistyped option.
constexpr size_t g_cchArgMax = 40;
constexpr size_t g_cEditsMax = 3;

char FoldAscii(char ch)
{
    return ch >= 'A' && ch <= 'Z' ? (char)(ch - 'A' + 'a') : ch;
}

// Levenshtein distance of the first cchArg bytes of pchArg and pszForm,
// ASCII case ignored, with one row of g_cchArgMax + 1 cells.
size_t EditDistance(const char *pchArg, size_t cchArg, const char *pszForm)
{
    size_t aRow[g_cchArgMax + 1];
    for (size_t j = 0; j <= cchArg; j++)
        aRow[j] = j;
    size_t i = 0;
    for (; pszForm[i]; i++)
    {
        size_t uDiag = aRow[0];
        aRow[0] = i + 1;
        for (size_t j = 1; j <= cchArg; j++)
        {
            size_t const uAbove = aRow[j];
            size_t const uSubst = uDiag + (FoldAscii(pszForm[i]) == FoldAscii(pchArg[j - 1]) ? 0 : 1);
            size_t const uMin = uAbove + 1 < aRow[j - 1] + 1 ? uAbove + 1 : aRow[j - 1] + 1;
            aRow[j] = uSubst < uMin ? uSubst : uMin;
            uDiag = uAbove;
        }
    }
    return aRow[cchArg];
}

} // namespace

PCRTOPTDEF FindNearestOption(const char *pszArg, PCRTOPTDEF paOptions, size_t cOptions)
{
    if (pszArg[0] != '-' && pszArg[0] != '/')
        return nullptr;
    // A value attached with '=' or ':' is no part of the option.
    size_t cchArg = 0;
    while (pszArg[cchArg] && pszArg[cchArg] != '=' && pszArg[cchArg] != ':')
        cchArg++;
    if (cchArg > g_cchArgMax)
        return nullptr;
    PCRTOPTDEF pBest = nullptr;
    size_t cBest = g_cEditsMax + 1;
    for (size_t i = 0; i < cOptions; i++)
    {
        size_t const c = EditDistance(pszArg, cchArg, paOptions[i].pszLong);
        if (c < cBest)
        {
            cBest = c;
            pBest = &paOptions[i];
        }
    }
    return pBest;
}
