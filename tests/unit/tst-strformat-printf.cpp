// Front ends of the format engine: truncating, overflow-reporting and
// allocating.
#include <gtest/gtest.h>
#include <pryx/string.h>
#include <pryx/strformat.h>

#include <string.h>
#include <string>

namespace {

// Checks the front ends of one format engine by what they do when the text does not fit.
// RTStrPrintfTrunc cuts and returns the length stored, RTStrPrintfChk cuts and returns the negated
// size needed, and the allocating forms return a heap string that the tests hand to RTStrRelease.
// Formats with several pieces and long paddings move the cuts and the growth to different places.
// This constant is the tag passed with the allocations.
constexpr const char *g_pszTag = "tests/unit/tst-strformat-printf";

TEST(StrPrintfTrunc, CutsAtTheBufferSize)
{
    char szBuf[16];
    memset(szBuf, '#', sizeof(szBuf));
    EXPECT_EQ(RTStrPrintfTrunc(szBuf, 5, "abcdefg"), 4u);
    EXPECT_STREQ(szBuf, "abcd");
    EXPECT_EQ(szBuf[5], '#');

    memset(szBuf, '#', sizeof(szBuf));
    EXPECT_EQ(RTStrPrintfTrunc(szBuf, 0, "abcdefg"), 0u);
    EXPECT_EQ(szBuf[0], '#');

    EXPECT_EQ(RTStrPrintfTrunc(szBuf, 1, "abcdefg"), 0u);
    EXPECT_STREQ(szBuf, "");
    EXPECT_EQ(RTStrPrintfTrunc(szBuf, 8, "abcdefg"), 7u);
    EXPECT_STREQ(szBuf, "abcdefg");
    EXPECT_EQ(RTStrPrintfTrunc(szBuf, 8, ""), 0u);
    EXPECT_STREQ(szBuf, "");
}

TEST(StrPrintfTrunc, CutsAcrossPieces)
{
    // The full text has 14 characters, so these sizes move the cut through literal text, the
    // number, the percent sign and the string; even size 14 loses the last character.
    for (size_t cbBuf = 1; cbBuf <= 14; cbBuf++)
    {
        char szBuf[16];
        memset(szBuf, '#', sizeof(szBuf));
        std::string const strFull = "ab-12345-%-xyz";
        size_t const cch = RTStrPrintfTrunc(szBuf, cbBuf, "ab-%d-%%-%s", 12345, "xyz");
        EXPECT_EQ(cch, cbBuf - 1);
        EXPECT_EQ(std::string(szBuf), strFull.substr(0, cbBuf - 1));
        EXPECT_EQ(szBuf[cbBuf], '#');
    }
}

TEST(StrPrintfTrunc, MayCutInsideAUtf8Sequence)
{
    char szBuf[3];
    // The cut counts bytes, not characters: size 3 holds the a, the first byte of the two-byte
    // letter and the terminator.
    EXPECT_EQ(RTStrPrintfTrunc(szBuf, sizeof(szBuf), "a%s", "\xc3\xa9"), 2u);
    EXPECT_STREQ(szBuf, "a\xc3");
}

TEST(StrPrintfChk, ReportsTheSizeNeeded)
{
    char szBuf[16];
    memset(szBuf, '#', sizeof(szBuf));
    // The size needed includes the terminator, so 7 characters give -8.
    EXPECT_EQ(RTStrPrintfChk(szBuf, 5, "abcdefg"), -8);
    EXPECT_STREQ(szBuf, "abcd");
    EXPECT_EQ(szBuf[5], '#');

    EXPECT_EQ(RTStrPrintfChk(szBuf, 8, "abcdefg"), 7);
    EXPECT_STREQ(szBuf, "abcdefg");
    EXPECT_EQ(RTStrPrintfChk(szBuf, 7, "abcdefg"), -8);
    EXPECT_STREQ(szBuf, "abcdef");

    memset(szBuf, '#', sizeof(szBuf));
    EXPECT_EQ(RTStrPrintfChk(szBuf, 0, "abcdefg"), -8);
    EXPECT_EQ(szBuf[0], '#');
    // Even an empty text needs one byte, which keeps this failure distinct from the success value
    // 0.
    EXPECT_EQ(RTStrPrintfChk(szBuf, 0, ""), -1);
    EXPECT_EQ(szBuf[0], '#');
    EXPECT_EQ(RTStrPrintfChk(szBuf, 1, ""), 0);
    EXPECT_STREQ(szBuf, "");
    EXPECT_EQ(RTStrPrintfChk(szBuf, 1, "a"), -2);
    EXPECT_STREQ(szBuf, "");
}

TEST(StrPrintfChk, OverflowAcrossPieces)
{
    std::string const strFull = "ab-12345-%-xyz";
    for (size_t cbBuf = 1; cbBuf <= 16; cbBuf++)
    {
        char szBuf[20];
        memset(szBuf, '#', sizeof(szBuf));
        ptrdiff_t const cch = RTStrPrintfChk(szBuf, cbBuf, "ab-%d-%%-%s", 12345, "xyz");
        if (cbBuf > strFull.size())
        {
            EXPECT_EQ(cch, (ptrdiff_t)strFull.size());
            EXPECT_EQ(std::string(szBuf), strFull);
        }
        else
        {
            // Sizes 1 to 14 give the same -15: the result depends on the full text and not on
            // where the cut fell.
            EXPECT_EQ(cch, -(ptrdiff_t)(strFull.size() + 1)) << cbBuf;
            EXPECT_EQ(std::string(szBuf), strFull.substr(0, cbBuf - 1)) << cbBuf;
        }
        EXPECT_EQ(szBuf[cbBuf], '#');
    }
}

// The way the installer assembles its property string: append until a
// negative result says the buffer is too small.
TEST(StrPrintfChk, AppendingUntilFull)
{
    char szBuf[24];
    size_t off = 0;
    ptrdiff_t cch = 0;
    int i = 0;
    for (; i < 10; i++)
    {
        // The first piece has 6 characters and later ones 7 with their space, so off reaches 20
        // after three rounds. The 4 bytes left cannot take the fourth piece.
        cch = RTStrPrintfChk(&szBuf[off], sizeof(szBuf) - off, "%sP%d=\"v\"", off ? " " : "", i);
        if (cch < 0)
            break;
        off += (size_t)cch;
    }
    EXPECT_LT(cch, 0);
    EXPECT_EQ(i, 3);
    // The failed call did not advance off, so it still marks the end of the last whole piece; the
    // 3 characters after it are a cut remainder.
    EXPECT_EQ(std::string(szBuf).substr(0, off), "P0=\"v\" P1=\"v\" P2=\"v\"");
    EXPECT_EQ(strlen(szBuf), sizeof(szBuf) - 1);
}

TEST(StrPrintfAlloc, SmallText)
{
    // Starts as a bogus address, so the string check can work only if the call stores its own
    // pointer.
    char *psz = (char *)1;
    EXPECT_EQ(RTStrPrintfAlloc(&psz, g_pszTag, "x=%d, s=%s", 42, "str"), 11);
    ASSERT_NE(psz, nullptr);
    EXPECT_STREQ(psz, "x=42, s=str");
    RTStrRelease(psz);

    // An empty text still yields an allocated string that has to be released.
    EXPECT_EQ(RTStrPrintfAlloc(&psz, g_pszTag, ""), 0);
    ASSERT_NE(psz, nullptr);
    EXPECT_STREQ(psz, "");
    RTStrRelease(psz);
}

// Supplies the va_list that RTStrPrintfAllocV takes; the caller releases the string.
ptrdiff_t allocV(char **ppsz, const char *pszFormat, ...)
{
    va_list va;
    va_start(va, pszFormat);
    ptrdiff_t const cch = RTStrPrintfAllocV(ppsz, pszFormat, va, g_pszTag);
    va_end(va);
    return cch;
}

TEST(StrPrintfAlloc, TextsAroundTheStackBuffer)
{
    // The lengths lie on either side of 2048 and 8192, where the terminator decides: 2047
    // characters need 2048 bytes.
    for (size_t cchText : {2046u, 2047u, 2048u, 2049u, 5000u, 8191u, 8192u, 70000u})
    {
        std::string const strText(cchText, 'q');
        char *psz = nullptr;
        EXPECT_EQ(allocV(&psz, "%s", strText.c_str()), (ptrdiff_t)cchText);
        ASSERT_NE(psz, nullptr);
        EXPECT_EQ(strlen(psz), cchText);
        EXPECT_EQ(std::string(psz), strText);
        RTStrRelease(psz);
    }
}

TEST(StrPrintfAlloc, GrowsInManySmallSteps)
{
    // Each padding space is a call of its own, so the buffer doubles often.
    char *psz = nullptr;
    // The field is cchPad - 1 spaces and the x, so after the opening bracket the x lands at index
    // cchPad.
    size_t const cchPad = 3 * 1024 * 1024 + 17;
    EXPECT_EQ(allocV(&psz, "<%*s>", (int)cchPad, "x"), (ptrdiff_t)cchPad + 2);
    ASSERT_NE(psz, nullptr);
    EXPECT_EQ(psz[0], '<');
    EXPECT_EQ(psz[cchPad - 1], ' ');
    EXPECT_EQ(psz[cchPad], 'x');
    EXPECT_EQ(psz[cchPad + 1], '>');
    EXPECT_EQ(psz[cchPad + 2], '\0');
    RTStrRelease(psz);
}

TEST(StrPrintfAlloc, TextBeforeAndAfterALargePiece)
{
    std::string const strBig(3 * 1024 * 1024, 'b');
    char *psz = nullptr;
    // This text must survive when the buffer grows for the large piece after it.
    std::string const strHead(1500, 'h');
    EXPECT_EQ(allocV(&psz, "%s%s%s", strHead.c_str(), strBig.c_str(), "tail"),
              (ptrdiff_t)(strHead.size() + strBig.size() + 4));
    ASSERT_NE(psz, nullptr);
    EXPECT_EQ(std::string(psz), strHead + strBig + "tail");
    RTStrRelease(psz);
}

} // namespace
