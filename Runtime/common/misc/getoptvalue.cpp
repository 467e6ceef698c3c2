// The option parser's value converters: integers of every size and base,
// pairs, IPv4 addresses and prefixes, MAC addresses, UUIDs and booleans.
// Reached only through g_RTGetOptValueConverter, so a program whose options
// take no value or a string can leave them out (see getopt.h).
#include <pryx/getopt.h>
#include <pryx/err.h>
#include "internal/getopt.h"

namespace
{

// The order of the tests does not matter, since RTGetOptConvertAny refuses more than one base flag
// before any converter runs.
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
    // Every minus flips the sign and a plus leaves it alone, so "--5" is 5 and "-+5" is -5.
    while (*psz == '+' || *psz == '-')
        fNegative = fNegative != (*psz++ == '-');

    uint32_t const fBase = fFlags & (RTOPT_FLAG_HEX | RTOPT_FLAG_OCT | RTOPT_FLAG_DEC);
    unsigned const uBase = rtGetOptBase(fFlags, 10);
    // With the hexadecimal flag the prefix is optional and may follow a sign: "-0x10" and "-10"
    // both mean -16.
    if (fBase == RTOPT_FLAG_HEX && psz[0] == '0' && (psz[1] == 'x' || psz[1] == 'X'))
        psz += 2;

    // The limit depends on the sign because a signed type reaches one further down: for 8 bits,
    // 127 upwards and 128 downwards. An unsigned type passes 0 for the negative side, which
    // refuses "-1".
    uint64_t const uMax = fNegative ? uMaxNeg : uMaxPos;
    uint64_t uMagnitude;
    if (!rtGetOptReadWholeNumber(psz, uBase, uMax, &uMagnitude))
    {
        // Without a base flag, 0x1F is still understood as hexadecimal.
        if (fBase || !rtGetOptIsHexPrefix(pszValue)
            || !rtGetOptReadWholeNumber(pszValue + 2, 16, uMaxPos, &uMagnitude))
            return false;
        // The fallback tests the start of the whole value, so it takes no sign: "0x1F" gives 31,
        // but "-0x1F" needs the hexadecimal flag.
        fNegative = false;
    }
    *puValue = fNegative ? 0 - uMagnitude : uMagnitude;
    // A negative result is stored as its 64-bit two's complement, and the caller's cast to the
    // narrower type keeps the value: magnitude 128 becomes 0xFFFFFFFFFFFFFF80, which is -128 as
    // int8_t.
    return true;
}

// Pair values "A", "A:B", "A/B", "A|B" or "A B" (blanks around the separator
// allowed); each number may carry its own 0x prefix.
bool rtGetOptReadPairNumber(const char **ppsz, uint32_t fFlags, uint64_t uMax, uint64_t *puValue)
{
    // A 0x prefix overrides the base flag for this number alone, even an octal one, so without a
    // flag "10:0x10" is the pair 10 and 16. Signs are not skipped here, unlike in
    // rtGetOptToInteger.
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
    // Remembers where the first number ended. If the position has not moved after blanks and one
    // separator character, there was no separator at all. Blanks alone count as one, so "5 6" is a
    // pair.
    const char *pszSep = psz;
    psz = rtGetOptSkipBlanks(psz);
    if (*psz == ':' || *psz == '/' || *psz == '|')
        psz = rtGetOptSkipBlanks(psz + 1);
    // For an optional pair, "5" yields 5 and uMax, so an absent second number looks the same as
    // one given as the maximum. "5x" is refused, and once a separator was seen, as in "5:", the
    // second number is required.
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
    // Works on a local pointer, so *ppsz advances only on success.
    const char *psz = *ppsz;
    unsigned uValue = 0;
    // Three digits reach 999 at most, so the sum cannot overflow. Leading zeros do not mean octal:
    // "010" is 10.
    while (rtGetOptIsDigit(*psz) && psz - *ppsz < 3)
        uValue = uValue * 10 + (unsigned)(*psz++ - '0');
    // The last test refuses a fourth digit, which would otherwise be left behind: "0255" fails
    // instead of reading as 25.
    if (psz == *ppsz || uValue > 255 || rtGetOptIsDigit(*psz))
        return false;
    *ppsz = psz;
    *pbOctet = (uint8_t)uValue;
    return true;
}

// Wants all four octets; the short forms belong to rtGetOptToIPv4Cidr. Octets are stored as they
// are read, so pAddr may be partly filled on failure.
bool rtGetOptToIPv4Addr(const char *pszValue, RTNETADDRIPV4 *pAddr)
{
    const char *psz = rtGetOptSkipBlanks(pszValue);
    for (unsigned i = 0; i < 4; i++)
    {
        // At the end of the text this steps past the terminator, but the function returns before
        // reading there.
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
        // The first octet goes into the top byte, so "10.1" builds 0x0A010000 and octets that are
        // not given stay zero.
        uAddr |= (uint32_t)bOctet << (24 - 8 * cOctets);
        cOctets++;
    } while (cOctets < 4 && *psz == '.');

    // Without a prefix the address is a host, which by the check on covered octets below needs all
    // four: "10.1" alone is refused.
    uint64_t cPrefix = 32;
    if (*psz == '/')
    {
        psz++;
        if (!rtGetOptIsDigit(*psz) || !rtGetOptReadNumber(&psz, 10, 32, &cPrefix))
            return false;
    }
    if (*rtGetOptSkipBlanks(psz) != '\0')
        return false;

    // Rounds the prefix up to whole octets: /8 needs one, /12 two, /32 four. At least one octet
    // has been read in any case, so /0 asks for one as well.
    unsigned const cNeeded = cPrefix == 0 ? 1 : (unsigned)(cPrefix + 7) / 8;
    // Prefix 0 is handled apart because shifting a 32-bit value by 32 is undefined. For /16 the
    // mask is 0xFFFF0000.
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
    // Exactly twelve leading hexadecimal digits select the form without colons. Other counts go to
    // the colon form, where a run that is too long fails at the first missing colon.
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
            // An empty octet needs a colon on both sides, so the first and last ones must have
            // digits: "1::2:3:4:5" is 01:00:02:03:04:05.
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
    // A closing brace is consumed only if one was opened; a stray one is left over and fails the
    // end test.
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
    // No bit may exceed the length of the word, because rtGetOptMatchWord indexes both spellings
    // up to the accepted length.
    uint32_t fLengths;
    bool fValue;
};

// cch must stay below 32, the width of the mask.
constexpr uint32_t rtGetOptLen(unsigned cch) { return UINT32_C(1) << cch; }

// No value matches two entries, so their order is free. That is why "on" and "off" have no
// one-letter form: "o" would fit both. For "enabled" the lengths admit "e", "en", "enable" and
// "enabled".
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
    // Counting stops at 31 to keep the shift in rtGetOptLen within range; text that goes on beyond
    // that is refused. An empty value has length 0, a bit no table entry sets.
    while (pszValue[cch] && cch < 31)
        cch++;
    if (pszValue[cch] || !(Word.fLengths & rtGetOptLen((unsigned)cch)))
        return false;
    // Either spelling may match at each position, so mixed case such as "TrUe" is accepted.
    for (size_t i = 0; i < cch; i++)
        if (pszValue[i] != Word.pszLower[i] && pszValue[i] != Word.pszUpper[i])
            return false;
    return true;
}

constexpr RTGETOPTBOOLWORD g_aOnOffWords[] = {
    {"on", "ON", rtGetOptLen(2), true},
    {"off", "OFF", rtGetOptLen(3), false},
};

// *pf is written only when a word matches. The array size is deduced, so both word tables share
// this code.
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

// Relies on the numeric order of the RTOPT_REQ constants: a type inserted within either range
// would start to accept base flags.
bool rtGetOptTypeHoldsNumber(uint32_t uType)
{
    return (uType >= RTOPT_REQ_INT8 && uType <= RTOPT_REQ_UINT64)
        || (uType >= RTOPT_REQ_UINT32_PAIR && uType <= RTOPT_REQ_UINT64_OPTIONAL_PAIR);
}

} // namespace

// Converts pszValue by the type and base in fFlags. The result only replaces
// *pValue on success, so the definition stored there survives a failure:
// then BadValue.pszValue names the text (ERR_GETOPT_INVALID_ARGUMENT_FORMAT),
// or, for a word that is no boolean, psz does (ERR_GETOPT_UNKNOWN_OPTION).
int RTGetOptConvertAny(uint32_t fFlags, const char *pszValue, PRTOPTVALUE pValue)
{
    uint32_t const uType = fFlags & RTOPT_REQ_MASK;
    uint32_t const fBase = fFlags & (RTOPT_FLAG_HEX | RTOPT_FLAG_OCT | RTOPT_FLAG_DEC);
    // Clearing the lowest set bit leaves something only if more than one base flag was given. Such
    // a definition, or a base on a type without numbers, is refused before pValue is touched.
    if ((fBase & (fBase - 1)) || (fBase && !rtGetOptTypeHoldsNumber(uType)))
        return ERR_INTERNAL_ERROR;

    // Results are collected here because converters may write part of a value before they find an
    // error, such as the first octets of an address.
    RTOPTVALUE Value;
    __builtin_memset(&Value, 0, sizeof(Value));
    uint64_t u64 = 0;
    bool fOk;
    switch (uType)
    {
        case RTOPT_REQ_STRING:
            // Stores the pointer and not a copy, so the text must outlive the value.
            Value.psz = pszValue;
            fOk = true;
            break;
        case RTOPT_REQ_INT8:
            // Each integer case passes its largest positive value and largest negative magnitude.
            // The cast also runs after a failure, which is harmless as Value is then dropped.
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
            // Magnitude 2^63 negates to itself in 64 bits, and the cast turns it into INT64_MIN.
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
                // Returns at once, so the common failure path below does not store the text in
                // BadValue as well.
                pValue->psz = pszValue;
                return ERR_GETOPT_UNKNOWN_OPTION;
            }
            fOk = true;
            break;
        case RTOPT_REQ_UINT32_PAIR:
        case RTOPT_REQ_UINT32_OPTIONAL_PAIR:
        {
            // The pair reader writes 64-bit numbers, so the 32-bit fields need temporaries. The
            // UINT32_MAX limit keeps the casts from losing bits, and an omitted optional second
            // number arrives as UINT32_MAX.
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
            // A type without a converter here is an error in the option definition and not in the
            // user's text, so pValue stays as it was.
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
