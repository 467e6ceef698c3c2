// Processor control registers with their flag names (%RAx86[cr0], %RAx86[cr4])
// and time spans in nanoseconds (%RDtimespec).
#include <pryx/strformat.h>
#include "internal/strformatrt.h"

namespace {

// The value comes by pointer and is read only once RT_VALID_PTR accepts it. Otherwise "!BadRD"
// goes to the bad-pointer formatter, the one path here that uses the width and flags.
size_t rtFmtTimeSpec(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const int64_t *pi64Ns, int cchWidth,
                     uint32_t fFlags)
{
    if (!RT_VALID_PTR(pi64Ns))
        return rtStrFormatBadPointer(pfnOutput, pvArgOutput, pi64Ns, cchWidth, fFlags, "!BadRD");
    return RTStrFmt(pfnOutput, pvArgOutput, nullptr, nullptr, "%'lld ns", (long long)*pi64Ns);
}

struct RTSTRFMTBITNAME
{
    uint8_t iBit;
    // The longest name, OSXMMEEXCPT, has 11 characters and fills the array together with its
    // terminator, so a longer name needs a larger size here.
    char szName[12];
};

constexpr RTSTRFMTBITNAME g_aCr0Bits[] = {
    {0, "PE"}, {1, "MP"}, {2, "EM"}, {3, "TS"}, {4, "ET"}, {5, "NE"},
    {16, "WP"}, {18, "AM"}, {29, "NW"}, {30, "CD"}, {31, "PG"},
};
constexpr RTSTRFMTBITNAME g_aCr4Bits[] = {
    {0, "VME"}, {1, "PVI"}, {2, "TSD"}, {3, "DE"}, {4, "PSE"}, {5, "PAE"},
    {6, "MCE"}, {7, "PGE"}, {8, "PCE"}, {9, "OSFXSR"}, {10, "OSXMMEEXCPT"}, {13, "VMXE"},
    {14, "SMXE"}, {17, "PCIDE"}, {18, "OSXSAVE"}, {20, "SMEP"}, {21, "SMAP"},
};

// Prints the value, then the names of its set bits in table order, then the set bits the table
// lacks as one number. With the cr0 table, 0x80000051 gives the list {PE,ET,PG,unkn=0x40}; a value
// of zero gets no braces.
size_t rtFmtControlReg(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, uint64_t uValue, const RTSTRFMTBITNAME *paBits,
                       size_t cBits)
{
    RTSTRFMTOUT Out;
    rtFmtOutInit(Out, pfnOutput, pvArgOutput);
    rtFmtOutHex(Out, uValue, 8);
    uint64_t uUnknown = uValue;
    bool fFirst = true;
    for (size_t i = 0; i < cBits; i++)
    {
        // The 1 has to be 64 bits wide: a plain int shifted to bit 31 (PG) would widen to a mask
        // with the upper 32 bits set as well.
        uint64_t const fBit = UINT64_C(1) << paBits[i].iBit;
        if (!(uValue & fBit))
            continue;
        rtFmtOutChar(Out, fFirst ? '{' : ',');
        rtFmtOutStr(Out, paBits[i].szName);
        fFirst = false;
        uUnknown &= ~fBit;
    }
    if (uUnknown)
    {
        rtFmtOutStr(Out, fFirst ? "{unkn=" : ",unkn=");
        rtFmtOutNum(Out, uUnknown, 16, -1, RTFMT_SPECIAL | RTFMT_64BIT);
        fFirst = false;
    }
    // While fFirst is still true no brace has been opened, so none is closed.
    if (!fFirst)
        rtFmtOutChar(Out, '}');
    return rtFmtOutDone(Out);
}

} // namespace

// A: control registers.
size_t rtStrFormatRtCpuReg(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const char **ppszFormat, va_list *pArgs,
                           int cchWidth, int cchPrecision, uint32_t fFlags, char chArgSize)
{
    const char *psz = *ppszFormat + 1;
    const RTSTRFMTBITNAME *paBits = nullptr;
    size_t cBits = 0;
    if (rtFmtStartsWith(psz, "Ax86[cr0]"))
    {
        paBits = g_aCr0Bits;
        cBits = RT_ELEMENTS(g_aCr0Bits);
    }
    else if (rtFmtStartsWith(psz, "Ax86[cr4]"))
    {
        paBits = g_aCr4Bits;
        cBits = RT_ELEMENTS(g_aCr4Bits);
    }
    // For an unknown register name no argument is taken, and the format moves just past the family
    // letter.
    if (!paBits)
    {
        *ppszFormat = psz + 1;
        return 0;
    }
    *ppszFormat = psz + 9;
    // The argument is read as 64 bits even for cr0, so a caller holding a 32-bit value has to
    // widen it first.
    return rtFmtControlReg(pfnOutput, pvArgOutput, va_arg(*pArgs, uint64_t), paBits, cBits);
}

// D: time spans.
size_t rtStrFormatRtTime(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const char **ppszFormat, va_list *pArgs,
                         int cchWidth, int cchPrecision, uint32_t fFlags, char chArgSize)
{
    const char *psz = *ppszFormat + 1;
    if (!rtFmtStartsWith(psz, "Dtimespec"))
    {
        *ppszFormat = psz + 1;
        return 0;
    }
    *ppszFormat = psz + 9;
    return rtFmtTimeSpec(pfnOutput, pvArgOutput, va_arg(*pArgs, const int64_t *), cchWidth, fFlags);
}
