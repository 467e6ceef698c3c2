// The table-driven %R types: sized integers (%RU32, %RX64, ...), handles and
// booleans (%RTbool, %RTnthrd, ...) here; the records among them (%RTnaipv6,
// %RTuuid, %RTeic, ...) in strformatrt-records.cpp, which only the full
// family brings in.
#include <pryx/strformat.h>
#include "internal/strformatrt.h"

namespace {

constexpr RTSTRFMTRTKIND kNumber = RTSTRFMTRTKIND_NUMBER;
constexpr RTSTRFMTRTKIND kHexFixed = RTSTRFMTRTKIND_HEX_FIXED;
constexpr RTSTRFMTRTKIND kBool = RTSTRFMTRTKIND_BOOL;
constexpr RTSTRFMTRTKIND kFar16 = RTSTRFMTRTKIND_FAR16;
constexpr RTSTRFMTRTKIND kFar32 = RTSTRFMTRTKIND_FAR32;
constexpr RTSTRFMTRTKIND kFar64 = RTSTRFMTRTKIND_FAR64;
constexpr RTSTRFMTRTKIND kIPv4 = RTSTRFMTRTKIND_IPV4;
constexpr RTSTRFMTRTKIND kIPv6 = RTSTRFMTRTKIND_IPV6;
constexpr RTSTRFMTRTKIND kMac = RTSTRFMTRTKIND_MAC;
constexpr RTSTRFMTRTKIND kNetAddr = RTSTRFMTRTKIND_NETADDR;
constexpr RTSTRFMTRTKIND kUuid = RTSTRFMTRTKIND_UUID;
constexpr RTSTRFMTRTKIND kErrInfo = RTSTRFMTRTKIND_ERRINFO;
constexpr RTSTRFMTRTKIND kErrInfoMsg = RTSTRFMTRTKIND_ERRINFO_MSG;

// One row of the type table: the name to match, how to read the argument and how to print it.
struct RTSTRFMTRTTYPE
{
    // Must equal the length of szName, which the compile-time check below enforces. The search
    // compares exactly this many characters.
    uint8_t cchName;
    char szName[11];
    // Size in bytes of a scalar argument, which also sets the digit count of fixed-width hex.
    // Records are read by rtStrFormatRtRecord with its own types, whatever is given here.
    uint8_t cbArg;
    uint8_t uBase;
    RTSTRFMTRTKIND enmKind;
    // Added to the flags from the format string, so a row can switch a flag on but not off.
    uint16_t fFlags;
};

constexpr uint8_t cbPtr = sizeof(void *);
constexpr uint16_t fSigned = RTFMT_SIGNED;
constexpr uint16_t fZero = RTFMT_ZEROPAD;

// Sorted by name in byte order; handles and host addresses are read at
// pointer size, so they are 4 bytes on the 32-bit target.
constexpr RTSTRFMTRTTYPE g_aTypes[] = {
    {2, "Ci", 4, 10, kNumber, fSigned},
    {2, "Cp", 8, 16, kHexFixed, fZero},
    {2, "Cr", 4, 16, kHexFixed, fZero},
    {2, "Cu", 4, 10, kNumber, 0},
    {2, "Cv", 4, 16, kHexFixed, fZero},
    {2, "Cx", 4, 16, kNumber, 0},
    {2, "Gi", 8, 10, kNumber, fSigned},
    {2, "Gp", 8, 16, kHexFixed, fZero},
    {2, "Gr", 8, 16, kHexFixed, fZero},
    {2, "Gu", 8, 10, kNumber, 0},
    {2, "Gv", 8, 16, kHexFixed, fZero},
    {2, "Gx", 8, 16, kNumber, 0},
    {2, "Hi", 4, 10, kNumber, fSigned},
    {2, "Hp", 8, 16, kHexFixed, fZero},
    {2, "Hr", cbPtr, 16, kHexFixed, fZero},
    {2, "Hu", 4, 10, kNumber, 0},
    {2, "Hv", cbPtr, 16, kHexFixed, fZero},
    {2, "Hx", 4, 16, kNumber, 0},
    {3, "I16", 2, 10, kNumber, fSigned},
    {3, "I32", 4, 10, kNumber, fSigned},
    {3, "I64", 8, 10, kNumber, fSigned},
    {2, "I8", 1, 10, kNumber, fSigned},
    {2, "Kv", 4, 16, kHexFixed, RTFMT_HIDDEN},
    {2, "Rv", cbPtr, 16, kHexFixed, fZero},
    {5, "Tbool", 1, 10, kBool, 0},
    {4, "Teic", cbPtr, 16, kErrInfo, 0},
    {4, "Teim", cbPtr, 16, kErrInfoMsg, 0},
    {5, "Tfile", cbPtr, 10, kNumber, 0},
    {6, "Tfmode", 4, 16, kHexFixed, 0},
    {5, "Tfoff", 8, 10, kNumber, fSigned},
    {5, "Tfp16", 4, 16, kFar16, 0},
    {5, "Tfp32", 6, 16, kFar32, 0},
    {5, "Tfp64", 10, 16, kFar64, 0},
    {4, "Tgid", 4, 10, kNumber, fSigned},
    {4, "Tino", 8, 16, kHexFixed, 0},
    {4, "Tint", 4, 10, kNumber, fSigned},
    {4, "Tiop", 2, 16, kHexFixed, 0},
    {5, "Tldrm", cbPtr, 16, kHexFixed, 0},
    {4, "Tmac", cbPtr, 16, kMac, 0},
    {6, "Tnaddr", cbPtr, 16, kNetAddr, 0},
    {7, "Tnaipv4", 4, 10, kIPv4, 0},
    {7, "Tnaipv6", cbPtr, 16, kIPv6, 0},
    {6, "Tnthrd", cbPtr, 16, kHexFixed, 0},
    {5, "Tproc", 4, 16, kHexFixed, 0},
    {4, "Tptr", 8, 16, kHexFixed, 0},
    {4, "Treg", cbPtr, 16, kHexFixed, 0},
    {4, "Tsel", 2, 16, kHexFixed, 0},
    {4, "Tsem", cbPtr, 16, kHexFixed, 0},
    {5, "Tsock", cbPtr, 10, kNumber, 0},
    {5, "Tthrd", cbPtr, 16, kHexFixed, 0},
    {4, "Tuid", 4, 10, kNumber, fSigned},
    {5, "Tuint", 4, 10, kNumber, 0},
    {6, "Tunicp", 4, 16, kHexFixed, 0},
    {6, "Tutf16", 2, 16, kHexFixed, 0},
    {5, "Tuuid", cbPtr, 16, kUuid, 0},
    {5, "Txint", 4, 16, kNumber, 0},
    {3, "U16", 2, 10, kNumber, 0},
    {3, "U32", 4, 10, kNumber, 0},
    {3, "U64", 8, 10, kNumber, 0},
    {2, "U8", 1, 10, kNumber, 0},
    {3, "X16", 2, 16, kNumber, 0},
    {3, "X32", 4, 16, kNumber, 0},
    {3, "X64", 8, 16, kNumber, 0},
    {2, "X8", 1, 16, kNumber, 0},
};
// Adding or removing a row means changing this count as well.
static_assert(RT_ELEMENTS(g_aTypes) == 64);


// A string length usable in constant expressions, which lets the table be checked while compiling.
constexpr size_t rtFmtConstLen(const char *psz)
{
    size_t cch = 0;
    while (psz[cch])
        cch++;
    return cch;
}

// The search relies on strict order and on no name being the start of another.
constexpr bool rtFmtTypesAreSorted()
{
    for (size_t i = 0; i < RT_ELEMENTS(g_aTypes); i++)
    {
        if (rtFmtConstLen(g_aTypes[i].szName) != g_aTypes[i].cchName)
            return false;
        if (i > 0)
        {
            const RTSTRFMTRTTYPE &Prev = g_aTypes[i - 1];
            const RTSTRFMTRTTYPE &Cur = g_aTypes[i];
            size_t const cchMin = Prev.cchName < Cur.cchName ? Prev.cchName : Cur.cchName;
            // Comparing over the shorter length rejects wrong order, duplicates and prefixes in
            // one test. Were "Tint" followed by a "Tintx", the first four characters would compare
            // equal and the build would stop.
            if (rtFmtCompareName(Prev.szName, Cur.szName, cchMin) >= 0)
                return false;
        }
    }
    return true;
}
static_assert(rtFmtTypesAreSorted());

// Binary search straight on the format text, which needs no terminator after the name: for "U32
// bytes" only the three characters of U32 are compared. This works because no name starts another,
// so at most one row can match. With 64 rows it takes at most seven comparisons.
const RTSTRFMTRTTYPE *rtFmtFindType(const char *psz)
{
    size_t iStart = 0;
    size_t iEnd = RT_ELEMENTS(g_aTypes);
    while (iStart < iEnd)
    {
        size_t const i = (iStart + iEnd) / 2;
        int const iDiff = rtFmtCompareName(psz, g_aTypes[i].szName, g_aTypes[i].cchName);
        if (iDiff == 0)
            return &g_aTypes[i];
        if (iDiff < 0)
            iEnd = i;
        else
            iStart = i + 1;
    }
    return nullptr;
}

// Reads one argument and widens it to 64 bits, with sign extension for signed types. The size must
// match what the caller passed, or all later arguments are misread.
uint64_t rtFmtReadArg(va_list *pArgs, unsigned cbArg, bool fSignedArg)
{
    switch (cbArg)
    {
        case 1:
            // Variadic calls promote small integers to int, so int is what must be read, then
            // narrowed. An argument of -1 becomes 255 as U8 and stays -1 as I8.
            return fSignedArg ? (uint64_t)(int64_t)(int8_t)va_arg(*pArgs, int) : (uint8_t)va_arg(*pArgs, int);
        case 2:
            return fSignedArg ? (uint64_t)(int64_t)(int16_t)va_arg(*pArgs, int) : (uint16_t)va_arg(*pArgs, int);
        case 4:
            return fSignedArg ? (uint64_t)(int64_t)va_arg(*pArgs, int32_t) : va_arg(*pArgs, uint32_t);
        default:
            return va_arg(*pArgs, uint64_t);
    }
}

// With RTFMT_SPECIAL, true gets a trailing space to match the five characters of false. A byte
// other than 0 or 1 shows its value between exclamation marks, such as !2!, instead of passing for
// true.
size_t rtFmtBool(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, uint8_t bValue, uint32_t fFlags)
{
    if (bValue == 1)
        return rtFmtText(pfnOutput, pvArgOutput, fFlags & RTFMT_SPECIAL ? "true " : "true");
    if (bValue == 0)
        return rtFmtText(pfnOutput, pvArgOutput, "false");
    return RTStrFmt(pfnOutput, pvArgOutput, nullptr, nullptr, "!%lld!", (long long)bValue);
}

// Prints two X characters per byte in place of the value, so a 4-byte type gives XXXXXXXX, with 0x
// in front under RTFMT_SPECIAL.
size_t rtFmtHidden(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, unsigned cbArg, uint32_t fFlags)
{
    RTSTRFMTOUT Out;
    rtFmtOutInit(Out, pfnOutput, pvArgOutput);
    if (fFlags & RTFMT_SPECIAL)
        rtFmtOutStr(Out, "0x");
    rtFmtOutRepeat(Out, 'X', cbArg * 2);
    return rtFmtOutDone(Out);
}

// The numbers, handles and booleans of the table.
size_t rtFmtScalarType(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const RTSTRFMTRTTYPE &Type, va_list *pArgs,
                       int cchWidth, int cchPrecision, uint32_t fFlags)
{
    // The argument is read before the kind is examined, so a hidden value is still taken off the
    // list and later conversions stay in step.
    uint64_t const u64 = rtFmtReadArg(pArgs, Type.cbArg, (Type.fFlags & RTFMT_SIGNED) != 0);
    fFlags |= rtFmtWidthFlag(Type.cbArg) | Type.fFlags;
    switch (Type.enmKind)
    {
        case kHexFixed:
            if (fFlags & RTFMT_HIDDEN)
                return rtFmtHidden(pfnOutput, pvArgOutput, Type.cbArg, fFlags);
            // Without an explicit width the field covers the full size of the type: 4 bytes give 8
            // digits, or 10 columns with the 0x prefix. Zero padding is forced only here; with an
            // explicit width it depends on the row and the format string.
            if (!(fFlags & RTFMT_WIDTH))
            {
                cchWidth = Type.cbArg * 2 + (fFlags & RTFMT_SPECIAL ? 2 : 0);
                fFlags |= RTFMT_ZEROPAD;
            }
            return rtFmtNumber(pfnOutput, pvArgOutput, u64, 16, cchWidth, cchPrecision, fFlags);
        case kBool:
            return rtFmtBool(pfnOutput, pvArgOutput, (uint8_t)u64, fFlags);
        default:
            return rtFmtNumber(pfnOutput, pvArgOutput, u64, Type.uBase, cchWidth, cchPrecision, fFlags);
    }
}

// Separates what rtFmtScalarType prints from what goes to the record printer. A new scalar kind
// must be listed here, or it is treated as a record.
constexpr bool rtFmtIsScalar(RTSTRFMTRTKIND enmKind)
{
    return enmKind == kNumber || enmKind == kHexFixed || enmKind == kBool;
}

// The type named after the family letter at *ppszFormat + 1. Records go to
// pfnRecord; without one they are passed over as a family that is not
// listed would be: nothing printed, no argument taken.
size_t rtFmtTypes(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const char **ppszFormat, va_list *pArgs,
                  int cchWidth, int cchPrecision, uint32_t fFlags, RTSTRFMTRTRECORDFN *pfnRecord)
{
    const char *psz = *ppszFormat + 1;
    const RTSTRFMTRTTYPE *pType = rtFmtFindType(psz);
    // Without a match only the family letter is skipped, so the characters after it are left in
    // the format string. No argument is taken.
    if (!pType)
    {
        *ppszFormat = psz + 1;
        return 0;
    }
    *ppszFormat = psz + pType->cchName;
    if (rtFmtIsScalar(pType->enmKind))
        return rtFmtScalarType(pfnOutput, pvArgOutput, *pType, pArgs, cchWidth, cchPrecision, fFlags);
    if (!pfnRecord)
        return 0;
    // The record printer gets the kind but not the row, and no precision; the row's flags are
    // merged in before the call.
    return pfnRecord(pfnOutput, pvArgOutput, pType->enmKind, pArgs, cchWidth, fFlags | pType->fFlags);
}

} // namespace

// C, G, H, I, K, R, T, U and X: the entries of the type table.
size_t rtStrFormatRtTypes(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const char **ppszFormat, va_list *pArgs,
                          int cchWidth, int cchPrecision, uint32_t fFlags, char chArgSize)
{
    // Naming the record printer here is what ties this entry point to the records unit.
    return rtFmtTypes(pfnOutput, pvArgOutput, ppszFormat, pArgs, cchWidth, cchPrecision, fFlags,
                      rtStrFormatRtRecord);
}

// The same letters for a program that prints no records, whose code then
// stays out of its link.
size_t rtStrFormatRtNumbers(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const char **ppszFormat, va_list *pArgs,
                            int cchWidth, int cchPrecision, uint32_t fFlags, char chArgSize)
{
    // Record names still match the table, so %RTuuid is stepped over whole and no part of its name
    // is left in the format.
    return rtFmtTypes(pfnOutput, pvArgOutput, ppszFormat, pArgs, cchWidth, cchPrecision, fFlags, nullptr);
}
