/*
 * Formats printf-style text and hands it piece by piece to an output callback, so it needs no
 * buffer for the whole result. rtStrFmtRun walks the format: literal stretches go out unchanged,
 * and each '%' is parsed into an RTSTRFMTCONV that selects the helper to read and print the
 * argument. The %R types go to the runtime's own formatters, and unknown letters to the caller's
 * handler if there is one. The totals are sums of what the callback returns. A run finishes by
 * calling the callback with a null pointer and length 0.
 */
#include <pryx/strformat.h>
#include <pryx/string.h>
#include <pryx/utf16.h>
#include "internal/strformat.h"

namespace {

constexpr char g_szSpace[] = " ";

// Per-conversion state, kept on the engine's stack.
struct RTSTRFMTCONV
{
    int cchWidth;     // -1 when none was given
    int cchPrecision; // -1 when none was given
    // RTFMT_* bits from the format; the flag for the argument's width is added later, when the
    // argument is read.
    uint32_t fFlags;
    // 0 without a prefix, 'L' for ll, q and I64, 'H' for hh, otherwise the prefix letter itself.
    char chArgSize;
};

// Width and precision digits saturate instead of overflowing.
int rtStrFmtParseDecimal(const char **ppsz)
{
    const char *psz = *ppsz;
    int i = 0;
    while (*psz >= '0' && *psz <= '9')
    {
        // The limit is 214748363; times 10 plus 9 that makes 2147483639, which still fits. Once i
        // is INT32_MAX, further digits leave it there.
        if (i <= (INT32_MAX - 9) / 10)
            i = i * 10 + (*psz - '0');
        else
            i = INT32_MAX;
        psz++;
    }
    *ppsz = psz;
    return i;
}

// Called once before the text and once after it with the same cchText; at most one of the two
// calls prints. With width 8 and 5 characters, the left call gives 3 spaces, or the right one does
// under RTFMT_LEFT.
size_t rtStrFmtPadding(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const RTSTRFMTCONV &Conv, size_t cchText,
                       bool fLeftSide)
{
    if (Conv.cchWidth <= 0 || (size_t)Conv.cchWidth <= cchText)
        return 0;
    if (fLeftSide == ((Conv.fFlags & RTFMT_LEFT) != 0))
        return 0;
    return rtStrFormatSpaces(pfnOutput, pvArgOutput, (size_t)Conv.cchWidth - cchText);
}

// Width and precision count bytes here, not code points.
size_t rtStrFmtUtf8(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const char *psz, const RTSTRFMTCONV &Conv)
{
    if (!RT_VALID_PTR(psz))
        return rtStrFormatBadPointer(pfnOutput, pvArgOutput, psz, Conv.cchWidth, Conv.fFlags, "!BadStr");
    size_t cch = 0;
    if (Conv.fFlags & RTFMT_PRECISION)
    {
        // With a precision the text need not be terminated, because no byte beyond cchMax is read.
        size_t const cchMax = (size_t)Conv.cchPrecision;
        while (cch < cchMax && psz[cch])
            cch++;
    }
    else
        cch = __builtin_strlen(psz);
    size_t cchTotal = rtStrFmtPadding(pfnOutput, pvArgOutput, Conv, cch, true);
    cchTotal += pfnOutput(pvArgOutput, psz, cch);
    cchTotal += rtStrFmtPadding(pfnOutput, pvArgOutput, Conv, cch, false);
    return cchTotal;
}

size_t rtStrFmtCodePoint(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, RTUNICP uc)
{
    char achUtf8[8];
    char *pchEnd = RTUtf8EncodeCp(achUtf8, uc);
    return pfnOutput(pvArgOutput, achUtf8, (size_t)(pchEnd - achUtf8));
}

// UTF-16 strings end at the first unit that does not decode.
size_t rtStrFmtUtf16(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, PCRTUTF16 pwsz, const RTSTRFMTCONV &Conv)
{
    if (!RT_VALID_PTR(pwsz))
        return rtStrFormatBadPointer(pfnOutput, pvArgOutput, pwsz, Conv.cchWidth, Conv.fFlags, "!BadStrW");
    // Precision and width count code points here, so a surrogate pair is one and not two.
    size_t const cMax = Conv.fFlags & RTFMT_PRECISION ? (size_t)Conv.cchPrecision : ~(size_t)0;
    size_t cCps = 0;
    PCRTUTF16 pwszCur = pwsz;
    // The first pass only counts, because padding on the left has to go out before the text.
    while (cCps < cMax)
    {
        RTUNICP uc;
        if (RTUtf16DecodeCp(&pwszCur, &uc) < 0 || uc == 0)
            break;
        cCps++;
    }
    size_t cchTotal = rtStrFmtPadding(pfnOutput, pvArgOutput, Conv, cCps, true);
    pwszCur = pwsz;
    for (size_t i = 0; i < cCps; i++)
    {
        RTUNICP uc;
        // Needs no check: the first pass already decoded these same code points.
        RTUtf16DecodeCp(&pwszCur, &uc);
        cchTotal += rtStrFmtCodePoint(pfnOutput, pvArgOutput, uc);
    }
    cchTotal += rtStrFmtPadding(pfnOutput, pvArgOutput, Conv, cCps, false);
    return cchTotal;
}

// Like the UTF-16 case, but one unit is one code point, so counting needs no decoding.
size_t rtStrFmtUtf32(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, PCRTUNICP puc, const RTSTRFMTCONV &Conv)
{
    if (!RT_VALID_PTR(puc))
        return rtStrFormatBadPointer(pfnOutput, pvArgOutput, puc, Conv.cchWidth, Conv.fFlags, "!BadStrU");
    size_t const cMax = Conv.fFlags & RTFMT_PRECISION ? (size_t)Conv.cchPrecision : ~(size_t)0;
    size_t cUnits = 0;
    while (cUnits < cMax && puc[cUnits])
        cUnits++;
    size_t cchTotal = rtStrFmtPadding(pfnOutput, pvArgOutput, Conv, cUnits, true);
    for (size_t i = 0; i < cUnits; i++)
        cchTotal += rtStrFmtCodePoint(pfnOutput, pvArgOutput, puc[i]);
    cchTotal += rtStrFmtPadding(pfnOutput, pvArgOutput, Conv, cUnits, false);
    return cchTotal;
}

// The text is always one byte long, a '\0' included; a precision has no effect.
size_t rtStrFmtChar(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, char ch, const RTSTRFMTCONV &Conv)
{
    size_t cchTotal = rtStrFmtPadding(pfnOutput, pvArgOutput, Conv, 1, true);
    cchTotal += pfnOutput(pvArgOutput, &ch, 1);
    cchTotal += rtStrFmtPadding(pfnOutput, pvArgOutput, Conv, 1, false);
    return cchTotal;
}

// Maps a type's size to its flag, so that 'l', 'z' and 't' follow the platform's type sizes.
constexpr uint32_t rtStrFmtWidthFlag(size_t cb)
{
    return cb == 8 ? RTFMT_64BIT : cb == 4 ? RTFMT_32BIT : cb == 2 ? RTFMT_16BIT : RTFMT_8BIT;
}

// Reads an integer argument as the size code says, widened to 64 bits, and
// adds the flag of the width read. h and hh cut the value like C does.
uint64_t rtStrFmtSignedArg(va_list *pArgs, RTSTRFMTCONV &Conv)
{
    switch (Conv.chArgSize)
    {
        case 'L':
        case 'j':
            Conv.fFlags |= RTFMT_64BIT;
            return (uint64_t)va_arg(*pArgs, int64_t);
        case 'l':
            Conv.fFlags |= rtStrFmtWidthFlag(sizeof(long));
            return (uint64_t)(int64_t)va_arg(*pArgs, long);
        case 'z':
            Conv.fFlags |= rtStrFmtWidthFlag(sizeof(size_t));
            // Going through ptrdiff_t makes the value signed first, so where size_t has 32 bits a
            // negative number is still extended correctly.
            return (uint64_t)(int64_t)(ptrdiff_t)va_arg(*pArgs, size_t);
        case 't':
            Conv.fFlags |= rtStrFmtWidthFlag(sizeof(ptrdiff_t));
            return (uint64_t)(int64_t)va_arg(*pArgs, ptrdiff_t);
        case 'h':
            Conv.fFlags |= RTFMT_16BIT;
            // Arguments narrower than int arrive as int and are cut here: 0xFFFF is read as -1.
            return (uint64_t)(int64_t)(int16_t)va_arg(*pArgs, int);
        case 'H':
            Conv.fFlags |= RTFMT_8BIT;
            return (uint64_t)(int64_t)(int8_t)va_arg(*pArgs, int);
        default:
            Conv.fFlags |= RTFMT_32BIT;
            return (uint64_t)(int64_t)va_arg(*pArgs, int);
    }
}

// The counterpart of rtStrFmtSignedArg that widens with zeros: -1 passed with hh becomes 255.
uint64_t rtStrFmtUnsignedArg(va_list *pArgs, RTSTRFMTCONV &Conv)
{
    switch (Conv.chArgSize)
    {
        case 'L':
        case 'j':
            Conv.fFlags |= RTFMT_64BIT;
            return va_arg(*pArgs, uint64_t);
        case 'l':
            Conv.fFlags |= rtStrFmtWidthFlag(sizeof(unsigned long));
            return va_arg(*pArgs, unsigned long);
        case 'z':
            Conv.fFlags |= rtStrFmtWidthFlag(sizeof(size_t));
            return va_arg(*pArgs, size_t);
        case 't':
            Conv.fFlags |= rtStrFmtWidthFlag(sizeof(ptrdiff_t));
            // The cast to size_t stops a 32-bit ptrdiff_t from being sign-extended to 64 bits.
            return (size_t)va_arg(*pArgs, ptrdiff_t);
        case 'h':
            Conv.fFlags |= RTFMT_16BIT;
            return (uint16_t)va_arg(*pArgs, int);
        case 'H':
            Conv.fFlags |= RTFMT_8BIT;
            return (uint8_t)va_arg(*pArgs, int);
        default:
            Conv.fFlags |= RTFMT_32BIT;
            return va_arg(*pArgs, unsigned int);
    }
}

// Width and precision go to RTStrFmtNumber along with the flags, so rtStrFmtPadding is not used
// for numbers.
size_t rtStrFmtNumberOut(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, uint64_t u64Value, unsigned uiBase,
                         const RTSTRFMTCONV &Conv)
{
    char szNum[RTSTRFMT_NUMBER_BUF];
    int const cch = RTStrFmtNumber(szNum, u64Value, uiBase, Conv.cchWidth, Conv.cchPrecision, Conv.fFlags);
    return pfnOutput(pvArgOutput, szNum, (size_t)cch);
}

// Parses flags, width, precision and size prefix behind a '%'. Returns false
// when the format ends inside them.
bool rtStrFmtParseConv(const char **ppsz, va_list *pArgs, RTSTRFMTCONV &Conv)
{
    const char *psz = *ppsz;
    uint32_t fFlags = 0;
    for (;; psz++)
    {
        // Flags may come in any order and repeat: continue goes on with the for loop, while any
        // other character falls out of the switch to the break. A leading 0 is taken here, so %08x
        // means zero padding and width 8.
        switch (*psz)
        {
            case ' ': fFlags |= RTFMT_BLANK; continue;
            case '#': fFlags |= RTFMT_SPECIAL; continue;
            case '\'': fFlags |= RTFMT_GROUPED; continue;
            case '+': fFlags |= RTFMT_PLUS; continue;
            case '-': fFlags |= RTFMT_LEFT; continue;
            case '0': fFlags |= RTFMT_ZEROPAD; continue;
        }
        break;
    }

    int cchWidth = -1;
    if (*psz >= '0' && *psz <= '9')
    {
        cchWidth = rtStrFmtParseDecimal(&psz);
        fFlags |= RTFMT_WIDTH;
    }
    else if (*psz == '*')
    {
        psz++;
        cchWidth = va_arg(*pArgs, int);
        // As in C, a negative '*' width means left alignment with the positive width. INT32_MIN
        // has no positive counterpart, so it becomes INT32_MAX.
        if (cchWidth < 0)
        {
            fFlags |= RTFMT_LEFT;
            cchWidth = cchWidth == INT32_MIN ? INT32_MAX : -cchWidth;
        }
        fFlags |= RTFMT_WIDTH;
    }

    int cchPrecision = -1;
    if (*psz == '.')
    {
        psz++;
        fFlags |= RTFMT_PRECISION;
        if (*psz >= '0' && *psz <= '9')
            cchPrecision = rtStrFmtParseDecimal(&psz);
        else if (*psz == '*')
        {
            psz++;
            cchPrecision = va_arg(*pArgs, int);
            // A negative '*' precision becomes 0 with RTFMT_PRECISION still set, so a string
            // prints no characters.
            if (cchPrecision < 0)
                cchPrecision = 0;
        }
        else
            cchPrecision = 0;
    }

    char chArgSize = 0;
    // Doubled prefixes are folded into one letter, so the argument readers can switch on a single
    // character.
    switch (*psz)
    {
        case 'l':
            psz++;
            chArgSize = 'l';
            if (*psz == 'l')
            {
                psz++;
                chArgSize = 'L';
            }
            break;
        case 'h':
            psz++;
            chArgSize = 'h';
            if (*psz == 'h')
            {
                psz++;
                chArgSize = 'H';
            }
            break;
        case 'L':
        case 'j':
        case 'z':
        case 't':
            chArgSize = *psz++;
            break;
        case 'q':
            psz++;
            chArgSize = 'L';
            break;
        case 'I':
            if (psz[1] == '6' && psz[2] == '4')
            {
                psz += 3;
                chArgSize = 'L';
            }
            else if (psz[1] == '3' && psz[2] == '2')
                psz += 3;
            else
            {
                psz++;
                chArgSize = 'j';
            }
            break;
    }

    *ppsz = psz;
    Conv.cchWidth = cchWidth;
    Conv.cchPrecision = cchPrecision;
    Conv.fFlags = fFlags;
    Conv.chArgSize = chArgSize;
    // *ppsz has moved on in either case, so after false the caller stands at the terminator.
    return *psz != '\0';
}

// may_alias permits reading char data through this type, which the strict aliasing rules would
// otherwise forbid.
typedef uintptr_t __attribute__((may_alias)) RTSTRFMTWORD;

// Finds the next '%' or terminator. Literal text dominates most formats, so
// it is scanned a machine word at a time; the aligned word reads never cross
// into another page, but they may look at bytes behind the terminator, which
// the address sanitizer must not be shown.
__attribute__((no_sanitize_address, noinline)) const char *rtStrFmtFindSpecial(const char *psz)
{
    // Goes byte by byte up to a word boundary; the word reads below rely on that alignment.
    while ((uintptr_t)psz & (sizeof(uintptr_t) - 1))
    {
        if (*psz == '%' || *psz == '\0')
            return psz;
        psz++;
    }
    // These repeat one byte across the word: 0x01, 0x80 and '%', which is 0x25.
    constexpr uintptr_t fOnes = ~(uintptr_t)0 / 0xff;
    constexpr uintptr_t fHighs = fOnes << 7;
    constexpr uintptr_t fPercents = fOnes * '%';
    const RTSTRFMTWORD *pu = (const RTSTRFMTWORD *)psz;
    for (;;)
    {
        uintptr_t const u = *pu;
        uintptr_t const uPercent = u ^ fPercents;
        // (x - 0x01..) & ~x & 0x80.. is nonzero exactly when some byte of x is 0. The XOR turns
        // each '%' into a zero byte, so the same test finds both characters.
        if (((u - fOnes) & ~u & fHighs) | ((uPercent - fOnes) & ~uPercent & fHighs))
            break;
        pu++;
    }
    psz = (const char *)pu;
    // The word test tells only that a match is in this word, not where, so the bytes are searched
    // once more.
    while (*psz != '%' && *psz != '\0')
        psz++;
    return psz;
}

// One engine run over pszFormat, ending with the end call.
size_t rtStrFmtRun(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, RTFMTTYPEFN pfnFormat, void *pvArgFormat,
                   const char *pszFormat, va_list *pArgs)
{
    size_t cchTotal = 0;
    const char *psz = pszFormat;
    // Start of the literal text not yet sent; each path through the loop must set it behind what
    // it has consumed.
    const char *pszRun = psz;
    for (;;)
    {
        if (*psz != '%')
        {
            psz = rtStrFmtFindSpecial(psz);
            if (*psz == '\0')
                break;
        }
        if (psz != pszRun)
            cchTotal += pfnOutput(pvArgOutput, pszRun, (size_t)(psz - pszRun));
        psz++;
        if (*psz == '%')
        {
            // The run restarts at the second '%', which then goes out with the text behind it:
            // "100%% ok" is sent as "100" and "% ok".
            pszRun = psz++;
            continue;
        }

        RTSTRFMTCONV Conv;
        if (!rtStrFmtParseConv(&psz, pArgs, Conv))
        {
            // An unfinished conversion at the end of the format prints nothing; moving pszRun
            // keeps the final flush from sending it.
            pszRun = psz;
            break;
        }
        char const chConv = *psz++;
        switch (chConv)
        {
            case 'c':
                cchTotal += rtStrFmtChar(pfnOutput, pvArgOutput, (char)va_arg(*pArgs, int), Conv);
                break;

            case 's':
            case 'S':
                // 'S' means the same as 's'. The prefix selects the encoding: l for UTF-16, ll or
                // L for UTF-32, anything else for UTF-8.
                if (Conv.chArgSize == 'l')
                    cchTotal += rtStrFmtUtf16(pfnOutput, pvArgOutput, va_arg(*pArgs, PCRTUTF16), Conv);
                else if (Conv.chArgSize == 'L')
                    cchTotal += rtStrFmtUtf32(pfnOutput, pvArgOutput, va_arg(*pArgs, PCRTUNICP), Conv);
                else
                    cchTotal += rtStrFmtUtf8(pfnOutput, pvArgOutput, va_arg(*pArgs, const char *), Conv);
                break;

            case 'd':
            case 'i':
            {
                // RTFMT_SIGNED tells RTStrFmtNumber to read the 64-bit pattern as a signed value;
                // the unsigned conversions leave it out.
                Conv.fFlags |= RTFMT_SIGNED;
                uint64_t const u64 = rtStrFmtSignedArg(pArgs, Conv);
                cchTotal += rtStrFmtNumberOut(pfnOutput, pvArgOutput, u64, 10, Conv);
                break;
            }
            case 'u':
            case 'o':
            case 'x':
            case 'X':
            {
                unsigned uiBase = chConv == 'u' ? 10 : chConv == 'o' ? 8 : 16;
                if (chConv == 'X')
                    Conv.fFlags |= RTFMT_CAPITAL;
                uint64_t const u64 = rtStrFmtUnsignedArg(pArgs, Conv);
                cchTotal += rtStrFmtNumberOut(pfnOutput, pvArgOutput, u64, uiBase, Conv);
                break;
            }
            case 'p':
            {
                // Pointers are padded with zeros to 8 digits unless the format gives a width, also
                // where a pointer has 64 bits.
                Conv.fFlags |= RTFMT_ZEROPAD | rtStrFmtWidthFlag(sizeof(void *));
                if (!(Conv.fFlags & RTFMT_WIDTH))
                    Conv.cchWidth = 8;
                uintptr_t const uPtr = (uintptr_t)va_arg(*pArgs, const void *);
                cchTotal += rtStrFmtNumberOut(pfnOutput, pvArgOutput, uPtr, 16, Conv);
                break;
            }
            case 'a':
            case 'A':
            case 'e':
            case 'E':
            case 'f':
            case 'F':
            case 'g':
            case 'G':
            {
                // A float argument is promoted to double by the call. Only width and precision are
                // handed on; the flags are passed as 0.
                double const rd = va_arg(*pArgs, double);
                char szNum[RTSTRFMT_NUMBER_BUF];
                int const cch = RTStrFmtDouble(szNum, sizeof(szNum), &rd, Conv.cchWidth, Conv.cchPrecision, 0);
                cchTotal += pfnOutput(pvArgOutput, szNum, (size_t)cch);
                break;
            }

            case 'M':
                // The argument replaces the format: what followed %M in the old one is not read
                // any more, and the new text takes its values from the arguments that come next.
                psz = va_arg(*pArgs, const char *);
                break;

            case 'N':
            {
                const char *pszNested = va_arg(*pArgs, const char *);
                va_list *pNestedArgs = va_arg(*pArgs, va_list *);
                // RTStrFmtV works on a copy, so the caller's nested list does not advance. The
                // nested run makes its own end call, so a callback can see a null pointer with
                // length 0 before the outer text is complete.
                cchTotal += RTStrFmtV(pfnOutput, pvArgOutput, pfnFormat, pvArgFormat, pszNested, *pNestedArgs);
                break;
            }

            case 'R':
            {
                // Points back at the 'R'. The formatter moves pszType past the type name it has
                // read, and the scan resumes from there.
                const char *pszType = psz - 1;
                if (*psz == '[')
                    cchTotal += rtStrFormatType(pfnOutput, pvArgOutput, &pszType, pArgs, Conv.cchWidth,
                                                Conv.cchPrecision, Conv.fFlags, Conv.chArgSize);
                else
                    cchTotal += rtStrFormatRuntime(pfnOutput, pvArgOutput, &pszType, pArgs, Conv.cchWidth,
                                                   Conv.cchPrecision, Conv.fFlags, Conv.chArgSize);
                psz = pszType;
                break;
            }

            default:
                // The caller's handler gets the conversion letter through pszType and may consume
                // more of the format and of pArgs. Without a handler the conversion prints nothing
                // and takes no argument of its own.
                if (pfnFormat)
                {
                    const char *pszType = psz - 1;
                    cchTotal += pfnFormat(pvArgFormat, pfnOutput, pvArgOutput, &pszType, pArgs, Conv.cchWidth,
                                          Conv.cchPrecision, Conv.fFlags, Conv.chArgSize);
                    psz = pszType;
                }
                break;
        }
        pszRun = psz;
    }
    // Sends the literal text behind the last conversion; after an unfinished one the run is empty.
    if (psz != pszRun)
        cchTotal += pfnOutput(pvArgOutput, pszRun, (size_t)(psz - pszRun));
    // Made even for an empty format; what it returns is not added to the total.
    pfnOutput(pvArgOutput, nullptr, 0);
    return cchTotal;
}

} // namespace

// One callback call per space, so a large width means many calls.
size_t rtStrFormatSpaces(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, size_t cch)
{
    size_t cchTotal = 0;
    while (cch-- > 0)
        cchTotal += pfnOutput(pvArgOutput, g_szSpace, 1);
    return cchTotal;
}

size_t rtStrFormatBadPointer(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const void *pv, int cchWidth,
                             uint32_t fFlags, const char *pszMarker)
{
    // Not terminated; cch alone carries the length, so a marker has to fit behind the address in
    // this buffer.
    char szText[RTSTRFMT_NUMBER_BUF];
    size_t cch;
    if (!pv)
    {
        __builtin_memcpy(szText, "<NULL>", 6);
        cch = 6;
    }
    else
    {
        szText[0] = '<';
        cch = 1 + (size_t)RTStrFmtNumber(&szText[1], (uintptr_t)pv, 16, 8, -1, RTFMT_ZEROPAD);
        size_t const cchMarker = __builtin_strlen(pszMarker);
        __builtin_memcpy(&szText[cch], pszMarker, cchMarker);
        cch += cchMarker;
        szText[cch++] = '>';
    }
    RTSTRFMTCONV const Conv = {cchWidth, -1, fFlags, 0};
    size_t cchTotal = rtStrFmtPadding(pfnOutput, pvArgOutput, Conv, cch, true);
    cchTotal += pfnOutput(pvArgOutput, szText, cch);
    cchTotal += rtStrFmtPadding(pfnOutput, pvArgOutput, Conv, cch, false);
    return cchTotal;
}

size_t RTStrFmtV(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, RTFMTTYPEFN pfnFormat, void *pvArgFormat,
                 const char *pszFormat, va_list args)
{
    // Handlers get a va_list *; a copy makes that portable where va_list is
    // an array type and the parameter has decayed to a pointer.
    va_list ArgsCopy;
    va_copy(ArgsCopy, args);
    // Only the copy advances while arguments are read.
    size_t const cch = rtStrFmtRun(pfnOutput, pvArgOutput, pfnFormat, pvArgFormat, pszFormat, &ArgsCopy);
    va_end(ArgsCopy);
    return cch;
}

// Variadic front end of RTStrFmtV; returns the same total.
size_t RTStrFmt(RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, RTFMTTYPEFN pfnFormat, void *pvArgFormat,
                const char *pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    size_t const cch = RTStrFmtV(pfnOutput, pvArgOutput, pfnFormat, pvArgFormat, pszFormat, args);
    va_end(args);
    return cch;
}
