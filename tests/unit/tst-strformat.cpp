// The format engine: C conversions against the host's snprintf, the places
// where the engine deliberately differs from C, strings, %M, %N, the type
// handler hook and the output-call protocol.
#include "tst-strformat-util.h"

#include <gtest/gtest.h>
#include <pryx/string.h>

#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

namespace {

// Size prefixes: what the engine is given and the C spelling of the same width.
struct SizePrefix
{
    // Spelling put into the engine's format string. Several of these have no counterpart in C,
    // which is why a second spelling sits beside it.
    const char *pszOurs;
    // Also the key formatIntBoth uses to choose the argument type, so a new row needs a spelling
    // that function handles; a spelling it doesn't test for is passed as ptrdiff_t or size_t.
    const char *pszC;
};
constexpr SizePrefix g_aSizes[] = {
    {"", ""},       {"hh", "hh"}, {"h", "h"},   {"l", "l"},     {"ll", "ll"}, {"j", "j"},  {"z", "z"},
    {"t", "t"},     {"L", "ll"},  {"q", "ll"},  {"I64", "ll"},  {"I", "j"},   {"I32", ""},
};

// Values sit on both sides of the 8, 16, 32 and 64-bit limits, so that narrowing by a size prefix
// changes sign or drops digits. For example, 128 under "hh" is -128, and 256 under "hh" is 0.
constexpr int64_t g_aValues[] = {
    INT64_MIN, INT64_MIN + 1, (int64_t)INT32_MIN - 1, INT32_MIN, -100000, -32769, -32768, -129, -128, -42, -1,
    0, 1, 7, 9, 10, 42, 99, 100, 127, 128, 255, 256, 999, 1000, 4095, 32767, 32768, 65535, 65536, 123456789,
    INT32_MAX, INT64_C(0x80000000), UINT32_MAX, INT64_C(0x100000000), INT64_C(1000000000000), INT64_MAX,
};

// The position in this string is the bit number in the test's flag mask: bit 0 is '-', bit 4 is
// '0'. The loop there counts to 32 for these five characters, so both must change together.
constexpr const char *g_apszFlagChars = "-+ #0";
// -1 stands for no width in the format. 21 is wider than many of the values, so padding shows even
// for long numbers.
constexpr int g_acchWidths[] = {-1, 1, 6, 21};
// Each entry brings its own dot, so it can be appended to the format as it is; the empty entry
// means no precision at all.
constexpr const char *g_apszPrecisions[] = {"", ".", ".1", ".5", ".13"};

// Both sides get the value as the type the size prefix names.
template <typename T>
void formatBoth(const char *pszOurs, const char *pszC, T Value, std::string &strOurs, std::string &strC)
{
    // Large enough for the integer matrix: a 64-bit value in octal has at most 22 digits, plus a
    // prefix and the two angle brackets.
    char szOurs[128];
    char szC[128];
    // Both calls are variadic, so T alone decides what is put in the argument list. It must have
    // the width that both format strings read, or the conversion reads the wrong data.
    RTStrPrintfTrunc(szOurs, sizeof(szOurs), pszOurs, Value);
    snprintf(szC, sizeof(szC), pszC, Value);
    strOurs = szOurs;
    strC = szC;
}

void formatIntBoth(const SizePrefix &Size, bool fSigned, const char *pszOurs, const char *pszC, int64_t i64,
                   std::string &strOurs, std::string &strC)
{
    // The C spelling is tested because it has fewer variants: "L", "q" and "I64" all arrive here
    // as "ll", and "I" arrives as "j".
    std::string const strSize = Size.pszC;
    // Types narrower than int are promoted to int in a variadic call, so these three share one
    // argument type and the formatter does the narrowing. 65536 under "h" is passed whole and
    // comes out as 0.
    if (strSize == "hh" || strSize == "h" || strSize == "")
    {
        if (fSigned)
            formatBoth(pszOurs, pszC, (int)i64, strOurs, strC);
        else
            formatBoth(pszOurs, pszC, (unsigned)i64, strOurs, strC);
    }
    else if (strSize == "l")
    {
        // long has 32 bits on 64-bit Windows and 64 bits on 64-bit Linux, so it can't share the
        // branch for "ll".
        if (fSigned)
            formatBoth(pszOurs, pszC, (long)i64, strOurs, strC);
        else
            formatBoth(pszOurs, pszC, (unsigned long)i64, strOurs, strC);
    }
    else if (strSize == "ll")
    {
        if (fSigned)
            formatBoth(pszOurs, pszC, (long long)i64, strOurs, strC);
        else
            formatBoth(pszOurs, pszC, (unsigned long long)i64, strOurs, strC);
    }
    else if (strSize == "j")
    {
        if (fSigned)
            formatBoth(pszOurs, pszC, (intmax_t)i64, strOurs, strC);
        else
            formatBoth(pszOurs, pszC, (uintmax_t)i64, strOurs, strC);
    }
    else if (fSigned)
        formatBoth(pszOurs, pszC, (ptrdiff_t)i64, strOurs, strC);
    else
        formatBoth(pszOurs, pszC, (size_t)i64, strOurs, strC);
}

// The engine differs from C on purpose in these cases; each is covered by
// an expected-value case below instead.
bool differsFromC(const std::string &strFlags, int cchWidth, const char *pszPrecision, char chConv, bool fZero)
{
    // A lone "." counts as a precision, with the value zero.
    bool const fPrecision = *pszPrecision != '\0';
    // Recognises only the lone "." as zero; the spelling ".0" is therefore compared separately
    // further down.
    bool const fPrecisionNonZero = fPrecision && strcmp(pszPrecision, ".") != 0;
    bool const fSpecial = strFlags.find('#') != std::string::npos;
    bool const fZeroFlag = strFlags.find('0') != std::string::npos;
    // For zero, C leaves out the "0x" prefix and prints a single "0" for "%#o".
    if (fSpecial && fZero && (chConv == 'o' || chConv == 'x' || chConv == 'X'))
        return true; // "0x0" and "00"
    // "%#.5o" of 8 is "00010" in C, where the prefix is satisfied by a leading precision zero, but
    // "000010" from the engine.
    if (fSpecial && chConv == 'o' && fPrecision)
        return true; // the "0" prefix comes on top of the precision
    // C prints no digits at all for a zero value with a zero precision.
    if (fZero && fPrecision && !fPrecisionNonZero)
        return true; // "%.0d" of 0 prints "0"
    if (fZero && fPrecision && !strcmp(pszPrecision, ".0"))
        return true;
    // The engine pads as if only the plain digits were there. "%5.3d" of 7 gets four spaces for
    // the one digit and then "007", seven characters in all, where C gives "  007".
    if (cchWidth >= 0 && fPrecisionNonZero)
        return true; // the width is not reduced by precision zeros
    // C ignores the '0' flag once an integer conversion has a precision. Non-zero precisions have
    // already returned above, so this line matters for the lone ".".
    if (cchWidth >= 0 && fPrecision && fZeroFlag)
        return true; // '0' still pads when a precision is given
    return false;
}

// Some C libraries (the one the Windows tests link) put the space flag in
// front of unsigned decimal values too; C gives it to signed values only.
bool referenceSignsUnsigned()
{
    // Probes the C library at run time: a standard one gives "1" here, the others " 1".
    char szBuf[8];
    snprintf(szBuf, sizeof(szBuf), std::string("% u").c_str(), 1u);
    return szBuf[0] == ' ';
}

// The parameter is the conversion letter, so each letter is reported as a test of its own.
class StrFormatDiffInt : public ::testing::TestWithParam<char>
{
};

TEST_P(StrFormatDiffInt, MatchesSnprintf)
{
    char const chConv = GetParam();
    bool const fSigned = chConv == 'd' || chConv == 'i';
    // The probe tries only 'u', but its answer also drops the '+' and ' ' flag sets for 'o', 'x'
    // and 'X'.
    bool const fSkipSignFlags = !fSigned && referenceSignsUnsigned();
    unsigned cCompared = 0;
    unsigned cMismatches = 0;
    // Each number from 0 to 31 is one set of flags. 18 has bits 1 and 4 set and gives "+0".
    for (unsigned fFlagSet = 0; fFlagSet < 32; fFlagSet++)
    {
        std::string strFlags;
        for (unsigned iFlag = 0; iFlag < 5; iFlag++)
            if (fFlagSet & (1u << iFlag))
                strFlags += g_apszFlagChars[iFlag];
        for (int cchWidth : g_acchWidths)
            for (const char *pszPrecision : g_apszPrecisions)
                for (const SizePrefix &Size : g_aSizes)
                {
                    // printf order is flags, width, precision; the size prefix and the letter
                    // follow below, because only the size differs between the two sides.
                    std::string strConv = "%" + strFlags + (cchWidth >= 0 ? std::to_string(cchWidth) : "")
                                        + pszPrecision;
                    // The angle brackets make leading and trailing padding visible in a failure
                    // message. With "q" the engine may get "<%+6.5qd>" while C gets "<%+6.5lld>".
                    std::string const strOursFmt = "<" + strConv + Size.pszOurs + chConv + ">";
                    std::string const strCFmt = "<" + strConv + Size.pszC + chConv + ">";
                    for (int64_t i64 : g_aValues)
                    {
                        std::string strOurs, strC;
                        formatIntBoth(Size, fSigned, strOursFmt.c_str(), strCFmt.c_str(), i64, strOurs, strC);
                        // Whether the value the C side saw is zero, after narrowing.
                        bool const fZero = strC.find_first_of("123456789abcdefABCDEF") == std::string::npos;
                        // Zero is judged from C's output and not from i64, since 256 is zero under
                        // "hh". An empty result, as C gives for "%.0d" of 0, also has no non-zero
                        // digit and counts as zero.
                        if (differsFromC(strFlags, cchWidth, pszPrecision, chConv, fZero))
                            continue;
                        if (fSkipSignFlags && strFlags.find_first_of("+ ") != std::string::npos)
                            continue;
                        cCompared++;
                        // The increment is part of the condition, so every mismatch is counted but
                        // only the first 20 are printed. One broken rule could otherwise report
                        // thousands of lines.
                        if (strOurs != strC && ++cMismatches <= 20)
                            ADD_FAILURE() << strOursFmt << " of " << i64 << ": got '" << strOurs << "', C gives '"
                                          << strC << "'";
                    }
                }
    }
    EXPECT_EQ(cMismatches, 0u);
    // Guards the test itself: if the skip rules grew to exclude nearly everything, no mismatch
    // would be found and the test would pass without comparing much.
    EXPECT_GT(cCompared, 10000u);
}

// The letter becomes the test name suffix. Names must be unique, and 'x' and 'X' differ only in
// case.
INSTANTIATE_TEST_SUITE_P(Conversions, StrFormatDiffInt, ::testing::Values('d', 'i', 'u', 'o', 'x', 'X'),
                         [](const ::testing::TestParamInfo<char> &Info) { return std::string(1, Info.param); });

TEST(StrFormatDiff, CharMatchesSnprintf)
{
    // %c converts its int to unsigned char, so 'Z' + 0x100 prints "Z" and -56 prints byte 200. A 0
    // isn't in the list because it would end the compared strings early.
    const int aiChars[] = {'a', ' ', '%', 0x7f, 'Z' + 0x100, -56};
    for (const char *pszFlags : {"", "-"})
        for (int cchWidth : {-1, 0, 1, 2, 7})
            for (int iChar : aiChars)
            {
                std::string strFmt = std::string("[%") + pszFlags + (cchWidth >= 0 ? std::to_string(cchWidth) : "")
                                   + "c]";
                char szOurs[64], szC[64];
                RTStrPrintfTrunc(szOurs, sizeof(szOurs), strFmt.c_str(), iChar);
                snprintf(szC, sizeof(szC), strFmt.c_str(), iChar);
                EXPECT_STREQ(szOurs, szC) << strFmt << " of " << iChar;
            }
}

TEST(StrFormatDiff, StringMatchesSnprintf)
{
    // The last literal is split because "\xaf" followed directly by 'c' would be read as one
    // longer hex escape. Its multi-byte characters show that width and precision count bytes for
    // %s, as in C.
    const char *apszStrings[] = {"", "a", "abc", "hello world", "\xc3\xbcn\xc3\xaf" "code"};
    for (const char *pszFlags : {"", "-"})
        for (int cchWidth : {-1, 0, 3, 10})
            for (const char *pszPrecision : {"", ".", ".0", ".2", ".20"})
                for (const char *psz : apszStrings)
                {
                    std::string strFmt = std::string("[%") + pszFlags
                                       + (cchWidth >= 0 ? std::to_string(cchWidth) : "") + pszPrecision + "s]";
                    char szOurs[64], szC[64];
                    RTStrPrintfTrunc(szOurs, sizeof(szOurs), strFmt.c_str(), psz);
                    snprintf(szC, sizeof(szC), strFmt.c_str(), psz);
                    EXPECT_STREQ(szOurs, szC) << strFmt << " of '" << psz << "'";
                }
}

TEST(StrFormatDiff, StarWidthAndPrecisionMatchSnprintf)
{
    // A negative '*' width means left-justified with the absolute value, so -12 must act like
    // "%-12d".
    for (int cchWidth : {-12, -3, 0, 3, 12})
        for (int iValue : {-5, 0, 77})
        {
            char szOurs[64], szC[64];
            RTStrPrintfTrunc(szOurs, sizeof(szOurs), "[%*d|%*s]", cchWidth, iValue, cchWidth, "ab");
            snprintf(szC, sizeof(szC), "[%*d|%*s]", cchWidth, iValue, cchWidth, "ab");
            EXPECT_STREQ(szOurs, szC) << cchWidth << " " << iValue;
        }
    // Starts at 0 because a negative '*' precision differs from C; DeliberateDifferencesFromC
    // holds the expected text for that.
    for (int cchPrecision : {0, 1, 3, 9})
    {
        char szOurs[64], szC[64];
        RTStrPrintfTrunc(szOurs, sizeof(szOurs), "[%.*d|%.*s]", cchPrecision, 42, cchPrecision, "abcdef");
        snprintf(szC, sizeof(szC), "[%.*d|%.*s]", cchPrecision, 42, cchPrecision, "abcdef");
        EXPECT_STREQ(szOurs, szC) << cchPrecision;
    }
}

struct FmtCase
{
    const char *pszFormat;
    int64_t iValue;
    const char *pszExpected;
};

// Chooses the variadic argument type by searching the whole format string, literal text included.
// A table format with an 'l', 'z' or 't' prefix would be passed an int, so those sizes are tested
// with direct fmt calls instead.
std::string fmtInt(const char *pszFormat, int64_t iValue)
{
    // Conversions with 64-bit sizes get the whole value, the others an int.
    if (strstr(pszFormat, "ll") || strstr(pszFormat, "q") || strstr(pszFormat, "j") || strstr(pszFormat, "L")
        || (strstr(pszFormat, "I") && !strstr(pszFormat, "I32")))
        return fmt(pszFormat, iValue);
    return fmt(pszFormat, (int)iValue);
}

TEST(StrFormat, DeliberateDifferencesFromC)
{
    // Grouping puts a space between thousands in decimal output only. "%'10u" of 1234567 has nine
    // characters with its two separators and gets one space of padding, while zero padding in
    // "%'08u" turns the grouping off.
    const FmtCase aCases[] = {
        {"%#x", 0, "0x0"},
        {"%#X", 0, "0X0"},
        {"%#o", 0, "00"},
        {"%#.5o", 8, "000010"},
        {"%.0d", 0, "0"},
        {"%.d", 0, "0"},
        {"%.0x", 0, "0"},
        {"%5.3d", 7, "    007"},
        {"%-5.3d|", 7, "007    |"},
        {"%05.3d", 7, "00007"},
        {"%08.3x", 255, "000000ff"},
        {"%+6.3d", 7, "    +007"},
        {"%'u", 1234567, "1 234 567"},
        {"%'d", -1234567, "-1 234 567"},
        {"%'u", 123, "123"},
        {"%'u", 1234, "1 234"},
        {"%'lld", INT64_MIN, "-9 223 372 036 854 775 808"},
        {"%'x", 0x1234567, "1234567"},
        {"%'08u", 1234567, "01234567"},
        {"%'10u", 1234567, " 1 234 567"},
        {"%-'10u|", 1234567, "1 234 567 |"},
    };
    for (const FmtCase &Case : aCases)
        EXPECT_EQ(fmtInt(Case.pszFormat, Case.iValue), Case.pszExpected) << Case.pszFormat;
    // C treats a negative '*' precision as if none were given and would print "abc"; the engine
    // treats it as zero.
    EXPECT_EQ(fmt("[%.*s]", -1, "abc"), "[]");
    EXPECT_EQ(fmt("[%.*d]", -1, 0), "[0]");
    // Numbers are at most 63 characters, however wide the width.
    EXPECT_EQ(fmt("%100d", 5), std::string(61, ' ') + "5");
    // Space padding stops at 62 characters in total, here the digit and 61 spaces, while zero
    // padding below reaches 63.
    EXPECT_EQ(fmt("%-100d|", 5), "5" + std::string(61, ' ') + "|");
    EXPECT_EQ(fmt("%0100d", 5), std::string(62, '0') + "5");
    // Precision gives 59 zeros and the digit, 60 characters, so only three spaces fit before the
    // limit of 63.
    EXPECT_EQ(fmt("%-60.60d|", 5), std::string(59, '0') + "5" + std::string(3, ' ') + "|");
}

TEST(StrFormat, IntegerEdgeCases)
{
    // The "h" and "hh" rows show narrowing after promotion: 70000 - 65536 is 4464, and 200 - 256
    // is -56. Sign and prefix count toward a zero-padded width, so "%#010x" has eight digits after
    // "0x".
    const FmtCase aCases[] = {
        {"%#x", 255, "0xff"},
        {"%#X", 255, "0XFF"},
        {"%#o", 8, "010"},
        {"%#010x", 255, "0x000000ff"},
        {"%+d", 5, "+5"},
        {"% d", 5, " 5"},
        {"%+u", 5, "5"},
        {"% u", 5, "5"},
        {"% x", 5, "5"},
        {"%05d", -42, "-0042"},
        {"%5d", -42, "  -42"},
        {"%-5d|", -42, "-42  |"},
        {"%.5d", 42, "00042"},
        {"%d", INT32_MIN, "-2147483648"},
        {"%lld", INT64_MIN, "-9223372036854775808"},
        {"%x", -1, "ffffffff"},
        {"%llx", -1, "ffffffffffffffff"},
        {"%I64x", -1, "ffffffffffffffff"},
        {"%qu", -1, "18446744073709551615"},
        {"%Lu", -1, "18446744073709551615"},
        {"%Id", INT64_MIN, "-9223372036854775808"},
        {"%I32d", -7, "-7"},
        {"%jX", INT64_C(0xabcdef0123), "ABCDEF0123"},
        {"%hd", 70000, "4464"},
        {"%hu", -1, "65535"},
        {"%hhd", 200, "-56"},
        {"%hhx", -1, "ff"},
    };
    for (const FmtCase &Case : aCases)
        EXPECT_EQ(fmtInt(Case.pszFormat, Case.iValue), Case.pszExpected) << Case.pszFormat;
    // Expected texts are computed from the host's limits, because the widths of size_t, ptrdiff_t
    // and long depend on the platform.
    EXPECT_EQ(fmt("%zu", (size_t)SIZE_MAX), std::to_string((unsigned long long)SIZE_MAX));
    EXPECT_EQ(fmt("%zd", (size_t)SIZE_MAX), "-1");
    EXPECT_EQ(fmt("%td", (ptrdiff_t)PTRDIFF_MIN), std::to_string((long long)PTRDIFF_MIN));
    EXPECT_EQ(fmt("%tu", (ptrdiff_t)-1), std::to_string((unsigned long long)SIZE_MAX));
    EXPECT_EQ(fmt("%lu", ULONG_MAX), std::to_string(ULONG_MAX));
    EXPECT_EQ(fmt("%ld", LONG_MIN), std::to_string(LONG_MIN));
}

TEST(StrFormat, Pointer)
{
    // Without a width, a pointer is zero-padded to eight characters, and "0x" counts toward them.
    // An explicit width replaces that default together with its zeros, as "%4p" and "%-10p" show.
    EXPECT_EQ(fmt("%p", (void *)0x1234), "00001234");
    EXPECT_EQ(fmt("%p", (void *)nullptr), "00000000");
    EXPECT_EQ(fmt("%4p", (void *)0x1234), "1234");
    EXPECT_EQ(fmt("%-10p|", (void *)0x1234), "1234      |");
    EXPECT_EQ(fmt("%#p", (void *)0x1234), "0x001234");
    // A size prefix doesn't narrow a pointer: with "hh" applied only "cd" would be left.
    EXPECT_EQ(fmt("%hhp", (void *)0xabcd), "0000abcd");
    // A value near the top of the address space has no leading zeros, so it checks that eight
    // digits are a minimum and not a limit on 64-bit hosts.
    uintptr_t const uHigh = ~(uintptr_t)0 - 0x10;
    EXPECT_EQ(fmt("%p", (void *)uHigh), fmtPtrHex(uHigh));
}

TEST(StrFormat, ParsingEdgeCases)
{
    EXPECT_EQ(fmt(""), "");
    EXPECT_EQ(fmt("%%"), "%");
    EXPECT_EQ(fmt("100%% sure"), "100% sure");
    EXPECT_EQ(fmt("%%%d%%", 5), "%5%");
    // A format that ends inside a conversion prints nothing for it, wherever the cut falls: after
    // the '%', a flag, the width, the precision or a size prefix.
    EXPECT_EQ(fmt("abc%"), "abc");
    EXPECT_EQ(fmt("abc%5"), "abc");
    EXPECT_EQ(fmt("abc%l"), "abc");
    EXPECT_EQ(fmt("abc%-"), "abc");
    EXPECT_EQ(fmt("abc%.3"), "abc");
    EXPECT_EQ(fmt("abc%hh"), "abc");
    EXPECT_EQ(fmt("abc%I"), "abc");
    EXPECT_EQ(fmt("abc%I6"), "abc");
    // Without a type handler an unknown letter is swallowed together with its flags, width and
    // precision, and the text after it goes on.
    EXPECT_EQ(fmt("a%yb"), "ab");
    EXPECT_EQ(fmt("a%-08.3yb"), "ab");
    // %n takes no argument: the next conversion gets the first one.
    EXPECT_EQ(fmt("[%n%d]", 42), "[42]");
    // Width, precision, value: the arguments come in that order.
    EXPECT_EQ(fmt("[%*.*s]", 6, 2, "abcdef"), "[    ab]");
    EXPECT_EQ(fmt("[%*.*d]", 6, 3, 7), "[     007]");
    // INT32_MIN has no positive counterpart in an int, so negating it as a width would overflow.
    // The expected result is left-justified and cut to the number limit.
    EXPECT_EQ(fmt("[%*d]", INT32_MIN, 1), "[1" + std::string(61, ' ') + "]");
    // This width is one more than INT32_MAX; it must not turn negative and left-justify the
    // number.
    EXPECT_EQ(fmt("[%2147483648d]", 1), "[" + std::string(61, ' ') + "1]");
    // Repeated flags are accepted and '+' wins over the space. Without a width, '-' and '0' have
    // nothing to pad, and '#' adds nothing to a decimal.
    EXPECT_EQ(fmt("[%--++  ##00d]", 5), "[+5]");
}

TEST(StrFormat, Strings)
{
    EXPECT_EQ(fmt("%5s", "ab"), "   ab");
    EXPECT_EQ(fmt("%-5s|", "ab"), "ab   |");
    EXPECT_EQ(fmt("%.2s", "abcdef"), "ab");
    EXPECT_EQ(fmt("%*s|", -5, "ab"), "ab   |");
    EXPECT_EQ(fmt("%S", "upper"), "upper");
    EXPECT_EQ(fmt("%05s", "ab"), "   ab");
    // Precision counts bytes for %s, so it can cut a UTF-8 character in half.
    EXPECT_EQ(fmt("%.1s", "\xc3\xa9"), "\xc3");
    // The precision bounds what is read: no terminator is needed within it.
    char const achNoTerm[3] = {'x', 'y', 'z'};
    EXPECT_EQ(fmt("%.3s", achNoTerm), "xyz");
}

TEST(StrFormat, BadStringPointers)
{
    EXPECT_EQ(fmt("%s", (const char *)nullptr), "<NULL>");
    EXPECT_EQ(fmt("%12s", (const char *)nullptr), "      <NULL>");
    EXPECT_EQ(fmt("%-8s|", (const char *)nullptr), "<NULL>  |");
    // The replacement text is padded to the width but not shortened by the precision.
    EXPECT_EQ(fmt("%.2s", (const char *)nullptr), "<NULL>");
    // These addresses can't be read, so the engine must reject them by value. 0x10 and 0xfff lie
    // in the first 4 KiB page, uTop and uTopPage in the last one.
    EXPECT_EQ(fmt("%s", (const char *)0x10), "<00000010!BadStr>");
    EXPECT_EQ(fmt("%ls", (PCRTUTF16)0x10), "<00000010!BadStrW>");
    EXPECT_EQ(fmt("%Ls", (PCRTUNICP)0x10), "<00000010!BadStrU>");
    EXPECT_EQ(fmt("%ls", (PCRTUTF16)nullptr), "<NULL>");
    EXPECT_EQ(fmt("%s", (const char *)0xfff), "<00000fff!BadStr>");
    EXPECT_EQ(fmt("%20s", (const char *)0x10), "   <00000010!BadStr>");
    uintptr_t const uTop = ~(uintptr_t)0;
    EXPECT_EQ(fmt("%s", (const char *)uTop), "<" + fmtPtrHex(uTop) + "!BadStr>");
    uintptr_t const uTopPage = ~(uintptr_t)0 - 0xfff;
    EXPECT_EQ(fmt("%s", (const char *)uTopPage), "<" + fmtPtrHex(uTopPage) + "!BadStr>");
}

TEST(StrFormat, Utf16Strings)
{
    // One, two and three UTF-8 bytes per unit, so counting bytes instead of code points would give
    // different padding: "%5ls" needs two spaces for three code points, although they take six
    // bytes.
    const RTUTF16 awszPlain[] = {'a', 0xe9, 0x20ac, 0};
    EXPECT_EQ(fmt("%ls", awszPlain), "a\xc3\xa9\xe2\x82\xac");
    // Width and precision count code points.
    EXPECT_EQ(fmt("[%5ls]", awszPlain), "[  a\xc3\xa9\xe2\x82\xac]");
    EXPECT_EQ(fmt("[%-4ls]", awszPlain), "[a\xc3\xa9\xe2\x82\xac ]");
    EXPECT_EQ(fmt("[%.2ls]", awszPlain), "[a\xc3\xa9]");
    // A surrogate pair for U+1F600, which counts as one code point: a precision of 1 keeps both
    // halves, and "%3ls" adds one space for the two code points.
    const RTUTF16 awszPair[] = {0xd83d, 0xde00, 'x', 0};
    EXPECT_EQ(fmt("%.1ls", awszPair), "\xf0\x9f\x98\x80");
    EXPECT_EQ(fmt("[%3ls]", awszPair), "[ \xf0\x9f\x98\x80x]");
    // Output ends at the first unit that does not decode.
    const RTUTF16 awszLoneLow[] = {'a', 'b', 0xdc00, 'c', 0};
    EXPECT_EQ(fmt("[%ls]", awszLoneLow), "[ab]");
    // The width counts only what will be printed, so two code points get two spaces even though
    // more units follow.
    EXPECT_EQ(fmt("[%4ls]", awszLoneLow), "[  ab]");
    const RTUTF16 awszLoneHigh[] = {'a', 0xd800, 'b', 0};
    EXPECT_EQ(fmt("[%ls]", awszLoneHigh), "[a]");
    // 0xfffe is not a surrogate, yet as a noncharacter it ends the output in the same way.
    const RTUTF16 awszNonChar[] = {'a', 0xfffe, 'b', 0};
    EXPECT_EQ(fmt("[%ls]", awszNonChar), "[a]");
    const RTUTF16 awszEmpty[] = {0};
    EXPECT_EQ(fmt("[%ls]", awszEmpty), "[]");
}

TEST(StrFormat, Utf32Strings)
{
    const RTUNICP auc[] = {'a', 0xe9, 0x1f600, 0};
    EXPECT_EQ(fmt("%Ls", auc), "a\xc3\xa9\xf0\x9f\x98\x80");
    EXPECT_EQ(fmt("[%.2Ls]", auc), "[a\xc3\xa9]");
    EXPECT_EQ(fmt("[%-4Ls]", auc), "[a\xc3\xa9\xf0\x9f\x98\x80 ]");
    // Units are encoded without any check of their value.
    const RTUNICP aucOdd[] = {0xd800, 0x110000, 0};
    // A surrogate value becomes three bytes, and 0x110000, one past the last Unicode code point,
    // becomes four.
    EXPECT_EQ(fmt("%Ls", aucOdd), "\xed\xa0\x80\xf4\x90\x80\x80");
}

TEST(StrFormat, Floats)
{
    // Output is sign, leading digit, the 52 fraction bits as 13 hex digits, then the binary
    // exponent. -0.75 is -1.5 * 2^-1, so its fraction is 8000000000000 and its exponent -1.
    EXPECT_EQ(fmt("%f", 1.0), "+1m0x0000000000000^0");
    EXPECT_EQ(fmt("%f", -0.0), "-0");
    EXPECT_EQ(fmt("%f", 0.0), "+0");
    EXPECT_EQ(fmt("%e", -0.75), "-1m0x8000000000000^-1");
    EXPECT_EQ(fmt("%g", __builtin_inf()), "+Inf");
    EXPECT_EQ(fmt("%G", -__builtin_inf()), "-Inf");
    EXPECT_EQ(fmt("%a", __builtin_nan("")), "+QNan");
    // Width, precision, flags and the size prefix change nothing.
    EXPECT_EQ(fmt("[%#-20.3Lf]", 2.0), "[+1m0x0000000000000^1]");
    EXPECT_EQ(fmt("%F|%E|%A", 1.5, 3.0, 0.5), "+1m0x8000000000000^0|+1m0x8000000000000^1|+1m0x0000000000000^-1");
}

TEST(StrFormat, Chars)
{
    EXPECT_EQ(fmt("[%c]", 'x'), "[x]");
    EXPECT_EQ(fmt("[%3c]", 'x'), "[  x]");
    EXPECT_EQ(fmt("[%-3c]", 'x'), "[x  ]");
    // Only the low byte is printed; "l" doesn't select a wide character here.
    EXPECT_EQ(fmt("[%lc]", 'x' + 0x100), "[x]");
    EXPECT_EQ(fmt("[%03c]", 'x'), "[  x]");
}

TEST(StrFormat, FormatReplacement)
{
    // %M takes a new format from the arguments and drops the rest of the current one, so "ignored
    // %d" is not printed and 5 goes to the new format.
    EXPECT_EQ(fmt("a%Mignored %d", "b%dc", 5), "ab5c");
    EXPECT_EQ(fmt("%M", "plain"), "plain");
    EXPECT_EQ(fmt("x%M", ""), "x");
    // The replacement reads on in the same argument list, so replacements can be chained.
    EXPECT_EQ(fmt("%d-%M", 1, "%d-%M", 2, "%d", 3), "1-2-3");
}

std::string fmtNested(const char *pszOuter, const char *pszInner, ...)
{
    va_list va;
    va_start(va, pszInner);
    // %N takes two arguments: the inner format and a pointer to a va_list, not the list itself.
    // The first variadic argument of this helper must be an int, because it is read back below.
    std::string str = fmt(pszOuter, pszInner, &va);
    // The nested run worked on a copy; this list still starts at the beginning.
    int const iFirst = va_arg(va, int);
    va_end(va);
    return str + "|" + std::to_string(iFirst);
}

TEST(StrFormat, NestedFormat)
{
    EXPECT_EQ(fmtNested("error: %N\n", "x=%d", 5), "error: x=5\n|5");
    EXPECT_EQ(fmtNested("[%N]", "%d,%s,%lld", 7, "two", (long long)INT64_MIN), "[7,two,-9223372036854775808]|7");
}

std::string fmtNestedTwice(const char *pszInner, ...)
{
    va_list va;
    va_start(va, pszInner);
    // Both runs must start at the first argument. If the first one advanced the caller's list, the
    // second would read past its end.
    std::string str = fmt("%N-%N", pszInner, &va, pszInner, &va);
    va_end(va);
    return str;
}

TEST(StrFormat, NestedFormatTwiceOverTheSameList)
{
    EXPECT_EQ(fmtNestedTwice("%d", 1), "1-1");
}

TEST(StrFormat, NestedRunMakesItsOwnEndCall)
{
    FmtCapture Capture;
    // A va_list can only come from a variadic function, which a test body is not.
    struct Helper
    {
        static void run(FmtCapture &Capture, const char *pszInner, ...)
        {
            va_list va;
            va_start(va, pszInner);
            fmtCapture(Capture, "a%Nb", pszInner, &va);
            va_end(va);
        }
    };
    Helper::run(Capture, "<%d>", 9);
    EXPECT_EQ(Capture.strText, "a<9>b");
    // One end call comes from the nested run and one from the outer run, so a callback can't take
    // the first as the end of all output.
    EXPECT_EQ(Capture.cEndCalls, 2u);
}

TEST(StrFormat, OutputCallProtocol)
{
    {
        FmtCapture Capture;
        // Even an empty format makes the end call.
        fmtCapture(Capture, "");
        EXPECT_TRUE(Capture.aCalls.empty());
        EXPECT_EQ(Capture.cEndCalls, 1u);
    }
    {
        FmtCapture Capture;
        fmtCapture(Capture, "no conversions here");
        EXPECT_EQ(Capture.aCalls, std::vector<std::string>{"no conversions here"});
    }
    {
        // Literal runs in one call each, "%%" joins the next run, one call
        // per padding space, a string and a number in one call each.
        FmtCapture Capture;
        // For "%%" the literal run restarts at the second '%', which gives "%cd" as one piece.
        // Padding zeros belong to the number's own call, unlike padding spaces.
        fmtCapture(Capture, "ab%%cd%4s|%-3s|%05d%%", "xy", "z", 42);
        std::vector<std::string> const aExpected = {"ab", "%cd", " ", " ", "xy", "|", "z", " ", " ",
                                                    "|",  "00042", "%"};
        EXPECT_EQ(Capture.aCalls, aExpected);
        EXPECT_EQ(Capture.cEndCalls, 1u);
    }
    {
        // A UTF-16 string: one call per code point.
        FmtCapture Capture;
        const RTUTF16 awsz[] = {'a', 0xe9, 0};
        fmtCapture(Capture, "%ls", awsz);
        EXPECT_EQ(Capture.aCalls, (std::vector<std::string>{"a", "\xc3\xa9"}));
    }
}

// Counts double, and the end call's result must not be counted.
size_t doublingOutput(void *pvArg, const char *pachChars, size_t cchChars)
{
    // A large value, so that adding it to the total by mistake would be obvious.
    if (!pachChars)
        return 1000;
    *(std::string *)pvArg += std::string(pachChars, cchChars);
    return cchChars * 2;
}

TEST(StrFormat, ResultIsSumOfCallbackResults)
{
    std::string str;
    size_t const cch = RTStrFmt(doublingOutput, &str, nullptr, nullptr, "ab%dc", 123);
    EXPECT_EQ(str, "ab123c");
    // Six characters counted twice; the engine has to add up what the callback returns and not the
    // lengths it passed.
    EXPECT_EQ(cch, 12u);
}

// Each handler call overwrites the recorded arguments; only cCalls accumulates, so tests reset it
// before they count.
struct HandlerLog
{
    std::string strFormatAtEntry;
    int cchWidth = 0;
    int cchPrecision = 0;
    uint32_t fFlags = 0;
    char chArgSize = 0;
    unsigned cCalls = 0;
};

// Understands "%y" (one int argument) and "%yz" (two ints); leaves "%w" alone.
size_t testTypeHandler(void *pvArg, RTFMTOUTPUTFN pfnOutput, void *pvArgOutput, const char **ppszFormat,
                       va_list *pArgs, int cchWidth, int cchPrecision, uint32_t fFlags, char chArgSize)
{
    HandlerLog *pLog = (HandlerLog *)pvArg;
    pLog->cCalls++;
    // Recorded before anything is consumed, so it shows that the engine passes the format starting
    // at the conversion letter, after flags, width, precision and size.
    pLog->strFormatAtEntry = *ppszFormat;
    pLog->cchWidth = cchWidth;
    pLog->cchPrecision = cchPrecision;
    pLog->fFlags = fFlags;
    pLog->chArgSize = chArgSize;
    const char *psz = *ppszFormat;
    // Returning without moving *ppszFormat leaves the letter to the engine, which then prints it
    // as literal text.
    if (*psz != 'y')
        return 0;
    psz++;
    // Read through the pointer, so the engine's own list advances and the next conversion gets the
    // following argument.
    int iValue = va_arg(*pArgs, int);
    if (*psz == 'z')
    {
        psz++;
        iValue += va_arg(*pArgs, int);
    }
    *ppszFormat = psz;
    // The returned count must cover everything written here, since the engine adds it to its total
    // and fmtV compares that total with the text.
    return RTStrFmt(pfnOutput, pvArgOutput, nullptr, nullptr, "<Y:%d>", iValue);
}

std::string fmtWithHandler(HandlerLog &Log, const char *pszFormat, ...)
{
    va_list va;
    va_start(va, pszFormat);
    std::string str = fmtV(testTypeHandler, &Log, pszFormat, va);
    va_end(va);
    return str;
}

TEST(StrFormat, TypeHandlerHook)
{
    HandlerLog Log;
    EXPECT_EQ(fmtWithHandler(Log, "a%yb%dc", 4, 5), "a<Y:4>b5c");
    EXPECT_EQ(Log.strFormatAtEntry, "yb%dc");
    // -1 tells the handler that no width or precision was given, which keeps them distinct from 0.
    EXPECT_EQ(Log.cchWidth, -1);
    EXPECT_EQ(Log.cchPrecision, -1);
    EXPECT_EQ(Log.fFlags, 0u);
    EXPECT_EQ(Log.chArgSize, 0);

    // Width and '-' are only handed over: the engine doesn't pad the handler's output, so "<Y:9>"
    // comes out at its own length.
    EXPECT_EQ(fmtWithHandler(Log, "%-#7.3lly|", 9), "<Y:9>|");
    EXPECT_EQ(Log.cchWidth, 7);
    EXPECT_EQ(Log.cchPrecision, 3);
    EXPECT_EQ(Log.fFlags, RTFMT_LEFT | RTFMT_SPECIAL | RTFMT_WIDTH | RTFMT_PRECISION);
    EXPECT_EQ(Log.chArgSize, 'L');

    // Spellings with the same meaning reach the handler as one letter: "ll", "L", "q" and "I64"
    // all as 'L', "I" as 'j', and "I32" as 0, like no prefix.
    const struct
    {
        const char *pszFormat;
        char chArgSize;
    } aSizes[] = {{"%ly", 'l'}, {"%hy", 'h'}, {"%hhy", 'H'}, {"%jy", 'j'}, {"%zy", 'z'}, {"%ty", 't'},
                  {"%Ly", 'L'}, {"%qy", 'L'}, {"%I64y", 'L'}, {"%I32y", 0}, {"%Iy", 'j'}};
    for (auto &Size : aSizes)
    {
        fmtWithHandler(Log, Size.pszFormat, 1);
        EXPECT_EQ(Log.chArgSize, Size.chArgSize) << Size.pszFormat;
    }

    // Two arguments and a two-letter conversion.
    EXPECT_EQ(fmtWithHandler(Log, "[%yz]", 2, 3), "[<Y:5>]");
    // What the handler leaves is literal text: here the letter itself.
    EXPECT_EQ(fmtWithHandler(Log, "[%w]"), "[w]");
    // %n goes to the handler too.
    Log.cCalls = 0;
    // Without a handler %n prints nothing; here the handler declines it, so its letter stays as
    // text.
    EXPECT_EQ(fmtWithHandler(Log, "[%n]"), "[n]");
    EXPECT_EQ(Log.cCalls, 1u);
    // Known conversions and an unfinished conversion never reach it.
    Log.cCalls = 0;
    // The last '%' has no letter after it, so there is nothing to offer to the handler.
    EXPECT_EQ(fmtWithHandler(Log, "%d%s%%%", 1, "s"), "1s%");
    EXPECT_EQ(Log.cCalls, 0u);
}

std::string fmtNestedWithHandler(HandlerLog &Log, const char *pszInner, ...)
{
    va_list va;
    va_start(va, pszInner);
    std::string str = fmtWithHandler(Log, "(%N)", pszInner, &va);
    va_end(va);
    return str;
}

TEST(StrFormat, NestedRunKeepsTypeHandler)
{
    HandlerLog Log;
    // Only the inner format contains %y, so this text appears only if the nested run is given both
    // the handler and its argument.
    EXPECT_EQ(fmtNestedWithHandler(Log, "%y", 8), "(<Y:8>)");
}

} // namespace
