/*
 * Checks the narrow string helpers for bounded copy and append, comparison, skipping of blanks and
 * substring search. The tests loop over tables that pair inputs with expected results, followed by
 * single checks for cases that do not fit a row. Copy and append fill the buffer with 'X'
 * beforehand, so a stray write behind the given size shows up.
 */
#include <gtest/gtest.h>
#include <pryx/string.h>
#include <pryx/err.h>

#include <cstring>
#include <string>

namespace {

TEST(StrCopySized, Cases)
{
    // cbDst counts the terminator: "abc" fits in 4 bytes, while 3 bytes keep "ab" plus the
    // terminator and report the overflow.
    struct { const char *pszSrc; size_t cbDst; int rc; const char *pszExpect; } const aCases[] = {
        { "abc", 4, SUCCESS, "abc" },
        { "abc", 100, SUCCESS, "abc" },
        { "abc", 3, ERR_BUFFER_OVERFLOW, "ab" },
        { "abc", 1, ERR_BUFFER_OVERFLOW, "" },
        { "", 1, SUCCESS, "" },
        { "a\xc3\xa9", 3, ERR_BUFFER_OVERFLOW, "a\xc3" }, // cut at a byte boundary
    };
    for (const auto &c : aCases)
    {
        char szBuf[128];
        memset(szBuf, 'X', sizeof(szBuf));
        EXPECT_EQ(RTStrCopySized(szBuf, c.cbDst, c.pszSrc), c.rc) << c.pszSrc << " into " << c.cbDst;
        EXPECT_STREQ(szBuf, c.pszExpect);
        // The index stays inside szBuf because cbDst is at most 100 here; a row with 128 or more
        // would read past the array.
        EXPECT_EQ(szBuf[c.cbDst], 'X') << "nothing written behind the buffer";
    }
    char ch = 'X';
    // Size 0 leaves no room even for a terminator, so the single character has to stay untouched.
    EXPECT_EQ(RTStrCopySized(&ch, 0, "abc"), ERR_BUFFER_OVERFLOW);
    EXPECT_EQ(ch, 'X');
}

TEST(StrAppendSized, Cases)
{
    // cbDst is the size of the whole buffer, not the space left. With 6 bytes, "abc" leaves room
    // for two more characters and the terminator, giving "abcde".
    struct { const char *pszOld; const char *pszSrc; size_t cbDst; int rc; const char *pszExpect; } const aCases[] = {
        { "abc", "def", 7, SUCCESS, "abcdef" },
        { "abc", "def", 6, ERR_BUFFER_OVERFLOW, "abcde" },
        { "abc", "def", 4, ERR_BUFFER_OVERFLOW, "abc" },
        { "abc", "", 4, SUCCESS, "abc" },
        { "", "xyz", 4, SUCCESS, "xyz" },
        { "", "xyz", 1, ERR_BUFFER_OVERFLOW, "" },
    };
    for (const auto &c : aCases)
    {
        char szBuf[128];
        memset(szBuf, 'X', sizeof(szBuf));
        // The old text must go in after the fill, and each pszOld fits into cbDst with its
        // terminator, which is where the append begins.
        strcpy(szBuf, c.pszOld);
        EXPECT_EQ(RTStrAppendSized(szBuf, c.cbDst, c.pszSrc), c.rc) << c.pszOld << "+" << c.pszSrc << " in " << c.cbDst;
        EXPECT_STREQ(szBuf, c.pszExpect);
        EXPECT_EQ(szBuf[c.cbDst], 'X') << "nothing written behind the buffer";
    }

    // No terminator within the size: nothing is written.
    char achBuf[4] = { 'a', 'b', 'c', 'X' };
    EXPECT_EQ(RTStrAppendSized(achBuf, 3, "def"), ERR_INVALID_PARAMETER);
    EXPECT_EQ(memcmp(achBuf, "abcX", 4), 0);
    EXPECT_EQ(RTStrAppendSized(achBuf, 0, "def"), ERR_INVALID_PARAMETER);
    EXPECT_EQ(memcmp(achBuf, "abcX", 4), 0);
}

TEST(StrCompare, Cases)
{
    const char *psz = "same";
    // Expected values are exact, not just signs. At the end of the shorter string the terminator
    // takes part as 0, so "ab" against "abc" gives 0 - 'c'. For 0xc3 against 'e' the result is 195
    // - 101 = 94; signed bytes would make it negative.
    struct { const char *psz1; const char *psz2; int iExpect; } const aCases[] = {
        { nullptr, nullptr, 0 },
        { psz, psz, 0 },
        { nullptr, "", -1 },
        { "", nullptr, 1 },
        { "a", "b", -1 },
        { "b", "a", 1 },
        { "abc", "abc", 0 },
        { "abc", "abd", 'c' - 'd' },
        { "ab", "abc", -'c' },
        { "abc", "ab", 'c' },
        { "\xc3\xa9", "e", 0xc3 - 'e' }, // bytes compare as unsigned
        { "A", "a", 'A' - 'a' },
    };
    for (const auto &c : aCases)
        EXPECT_EQ(RTStrCompare(c.psz1, c.psz2), c.iExpect)
            << (c.psz1 ? c.psz1 : "<null>") << " vs " << (c.psz2 ? c.psz2 : "<null>");
}

// Reduces a result to -1, 0 or 1, so that the table below fixes the order of two strings but not
// the size of the difference.
int Sign(int i)
{
    return i < 0 ? -1 : i > 0 ? 1 : 0;
}

TEST(StrCaseCompareAscii, Cases)
{
    // '@' and '`' lie 0x20 apart just as 'A' and 'a' do, so that row catches folding by a bare bit
    // operation. The "\x80" literals are split because a hex escape would otherwise swallow the a,
    // b and c that follow.
    struct { const char *psz1; const char *psz2; int iSign; } const aCases[] = {
        { nullptr, nullptr, 0 },
        { nullptr, "", -1 },
        { "", nullptr, 1 },
        { "Setup.MSI", "setup.msi", 0 },
        { ".MSI", ".msi", 0 },
        { ".Msi", ".msi", 0 },
        { ".msi", ".MSI", 0 },
        { ".msix", ".msi", 1 },
        { ".ms", ".msi", -1 },
        { "\xc3\xa9", "e", 1 },       // code point from 0x80 up makes the first greater
        { "a\xc3\xa9", "a\xc3\xa9z", 1 }, // U+00E9 differs from the byte 0xC3
        { "abc", "ABD", -1 },
        { "[", "a", -1 },             // '[' is not folded: 0x5b < 0x61
        { "@", "`", -1 },
        { "Z", "z", 0 },
        { "\x80" "abc", "\x80" "abd", -1 }, // invalid UTF-8: byte-wise from there
        { "\x80" "ABC", "\x80" "abc", -1 }, // ... without folding
        { "a\xff", "a\xfe", 1 },
        { "a\xff", "A\xff", 0 },      // folding applies before the invalid byte
    };
    for (const auto &c : aCases)
        EXPECT_EQ(Sign(RTStrCaseCompareAscii(c.psz1, c.psz2)), c.iSign)
            << (c.psz1 ? c.psz1 : "<null>") << " vs " << (c.psz2 ? c.psz2 : "<null>");
    // The difference is taken after folding: -1 here, where the raw characters would give 65 - 98
    // = -33.
    EXPECT_EQ(RTStrCaseCompareAscii("A", "b"), 'a' - 'b');
}

TEST(StrSkipSpace, Cases)
{
    const char *psz = " \t\r\nx y";
    EXPECT_EQ(RTStrSkipSpace(psz), psz + 4);
    const char *pszAll = " \t\n\v\f\r";
    EXPECT_EQ(RTStrSkipSpace(pszAll), pszAll + 6) << "stops at the terminator";
    const char *pszNone = "x ";
    EXPECT_EQ(RTStrSkipSpace(pszNone), pszNone);
    const char *pszOther = "\x08\x0e\xa0";
    EXPECT_EQ(RTStrSkipSpace(pszOther), pszOther) << "only space and 0x09..0x0D are blank";
    char szMutable[] = "  z";
    char *pszResult = RTStrSkipSpace(szMutable);
    EXPECT_EQ(pszResult, szMutable + 2);
}

TEST(StrFind, Cases)
{
    const char *psz = "abcabd.msi";
    // off is the expected offset of the first hit, -1 for none. "abd" matches two characters at
    // offset 0, fails on the third and must still be found at 3.
    struct { const char *pszFind; ptrdiff_t off; } const aCases[] = {
        { "", 0 }, { "a", 0 }, { "abd", 3 }, { ".msi", 6 }, { "i", 9 }, { "msix", -1 }, { "x", -1 }, { "abcabd.msi!", -1 },
    };
    for (const auto &c : aCases)
    {
        const char *pszHit = RTStrFind(psz, c.pszFind);
        EXPECT_EQ(pszHit, c.off < 0 ? nullptr : psz + c.off) << c.pszFind;
    }
    const char *const pszNull = nullptr;
    EXPECT_EQ(RTStrFind(pszNull, "a"), nullptr);
    EXPECT_EQ(RTStrFind(psz, nullptr), nullptr);
    EXPECT_EQ(RTStrFind(pszNull, nullptr), nullptr);
    const char *pszEmpty = "";
    // An empty search text matches at the start even of an empty string, so the result is the
    // string itself and not null.
    EXPECT_EQ(RTStrFind(pszEmpty, ""), pszEmpty);
    EXPECT_EQ(RTStrFind(pszEmpty, "a"), nullptr);
}

} // namespace
