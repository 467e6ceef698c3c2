#include <pryx/getopt.h>
#include <pryx/err.h>
#include <pryx/string.h>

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

bool rtGetOptIsDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

int rtGetOptDigitValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return 99;
}

bool rtGetOptIsHexPrefix(const char *psz)
{
    return psz[0] == '0' && (psz[1] == 'x' || psz[1] == 'X') && rtGetOptDigitValue(psz[2]) < 16;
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

// Reads an unsigned number in uBase and stops at the first byte that is no
// digit of the base. Fails without digits or when the value passes uMax.
bool rtGetOptReadNumber(const char **ppsz, unsigned uBase, uint64_t uMax, uint64_t *puValue)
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
bool rtGetOptReadWholeNumber(const char *psz, unsigned uBase, uint64_t uMax, uint64_t *puValue)
{
    return rtGetOptReadNumber(&psz, uBase, uMax, puValue) && *psz == '\0';
}

unsigned rtGetOptBase(uint32_t fFlags, unsigned uDefault)
{
    if (fFlags & RTOPT_FLAG_HEX)
        return 16;
    if (fFlags & RTOPT_FLAG_OCT)
        return 8;
    if (fFlags & RTOPT_FLAG_DEC)
        return 10;
    return uDefault;
}

// Integer values: signs, then digits of the base, and nothing else. uMaxPos
// is the largest positive value; uMaxNeg the largest magnitude of a negative
// one (0 for unsigned types, where only -0 survives).
bool rtGetOptToInteger(const char *pszValue, uint32_t fFlags, uint64_t uMaxPos, uint64_t uMaxNeg,
                       uint64_t *puValue)
{
    const char *psz = pszValue;
    bool fNegative = false;
    while (*psz == '+' || *psz == '-')
        fNegative = fNegative != (*psz++ == '-');

    uint32_t const fBase = fFlags & (RTOPT_FLAG_HEX | RTOPT_FLAG_OCT | RTOPT_FLAG_DEC);
    unsigned const uBase = rtGetOptBase(fFlags, 10);
    if (fBase == RTOPT_FLAG_HEX && psz[0] == '0' && (psz[1] == 'x' || psz[1] == 'X'))
        psz += 2;

    uint64_t const uMax = fNegative ? uMaxNeg : uMaxPos;
    uint64_t uMagnitude;
    if (!rtGetOptReadWholeNumber(psz, uBase, uMax, &uMagnitude))
    {
        // Without a base flag, 0x1F is still understood as hexadecimal.
        if (fBase || !rtGetOptIsHexPrefix(pszValue)
            || !rtGetOptReadWholeNumber(pszValue + 2, 16, uMaxPos, &uMagnitude))
            return false;
        fNegative = false;
    }
    *puValue = fNegative ? 0 - uMagnitude : uMagnitude;
    return true;
}

// Pair values "A", "A:B", "A/B", "A|B" or "A B" (blanks around the separator
// allowed); each number may carry its own 0x prefix.
bool rtGetOptReadPairNumber(const char **ppsz, uint32_t fFlags, uint64_t uMax, uint64_t *puValue)
{
    unsigned uBase = rtGetOptBase(fFlags, 10);
    if (rtGetOptIsHexPrefix(*ppsz))
    {
        *ppsz += 2;
        uBase = 16;
    }
    return rtGetOptReadNumber(ppsz, uBase, uMax, puValue);
}

const char *rtGetOptSkipBlanks(const char *psz)
{
    while (*psz == ' ' || *psz == '\t')
        psz++;
    return psz;
}

bool rtGetOptToPair(const char *pszValue, uint32_t fFlags, uint64_t uMax, bool fOptional,
                    uint64_t *puFirst, uint64_t *puSecond)
{
    const char *psz = pszValue;
    if (!rtGetOptReadPairNumber(&psz, fFlags, uMax, puFirst))
        return false;
    const char *pszSep = psz;
    psz = rtGetOptSkipBlanks(psz);
    if (*psz == ':' || *psz == '/' || *psz == '|')
        psz = rtGetOptSkipBlanks(psz + 1);
    if (psz == pszSep)
    {
        // A lone first number; anything glued to it is garbage, not a pair.
        if (!fOptional || *psz)
            return false;
        *puSecond = uMax;
        return true;
    }
    return rtGetOptReadPairNumber(&psz, fFlags, uMax, puSecond) && *psz == '\0';
}

// One decimal octet, 1 to 3 digits, at most 255.
bool rtGetOptReadOctet(const char **ppsz, uint8_t *pbOctet)
{
    const char *psz = *ppsz;
    unsigned uValue = 0;
    while (rtGetOptIsDigit(*psz) && psz - *ppsz < 3)
        uValue = uValue * 10 + (unsigned)(*psz++ - '0');
    if (psz == *ppsz || uValue > 255 || rtGetOptIsDigit(*psz))
        return false;
    *ppsz = psz;
    *pbOctet = (uint8_t)uValue;
    return true;
}

bool rtGetOptToIPv4Addr(const char *pszValue, RTNETADDRIPV4 *pAddr)
{
    const char *psz = rtGetOptSkipBlanks(pszValue);
    for (unsigned i = 0; i < 4; i++)
    {
        if (i > 0 && *psz++ != '.')
            return false;
        if (!rtGetOptReadOctet(&psz, &pAddr->au8[i]))
            return false;
    }
    return *rtGetOptSkipBlanks(psz) == '\0';
}

// "10.1.0.0/16", "10.1/16", "10/8", "192.168.1.7" (a host, /32). The octets
// that the prefix covers must be given; the address may have no bits beyond
// the prefix.
bool rtGetOptToIPv4Cidr(const char *pszValue, RTOPTIPV4CIDR *pCidr)
{
    const char *psz = rtGetOptSkipBlanks(pszValue);
    uint32_t uAddr = 0;
    unsigned cOctets = 0;
    do
    {
        if (cOctets > 0)
            psz++;
        uint8_t bOctet;
        if (!rtGetOptReadOctet(&psz, &bOctet))
            return false;
        uAddr |= (uint32_t)bOctet << (24 - 8 * cOctets);
        cOctets++;
    } while (cOctets < 4 && *psz == '.');

    uint64_t cPrefix = 32;
    if (*psz == '/')
    {
        psz++;
        if (!rtGetOptIsDigit(*psz) || !rtGetOptReadNumber(&psz, 10, 32, &cPrefix))
            return false;
    }
    if (*rtGetOptSkipBlanks(psz) != '\0')
        return false;

    unsigned const cNeeded = cPrefix == 0 ? 1 : (unsigned)(cPrefix + 7) / 8;
    uint32_t const uMask = cPrefix == 0 ? 0 : UINT32_MAX << (32 - cPrefix);
    if (cOctets < cNeeded || (uAddr & ~uMask))
        return false;
    pCidr->uNetwork = uAddr;
    pCidr->uNetmask = uMask;
    return true;
}

// "01:23:45:67:89:ab" (1 or 2 digits per octet, an empty octet between two
// colons is 0) or "0123456789ab".
bool rtGetOptToMacAddr(const char *pszValue, RTMAC *pMac)
{
    const char *psz = rtGetOptSkipBlanks(pszValue);
    size_t cDigits = 0;
    while (rtGetOptDigitValue(psz[cDigits]) < 16)
        cDigits++;
    if (cDigits == 12)
    {
        for (unsigned i = 0; i < 6; i++, psz += 2)
            pMac->au8[i] = (uint8_t)(rtGetOptDigitValue(psz[0]) << 4 | rtGetOptDigitValue(psz[1]));
    }
    else
        for (unsigned i = 0; i < 6; i++)
        {
            if (i > 0 && *psz++ != ':')
                return false;
            unsigned uOctet = 0;
            unsigned cOctetDigits = 0;
            for (; cOctetDigits < 2 && rtGetOptDigitValue(*psz) < 16; cOctetDigits++)
                uOctet = uOctet << 4 | (unsigned)rtGetOptDigitValue(*psz++);
            if (cOctetDigits == 0 && (i == 0 || i == 5 || *psz != ':'))
                return false;
            pMac->au8[i] = (uint8_t)uOctet;
        }
    return *rtGetOptSkipBlanks(psz) == '\0';
}

// Reads exactly cDigits hexadecimal digits.
bool rtGetOptReadHexDigits(const char **ppsz, unsigned cDigits, uint32_t *puValue)
{
    uint32_t uValue = 0;
    for (unsigned i = 0; i < cDigits; i++)
    {
        int const iDigit = rtGetOptDigitValue((*ppsz)[i]);
        if (iDigit >= 16)
            return false;
        uValue = uValue << 4 | (uint32_t)iDigit;
    }
    *ppsz += cDigits;
    *puValue = uValue;
    return true;
}

// "01234567-89ab-cdef-0123-456789abcdef", optionally in braces.
bool rtGetOptToUuid(const char *pszValue, RTUUID *pUuid)
{
    const char *psz = pszValue;
    bool const fBraces = *psz == '{';
    if (fBraces)
        psz++;
    uint32_t u32;
    if (!rtGetOptReadHexDigits(&psz, 8, &u32) || *psz++ != '-')
        return false;
    pUuid->Gen.u32TimeLow = u32;
    if (!rtGetOptReadHexDigits(&psz, 4, &u32) || *psz++ != '-')
        return false;
    pUuid->Gen.u16TimeMid = (uint16_t)u32;
    if (!rtGetOptReadHexDigits(&psz, 4, &u32) || *psz++ != '-')
        return false;
    pUuid->Gen.u16TimeHiAndVersion = (uint16_t)u32;
    if (!rtGetOptReadHexDigits(&psz, 2, &u32))
        return false;
    pUuid->Gen.u8ClockSeqHiAndReserved = (uint8_t)u32;
    if (!rtGetOptReadHexDigits(&psz, 2, &u32) || *psz++ != '-')
        return false;
    pUuid->Gen.u8ClockSeqLow = (uint8_t)u32;
    for (unsigned i = 0; i < 6; i++)
    {
        if (!rtGetOptReadHexDigits(&psz, 2, &u32))
            return false;
        pUuid->Gen.au8Node[i] = (uint8_t)u32;
    }
    if (fBraces && *psz++ != '}')
        return false;
    return *psz == '\0';
}

// One word of the boolean table: the value must match, position by
// position, the lower- or upper-case spelling, at one of the lengths in
// fLengths (bit n set: n characters accepted).
struct RTGETOPTBOOLWORD
{
    const char *pszLower;
    const char *pszUpper;
    uint32_t fLengths;
    bool fValue;
};

constexpr uint32_t rtGetOptLen(unsigned cch) { return UINT32_C(1) << cch; }

constexpr RTGETOPTBOOLWORD g_aBoolWords[] = {
    {"true", "TRUE", rtGetOptLen(1) | rtGetOptLen(4), true},
    {"yes", "YES", rtGetOptLen(1) | rtGetOptLen(3), true},
    {"enabled", "ENABLED", rtGetOptLen(1) | rtGetOptLen(2) | rtGetOptLen(6) | rtGetOptLen(7), true},
    {"on", "ON", rtGetOptLen(2), true},
    {"1", "1", rtGetOptLen(1), true},
    {"false", "FALSE", rtGetOptLen(1) | rtGetOptLen(5), false},
    {"no", "NO", rtGetOptLen(1) | rtGetOptLen(2), false},
    {"disabled", "DISABLED", rtGetOptLen(1) | rtGetOptLen(3) | rtGetOptLen(7) | rtGetOptLen(8), false},
    {"off", "OFF", rtGetOptLen(3), false},
    {"0", "0", rtGetOptLen(1), false},
};

bool rtGetOptMatchWord(const char *pszValue, const RTGETOPTBOOLWORD &Word)
{
    size_t cch = 0;
    while (pszValue[cch] && cch < 31)
        cch++;
    if (pszValue[cch] || !(Word.fLengths & rtGetOptLen((unsigned)cch)))
        return false;
    for (size_t i = 0; i < cch; i++)
        if (pszValue[i] != Word.pszLower[i] && pszValue[i] != Word.pszUpper[i])
            return false;
    return true;
}

constexpr RTGETOPTBOOLWORD g_aOnOffWords[] = {
    {"on", "ON", rtGetOptLen(2), true},
    {"off", "OFF", rtGetOptLen(3), false},
};

template <size_t N>
bool rtGetOptToBool(const char *pszValue, const RTGETOPTBOOLWORD (&aWords)[N], bool *pf)
{
    for (const RTGETOPTBOOLWORD &Word : aWords)
        if (rtGetOptMatchWord(pszValue, Word))
        {
            *pf = Word.fValue;
            return true;
        }
    return false;
}

bool rtGetOptTypeHoldsNumber(uint32_t uType)
{
    return (uType >= RTOPT_REQ_INT8 && uType <= RTOPT_REQ_UINT64)
        || (uType >= RTOPT_REQ_UINT32_PAIR && uType <= RTOPT_REQ_UINT64_OPTIONAL_PAIR);
}

// Converts pszValue by the type and base in fFlags. The result only replaces
// *pValue on success, so the definition stored there survives a failure:
// then BadValue.pszValue names the text (ERR_GETOPT_INVALID_ARGUMENT_FORMAT),
// or, for a word that is no boolean, psz does (ERR_GETOPT_UNKNOWN_OPTION).
int rtGetOptConvertValue(uint32_t fFlags, const char *pszValue, PRTOPTVALUE pValue)
{
    uint32_t const uType = fFlags & RTOPT_REQ_MASK;
    uint32_t const fBase = fFlags & (RTOPT_FLAG_HEX | RTOPT_FLAG_OCT | RTOPT_FLAG_DEC);
    if ((fBase & (fBase - 1)) || (fBase && !rtGetOptTypeHoldsNumber(uType)))
        return ERR_INTERNAL_ERROR;

    RTOPTVALUE Value;
    __builtin_memset(&Value, 0, sizeof(Value));
    uint64_t u64 = 0;
    bool fOk;
    switch (uType)
    {
        case RTOPT_REQ_STRING:
            Value.psz = pszValue;
            fOk = true;
            break;
        case RTOPT_REQ_INT8:
            fOk = rtGetOptToInteger(pszValue, fFlags, INT8_MAX, UINT64_C(1) << 7, &u64);
            Value.i8 = (int8_t)u64;
            break;
        case RTOPT_REQ_UINT8:
            fOk = rtGetOptToInteger(pszValue, fFlags, UINT8_MAX, 0, &u64);
            Value.u8 = (uint8_t)u64;
            break;
        case RTOPT_REQ_INT16:
            fOk = rtGetOptToInteger(pszValue, fFlags, INT16_MAX, UINT64_C(1) << 15, &u64);
            Value.i16 = (int16_t)u64;
            break;
        case RTOPT_REQ_UINT16:
            fOk = rtGetOptToInteger(pszValue, fFlags, UINT16_MAX, 0, &u64);
            Value.u16 = (uint16_t)u64;
            break;
        case RTOPT_REQ_INT32:
            fOk = rtGetOptToInteger(pszValue, fFlags, INT32_MAX, UINT64_C(1) << 31, &u64);
            Value.i32 = (int32_t)u64;
            break;
        case RTOPT_REQ_UINT32:
            fOk = rtGetOptToInteger(pszValue, fFlags, UINT32_MAX, 0, &u64);
            Value.u32 = (uint32_t)u64;
            break;
        case RTOPT_REQ_INT64:
            fOk = rtGetOptToInteger(pszValue, fFlags, INT64_MAX, UINT64_C(1) << 63, &u64);
            Value.i64 = (int64_t)u64;
            break;
        case RTOPT_REQ_UINT64:
            fOk = rtGetOptToInteger(pszValue, fFlags, UINT64_MAX, 0, &u64);
            Value.u64 = u64;
            break;
        case RTOPT_REQ_IPV4ADDR:
            fOk = rtGetOptToIPv4Addr(pszValue, &Value.IPv4Addr);
            break;
        case RTOPT_REQ_IPV4CIDR:
            fOk = rtGetOptToIPv4Cidr(pszValue, &Value.CidrIPv4);
            break;
        case RTOPT_REQ_MACADDR:
            fOk = rtGetOptToMacAddr(pszValue, &Value.MacAddr);
            break;
        case RTOPT_REQ_UUID:
            fOk = rtGetOptToUuid(pszValue, &Value.Uuid);
            break;
        case RTOPT_REQ_BOOL_ONOFF:
        case RTOPT_REQ_BOOL:
            if (uType == RTOPT_REQ_BOOL ? !rtGetOptToBool(pszValue, g_aBoolWords, &Value.f)
                                        : !rtGetOptToBool(pszValue, g_aOnOffWords, &Value.f))
            {
                pValue->psz = pszValue;
                return ERR_GETOPT_UNKNOWN_OPTION;
            }
            fOk = true;
            break;
        case RTOPT_REQ_UINT32_PAIR:
        case RTOPT_REQ_UINT32_OPTIONAL_PAIR:
        {
            uint64_t uFirst = 0, uSecond = 0;
            fOk = rtGetOptToPair(pszValue, fFlags, UINT32_MAX, uType == RTOPT_REQ_UINT32_OPTIONAL_PAIR,
                                 &uFirst, &uSecond);
            Value.PairU32.uFirst = (uint32_t)uFirst;
            Value.PairU32.uSecond = (uint32_t)uSecond;
            break;
        }
        case RTOPT_REQ_UINT64_PAIR:
        case RTOPT_REQ_UINT64_OPTIONAL_PAIR:
            fOk = rtGetOptToPair(pszValue, fFlags, UINT64_MAX, uType == RTOPT_REQ_UINT64_OPTIONAL_PAIR,
                                 &Value.PairU64.uFirst, &Value.PairU64.uSecond);
            break;
        default:
            return ERR_INTERNAL_ERROR;
    }
    if (!fOk)
    {
        pValue->BadValue.pszValue = pszValue;
        return ERR_GETOPT_INVALID_ARGUMENT_FORMAT;
    }
    *pValue = Value;
    return SUCCESS;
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
    *pfDash = rtGetOptIsDashCp(uc);
    unsigned char const chLetter = (unsigned char)*pszAfterDash;
    if (*pfDash && chLetter != '\0' && chLetter != '-' && chLetter < 0x80)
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
