/*
 * Exercises UTF-16 decoding, conversion to UTF-8 and back, and the allocation of UTF-16 strings. A
 * table of boundary code points and broken sequences drives the parameterised tests; later tests
 * cover length limits, caller buffers, random strings checked against a small model, and resizing.
 * The output pointer of the Ex converters is also an input: with a nonzero size it names the
 * caller's buffer, or is null to request a block. Strings obtained from the library are handed
 * back with RTStrRelease, so the pointer is reset before it serves again.
 */
#include <gtest/gtest.h>
#include <pryx/utf16.h>
#include <pryx/err.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const char *const g_pszTag = "tests/unit/tst-utf16";

// A heap copy of exactly cwc units without a terminator, so that the address
// sanitizer reports any read behind a given length.
std::unique_ptr<RTUTF16[]> ExactCopy(const std::u16string &str)
{
    // An empty string still gets one unit, which stays uninitialised because nothing is copied
    // into it.
    std::unique_ptr<RTUTF16[]> p(new RTUTF16[str.size() ? str.size() : 1]);
    memcpy(p.get(), str.data(), str.size() * sizeof(RTUTF16));
    return p;
}

// Exchanges the two bytes of a unit, so 0xd83d becomes 0x3dd8. The shift is done in int, and the
// cast drops the bits above 16.
RTUTF16 Swap(RTUTF16 wc)
{
    return (RTUTF16)((wc << 8) | (wc >> 8));
}

// One code point (or one failing unit) per case, in front of a terminator or
// of the unit that the case names.
struct UTF16CASE
{
    const char *pszName;
    std::u16string strUnits;
    int rc;
    RTUNICP uCp;       // what RTUtf16DecodeCp gives
    // A failing sequence consumes one unit only. In "high then high" the second unit forms a valid
    // pair with the third, and skipping two would lose it.
    size_t cwcMove;    // units the decoder consumes
    const char *pszUtf8; // UTF-8 of the whole string when rc is SUCCESS
};

// The rows sit on both sides of the UTF-8 length borders (7F/80, 7FF/800, FFFD/10000) and of the
// surrogate range (D7FF/E000). U+0000 needs the counted constructor, since building from a literal
// would stop at the zero and give an empty string. U+1F600 comes from its pair as 0x10000 + (0x3d
// << 10) + 0x200.
const UTF16CASE g_aCorpus[] = {
    { "U+0000", std::u16string(1, u'\0'), SUCCESS, 0, 1, "" },
    { "U+0041", u"\x0041", SUCCESS, 0x41, 1, "A" },
    { "U+007F", u"\x007f", SUCCESS, 0x7f, 1, "\x7f" },
    { "U+0080", u"\x0080", SUCCESS, 0x80, 1, "\xc2\x80" },
    { "U+00E9", u"\x00e9", SUCCESS, 0xe9, 1, "\xc3\xa9" },
    { "U+07FF", u"\x07ff", SUCCESS, 0x7ff, 1, "\xdf\xbf" },
    { "U+0800", u"\x0800", SUCCESS, 0x800, 1, "\xe0\xa0\x80" },
    { "U+D7FF", u"\xd7ff", SUCCESS, 0xd7ff, 1, "\xed\x9f\xbf" },
    { "U+E000", u"\xe000", SUCCESS, 0xe000, 1, "\xee\x80\x80" },
    { "U+FFFD", u"\xfffd", SUCCESS, 0xfffd, 1, "\xef\xbf\xbd" },
    { "U+FFFE", u"\xfffe", ERR_NONCHARACTER_CODE_POINT, RTCP_INVALID, 1, nullptr },
    { "U+FFFF", u"\xffff", ERR_NONCHARACTER_CODE_POINT, RTCP_INVALID, 1, nullptr },
    { "U+10000", u"\xd800\xdc00", SUCCESS, 0x10000, 2, "\xf0\x90\x80\x80" },
    { "U+1F600", u"\xd83d\xde00", SUCCESS, 0x1f600, 2, "\xf0\x9f\x98\x80" },
    { "U+10FFFF", u"\xdbff\xdfff", SUCCESS, 0x10ffff, 2, "\xf4\x8f\xbf\xbf" },
    { "high then A", u"\xd800\x0041", ERR_INVALID_UTF16, RTCP_INVALID, 1, nullptr },
    { "high then high", u"\xd800\xd800\xdc00", ERR_INVALID_UTF16, RTCP_INVALID, 1, nullptr },
    { "high at end", u"\xdbff", ERR_INVALID_UTF16, RTCP_INVALID, 1, nullptr },
    { "lone low DC00", u"\xdc00", ERR_INVALID_UTF16, RTCP_INVALID, 1, nullptr },
    { "lone low DFFF", u"\xdfff", ERR_INVALID_UTF16, RTCP_INVALID, 1, nullptr },
    { "low then high", u"\xdc00\xd800", ERR_INVALID_UTF16, RTCP_INVALID, 1, nullptr },
};

class Utf16Corpus : public testing::TestWithParam<UTF16CASE> {};

TEST_P(Utf16Corpus, Decode)
{
    const UTF16CASE &c = GetParam();
    // The decoder moves pwsz itself, so the distance from the start tells how much it consumed.
    // The terminator behind the string is what follows the high surrogate in "high at end".
    PCRTUTF16 pwsz = c.strUnits.c_str();
    RTUNICP uCp = 0;
    EXPECT_EQ(RTUtf16DecodeCp(&pwsz, &uCp), c.rc);
    EXPECT_EQ(uCp, c.uCp);
    EXPECT_EQ((size_t)(pwsz - c.strUnits.c_str()), c.cwcMove);

    // On a little-endian host the swapped units are the big-endian form of the same text, so code,
    // code point and distance must all match the first run.
    std::u16string strBE;
    for (char16_t wc : c.strUnits)
        strBE += (char16_t)Swap(wc);
    pwsz = strBE.c_str();
    uCp = 0;
    EXPECT_EQ(RTUtf16BEDecodeCp(&pwsz, &uCp), c.rc);
    EXPECT_EQ(uCp, c.uCp);
    EXPECT_EQ((size_t)(pwsz - strBE.c_str()), c.cwcMove);
}

TEST_P(Utf16Corpus, ToUtf8)
{
    const UTF16CASE &c = GetParam();
    size_t cch = 0;
    EXPECT_EQ(RTUtf16CalcUtf8Length(c.strUnits.c_str(), RTSTR_MAX, &cch), c.rc);
    // The start value is a dummy address that is never dereferenced. It makes the null check for
    // failing rows meaningful: the converter itself has to clear the pointer.
    char *psz = (char *)(uintptr_t)0x1234;
    EXPECT_EQ(RTUtf16ToUtf8(c.strUnits.c_str(), &psz, g_pszTag), c.rc);
    if (c.rc == SUCCESS)
    {
        ASSERT_NE(psz, nullptr);
        EXPECT_STREQ(psz, c.pszUtf8);
        EXPECT_EQ(cch, strlen(c.pszUtf8));

        PRTUTF16 pwszBack = nullptr;
        EXPECT_EQ(RTStrToUtf16(psz, &pwszBack, g_pszTag), SUCCESS);
        // Going through c_str() cuts the U+0000 row down to an empty string, which is also what
        // the conversion produces for it.
        EXPECT_TRUE(std::u16string(pwszBack) == std::u16string(c.strUnits.c_str()));
        RTStrRelease(pwszBack);
    }
    else
    {
        EXPECT_EQ(psz, nullptr);
        // The length calculation marks a failure with RTSTR_MAX, not with 0, which is the valid
        // length of an empty string.
        EXPECT_EQ(cch, RTSTR_MAX);
    }
    RTStrRelease(psz);

    // Bounded by the exact length, with no terminator behind it.
    if (!c.strUnits.empty() && c.strUnits[0])
    {
        auto pExact = ExactCopy(c.strUnits);
        psz = nullptr;
        EXPECT_EQ(RTUtf16ToUtf8Ex(pExact.get(), c.strUnits.size(), &psz, 0, &cch, g_pszTag), c.rc);
        if (c.rc == SUCCESS)
        {
            EXPECT_STREQ(psz, c.pszUtf8);
        }
        RTStrRelease(psz);
    }
}

INSTANTIATE_TEST_SUITE_P(Boundaries, Utf16Corpus, testing::ValuesIn(g_aCorpus),
                         [](const testing::TestParamInfo<UTF16CASE> &info)
                         {
                             // Google Test accepts only letters, digits and underscores in
                             // parameter names, so "U+0041" becomes "U_0041". Names must also stay
                             // distinct after the replacement, which matters when adding rows. The
                             // cast is needed because isalnum is undefined for negative char
                             // values.
                             std::string str;
                             for (const char *pch = info.param.pszName; *pch; pch++)
                                 str += isalnum((unsigned char)*pch) ? *pch : '_';
                             return str;
                         });

TEST(Utf16Length, NullAndStrings)
{
    EXPECT_EQ(RTUtf16Length(nullptr), 0u);
    EXPECT_EQ(RTUtf16Length(u""), 0u);
    EXPECT_EQ(RTUtf16Length(u"abc"), 3u);
    // Counts units, not code points, so one surrogate pair gives 2.
    EXPECT_EQ(RTUtf16Length(u"\xd83d\xde00"), 2u);
}

TEST(Utf16ToUtf8Ex, LengthLimitAndSurrogatePairs)
{
    // The limit ends the string; a pair cut by it is invalid even though the
    // low half lies behind the limit.
    std::u16string str = u"a\xd83d\xde00z";
    auto pExact = ExactCopy(str);
    char *psz = nullptr;
    size_t cch = 0;
    EXPECT_EQ(RTUtf16ToUtf8Ex(pExact.get(), 1, &psz, 0, &cch, g_pszTag), SUCCESS);
    EXPECT_STREQ(psz, "a");
    EXPECT_EQ(cch, 1u);
    RTStrRelease(psz);

    psz = nullptr;
    EXPECT_EQ(RTUtf16ToUtf8Ex(pExact.get(), 2, &psz, 0, &cch, g_pszTag), ERR_INVALID_UTF16);
    EXPECT_EQ(psz, nullptr);
    EXPECT_EQ(RTUtf16CalcUtf8Length(pExact.get(), 2, &cch), ERR_INVALID_UTF16);
    EXPECT_EQ(cch, RTSTR_MAX);

    // A limit of 3 takes in the whole pair but not the 'z': one byte for 'a' and four for the pair
    // make 5.
    EXPECT_EQ(RTUtf16ToUtf8Ex(pExact.get(), 3, &psz, 0, &cch, g_pszTag), SUCCESS);
    EXPECT_STREQ(psz, "a\xf0\x9f\x98\x80");
    EXPECT_EQ(cch, 5u);
    RTStrRelease(psz);

    // A 0 unit inside the limit ends the string early.
    const RTUTF16 awc[] = { u'a', u'b', 0, 0xdc00 };
    psz = nullptr;
    // The 0xdc00 behind the zero would fail as a lone low surrogate, so SUCCESS shows that
    // decoding stopped before it.
    EXPECT_EQ(RTUtf16ToUtf8Ex(awc, 4, &psz, 0, &cch, g_pszTag), SUCCESS);
    EXPECT_STREQ(psz, "ab");
    RTStrRelease(psz);
}

TEST(Utf16ToUtf8Ex, CallerBufferAndAllocation)
{
    const RTUTF16 *pwszText = u"x\x00e9\x20ac\xd83d\xde00"; // 1 + 2 + 3 + 4 bytes
    char achBuf[16];

    memset(achBuf, 0x55, sizeof(achBuf));
    char *psz = achBuf;
    size_t cch = 0;
    // 11 is the exact fit: 10 bytes of text and the terminator. achBuf[11] is therefore the first
    // byte that must keep its fill.
    EXPECT_EQ(RTUtf16ToUtf8Ex(pwszText, RTSTR_MAX, &psz, 11, &cch, g_pszTag), SUCCESS);
    EXPECT_EQ(psz, achBuf);
    EXPECT_EQ(cch, 10u);
    EXPECT_STREQ(achBuf, "x\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
    EXPECT_EQ(achBuf[11], 0x55);

    memset(achBuf, 0x55, sizeof(achBuf));
    cch = 0;
    // 10 bytes would hold the text but not its terminator. The length is still reported, so a
    // caller can retry with cch + 1 bytes.
    EXPECT_EQ(RTUtf16ToUtf8Ex(pwszText, RTSTR_MAX, &psz, 10, &cch, g_pszTag), ERR_BUFFER_OVERFLOW);
    EXPECT_EQ(cch, 10u);
    EXPECT_EQ(psz, achBuf);
    for (char ch : achBuf)
        ASSERT_EQ(ch, 0x55) << "nothing is written on overflow";

    // The value 99 shows that the call really resets the length to 0 on invalid input, unlike on
    // overflow, where the needed length is known.
    cch = 99;
    const RTUTF16 awcBad[] = { u'a', 0xffff, 0 };
    EXPECT_EQ(RTUtf16ToUtf8Ex(awcBad, RTSTR_MAX, &psz, sizeof(achBuf), &cch, g_pszTag), ERR_NONCHARACTER_CODE_POINT);
    EXPECT_EQ(psz, achBuf);
    // The valid 'a' in front of the bad unit must not reach the buffer either.
    EXPECT_EQ(achBuf[0], 0x55);
    EXPECT_EQ(cch, 0u);

    // Size 0 allocates even with a pointer given; a larger size is honoured.
    psz = achBuf;
    EXPECT_EQ(RTUtf16ToUtf8Ex(pwszText, RTSTR_MAX, &psz, 0, &cch, g_pszTag), SUCCESS);
    ASSERT_NE(psz, nullptr);
    EXPECT_NE(psz, achBuf);
    EXPECT_STREQ(psz, "x\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
    RTStrRelease(psz);

    psz = nullptr;
    EXPECT_EQ(RTUtf16ToUtf8Ex(pwszText, RTSTR_MAX, &psz, 100, &cch, g_pszTag), SUCCESS);
    ASSERT_NE(psz, nullptr);
    psz[99] = '\0'; // the block holds the 100 bytes asked for
    EXPECT_STREQ(psz, "x\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
    RTStrRelease(psz);

    psz = achBuf;
    EXPECT_EQ(RTUtf16ToUtf8Ex(awcBad, RTSTR_MAX, &psz, 0, &cch, g_pszTag), ERR_NONCHARACTER_CODE_POINT);
    // When the call is to allocate, a failure clears the pointer; with a caller's buffer, as
    // above, the pointer stays as it was.
    EXPECT_EQ(psz, nullptr);

    psz = nullptr;
    EXPECT_EQ(RTUtf16ToUtf8Ex(u"", RTSTR_MAX, &psz, 0, &cch, g_pszTag), SUCCESS);
    ASSERT_NE(psz, nullptr);
    EXPECT_STREQ(psz, "");
    EXPECT_EQ(cch, 0u);
    RTStrRelease(psz);
}

TEST(Utf16ToUtf8, RandomUnitsRoundTrip)
{
    // Units drawn around every boundary. A string converts exactly when every
    // high surrogate is followed by a low one, no low surrogate stands alone
    // and no FFFE/FFFF occurs; what converts must come back unchanged.
    static const RTUTF16 s_awcPool[] = { 0x0001, 0x0041, 0x007f, 0x0080, 0x07ff, 0x0800, 0xd7ff, 0xd800,
                                         0xdbff, 0xdc00, 0xdfff, 0xe000, 0xfffd, 0xfffe, 0xffff };
    // The fixed seed gives the same sequence on every run, so an iteration number printed by a
    // failure can be reproduced.
    std::mt19937 rng(20240611);
    for (int iIter = 0; iIter < 20000; iIter++)
    {
        std::u16string str;
        // Lengths run from 0 to 11, so empty strings occur too. The pool holds no zero unit, hence
        // c_str() ends exactly at str.size() and the lengths can be compared later.
        size_t const cwc = rng() % 12;
        for (size_t i = 0; i < cwc; i++)
            str += (char16_t)s_awcPool[rng() % RT_ELEMENTS(s_awcPool)];

        bool fValid = true;
        size_t cchExpect = 0;
        for (size_t i = 0; i < str.size() && fValid; i++)
        {
            unsigned const u = str[i];
            if (u >= 0xd800 && u <= 0xdbff)
            {
                // The size check comes first so that a high surrogate in last place never looks at
                // a following unit.
                fValid = i + 1 < str.size() && str[i + 1] >= 0xdc00 && str[i + 1] <= 0xdfff;
                // A pair takes four bytes. Adding them for a broken pair does no harm, because
                // cchExpect is read only for valid strings.
                cchExpect += 4;
                // Skips the low half, which the next round would otherwise take for a lone
                // surrogate.
                i++;
            }
            else if ((u >= 0xdc00 && u <= 0xdfff) || u >= 0xfffe)
                fValid = false;
            else
                cchExpect += u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        }

        char *psz = nullptr;
        size_t cch = 0;
        int rc = RTUtf16ToUtf8Ex(str.c_str(), RTSTR_MAX, &psz, 0, &cch, g_pszTag);
        // Only success or failure is compared, since the model does not track which error comes
        // first. ASSERT ends the test at the first mismatch instead of reporting up to 20000 of
        // them.
        ASSERT_EQ(RT_SUCCESS(rc), fValid) << iIter;
        if (!fValid)
        {
            ASSERT_EQ(psz, nullptr);
            continue;
        }
        ASSERT_EQ(cch, cchExpect);
        ASSERT_EQ(strlen(psz), cchExpect);
        ASSERT_EQ(RTUtf8Validate(psz, RTSTR_MAX, 0), SUCCESS);
        PRTUTF16 pwszBack = nullptr;
        size_t cwcBack = 0;
        ASSERT_EQ(RTStrToUtf16Ex(psz, RTSTR_MAX, &pwszBack, 0, &cwcBack, g_pszTag), SUCCESS);
        ASSERT_EQ(cwcBack, str.size());
        ASSERT_TRUE(std::u16string(pwszBack) == str) << iIter;
        RTStrRelease(pwszBack);
        RTStrRelease(psz);
    }
}

TEST(Utf16Alloc, AllocateDuplicateResize)
{
    // Sizes are in bytes and are rounded up to whole units, with one unit as the minimum: 3 bytes
    // give 2 units, 0 bytes give 1.
    struct { size_t cb; size_t cwcUsable; } const aSizes[] = { { 0, 1 }, { 1, 1 }, { 2, 1 }, { 3, 2 }, { 8, 4 } };
    for (const auto &s : aSizes)
    {
        PRTUTF16 pwsz = RTUtf16Allocate(s.cb, g_pszTag);
        ASSERT_NE(pwsz, nullptr) << s.cb;
        EXPECT_EQ(pwsz[0], 0);
        pwsz[s.cwcUsable - 1] = 0; // the rounded-up size is really there
        RTStrRelease(pwsz);
    }
    EXPECT_EQ(RTUtf16Allocate(RTSTR_MAX, g_pszTag), nullptr);

    PRTUTF16 pwszDup = RTUtf16Duplicate(u"ab\xd83d\xde00", g_pszTag);
    ASSERT_NE(pwszDup, nullptr);
    EXPECT_TRUE(std::u16string(pwszDup) == u"ab\xd83d\xde00");

    // Shrinking to 3 bytes keeps two units, the last one being the terminator.
    EXPECT_EQ(RTUtf16Resize(&pwszDup, 3, g_pszTag), SUCCESS);
    ASSERT_NE(pwszDup, nullptr);
    EXPECT_TRUE(std::u16string(pwszDup) == u"a");
    // 32 bytes are 16 units, so index 15 checked below is the last one and has to be zero after
    // growing.
    EXPECT_EQ(RTUtf16Resize(&pwszDup, 32, g_pszTag), SUCCESS);
    EXPECT_TRUE(std::u16string(pwszDup) == u"a");
    EXPECT_EQ(pwszDup[15], 0);
    // Resizing to 0 frees the string and clears the pointer, which is why no release follows.
    EXPECT_EQ(RTUtf16Resize(&pwszDup, 0, g_pszTag), SUCCESS);
    EXPECT_EQ(pwszDup, nullptr);

    PRTUTF16 pwszNew = nullptr;
    // A null pointer makes the resize act as an allocation. 5 bytes round up to 3 units, so index
    // 2 is the last one.
    EXPECT_EQ(RTUtf16Resize(&pwszNew, 5, g_pszTag), SUCCESS);
    ASSERT_NE(pwszNew, nullptr);
    EXPECT_EQ(pwszNew[0], 0);
    EXPECT_EQ(pwszNew[2], 0);
    RTStrRelease(pwszNew);
    // The block was just released; without this reset the next call would be given a dangling
    // pointer to resize.
    pwszNew = nullptr;
    EXPECT_EQ(RTUtf16Resize(&pwszNew, RTSTR_MAX, g_pszTag), ERR_NO_STR_MEMORY);
    EXPECT_EQ(pwszNew, nullptr);
}

} // namespace
