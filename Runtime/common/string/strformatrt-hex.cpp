// Hex dumps (%Rhxd, %Rhxs, %RhXd, ...), byte and unit counts (%Rhcb, %Rhub,
// %Rhci, ...) and HRESULTs (%Rhrc, %Rhra, %Rhrf).
#include <pryx/strformat.h>
#include "internal/strformatrt.h"

namespace {

// Hex dumps: pb is read, uAddr is what the address column shows.
size_t rtFmtHexDump(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const uint8_t *pb, uint64_t uAddr, bool fShowAddr,
                    char chMode, int cchWidth, int cchPrecision, uint32_t fFlags)
{
    // The precision is the number of bytes to dump, 16 when none is given. An explicit precision
    // of zero gives an empty dump in each mode.
    size_t const cb = fFlags & RTFMT_PRECISION ? (size_t)cchPrecision : 16;
    // The address column is 8 digits unless the start or the end of the range needs more than 32
    // bits, so the width stays the same on every line. For example, uAddr 0xfffffff8 with 16 bytes
    // ends at 0x100000008 and gets 16 digits.
    int const cchAddr = (uAddr >> 32) || ((uAddr + cb) >> 32) ? 16 : 8;
    RTSTRFMTOUT Out;
    rtFmtOutInit(Out, pfnOutput, pvArgOutput);

    if (chMode == 's')
    {
        if (!cb)
            return 0;
        if (fShowAddr)
        {
            rtFmtOutHex(Out, uAddr, cchAddr);
            rtFmtOutStr(Out, ": ");
        }
        rtFmtOutHex2(Out, pb[0]);
        // RTFMT_SPECIAL wins over RTFMT_GROUPED when both are set. The first byte is written
        // before the loop so that separators fall between bytes and not at the ends.
        const char *pszSep = fFlags & RTFMT_SPECIAL ? "" : fFlags & RTFMT_GROUPED ? ":" : " ";
        for (size_t off = 1; off < cb; off++)
        {
            rtFmtOutStr(Out, pszSep);
            rtFmtOutHex2(Out, pb[off]);
        }
        return rtFmtOutDone(Out);
    }

    // For the multi-line dumps the width is the number of bytes per line, not a field width.
    size_t const cbLine = cchWidth > 0 ? (size_t)cchWidth : 16;
    size_t const cLines = cb / cbLine + (cb % cbLine ? 1 : 0);
    bool const fFold = chMode == 'D';
    unsigned cSkipped = 0;
    for (size_t iLine = 0; iLine < cLines; iLine++)
    {
        size_t const off = iLine * cbLine;
        if (fFold && iLine > 0 && iLine + 1 < cLines
            && __builtin_memcmp(&pb[off], &pb[off - cbLine], cbLine) == 0
            && (cSkipped > 0
                || (iLine + 2 < cLines && __builtin_memcmp(&pb[off + cbLine], &pb[off], cbLine) == 0)))
        {
            cSkipped++;
            continue;
        }
        // Lines carry no trailing newline, so the ditto marker brings its own in front, and the
        // line that follows adds another.
        if (cSkipped)
        {
            rtFmtOutChar(Out, '\n');
            rtFmtOutRepeat(Out, '*', (size_t)cchAddr);
            rtFmtOutStr(Out, " ****  <ditto x ");
            rtFmtOutNum(Out, cSkipped, 10, -1, RTFMT_32BIT);
            rtFmtOutChar(Out, '>');
            cSkipped = 0;
        }
        if (iLine > 0)
            rtFmtOutChar(Out, '\n');
        rtFmtOutHex(Out, uAddr + off, cchAddr);
        rtFmtOutChar(Out, '/');
        rtFmtOutHex(Out, off, 4);
        rtFmtOutChar(Out, ':');
        size_t const cbThis = cb - off < cbLine ? cb - off : cbLine;
        for (size_t i = 0; i < cbThis; i++)
        {
            // A dash instead of a space marks each group of eight bytes within the line.
            rtFmtOutChar(Out, i && i % 8 == 0 ? '-' : ' ');
            rtFmtOutHex2(Out, pb[off + i]);
        }
        // Each missing byte takes the three columns of its separator and two digits, which keeps
        // the text column of a short last line aligned.
        rtFmtOutRepeat(Out, ' ', (cbLine - cbThis) * 3);
        rtFmtOutChar(Out, ' ');
        for (size_t i = 0; i < cbThis; i++)
        {
            uint8_t const b = pb[off + i];
            rtFmtOutChar(Out, b >= 0x20 && b <= 0x7e ? (char)b : '.');
        }
    }
    return rtFmtOutDone(Out);
}

// Byte counts with binary (b, B) or decimal (i) units.
size_t rtFmtByteUnits(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, uint64_t u64, bool fBytes, char chUnits,
                      int cchWidth, int cchPrecision, uint32_t fFlags)
{
    static constexpr char s_achUnitsBin[] = "KMGTPE";
    static constexpr char s_achUnitsDec[] = "kMGTPE";
    // The cap of three matters in the decimal branch: with the unit 1000, three digits give a
    // uStep of 1, and a fourth would make it zero and divide by it.
    unsigned const cFracDigits = !(fFlags & RTFMT_PRECISION) ? 1 : cchPrecision > 3 ? 3 : (unsigned)cchPrecision;
    bool const fBinary = chUnits != 'i';

    char szText[80];
    size_t cch = 0;
    int iUnit = -1;
    uint64_t uInt = u64;
    uint64_t uFrac = 0;
    if (fBinary)
    {
        for (int i = 5; i >= 0; i--)
        {
            unsigned const cShift = 10 * (unsigned)(i + 1);
            // Units are tried from largest to smallest. Without fraction digits a unit needs a
            // count of at least two, so 1536 prints as 1536 instead of losing a third of its value
            // as 1K.
            if ((u64 >> cShift) >= (cFracDigits ? 1u : 2u))
            {
                iUnit = i;
                uInt = u64 >> cShift;
                uint64_t const fMask = (UINT64_C(1) << cShift) - 1;
                uint64_t uRem = u64 & fMask;
                // Long division yields one truncated digit per pass: 1536 has remainder 512, and
                // 5120 >> 10 gives 5, hence 1.5. The remainder stays below 2^60, so multiplying by
                // ten fits in 64 bits.
                for (unsigned j = 0; j < cFracDigits; j++)
                {
                    uRem *= 10;
                    uFrac = uFrac * 10 + (uRem >> cShift);
                    uRem &= fMask;
                }
                break;
            }
        }
    }
    else
    {
        uint64_t uUnit = UINT64_C(1000000000000000000);
        for (int i = 5; i >= 0; i--, uUnit /= 1000)
        {
            // Without fraction digits the value must exceed the unit by at least one percent: 1005
            // stays 1005, while 1010 becomes 1k.
            if (u64 >= uUnit && (cFracDigits || u64 - uUnit >= uUnit / 100))
            {
                iUnit = i;
                uInt = u64 / uUnit;
                uint64_t const uRem = u64 % uUnit;
                uint64_t uScale = 1;
                for (unsigned j = 0; j < cFracDigits; j++)
                    uScale *= 10;
                uint64_t const uStep = uUnit / uScale;
                // Unlike the binary branch this rounds to nearest, so the fraction can reach a
                // whole unit and must carry. With one digit, 1999 gives (999 + 50) / 100 = 10,
                // which turns 1 and 10 tenths into 2.0.
                uFrac = (uRem + uStep / 2) / uStep;
                if (uFrac >= uScale)
                {
                    uInt++;
                    uFrac -= uScale;
                }
                break;
            }
        }
    }

    cch += (size_t)RTStrFmtNumber(szText, uInt, 10, -1, -1, RTFMT_64BIT);
    if (iUnit >= 0 && cFracDigits)
    {
        szText[cch++] = '.';
        // Zero padding keeps the fraction's place value: 1050 with two digits has uFrac 5 and must
        // read 1.05, not 1.5.
        cch += (size_t)RTStrFmtNumber(&szText[cch], uFrac, 10, (int)cFracDigits, -1, RTFMT_ZEROPAD | RTFMT_64BIT);
    }
    if (fFlags & RTFMT_BLANK)
        szText[cch++] = ' ';
    if (iUnit >= 0)
    {
        szText[cch++] = fBinary ? s_achUnitsBin[iUnit] : s_achUnitsDec[iUnit];
        // Only the b variant adds the i, so 1536 bytes read 1.5KiB with b and 1.5KB with B.
        if (chUnits == 'b')
            szText[cch++] = 'i';
    }
    if (fBytes)
        szText[cch++] = 'B';

    if ((fFlags & RTFMT_WIDTH) && !(fFlags & RTFMT_LEFT) && cchWidth > 0 && (size_t)cchWidth > cch)
    {
        size_t cchPad = (size_t)cchWidth - cch;
        // Padding is limited so that padding and text together come to at most 79 characters,
        // whatever width was asked for.
        if (cchPad > sizeof(szText) - 1 - cch)
            cchPad = sizeof(szText) - 1 - cch;
        RTSTRFMTOUT Out;
        rtFmtOutInit(Out, pfnOutput, pvArgOutput);
        rtFmtOutRepeat(Out, fFlags & RTFMT_ZEROPAD ? '0' : ' ', cchPad);
        rtFmtOutPut(Out, szText, cch);
        return rtFmtOutDone(Out);
    }
    return pfnOutput(pvArgOutput, szText, cch);
}

} // namespace

// h: dumps, sizes and HRESULTs.
size_t rtStrFormatRtHex(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const char **ppszFormat, va_list *pArgs,
                        int cchWidth, int cchPrecision, uint32_t fFlags, char chArgSize)
{
    const char *psz = *ppszFormat + 1;
    char const ch1 = psz[1];
    // The third letter is read only when the second is not the terminator, so a format that ends
    // early is not read past its end.
    char const ch2 = ch1 ? psz[2] : '\0';
    *ppszFormat = rtFmtSkip(psz, ch1 == 'x' || ch1 == 'X' || ch1 == 'c' || ch1 == 'u' || ch1 == 'r' ? 3 : 2);
    switch (ch1)
    {
        case 'x':
        case 'X':
        {
            const uint8_t *pb = va_arg(*pArgs, const uint8_t *);
            // The X forms take two arguments, the data pointer first and then the 64-bit address
            // to show. Both are taken before the variant letter is checked, so an unknown variant
            // still uses them up.
            uint64_t const uAddr = ch1 == 'X' ? va_arg(*pArgs, uint64_t) : (uintptr_t)pb;
            if (ch2 != 'd' && ch2 != 'D' && ch2 != 's')
                return 0;
            if (!pb)
                return rtFmtText(pfnOutput, pvArgOutput, "<null>");
            return rtFmtHexDump(pfnOutput, pvArgOutput, pb, uAddr, ch1 == 'X', ch2, cchWidth, cchPrecision,
                                fFlags);
        }
        case 'c':
        case 'u':
            // Here an unknown variant returns before the count is taken from the argument list,
            // unlike the dump and HRESULT cases.
            if (ch2 != 'b' && ch2 != 'B' && ch2 != 'i')
                return 0;
            return rtFmtByteUnits(pfnOutput, pvArgOutput, va_arg(*pArgs, uint64_t), ch1 == 'c', ch2,
                                  cchWidth, cchPrecision, fFlags);
        case 'r':
        {
            uint32_t const uCode = va_arg(*pArgs, uint32_t);
            if (ch2 != 'a' && ch2 != 'c' && ch2 != 'f')
                return 0;
            return rtStrFormatWinError(pfnOutput, pvArgOutput, uCode, ch2);
        }
        default:
            return 0;
    }
}
