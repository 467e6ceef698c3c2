#include <pryx/getopt.h>
#include <pryx/err.h>
#include <pryx/string.h>
#include "internal/getopt.h"

namespace
{

constexpr int32_t RTGETOPT_ALL_NON_OPTIONS = INT32_MAX;

// Searched after the caller's table unless RTOPTINIT_FLAGS_NO_STD_OPTS is set;
// the first row also answers a short '?'.
constexpr RTOPTDEF g_aStdOptions[] = {
    {"--help", 'h', RTOPT_REQ_NOTHING},
    {"-help", 'h', RTOPT_REQ_NOTHING},
    {"--version", 'V', RTOPT_REQ_NOTHING},
    {"-version", 'V', RTOPT_REQ_NOTHING},
};

bool rtGetOptIsDashCp(RTUNICP uc)
{
    switch (uc)
    {
        case '-':
        case 0x2010: // hyphen
        case 0x2011: // non-breaking hyphen
        case 0x2012: // figure dash
        case 0x2013: // en dash
        case 0x2014: // em dash
        case 0x2212: // minus sign
        case 0xfe58: // small em dash
        case 0xfe63: // small hyphen-minus
        case 0xff0d: // fullwidth hyphen-minus
            return true;
        default:
            return false;
    }
}

// Consumes one dash code point (ASCII or Unicode) at *ppsz; leaves *ppsz
// alone when there is none there.
bool rtGetOptSkipDash(const char **ppsz)
{
    const char *psz = *ppsz;
    if (*psz == '-')
    {
        *ppsz = psz + 1;
        return true;
    }
    if ((unsigned char)*psz < 0x80)
        return false;
    RTUNICP uc;
    if (RT_FAILURE(RTUtf8DecodeCp(&psz, &uc)) || !rtGetOptIsDashCp(uc))
        return false;
    *ppsz = psz;
    return true;
}


char rtGetOptFoldAscii(RTUNICP uc)
{
    return uc >= 'A' && uc <= 'Z' ? (char)(uc - 'A' + 'a') : (char)uc;
}

// Compares pszArg with the option name pszName. A '-' in the name also
// matches a Unicode dash in the argument, and with fICase ASCII letters match
// in either case. With fWhole the argument must end with the name. Returns
// the argument position behind the name, or null when they do not match.
const char *rtGetOptMatchName(const char *pszArg, const char *pszName, bool fICase, bool fWhole)
{
    while (*pszName)
    {
        if (*pszArg == *pszName)
        {
            pszArg++;
            pszName++;
            continue;
        }
        if (*pszName == '-')
        {
            if (!rtGetOptSkipDash(&pszArg))
                return nullptr;
            pszName++;
            continue;
        }
        if (!fICase || (unsigned char)*pszName >= 0x80)
            return nullptr;
        const char *psz = pszArg;
        RTUNICP uc;
        if (RT_FAILURE(RTUtf8DecodeCp(&psz, &uc)) || uc >= 0x80
            || rtGetOptFoldAscii(uc) != rtGetOptFoldAscii((unsigned char)*pszName))
            return nullptr;
        pszArg = psz;
        pszName++;
    }
    if (fWhole && *pszArg)
        return nullptr;
    return pszArg;
}

const char *rtGetOptSkipDigits(const char *psz)
{
    while (rtGetOptIsDigit(*psz))
        psz++;
    return psz;
}

// Matches one definition by its long name. On success *poffValue is the
// offset in pszArg just behind the name (and the dash before an index).
bool rtGetOptMatchLong(const char *pszArg, PCRTOPTDEF pOpt, size_t *poffValue)
{
    bool const fICase = (pOpt->fFlags & RTOPT_FLAG_ICASE) != 0;
    bool const fIndex = (pOpt->fFlags & RTOPT_FLAG_INDEX) != 0;
    bool const fWhole = (pOpt->fFlags & RTOPT_REQ_MASK) == RTOPT_REQ_NOTHING && !fIndex;
    const char *psz = rtGetOptMatchName(pszArg, pOpt->pszLong, fICase, fWhole);
    if (!psz)
        return false;
    if (fWhole)
    {
        *poffValue = (size_t)(psz - pszArg);
        return true;
    }

    if (pOpt->fFlags & RTOPT_FLAG_INDEX_DASH)
    {
        const char *pszAfterDash = psz;
        if (rtGetOptSkipDash(&pszAfterDash) && rtGetOptIsDigit(*pszAfterDash))
            psz = pszAfterDash;
    }
    size_t const offValue = (size_t)(psz - pszArg);
    if (fIndex)
        psz = rtGetOptSkipDigits(psz);

    if ((pOpt->fFlags & RTOPT_REQ_MASK) == RTOPT_REQ_NOTHING)
    {
        if (*psz)
            return false;
    }
    else if (*psz != '\0' && *psz != ':' && *psz != '=')
        return false;
    *poffValue = offValue;
    return true;
}


// Long lookup: the caller's table in order, then the built-in names, which
// are always compared whole and case-sensitively.
PCRTOPTDEF rtGetOptSearchLong(const RTOPTSTATE *pState, const char *pszArg, size_t *poffValue)
{
    for (size_t i = 0; i < pState->cOptions; i++)
    {
        PCRTOPTDEF pOpt = &pState->paOptions[i];
        if (pOpt->pszLong && rtGetOptMatchLong(pszArg, pOpt, poffValue))
            return pOpt;
    }
    if (!(pState->fFlags & RTOPTINIT_FLAGS_NO_STD_OPTS))
        for (PCRTOPTDEF pOpt = &g_aStdOptions[0]; pOpt != &g_aStdOptions[RT_ELEMENTS(g_aStdOptions)]; pOpt++)
        {
            const char *pszEnd = rtGetOptMatchName(pszArg, pOpt->pszLong, false, true);
            if (pszEnd)
            {
                *poffValue = (size_t)(pszEnd - pszArg);
                return pOpt;
            }
        }
    return nullptr;
}

PCRTOPTDEF rtGetOptSearchShort(const RTOPTSTATE *pState, unsigned char ch)
{
    if (ch == 0 || ch >= 0x80)
        return nullptr;
    for (size_t i = 0; i < pState->cOptions; i++)
        if (pState->paOptions[i].iShort == ch)
            return &pState->paOptions[i];
    if (pState->fFlags & RTOPTINIT_FLAGS_NO_STD_OPTS)
        return nullptr;
    for (PCRTOPTDEF pOpt = &g_aStdOptions[0]; pOpt != &g_aStdOptions[RT_ELEMENTS(g_aStdOptions)]; pOpt++)
        if (pOpt->iShort == ch)
            return pOpt;
    return ch == '?' ? &g_aStdOptions[0] : nullptr;
}

// Moves papsz[iFrom] down to iTo, shifting the entries in between up by one.
void rtGetOptMoveArg(char **papsz, int iTo, int iFrom)
{
    if (iFrom <= iTo)
        return;
    char *pszKept = papsz[iFrom];
    for (int i = iFrom; i > iTo; i--)
        papsz[i] = papsz[i - 1];
    papsz[iTo] = pszKept;
}

// Non-option arguments held back in front of the current one; 0 once all
// the rest are to come back as non-options.
int32_t rtGetOptSetAside(const RTOPTSTATE *pState)
{
    return pState->cNonOptions == RTGETOPT_ALL_NON_OPTIONS ? 0 : pState->cNonOptions;
}

// Through the program's converter (getopt.h), so that parsers of value types
// a program never uses stay out of it.
int rtGetOptConvertValue(uint32_t fFlags, const char *pszValue, PRTOPTVALUE pValue)
{
    return g_RTGetOptValueConverter.pfnConvert(fFlags, pszValue, pValue);
}

int rtGetOptBadValue(PRTOPTVALUE pValue, const char *pszValue)
{
    pValue->BadValue.pszValue = pszValue;
    return ERR_GETOPT_INVALID_ARGUMENT_FORMAT;
}

// The value is the argument after the option: it is moved directly behind
// the option (past any held-back non-options) and consumed.
int rtGetOptTakeFollowingArg(PRTOPTSTATE pState, int iThis, const char **ppszValue)
{
    int64_t const iValue = (int64_t)iThis + rtGetOptSetAside(pState) + 1;
    if (iValue >= pState->cArgs)
        return ERR_GETOPT_REQUIRED_ARGUMENT_MISSING;
    rtGetOptMoveArg(pState->papszArgs, iThis + 1, (int)iValue);
    pState->iNext++;
    *ppszValue = pState->papszArgs[iThis + 1];
    return SUCCESS;
}

// Value of an index option's long match; pszRest starts at the index digits.
int rtGetOptIndexedValue(PRTOPTSTATE pState, PCRTOPTDEF pOpt, int iThis, const char *pszRest,
                         PRTOPTVALUE pValue, uint32_t *puIndex, const char **ppszValue)
{
    uint32_t const fDefault = pOpt->fFlags & RTOPT_FLAG_INDEX_DEF_MASK;
    if (!*pszRest && !fDefault)
        return ERR_GETOPT_INDEX_MISSING;
    const char *psz = pszRest;
    if (rtGetOptIsDigit(*psz))
    {
        uint64_t uIndex;
        if (!rtGetOptReadNumber(&psz, 10, UINT32_MAX, &uIndex))
            return rtGetOptBadValue(pValue, pszRest);
        *puIndex = (uint32_t)uIndex;
    }
    else if (fDefault)
        *puIndex = (fDefault >> 20) - 1;
    else
        return rtGetOptBadValue(pValue, pszRest);

    if (*psz == '\0')
        return rtGetOptTakeFollowingArg(pState, iThis, ppszValue);
    if (*psz != ':' && *psz != '=')
        return rtGetOptBadValue(pValue, pszRest);
    *ppszValue = psz + 1;
    return SUCCESS;
}

// An option found by rtGetOptFindNext or rtGetOptNextInGroup.
struct RTGETOPTHIT
{
    PCRTOPTDEF pOpt;      // null: no option, the status returned is the result
    const char *pszRest;  // behind the option's name or letter
    int iThis;            // where the option's argument stands now
    bool fShort;
    bool fInGroup;        // a letter after the first of a group such as -xs
};

// The next letter of a group such as -xs. The argument stays current
// (pState->iNext) until the group ends.
int rtGetOptNextInGroup(PRTOPTSTATE pState, PRTOPTVALUE pValue, RTGETOPTHIT *pHit)
{
    const char *pszLetter = pState->pszNextShort;
    pHit->pOpt = rtGetOptSearchShort(pState, (unsigned char)*pszLetter);
    if (!pHit->pOpt)
    {
        pValue->psz = pszLetter;
        return ERR_GETOPT_UNKNOWN_OPTION;
    }
    pHit->pszRest = pszLetter + 1;
    pHit->iThis = pState->iNext;
    pHit->fShort = true;
    pHit->fInGroup = true;
    return SUCCESS;
}

// What one argument is: a long option, a short one (pHit->pOpt set), or
// neither; then *pfDash says whether it starts with a dash and *pfEnd whether
// it is the "--" that ends the options.
int rtGetOptMatchArg(const RTOPTSTATE *pState, const char *pszArg, RTGETOPTHIT *pHit, bool *pfDash, bool *pfEnd)
{
    size_t offValue;
    pHit->pOpt = rtGetOptSearchLong(pState, pszArg, &offValue);
    if (pHit->pOpt)
    {
        pHit->pszRest = pszArg + offValue;
        pHit->fShort = false;
        return SUCCESS;
    }

    const char *pszAfterDash = pszArg;
    RTUNICP uc;
    int const rc = RTUtf8DecodeCp(&pszAfterDash, &uc);
    if (RT_FAILURE(rc))
        return rc;
    // An empty argument decodes as its terminator, and then pszAfterDash is
    // past it: only a dash has a letter after it to look at.
    *pfDash = rtGetOptIsDashCp(uc);
    unsigned char const chLetter = *pfDash ? (unsigned char)*pszAfterDash : '\0';
    if (chLetter != '\0' && chLetter != '-' && chLetter < 0x80)
    {
        pHit->pOpt = rtGetOptSearchShort(pState, chLetter);
        if (pHit->pOpt)
        {
            pHit->pszRest = pszAfterDash + 1;
            pHit->fShort = true;
            return SUCCESS;
        }
    }
    const char *pszEnd = pszAfterDash;
    *pfEnd = *pfDash && rtGetOptSkipDash(&pszEnd) && *pszEnd == '\0';
    return SUCCESS;
}

// Walks the arguments to the next option. Non-options either end the walk
// (returned as INF_GETOPT_NOT_OPTION) or, with RTOPTINIT_FLAGS_OPTS_FIRST,
// are held back behind the options still to come.
int rtGetOptFindNext(PRTOPTSTATE pState, PRTOPTVALUE pValue, RTGETOPTHIT *pHit)
{
    pHit->pOpt = nullptr;
    pHit->fInGroup = false;
    char **const papszArgs = pState->papszArgs;
    for (;;)
    {
        if (pState->iNext >= pState->cArgs)
            return 0;
        if (pState->cNonOptions == RTGETOPT_ALL_NON_OPTIONS)
        {
            pValue->psz = papszArgs[pState->iNext++];
            return INF_GETOPT_NOT_OPTION;
        }
        if (pState->cNonOptions > 0 && (int64_t)pState->iNext + pState->cNonOptions >= pState->cArgs)
        {
            pState->cNonOptions = RTGETOPT_ALL_NON_OPTIONS;
            continue;
        }

        int const iThis = pState->iNext++;
        int const iArg = iThis + pState->cNonOptions;
        const char *pszArg = papszArgs[iArg];
        bool fDash = false;
        bool fEnd = false;
        int const rc = rtGetOptMatchArg(pState, pszArg, pHit, &fDash, &fEnd);
        if (RT_FAILURE(rc))
            return rc;
        if (pHit->pOpt)
        {
            // Options end up in front of the non-options held back so far.
            rtGetOptMoveArg(papszArgs, iThis, iArg);
            pHit->iThis = iThis;
            return SUCCESS;
        }
        if (fEnd)
        {
            // "--": it is dropped and everything after it is a non-option.
            rtGetOptMoveArg(papszArgs, iThis, iArg);
            pState->cNonOptions = RTGETOPT_ALL_NON_OPTIONS;
            continue;
        }
        if (!(pState->fFlags & RTOPTINIT_FLAGS_OPTS_FIRST))
        {
            pValue->psz = pszArg;
            return pszArg[0] == '-' ? ERR_GETOPT_UNKNOWN_OPTION : INF_GETOPT_NOT_OPTION;
        }
        if (fDash)
        {
            pValue->psz = pszArg;
            return ERR_GETOPT_UNKNOWN_OPTION;
        }
        pState->cNonOptions++;
        pState->iNext--;
        if ((int64_t)pState->iNext + pState->cNonOptions >= pState->cArgs)
            pState->cNonOptions = RTGETOPT_ALL_NON_OPTIONS;
    }
}

// After a short option: either the group goes on with the letters behind it
// (the argument stays current) or the argument is done.
void rtGetOptGroupStep(PRTOPTSTATE pState, const RTGETOPTHIT &Hit, bool fGoesOn)
{
    if (fGoesOn)
    {
        if (!Hit.fInGroup)
            pState->iNext--;
        pState->pszNextShort = Hit.pszRest;
    }
    else if (Hit.fInGroup)
    {
        pState->iNext++;
        pState->pszNextShort = nullptr;
    }
}

// The value of an option that takes one: what follows the name or letter
// (after ':' or '=' where the form has one), else the next argument.
int rtGetOptTakeValue(PRTOPTSTATE pState, const RTGETOPTHIT &Hit, PRTOPTVALUE pValue, uint32_t *puIndex)
{
    const char *pszRest = Hit.pszRest;
    const char *pszValue = nullptr;
    int rc = SUCCESS;
    if (Hit.fShort)
    {
        if (*pszRest == '\0')
            rc = rtGetOptTakeFollowingArg(pState, Hit.iThis, &pszValue);
        else
            pszValue = *pszRest == ':' || *pszRest == '=' ? pszRest + 1 : pszRest;
        rtGetOptGroupStep(pState, Hit, false);
    }
    else if (!(Hit.pOpt->fFlags & RTOPT_FLAG_INDEX))
    {
        if (*pszRest == '\0')
            rc = rtGetOptTakeFollowingArg(pState, Hit.iThis, &pszValue);
        else
            pszValue = pszRest + 1;
    }
    else
        rc = rtGetOptIndexedValue(pState, Hit.pOpt, Hit.iThis, pszRest, pValue, puIndex, &pszValue);
    if (RT_FAILURE(rc))
        return rc;
    return rtGetOptConvertValue(Hit.pOpt->fFlags, pszValue, pValue);
}

// An option without a value: a short one may continue a group; a long index
// option may carry its index digits.
int rtGetOptTakeNoValue(PRTOPTSTATE pState, const RTGETOPTHIT &Hit, PRTOPTVALUE pValue, uint32_t *puIndex)
{
    if (Hit.fShort)
    {
        rtGetOptGroupStep(pState, Hit, *Hit.pszRest != '\0');
        return SUCCESS;
    }
    if (!(Hit.pOpt->fFlags & RTOPT_FLAG_INDEX))
        return SUCCESS;
    if (*Hit.pszRest == '\0')
        return Hit.pOpt->fFlags & RTOPT_FLAG_INDEX_DEF_MASK ? SUCCESS : ERR_GETOPT_INDEX_MISSING;
    uint64_t u64Index;
    if (!rtGetOptReadWholeNumber(Hit.pszRest, 10, UINT32_MAX, &u64Index))
        return rtGetOptBadValue(pValue, Hit.pszRest);
    *puIndex = (uint32_t)u64Index;
    return SUCCESS;
}

} // namespace

int RTGetOptInit(PRTOPTSTATE pState, int cArgs, char **papszArgs, PCRTOPTDEF paOptions,
                 size_t cOptions, int iFirst, uint32_t fFlags)
{
    if (fFlags & ~(RTOPTINIT_FLAGS_OPTS_FIRST | RTOPTINIT_FLAGS_NO_STD_OPTS))
        return ERR_INVALID_PARAMETER;
    pState->iNext = iFirst;
    pState->papszArgs = papszArgs;
    pState->cArgs = cArgs;
    pState->paOptions = paOptions;
    pState->cOptions = cOptions;
    pState->pszNextShort = nullptr;
    pState->pDef = nullptr;
    pState->uIndex = UINT32_MAX;
    pState->fFlags = fFlags;
    pState->cNonOptions = 0;
    return SUCCESS;
}

int RTGetOpt(PRTOPTSTATE pState, PRTOPTVALUE pValue)
{
    pState->pDef = nullptr;
    pState->uIndex = UINT32_MAX;
    __builtin_memset(pValue, 0, sizeof(*pValue));

    RTGETOPTHIT Hit;
    int rc = pState->pszNextShort ? rtGetOptNextInGroup(pState, pValue, &Hit)
                                  : rtGetOptFindNext(pState, pValue, &Hit);
    if (!Hit.pOpt)
        return rc;

    pValue->pDef = Hit.pOpt;
    uint32_t uIndex = UINT32_MAX;
    rc = (Hit.pOpt->fFlags & RTOPT_REQ_MASK) != RTOPT_REQ_NOTHING ? rtGetOptTakeValue(pState, Hit, pValue, &uIndex)
                                                                  : rtGetOptTakeNoValue(pState, Hit, pValue, &uIndex);
    if (RT_FAILURE(rc))
        return rc;
    pState->pDef = Hit.pOpt;
    pState->uIndex = uIndex;
    return Hit.pOpt->iShort;
}

int RTGetOptNextValue(PRTOPTSTATE pState, PRTOPTVALUE pValue, uint32_t fFlags)
{
    if (!(fFlags & RTOPT_REQ_MASK) || (fFlags & ~(RTOPT_REQ_MASK | UINT32_C(0x00ff0000))))
        return ERR_INVALID_PARAMETER;
    __builtin_memset(pValue, 0, sizeof(*pValue));
    int32_t const cSetAside = rtGetOptSetAside(pState);
    if ((int64_t)pState->iNext + cSetAside >= pState->cArgs)
        return ERR_GETOPT_REQUIRED_ARGUMENT_MISSING;

    int const iThis = pState->iNext++;
    pValue->pDef = pState->pDef;
    rtGetOptMoveArg(pState->papszArgs, iThis, iThis + cSetAside);
    return rtGetOptConvertValue(fFlags, pState->papszArgs[iThis], pValue);
}

int RTGetOptConvertString(uint32_t fFlags, const char *pszValue, PRTOPTVALUE pValue)
{
    if ((fFlags & RTOPT_REQ_MASK) != RTOPT_REQ_STRING || (fFlags & (RTOPT_FLAG_HEX | RTOPT_FLAG_OCT | RTOPT_FLAG_DEC)))
        return ERR_INTERNAL_ERROR;
    RTOPTVALUE Value;
    __builtin_memset(&Value, 0, sizeof(Value));
    Value.psz = pszValue;
    *pValue = Value;
    return SUCCESS;
}
