// Number and double formatters of the format engine.
#include <gtest/gtest.h>
#include <pryx/err.h>
#include <pryx/strformat.h>

#include <float.h>
#include <stdint.h>
#include <string.h>
#include <memory>
#include <string>

namespace {

// Checks the integer and double formatters that write into a caller's buffer, by comparing the
// text, the return value and bytes past the end. A table row carries the inputs of one call and
// its expected text, and loops then sweep flags, widths and precisions over heap buffers of the
// exact size allowed. The double tests go through fmtDouble, with bit patterns from doubleOf where
// a NaN or subnormal is wanted. The fixed-buffer tests pin down overflow: the text is cut,
// terminated if there is room for that, and reported as ERR_BUFFER_OVERFLOW.
struct NumCase
{
    uint64_t u64Value;
    unsigned uiBase;
    int cchWidth;
    int cchPrecision;
    uint32_t fFlags;
    const char *pszExpected;
};

TEST(StrFormatNumber, Table)
{
    // A width or precision of -1 means none given. Grouping is dropped for base 16 and when zeros
    // fill the width. Space padding is counted before the precision adds its zeros: 255 in hex
    // with prefix, width 8 and precision 4 starts as 0xff, gets 4 spaces for the missing
    // characters, and then grows to 0x00ff, 10 characters in total. RTFMT_LEFT overrides
    // RTFMT_ZEROPAD, and the plus and blank flags do nothing without RTFMT_SIGNED.
    const NumCase aCases[] = {
        {0, 10, -1, -1, 0, "0"},
        {0, 16, -1, -1, RTFMT_SPECIAL, "0x0"},
        {0, 8, -1, -1, RTFMT_SPECIAL, "00"},
        {1234567, 10, -1, -1, RTFMT_GROUPED, "1 234 567"},
        {123, 10, -1, -1, RTFMT_GROUPED, "123"},
        {1000, 10, -1, -1, RTFMT_GROUPED, "1 000"},
        {UINT64_MAX, 10, -1, -1, RTFMT_GROUPED, "18 446 744 073 709 551 615"},
        {0x1234567, 16, -1, -1, RTFMT_GROUPED, "1234567"},
        {1234567, 10, 10, -1, RTFMT_GROUPED | RTFMT_ZEROPAD, "0001234567"},
        {0xabcdef, 16, -1, -1, RTFMT_CAPITAL | RTFMT_SPECIAL, "0XABCDEF"},
        {0xabcdef, 16, -1, -1, 0, "abcdef"},
        {UINT64_MAX, 8, -1, -1, 0, "1777777777777777777777"},
        {UINT64_MAX, 16, -1, -1, 0, "ffffffffffffffff"},
        {UINT64_MAX, 10, -1, -1, 0, "18446744073709551615"},
        {UINT64_C(10000000000000000000), 10, -1, -1, 0, "10000000000000000000"},
        {UINT64_C(4294967296), 10, -1, -1, 0, "4294967296"},
        {UINT64_C(1000000000), 10, -1, -1, 0, "1000000000"},
        {UINT64_C(999999999999999999), 10, -1, -1, 0, "999999999999999999"},
        {5, 2, -1, -1, 0, "101"},
        // Base 2 is the one whose digits alone can pass 63 characters: they
        // are never cut, and no padding is added beyond them.
        {UINT64_MAX, 2, -1, -1, 0, "1111111111111111111111111111111111111111111111111111111111111111"},
        {UINT64_C(0x8000000000000000), 2, 70, -1, RTFMT_SIGNED | RTFMT_64BIT,
         "-1000000000000000000000000000000000000000000000000000000000000000"},
        {UINT64_C(1) << 61, 2, 70, -1, RTFMT_SIGNED | RTFMT_PLUS | RTFMT_64BIT,
         "+10000000000000000000000000000000000000000000000000000000000000"},
        {UINT64_C(1) << 61, 2, 70, 70, RTFMT_SIGNED | RTFMT_PLUS | RTFMT_ZEROPAD | RTFMT_64BIT,
         "+10000000000000000000000000000000000000000000000000000000000000"},
        {UINT64_C(1) << 61, 2, 70, -1, RTFMT_LEFT | RTFMT_SIGNED | RTFMT_BLANK | RTFMT_64BIT,
         " 10000000000000000000000000000000000000000000000000000000000000"},
        {UINT64_C(1) << 60, 2, 70, -1, RTFMT_SIGNED | RTFMT_PLUS | RTFMT_64BIT,
         "+1000000000000000000000000000000000000000000000000000000000000"},
        // A 32-bit value may arrive zero-extended: bit 31 is then its sign.
        {0xffffffff, 10, -1, -1, RTFMT_SIGNED, "-1"},
        {0x80000000, 10, -1, -1, RTFMT_SIGNED, "-2147483648"},
        {0xffffffff, 10, -1, -1, RTFMT_SIGNED | RTFMT_64BIT, "4294967295"},
        {UINT64_C(0xffffffffffffffff), 10, -1, -1, RTFMT_SIGNED, "-1"},
        {UINT64_C(0x8000000000000000), 10, -1, -1, RTFMT_SIGNED | RTFMT_64BIT, "-9223372036854775808"},
        {5, 10, -1, -1, RTFMT_SIGNED | RTFMT_PLUS, "+5"},
        {5, 10, -1, -1, RTFMT_SIGNED | RTFMT_BLANK, " 5"},
        {5, 10, -1, -1, RTFMT_PLUS | RTFMT_BLANK, "5"},
        {42, 10, 6, -1, RTFMT_SIGNED | RTFMT_PLUS | RTFMT_ZEROPAD, "+00042"},
        {42, 10, 6, -1, RTFMT_LEFT | RTFMT_ZEROPAD, "42    "},
        {255, 16, 10, -1, RTFMT_SPECIAL | RTFMT_ZEROPAD, "0x000000ff"},
        {255, 16, 10, -1, RTFMT_SPECIAL, "      0xff"},
        {255, 16, 8, 4, RTFMT_SPECIAL, "    0x00ff"},
        // Zeros from the width count against the precision.
        {7, 10, 4, 6, RTFMT_ZEROPAD, "000007"},
        {7, 10, 3, 2, RTFMT_ZEROPAD, "007"},
        {7, 10, -1, 3, RTFMT_LEFT, "007"},
    };
    for (const NumCase &Case : aCases)
    {
        char szBuf[RTSTRFMT_NUMBER_BUF];
        // The fill leaves no zero byte in the buffer, so the comparison below can match only if
        // the call wrote its own terminator.
        memset(szBuf, '#', sizeof(szBuf));
        int const cch = RTStrFmtNumber(szBuf, Case.u64Value, Case.uiBase, Case.cchWidth, Case.cchPrecision,
                                       Case.fFlags);
        EXPECT_STREQ(szBuf, Case.pszExpected) << Case.u64Value << " base " << Case.uiBase << " flags " << Case.fFlags;
        // The return value counts the characters without the terminator.
        EXPECT_EQ(cch, (int)strlen(Case.pszExpected));
    }
}

// Whatever the width and precision, the text fits the 64-byte buffer; the
// buffer here is exactly that large, so the sanitizers see any overrun.
TEST(StrFormatNumber, NeverExceeds63Characters)
{
    std::unique_ptr<char[]> pszBuf(new char[64]);
    // These 8 flag sets combine with 3 bases, 9 widths, 9 precisions and 4 values to 7776 calls;
    // RTFMT_SIGNED is added in the call itself.
    const uint32_t afFlags[] = {0,           RTFMT_LEFT,   RTFMT_ZEROPAD, RTFMT_SPECIAL | RTFMT_ZEROPAD,
                                RTFMT_SIGNED | RTFMT_PLUS, RTFMT_SPECIAL | RTFMT_LEFT,  RTFMT_GROUPED,
                                RTFMT_GROUPED | RTFMT_LEFT};
    for (uint32_t fFlags : afFlags)
        for (unsigned uiBase : {8u, 10u, 16u})
            for (int cchWidth : {-1, 0, 30, 61, 62, 63, 64, 100, INT32_MAX})
                for (int cchPrecision : {-1, 0, 30, 61, 62, 63, 64, 100, INT32_MAX})
                    for (uint64_t u64 : {UINT64_C(0), UINT64_C(7), UINT64_MAX, UINT64_C(0x8000000000000000)})
                    {
                        int const cch = RTStrFmtNumber(pszBuf.get(), u64, uiBase, cchWidth, cchPrecision,
                                                       fFlags | RTFMT_SIGNED);
                        // 63 characters and the terminator fill the 64 bytes. An ASSERT ends the
                        // test at the first bad combination instead of reporting thousands.
                        ASSERT_LE(cch, 63);
                        ASSERT_EQ(strlen(pszBuf.get()), (size_t)cch);
                    }
    // Negative values other than -1 also count as not given. INT32_MIN is the hard one, because it
    // has no positive counterpart in an int.
    EXPECT_EQ(RTStrFmtNumber(pszBuf.get(), 1, 10, INT32_MIN, INT32_MIN, 0), 1);
}

// Base 2 needs the whole documented buffer: sign, 64 digits and terminator.
// The buffer is exactly that large, so the sanitizers see any overrun.
TEST(StrFormatNumber, Base2FitsTheDocumentedBuffer)
{
    std::unique_ptr<char[]> pszBuf(new char[RTSTRFMT_NUMBER_BUF]);
    const uint32_t afFlags[] = {0, RTFMT_LEFT, RTFMT_ZEROPAD, RTFMT_SIGNED | RTFMT_PLUS, RTFMT_SIGNED | RTFMT_BLANK,
                                RTFMT_SIGNED | RTFMT_PLUS | RTFMT_LEFT, RTFMT_SIGNED | RTFMT_PLUS | RTFMT_ZEROPAD,
                                RTFMT_SPECIAL | RTFMT_GROUPED};
    for (uint32_t fFlags : afFlags)
        for (int cchWidth : {-1, 0, 61, 62, 63, 64, 65, 66, 70, INT32_MAX})
            for (int cchPrecision : {-1, 0, 62, 63, 64, 70, INT32_MAX})
                for (uint64_t u64 : {UINT64_C(0), UINT64_C(1) << 60, UINT64_C(1) << 61, UINT64_C(1) << 62,
                                     UINT64_C(0x8000000000000000), UINT64_MAX})
                {
                    // RTFMT_64BIT makes bit 63 the sign instead of bit 31. With a signed flag set,
                    // 0x8000000000000000 then becomes a minus and 64 digits, the longest text in
                    // base 2.
                    int const cch = RTStrFmtNumber(pszBuf.get(), u64, 2, cchWidth, cchPrecision,
                                                   fFlags | RTFMT_64BIT);
                    // 65 is one sign plus 64 digits; the terminator takes the 66th byte.
                    ASSERT_LE(cch, 65);
                    ASSERT_EQ(strlen(pszBuf.get()), (size_t)cch);
                }
}

TEST(StrFormatNumber, FixedBuffers)
{
    char szBuf[8];
    memset(szBuf, '#', sizeof(szBuf));
    // Size 4 leaves room for three digits and the terminator. The error code replaces the length,
    // but the cut text is still terminated, and the fifth byte must keep its fill.
    EXPECT_EQ(RTStrFmtU32(szBuf, 4, 123456, 10, -1, -1, 0), ERR_BUFFER_OVERFLOW);
    EXPECT_STREQ(szBuf, "123");
    EXPECT_EQ(szBuf[4], '#');

    memset(szBuf, '#', sizeof(szBuf));
    // With size 0 there is no room even for a terminator, so the buffer must stay as it was.
    EXPECT_EQ(RTStrFmtU32(szBuf, 0, 123456, 10, -1, -1, 0), ERR_BUFFER_OVERFLOW);
    EXPECT_EQ(szBuf[0], '#');

    EXPECT_EQ(RTStrFmtU32(szBuf, 1, 5, 10, -1, -1, 0), ERR_BUFFER_OVERFLOW);
    EXPECT_STREQ(szBuf, "");
    // Six digits need seven bytes: size 7 is the exact fit, and size 6 below loses the last digit.
    EXPECT_EQ(RTStrFmtU32(szBuf, 7, 123456, 10, -1, -1, 0), 6);
    EXPECT_STREQ(szBuf, "123456");
    EXPECT_EQ(RTStrFmtU32(szBuf, 6, 123456, 10, -1, -1, 0), ERR_BUFFER_OVERFLOW);
    EXPECT_STREQ(szBuf, "12345");

    // The caller's width bits are replaced by the value's own.
    EXPECT_EQ(RTStrFmtU32(szBuf, sizeof(szBuf), 0xffffffff, 10, -1, -1, RTFMT_SIGNED | RTFMT_64BIT), 2);
    EXPECT_STREQ(szBuf, "-1");
    char szBig[80];
    // The same 32 one bits are positive as a 64-bit value, although the caller leaves out
    // RTFMT_64BIT.
    EXPECT_EQ(RTStrFmtU64(szBig, sizeof(szBig), 0xffffffff, 10, -1, -1, RTFMT_SIGNED), 10);
    EXPECT_STREQ(szBig, "4294967295");
    // The width includes the prefix: 0x and 16 digits make 18 characters, so 2 zeros are added to
    // reach 20.
    EXPECT_EQ(RTStrFmtU64(szBig, sizeof(szBig), UINT64_MAX, 16, 20, -1, RTFMT_SPECIAL | RTFMT_ZEROPAD), 20);
    EXPECT_STREQ(szBig, "0x00ffffffffffffffff");
    EXPECT_EQ(RTStrFmtU64(szBuf, sizeof(szBuf), UINT64_MAX, 16, -1, -1, 0), ERR_BUFFER_OVERFLOW);
    EXPECT_STREQ(szBuf, "fffffff");

    // The 64 digits of base 2 go through the scratch buffer below the
    // documented size, and straight in from it on.
    std::string const strOnes(64, '1');
    for (size_t cbBuf : {(size_t)10, (size_t)64, (size_t)65, RTSTRFMT_NUMBER_BUF})
    {
        std::unique_ptr<char[]> pszBuf(new char[cbBuf]);
        int const rc = RTStrFmtU64(pszBuf.get(), cbBuf, UINT64_MAX, 2, -1, -1, 0);
        // 64 ones and a terminator need 65 bytes, so sizes 10 and 64 are cut to one character less
        // than the size.
        if (cbBuf > 64)
        {
            EXPECT_EQ(rc, 64) << cbBuf;
            EXPECT_EQ(pszBuf.get(), strOnes) << cbBuf;
        }
        else
        {
            EXPECT_EQ(rc, ERR_BUFFER_OVERFLOW) << cbBuf;
            EXPECT_EQ(pszBuf.get(), strOnes.substr(0, cbBuf - 1)) << cbBuf;
        }
    }
}

// memcpy copies the bits without breaking the aliasing rules, as reading through a cast pointer
// would.
uint64_t bitsOf(double rd)
{
    uint64_t u;
    memcpy(&u, &rd, sizeof(u));
    return u;
}

// Sets a NaN's quiet bit and payload, or a subnormal's fraction, bit by bit. The value 1 gives the
// smallest subnormal.
double doubleOf(uint64_t u)
{
    double rd;
    memcpy(&rd, &u, sizeof(u));
    return rd;
}

// Turns an error code, or a length that disagrees with the terminator, into a marker text, so that
// the comparison in the caller fails visibly.
std::string fmtDouble(double rd, uint32_t fFlags = 0)
{
    char szBuf[64];
    int const cch = RTStrFmtDouble(szBuf, sizeof(szBuf), &rd, -1, -1, fFlags);
    if (cch < 0 || (size_t)cch != strlen(szBuf))
        return "<error>";
    return szBuf;
}

// The text is the sign, the integer bit, 13 hex digits of fraction and, after the caret, the
// unbiased exponent. For example, -0.75 is -1.5 times 2 to the power of -1; the fraction .5 sets
// the top one of the 52 bits, which gives 8000000000000 and ^-1.
TEST(StrFormatDouble, Table)
{
    EXPECT_EQ(fmtDouble(0.0), "+0");
    EXPECT_EQ(fmtDouble(-0.0), "-0");
    EXPECT_EQ(fmtDouble(1.0), "+1m0x0000000000000^0");
    EXPECT_EQ(fmtDouble(-0.75), "-1m0x8000000000000^-1");
    EXPECT_EQ(fmtDouble(2.0), "+1m0x0000000000000^1");
    EXPECT_EQ(fmtDouble(DBL_MAX), "+1m0xfffffffffffff^1023");
    EXPECT_EQ(fmtDouble(DBL_MIN), "+1m0x0000000000000^-1022");
    EXPECT_EQ(fmtDouble(__builtin_inf()), "+Inf");
    EXPECT_EQ(fmtDouble(-__builtin_inf()), "-Inf");
    // Bit 51, the top fraction bit, tells a quiet NaN from a signalling one. With RTFMT_SPECIAL
    // the fraction follows in brackets and the spelling changes from QNan to QNaN.
    EXPECT_EQ(fmtDouble(doubleOf(UINT64_C(0x7ff8000000000000))), "+QNan");
    EXPECT_EQ(fmtDouble(doubleOf(UINT64_C(0xfff8000000000001))), "-QNan");
    EXPECT_EQ(fmtDouble(doubleOf(UINT64_C(0x7ff0000000000001))), "+SNan");
    EXPECT_EQ(fmtDouble(doubleOf(UINT64_C(0x7ff8000000000000)), RTFMT_SPECIAL), "+QNaN[.0x8000000000000]");
    EXPECT_EQ(fmtDouble(doubleOf(UINT64_C(0xfff0000000000123)), RTFMT_SPECIAL), "-SNaN[.0x0000000000123]");
    // A subnormal has integer bit 0 and is printed without an exponent.
    EXPECT_EQ(fmtDouble(doubleOf(1)), "+0m0x0000000000001");
    EXPECT_EQ(fmtDouble(doubleOf(UINT64_C(0x800fffffffffffff))), "-0m0xfffffffffffff");
    EXPECT_EQ(fmtDouble(doubleOf(1), RTFMT_SPECIAL), "+0m0x0000000000001[SubN]");
    // Confirms that the -0.0 literal carries a sign bit, which a comparison with 0.0 could not
    // show.
    EXPECT_EQ(bitsOf(-0.0) >> 63, 1u);
}

TEST(StrFormatDouble, FixedBuffers)
{
    double const rd = 1.0;
    char szBuf[32];
    memset(szBuf, '#', sizeof(szBuf));
    EXPECT_EQ(RTStrFmtDouble(szBuf, 6, &rd, 0, 0, 0), ERR_BUFFER_OVERFLOW);
    EXPECT_STREQ(szBuf, "+1m0x");
    EXPECT_EQ(szBuf[6], '#');
    memset(szBuf, '#', sizeof(szBuf));
    EXPECT_EQ(RTStrFmtDouble(szBuf, 0, &rd, 0, 0, 0), ERR_BUFFER_OVERFLOW);
    EXPECT_EQ(szBuf[0], '#');
    // The text has 20 characters: 5 up to the x, 13 digits, the caret and one exponent digit. Size
    // 21 is therefore the smallest that succeeds.
    EXPECT_EQ(RTStrFmtDouble(szBuf, 21, &rd, 0, 0, 0), 20);
    EXPECT_STREQ(szBuf, "+1m0x0000000000000^0");
    EXPECT_EQ(RTStrFmtDouble(szBuf, 20, &rd, 0, 0, 0), ERR_BUFFER_OVERFLOW);
    EXPECT_STREQ(szBuf, "+1m0x0000000000000^");
}

} // namespace
