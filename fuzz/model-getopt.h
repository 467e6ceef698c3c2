// A reference of the option parser, written from its documented rules: the
// long and short lookups (Unicode dashes, case folding, index forms), groups
// of short options, "--", options first with arguments set aside, where a
// value comes from, and the value conversions of the string, integer, pair
// and boolean types. Arguments are tracked by their original position, so
// that every string handed back can be checked to the byte it points at.
// Results the rules leave open (addresses, UUIDs, a sign before a pair or
// before an unsigned zero) come back as kModelUnchecked.
#pragma once

#include <pryx/err.h>
#include <pryx/getopt.h>

#include <ctype.h>
#include <limits.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "model-utf8.h"

inline constexpr int kModelUnchecked = INT_MIN;

struct ModelOptValue
{
    const RTOPTDEF *pDef = nullptr;   // the table's definition, or null
    const char *pszBuiltin = nullptr; // long name of a built-in match
    int iStrArg = -1;                 // string: original argument and offset
    size_t offStr = 0;
    uint64_t u64 = 0;                 // integers (as 64 bits), booleans, pair first
    uint64_t u64Second = 0;
};

struct ModelGetOpt
{
    const std::vector<std::string> *pArgs; // by original position
    std::vector<int> order;                // current vector: original positions
    const RTOPTDEF *paDefs;
    size_t cDefs;
    uint32_t fInit;
    int iNext;
    int iBundleArg = -1;                   // original position, -1 when none
    size_t offBundle = 0;
    const RTOPTDEF *pLastDef = nullptr;
    const char *pszLastBuiltin = nullptr;
    uint32_t uIndex = UINT32_MAX;
    int32_t cSetAside = 0;
};

inline bool ModelIsDash(RTUNICP Cp)
{
    switch (Cp)
    {
        case '-': case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2212: case 0xfe58:
        case 0xfe63: case 0xff0d:
            return true;
        default:
            return false;
    }
}

// The code point at off of the terminated text s.
inline ModelCp ModelCpAt(const std::string &s, size_t off)
{
    return ModelUtf8Decode((const uint8_t *)s.c_str() + off, s.size() + 1 - off);
}

// The argument offset after the name, or npos.
inline size_t ModelMatchName(const std::string &sArg, const char *pszName, bool fICase)
{
    size_t i = 0;
    for (const char *pch = pszName; *pch; pch++)
    {
        if (i < sArg.size() && sArg[i] == *pch)
        {
            i++;
            continue;
        }
        ModelCp const D = ModelCpAt(sArg, i);
        if (*pch == '-' && D.rc == SUCCESS && D.Cp >= 0x80 && ModelIsDash(D.Cp))
        {
            i += D.cb;
            continue;
        }
        auto const Fold = [](unsigned ch) { return ch >= 'a' && ch <= 'z' ? ch - 32 : ch; };
        unsigned const chName = (unsigned char)*pch;
        bool const fLetter = (chName | 32) >= 'a' && (chName | 32) <= 'z';
        if (fICase && fLetter && D.rc == SUCCESS && D.Cp < 0x80 && Fold(D.Cp) == Fold(chName)
            && ((D.Cp | 32) >= 'a' && (D.Cp | 32) <= 'z'))
        {
            i += 1;
            continue;
        }
        return std::string::npos;
    }
    return i;
}

inline bool ModelIsDigit(char ch) { return ch >= '0' && ch <= '9'; }

inline const char *const g_apszModelBuiltins[4] = {"--help", "-help", "--version", "-version"};
inline const int g_aiModelBuiltins[4] = {'h', 'h', 'V', 'V'};

struct ModelLookup
{
    const RTOPTDEF *pDef;
    int iBuiltin; // -1 when pDef
    size_t offValue;
};

inline bool ModelLongLookup(const ModelGetOpt &S, const std::string &sArg, ModelLookup *pHit)
{
    for (size_t iDef = 0; iDef < S.cDefs; iDef++)
    {
        const RTOPTDEF &Def = S.paDefs[iDef];
        if (!Def.pszLong)
            continue;
        size_t off = ModelMatchName(sArg, Def.pszLong, Def.fFlags & RTOPT_FLAG_ICASE);
        if (off == std::string::npos)
            continue;
        const char *psz = sArg.c_str();
        if ((Def.fFlags & RTOPT_REQ_MASK) != RTOPT_REQ_NOTHING)
        {
            if ((Def.fFlags & RTOPT_FLAG_INDEX_DASH) && psz[off] == '-' && ModelIsDigit(psz[off + 1]))
                off++;
            size_t const offValue = off;
            if (Def.fFlags & RTOPT_FLAG_INDEX)
                while (ModelIsDigit(psz[off]))
                    off++;
            if (psz[off] == '\0' || psz[off] == ':' || psz[off] == '=')
            {
                *pHit = {&Def, -1, offValue};
                return true;
            }
        }
        else if (Def.fFlags & RTOPT_FLAG_INDEX)
        {
            if ((Def.fFlags & RTOPT_FLAG_INDEX_DASH) && psz[off] == '-' && ModelIsDigit(psz[off + 1]))
                off++;
            size_t const offValue = off;
            while (ModelIsDigit(psz[off]))
                off++;
            if (off == sArg.size())
            {
                *pHit = {&Def, -1, offValue};
                return true;
            }
        }
        else if (off == sArg.size())
        {
            *pHit = {&Def, -1, off};
            return true;
        }
    }
    if (!(S.fInit & RTOPTINIT_FLAGS_NO_STD_OPTS))
        for (int i = 0; i < 4; i++)
            if (ModelMatchName(sArg, g_apszModelBuiltins[i], false) == sArg.size())
            {
                *pHit = {nullptr, i, sArg.size()};
                return true;
            }
    return false;
}

inline bool ModelShortLookup(const ModelGetOpt &S, unsigned char ch, ModelLookup *pHit)
{
    if (ch >= 0x80)
        return false;
    for (size_t iDef = 0; iDef < S.cDefs; iDef++)
        if (S.paDefs[iDef].iShort == ch)
        {
            *pHit = {&S.paDefs[iDef], -1, 0};
            return true;
        }
    if (S.fInit & RTOPTINIT_FLAGS_NO_STD_OPTS)
        return false;
    for (int i = 0; i < 4; i++)
        if (g_aiModelBuiltins[i] == ch)
        {
            *pHit = {nullptr, i, 0};
            return true;
        }
    if (ch == '?')
    {
        *pHit = {nullptr, 0, 0};
        return true;
    }
    return false;
}

// Keep entry j, shift i..j-1 up by one, store the kept one at i.
inline void ModelMove(ModelGetOpt &S, int j, int i)
{
    int const iKept = S.order[(size_t)j];
    for (int k = j; k > i; k--)
        S.order[(size_t)k] = S.order[(size_t)k - 1];
    S.order[(size_t)i] = iKept;
}

// The value of a digit of bases up to 16, or 16 for anything else.
inline unsigned ModelDigit(char ch)
{
    if (ch >= '0' && ch <= '9')
        return (unsigned)(ch - '0');
    if ((ch | 32) >= 'a' && (ch | 32) <= 'f')
        return (unsigned)((ch | 32) - 'a' + 10);
    return 16;
}

// Integer rules: signs, digits of the base, the whole text; the range of
// [llMin, uMax] (llMin 0 for unsigned types).
inline int ModelParseInt(const char *psz, unsigned uBase, bool fHexPrefix, bool fSigned, int64_t llMin, uint64_t uMax,
                         uint64_t *pu64)
{
    bool fNegative = false;
    while (*psz == '+' || *psz == '-')
        fNegative ^= *psz++ == '-';
    if (fHexPrefix && psz[0] == '0' && (psz[1] == 'x' || psz[1] == 'X'))
        psz += 2;
    uint64_t u = 0;
    bool fOverflow = false;
    size_t cDigits = 0;
    for (;; psz++, cDigits++)
    {
        unsigned const d = ModelDigit(*psz);
        if (d >= uBase)
            break;
        if (u > (UINT64_MAX - d) / uBase)
            fOverflow = true;
        u = u * uBase + d;
    }
    if (!cDigits || *psz || fOverflow)
        return ERR_GETOPT_INVALID_ARGUMENT_FORMAT;
    if (!fSigned)
    {
        if (fNegative && u == 0)
            return kModelUnchecked;
        if (fNegative || u > uMax)
            return ERR_GETOPT_INVALID_ARGUMENT_FORMAT;
        *pu64 = u;
        return SUCCESS;
    }
    if (fNegative ? u > (uint64_t)0 - (uint64_t)llMin : u > uMax)
        return ERR_GETOPT_INVALID_ARGUMENT_FORMAT;
    *pu64 = fNegative ? (uint64_t)0 - u : u;
    return SUCCESS;
}

// One number of a pair; the end of its digits in *ppszEnd.
inline int ModelParsePairNumber(const char *psz, unsigned uBase, uint64_t uMax, uint64_t *pu, const char **ppszEnd)
{
    if (psz[0] == '0' && (psz[1] == 'x' || psz[1] == 'X') && isxdigit((unsigned char)psz[2]))
        uBase = 16, psz += 2;
    uint64_t u = 0;
    size_t cDigits = 0;
    for (;; psz++, cDigits++)
    {
        unsigned const d = ModelDigit(*psz);
        if (d >= uBase)
            break;
        if (u > (uMax - d) / uBase)
            return ERR_GETOPT_INVALID_ARGUMENT_FORMAT;
        u = u * uBase + d;
    }
    if (!cDigits)
        return ERR_GETOPT_INVALID_ARGUMENT_FORMAT;
    *pu = u;
    *ppszEnd = psz;
    return SUCCESS;
}

inline int ModelParseBool(const char *psz, bool *pf)
{
    struct Word
    {
        const char *psz;
        unsigned fLengths; // bit n: length n accepted
        bool f;
    };
    static const Word s_aWords[] = {
        {"true", 1u << 1 | 1u << 4, true},        {"yes", 1u << 1 | 1u << 3, true},
        {"enabled", 1u << 1 | 1u << 2 | 1u << 6 | 1u << 7, true}, {"on", 1u << 2, true},
        {"1", 1u << 1, true},                     {"false", 1u << 1 | 1u << 5, false},
        {"no", 1u << 1 | 1u << 2, false},         {"disabled", 1u << 1 | 1u << 3 | 1u << 7 | 1u << 8, false},
        {"off", 1u << 3, false},                  {"0", 1u << 1, false},
    };
    size_t const cch = strlen(psz);
    for (const Word &W : s_aWords)
    {
        if (cch > 8 || !((W.fLengths >> cch) & 1))
            continue;
        size_t i = 0;
        while (i < cch && (psz[i] == W.psz[i] || (W.psz[i] >= 'a' && psz[i] == W.psz[i] - 32)))
            i++;
        if (i == cch)
        {
            *pf = W.f;
            return SUCCESS;
        }
    }
    return ERR_GETOPT_UNKNOWN_OPTION;
}

// Converts the value text (argument iArg from offValue) by fFlags.
inline int ModelConvert(const ModelGetOpt &S, uint32_t fFlags, int iArg, size_t offValue, ModelOptValue *pV)
{
    const char *psz = (*S.pArgs)[(size_t)iArg].c_str() + offValue;
    uint32_t const uType = fFlags & RTOPT_REQ_MASK;
    uint32_t const fBases = fFlags & (RTOPT_FLAG_HEX | RTOPT_FLAG_OCT | RTOPT_FLAG_DEC);
    bool const fNumber = (uType >= RTOPT_REQ_INT8 && uType <= RTOPT_REQ_UINT64)
                      || (uType >= RTOPT_REQ_UINT32_PAIR && uType <= RTOPT_REQ_UINT64_OPTIONAL_PAIR);
    if ((fBases & (fBases - 1)) || (fBases && !fNumber) || uType == 12 || uType == 13
        || uType > RTOPT_REQ_UINT64_OPTIONAL_PAIR)
        return ERR_INTERNAL_ERROR;
    unsigned const uBase = fBases == RTOPT_FLAG_HEX ? 16 : fBases == RTOPT_FLAG_OCT ? 8 : 10;
    switch (uType)
    {
        case RTOPT_REQ_STRING:
            pV->iStrArg = iArg;
            pV->offStr = offValue;
            return SUCCESS;
        case RTOPT_REQ_INT8: case RTOPT_REQ_UINT8: case RTOPT_REQ_INT16: case RTOPT_REQ_UINT16:
        case RTOPT_REQ_INT32: case RTOPT_REQ_UINT32: case RTOPT_REQ_INT64: case RTOPT_REQ_UINT64:
        {
            unsigned const cBits = uType <= RTOPT_REQ_UINT8 ? 8 : uType <= RTOPT_REQ_UINT16 ? 16
                                 : uType <= RTOPT_REQ_UINT32 ? 32 : 64;
            bool const fSigned = uType % 2 == 0;
            uint64_t const uMax = fSigned ? (UINT64_MAX >> (65 - cBits)) : (UINT64_MAX >> (64 - cBits));
            int64_t const llMin = fSigned ? -(int64_t)(uMax) - 1 : 0;
            int rc = ModelParseInt(psz, uBase, uBase == 16, fSigned, llMin, uMax, &pV->u64);
            if (rc == ERR_GETOPT_INVALID_ARGUMENT_FORMAT && !fBases && psz[0] == '0' && (psz[1] | 32) == 'x'
                && isxdigit((unsigned char)psz[2]))
                rc = ModelParseInt(psz, 16, true, fSigned, llMin, uMax, &pV->u64);
            return rc;
        }
        case RTOPT_REQ_BOOL_ONOFF:
        case RTOPT_REQ_BOOL:
        {
            bool f = false;
            int rc;
            if (uType == RTOPT_REQ_BOOL)
                rc = ModelParseBool(psz, &f);
            else
            {
                std::string s(psz);
                for (char &ch : s)
                    ch = (char)tolower((unsigned char)ch);
                rc = s == "on" ? (f = true, SUCCESS) : s == "off" ? SUCCESS : ERR_GETOPT_UNKNOWN_OPTION;
            }
            if (rc != SUCCESS)
            {
                pV->iStrArg = iArg;
                pV->offStr = offValue;
                return rc;
            }
            pV->u64 = f;
            return SUCCESS;
        }
        case RTOPT_REQ_UINT32_PAIR: case RTOPT_REQ_UINT64_PAIR:
        case RTOPT_REQ_UINT32_OPTIONAL_PAIR: case RTOPT_REQ_UINT64_OPTIONAL_PAIR:
        {
            if (strchr(psz, '+') || strchr(psz, '-'))
                return kModelUnchecked;
            bool const f64 = uType == RTOPT_REQ_UINT64_PAIR || uType == RTOPT_REQ_UINT64_OPTIONAL_PAIR;
            bool const fOptional = uType >= RTOPT_REQ_UINT32_OPTIONAL_PAIR;
            uint64_t const uMax = f64 ? UINT64_MAX : UINT32_MAX;
            const char *pszEnd;
            if (ModelParsePairNumber(psz, uBase, uMax, &pV->u64, &pszEnd) != SUCCESS)
                return ERR_GETOPT_INVALID_ARGUMENT_FORMAT;
            const char *pszSecond = pszEnd;
            while (*pszSecond == ' ' || *pszSecond == '\t')
                pszSecond++;
            if (*pszSecond == ':' || *pszSecond == '/' || *pszSecond == '|')
            {
                pszSecond++;
                while (*pszSecond == ' ' || *pszSecond == '\t')
                    pszSecond++;
            }
            // A first number with text glued to it is refused, also where the
            // second number is optional: "5x" is no pair.
            if (pszSecond == pszEnd)
            {
                if (!fOptional || *pszEnd)
                    return ERR_GETOPT_INVALID_ARGUMENT_FORMAT;
                pV->u64Second = uMax;
                return SUCCESS;
            }
            if (ModelParsePairNumber(pszSecond, uBase, uMax, &pV->u64Second, &pszEnd) != SUCCESS || *pszEnd)
                return ERR_GETOPT_INVALID_ARGUMENT_FORMAT;
            return SUCCESS;
        }
        default: // addresses and UUIDs: their text forms are the implementer's
            return kModelUnchecked;
    }
}

// The value from the following argument: moved to this + 1.
inline int ModelTakeFollowing(ModelGetOpt &S, int iThis, int *piArg)
{
    if (iThis + S.cSetAside + 1 >= (int)S.order.size())
        return ERR_GETOPT_REQUIRED_ARGUMENT_MISSING;
    ModelMove(S, iThis + S.cSetAside + 1, iThis + 1);
    S.iNext++;
    *piArg = S.order[(size_t)iThis + 1];
    return SUCCESS;
}

// One RTGetOpt call.
inline int ModelGetOptNext(ModelGetOpt &S, ModelOptValue *pV)
{
    *pV = ModelOptValue();
    S.pLastDef = nullptr;
    S.pszLastBuiltin = nullptr;
    S.uIndex = UINT32_MAX;
    int const cArgs = (int)S.order.size();
    const std::vector<std::string> &Args = *S.pArgs;

    ModelLookup Hit;
    bool fShort, fFromBundle = false;
    int iThis, iArg;
    size_t offValue;
    if (S.iBundleArg >= 0)
    {
        iThis = S.iNext;
        iArg = S.iBundleArg;
        if (!ModelShortLookup(S, (unsigned char)Args[(size_t)iArg][S.offBundle], &Hit))
        {
            pV->iStrArg = iArg;
            pV->offStr = S.offBundle;
            return ERR_GETOPT_UNKNOWN_OPTION;
        }
        fShort = fFromBundle = true;
        offValue = ++S.offBundle;
    }
    else
    {
        for (;;)
        {
            if (S.iNext >= cArgs)
                return 0;
            if (S.cSetAside == INT32_MAX)
            {
                pV->iStrArg = S.order[(size_t)S.iNext++];
                return INF_GETOPT_NOT_OPTION;
            }
            if (S.cSetAside > 0 && S.iNext + S.cSetAside >= cArgs)
            {
                S.cSetAside = INT32_MAX;
                continue;
            }
            iThis = S.iNext++;
            int const iPos = iThis + S.cSetAside;
            iArg = S.order[(size_t)iPos];
            const std::string &sArg = Args[(size_t)iArg];
            if (ModelLongLookup(S, sArg, &Hit))
            {
                fShort = false;
                offValue = Hit.offValue;
            }
            else
            {
                ModelCp const D = ModelCpAt(sArg, 0);
                if (D.rc != SUCCESS)
                    return D.rc;
                unsigned char const chNext = (unsigned char)sArg.c_str()[D.cb];
                if (ModelIsDash(D.Cp) && chNext && chNext < 0x80 && chNext != '-' && ModelShortLookup(S, chNext, &Hit))
                {
                    fShort = true;
                    offValue = D.cb + 1;
                }
                else
                {
                    ModelCp const D2 = ModelIsDash(D.Cp) ? ModelCpAt(sArg, D.cb) : D;
                    if (ModelIsDash(D.Cp) && D2.rc == SUCCESS && ModelIsDash(D2.Cp) && D.cb + D2.cb == sArg.size())
                    {
                        ModelMove(S, iPos, iThis);
                        S.cSetAside = INT32_MAX;
                        continue;
                    }
                    if (!(S.fInit & RTOPTINIT_FLAGS_OPTS_FIRST))
                    {
                        pV->iStrArg = iArg;
                        return sArg[0] == '-' ? ERR_GETOPT_UNKNOWN_OPTION : INF_GETOPT_NOT_OPTION;
                    }
                    if (ModelIsDash(D.Cp))
                    {
                        pV->iStrArg = iArg;
                        return ERR_GETOPT_UNKNOWN_OPTION;
                    }
                    S.cSetAside++;
                    S.iNext--;
                    if (S.iNext + S.cSetAside >= cArgs)
                        S.cSetAside = INT32_MAX;
                    continue;
                }
            }
            if ((S.fInit & RTOPTINIT_FLAGS_OPTS_FIRST) && S.cSetAside > 0)
                ModelMove(S, iPos, iThis);
            break;
        }
    }

    const std::string &sArg = Args[(size_t)iArg];
    const char *psz = sArg.c_str();
    uint32_t const fFlags = Hit.pDef ? Hit.pDef->fFlags : 0;
    pV->pDef = Hit.pDef;
    pV->pszBuiltin = Hit.pDef ? nullptr : g_apszModelBuiltins[Hit.iBuiltin];
    int const iId = Hit.pDef ? Hit.pDef->iShort : g_aiModelBuiltins[Hit.iBuiltin];
    if ((fFlags & RTOPT_REQ_MASK) != RTOPT_REQ_NOTHING)
    {
        int iValueArg = iArg;
        size_t offText = offValue;
        int rc = SUCCESS;
        if (fShort)
        {
            if (!psz[offValue])
            {
                rc = ModelTakeFollowing(S, iThis, &iValueArg);
                offText = 0;
            }
            else if (psz[offValue] == ':' || psz[offValue] == '=')
                offText++;
            if (fFromBundle)
            {
                S.iNext++;
                S.iBundleArg = -1;
            }
        }
        else if (!(fFlags & RTOPT_FLAG_INDEX))
        {
            if (psz[offValue])
                offText++;
            else
            {
                rc = ModelTakeFollowing(S, iThis, &iValueArg);
                offText = 0;
            }
        }
        else
        {
            uint32_t const uDefault = (fFlags & RTOPT_FLAG_INDEX_DEF_MASK) >> 20;
            if (!psz[offValue] && !uDefault)
                return ERR_GETOPT_INDEX_MISSING;
            uint64_t u = 0;
            size_t off = offValue;
            while (ModelIsDigit(psz[off]))
            {
                u = u * 10 + (unsigned)(psz[off++] - '0');
                if (u > UINT32_MAX)
                    return ERR_GETOPT_INVALID_ARGUMENT_FORMAT;
            }
            if (off == offValue)
            {
                if (!uDefault)
                    return ERR_GETOPT_INVALID_ARGUMENT_FORMAT;
                u = uDefault - 1;
            }
            S.uIndex = (uint32_t)u;
            if (psz[off] == ':' || psz[off] == '=')
                offText = off + 1;
            else if (!psz[off])
            {
                rc = ModelTakeFollowing(S, iThis, &iValueArg);
                offText = 0;
            }
            else
                return ERR_GETOPT_INVALID_ARGUMENT_FORMAT;
        }
        if (rc != SUCCESS)
            return rc;
        rc = ModelConvert(S, fFlags, iValueArg, offText, pV);
        if (rc != SUCCESS)
            return rc;
    }
    else if (fShort)
    {
        if (psz[offValue])
        {
            if (!fFromBundle)
            {
                S.iNext--;
                S.iBundleArg = iArg;
                S.offBundle = offValue;
            }
        }
        else if (fFromBundle)
        {
            S.iNext++;
            S.iBundleArg = -1;
        }
    }
    else if (fFlags & RTOPT_FLAG_INDEX)
    {
        if (psz[offValue])
        {
            uint64_t u = 0;
            size_t off = offValue;
            while (ModelIsDigit(psz[off]))
            {
                u = u * 10 + (unsigned)(psz[off++] - '0');
                if (u > UINT32_MAX)
                    return ERR_GETOPT_INVALID_ARGUMENT_FORMAT;
            }
            if (off == offValue || psz[off])
                return ERR_GETOPT_INVALID_ARGUMENT_FORMAT;
            S.uIndex = (uint32_t)u;
        }
        else if (!(fFlags & RTOPT_FLAG_INDEX_DEF_MASK))
            return ERR_GETOPT_INDEX_MISSING;
    }
    S.pLastDef = Hit.pDef;
    S.pszLastBuiltin = pV->pszBuiltin;
    return iId;
}

// One RTGetOptNextValue call.
inline int ModelGetOptNextValue(ModelGetOpt &S, uint32_t fFlags, ModelOptValue *pV)
{
    if (!(fFlags & RTOPT_REQ_MASK) || (fFlags & ~(uint32_t)(RTOPT_REQ_MASK | 0x00ff0000)))
        return ERR_INVALID_PARAMETER;
    *pV = ModelOptValue();
    bool const fHeld = S.cSetAside != 0 && S.cSetAside != INT32_MAX;
    int const cHeld = fHeld ? S.cSetAside : 0;
    if (S.iNext + cHeld >= (int)S.order.size())
        return ERR_GETOPT_REQUIRED_ARGUMENT_MISSING;
    int const iThis = S.iNext++;
    int const iPos = iThis + cHeld;
    int const iArg = S.order[(size_t)iPos];
    pV->pDef = S.pLastDef;
    if (fHeld)
        ModelMove(S, iPos, iThis);
    return ModelConvert(S, fFlags, iArg, 0, pV);
}
