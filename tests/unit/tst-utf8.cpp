/*
 * Pins down how the string library checks, decodes, encodes and converts UTF-8. A table of byte
 * sequences drives the parameterized tests, which run each sequence alone, bounded by its exact
 * length, and between stretches of valid text at many offsets. Separate tests cover flags, buffer
 * sizes, allocation and stepping back over text. A last group compares the block-wise conversions
 * on pseudo-random input with a slow reference built on the scalar decoder. Out-parameters and
 * buffers are mostly filled with junk beforehand, so a value the library failed to write, or wrote
 * where it must not, shows up.
 */
#include <gtest/gtest.h>
#include <pryx/string.h>
#include <pryx/err.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const char *const g_pszTag = "tests/unit/tst-utf8";

// A heap copy of exactly cb bytes without a terminator, so that the address
// sanitizer reports any read behind a given length.
std::unique_ptr<char[]> ExactCopy(const char *pach, size_t cb)
{
    // A length of 0 still gets a block of one byte, which stays uninitialised because the copy
    // then moves nothing.
    std::unique_ptr<char[]> p(new char[cb ? cb : 1]);
    memcpy(p.get(), pach, cb);
    return p;
}

// Takes the length from the terminator, so it also relies on the conversion having written one.
// The result is a copy; the caller still has to release pwsz.
std::u16string ToU16(PCRTUTF16 pwsz)
{
    return std::u16string(pwsz, RTUtf16Length(pwsz));
}

// One sequence per case. uValue is the value the bytes spell when they are
// well-formed (surrogates and non-characters included), RTCP_INVALID when not.
struct UTF8CASE
{
    // Becomes part of the test name with each character that is not a letter or digit turned into
    // an underscore, so names must still differ after that.
    const char *pszName;
    // The tests measure this with strlen, so a sequence cannot contain a NUL. U+0000 is therefore
    // the empty string, and the tests treat a length of 0 as that special case.
    const char *pszBytes;
    int rcDecode;      // RTUtf8Validate, RTUtf8DecodeCp, RTUtf8CountCps
    // The encoder test needs this value even where decoding is refused: for U+D800 the decoder
    // yields RTCP_INVALID, while the encoder must still produce ed a0 80.
    RTUNICP uValue;
    // Differs from rcDecode only for values above 0x10ffff, which decode well but have no UTF-16
    // form.
    int rcUtf16;       // RTStrToUtf16, RTUtf8CalcUtf16Length
    // Null in exactly the rows whose rcUtf16 is an error, so test rcUtf16 before building a string
    // from it.
    const char16_t *pwszUtf16;
};

// Rows sit on both sides of each limit: the lowest and highest value of a length, the edges of the
// surrogate range, and the overlong forms just below each minimum. For example e2 82 ac spells 0x2
// << 12 | 0x02 << 6 | 0x2c = 0x20ac, while c1 bf spells 0x7f, which fits in one byte and so is
// invalid.
const UTF8CASE g_aCorpus[] = {
    { "U+0000", "", SUCCESS, 0x0, SUCCESS, u"" },
    { "U+0001", "\x01", SUCCESS, 0x1, SUCCESS, u"\x0001" },
    { "U+007F", "\x7f", SUCCESS, 0x7f, SUCCESS, u"\x007f" },
    { "U+0080", "\xc2\x80", SUCCESS, 0x80, SUCCESS, u"\x0080" },
    { "U+00E9", "\xc3\xa9", SUCCESS, 0xe9, SUCCESS, u"\x00e9" },
    { "U+07FF", "\xdf\xbf", SUCCESS, 0x7ff, SUCCESS, u"\x07ff" },
    { "U+0800", "\xe0\xa0\x80", SUCCESS, 0x800, SUCCESS, u"\x0800" },
    { "U+20AC", "\xe2\x82\xac", SUCCESS, 0x20ac, SUCCESS, u"\x20ac" },
    { "U+D7FF", "\xed\x9f\xbf", SUCCESS, 0xd7ff, SUCCESS, u"\xd7ff" },
    { "U+D800", "\xed\xa0\x80", ERR_SURROGATE_CODE_POINT, 0xd800, ERR_SURROGATE_CODE_POINT, nullptr },
    { "U+DBFF", "\xed\xaf\xbf", ERR_SURROGATE_CODE_POINT, 0xdbff, ERR_SURROGATE_CODE_POINT, nullptr },
    { "U+DC00", "\xed\xb0\x80", ERR_SURROGATE_CODE_POINT, 0xdc00, ERR_SURROGATE_CODE_POINT, nullptr },
    { "U+DFFF", "\xed\xbf\xbf", ERR_SURROGATE_CODE_POINT, 0xdfff, ERR_SURROGATE_CODE_POINT, nullptr },
    { "U+E000", "\xee\x80\x80", SUCCESS, 0xe000, SUCCESS, u"\xe000" },
    { "U+FDD0", "\xef\xb7\x90", SUCCESS, 0xfdd0, SUCCESS, u"\xfdd0" },
    { "U+FFFD", "\xef\xbf\xbd", SUCCESS, 0xfffd, SUCCESS, u"\xfffd" },
    { "U+FFFE", "\xef\xbf\xbe", ERR_NONCHARACTER_CODE_POINT, 0xfffe, ERR_NONCHARACTER_CODE_POINT, nullptr },
    { "U+FFFF", "\xef\xbf\xbf", ERR_NONCHARACTER_CODE_POINT, 0xffff, ERR_NONCHARACTER_CODE_POINT, nullptr },
    { "U+10000", "\xf0\x90\x80\x80", SUCCESS, 0x10000, SUCCESS, u"\xd800\xdc00" },
    { "U+1F600", "\xf0\x9f\x98\x80", SUCCESS, 0x1f600, SUCCESS, u"\xd83d\xde00" },
    { "U+1FFFE", "\xf0\x9f\xbf\xbe", SUCCESS, 0x1fffe, SUCCESS, u"\xd83f\xdffe" },
    { "U+10FFFF", "\xf4\x8f\xbf\xbf", SUCCESS, 0x10ffff, SUCCESS, u"\xdbff\xdfff" },
    { "U+110000", "\xf4\x90\x80\x80", SUCCESS, 0x110000, ERR_CODE_POINT_TOO_BIG, nullptr },
    { "U+1FFFFF", "\xf7\xbf\xbf\xbf", SUCCESS, 0x1fffff, ERR_CODE_POINT_TOO_BIG, nullptr },
    { "5-byte min", "\xf8\x88\x80\x80\x80", SUCCESS, 0x200000, ERR_CODE_POINT_TOO_BIG, nullptr },
    { "5-byte max", "\xfb\xbf\xbf\xbf\xbf", SUCCESS, 0x3ffffff, ERR_CODE_POINT_TOO_BIG, nullptr },
    { "6-byte min", "\xfc\x84\x80\x80\x80\x80", SUCCESS, 0x4000000, ERR_CODE_POINT_TOO_BIG, nullptr },
    { "6-byte max", "\xfd\xbf\xbf\xbf\xbf\xbf", SUCCESS, 0x7fffffff, ERR_CODE_POINT_TOO_BIG, nullptr },
    { "overlong NUL", "\xc0\x80", ERR_INVALID_UTF8, RTCP_INVALID, ERR_INVALID_UTF8, nullptr },
    { "overlong 2-byte max", "\xc1\xbf", ERR_INVALID_UTF8, RTCP_INVALID, ERR_INVALID_UTF8, nullptr },
    { "overlong 3-byte NUL", "\xe0\x80\x80", ERR_INVALID_UTF8, RTCP_INVALID, ERR_INVALID_UTF8, nullptr },
    { "overlong 3-byte max", "\xe0\x9f\xbf", ERR_INVALID_UTF8, RTCP_INVALID, ERR_INVALID_UTF8, nullptr },
    { "overlong 4-byte NUL", "\xf0\x80\x80\x80", ERR_INVALID_UTF8, RTCP_INVALID, ERR_INVALID_UTF8, nullptr },
    { "overlong 4-byte max", "\xf0\x8f\xbf\xbf", ERR_INVALID_UTF8, RTCP_INVALID, ERR_INVALID_UTF8, nullptr },
    { "overlong 5-byte", "\xf8\x87\xbf\xbf\xbf", ERR_INVALID_UTF8, RTCP_INVALID, ERR_INVALID_UTF8, nullptr },
    { "overlong 6-byte", "\xfc\x83\xbf\xbf\xbf\xbf", ERR_INVALID_UTF8, RTCP_INVALID, ERR_INVALID_UTF8, nullptr },
    { "lead FE", "\xfe\x80\x80\x80\x80\x80\x80", ERR_INVALID_UTF8, RTCP_INVALID, ERR_INVALID_UTF8, nullptr },
    { "lead FF", "\xff", ERR_INVALID_UTF8, RTCP_INVALID, ERR_INVALID_UTF8, nullptr },
    { "lone 80", "\x80", ERR_INVALID_UTF8, RTCP_INVALID, ERR_INVALID_UTF8, nullptr },
    { "lone BF", "\xbf", ERR_INVALID_UTF8, RTCP_INVALID, ERR_INVALID_UTF8, nullptr },
    { "2-byte cut", "\xc3", ERR_INVALID_UTF8, RTCP_INVALID, ERR_INVALID_UTF8, nullptr },
    { "3-byte cut", "\xe2\x82", ERR_INVALID_UTF8, RTCP_INVALID, ERR_INVALID_UTF8, nullptr },
    { "4-byte cut", "\xf0\x9f\x98", ERR_INVALID_UTF8, RTCP_INVALID, ERR_INVALID_UTF8, nullptr },
    { "6-byte cut", "\xfd\xbf\xbf\xbf\xbf", ERR_INVALID_UTF8, RTCP_INVALID, ERR_INVALID_UTF8, nullptr },
    { "bad continuation ASCII", "\xe2\x82\x41", ERR_INVALID_UTF8, RTCP_INVALID, ERR_INVALID_UTF8, nullptr },
    { "bad continuation lead", "\xc3\xc3\xa9", ERR_INVALID_UTF8, RTCP_INVALID, ERR_INVALID_UTF8, nullptr },
};

// Holds no state of its own; each test reads its row through GetParam().
class Utf8Corpus : public testing::TestWithParam<UTF8CASE> {};

// Checks the status from validation and counting against the row, and that the counters agree with
// that status.
TEST_P(Utf8Corpus, ValidateAndCount)
{
    const UTF8CASE &c = GetParam();
    size_t const cb = strlen(c.pszBytes);
    EXPECT_EQ(RTUtf8Validate(c.pszBytes, RTSTR_MAX, 0), c.rcDecode);
    // cb + 1 takes in the terminator, so a valid sequence meets both flags: the NUL is there and
    // is the last byte. For a bad sequence the decoding error must come back, not a complaint
    // about the length.
    EXPECT_EQ(RTUtf8Validate(c.pszBytes, cb + 1, RTUTF8_VALIDATE_TERMINATED | RTUTF8_VALIDATE_EXACT), c.rcDecode);

    // 99 is a result no row can give, so it proves that both outputs are written on failure as
    // well.
    size_t cCps = 99, cbExamined = 99;
    EXPECT_EQ(RTUtf8CountCps(c.pszBytes, RTSTR_MAX, &cCps, &cbExamined), c.rcDecode);
    if (c.rcDecode == SUCCESS)
    {
        // The U+0000 row is an empty string to the counter: its NUL ends the text and is not
        // counted.
        EXPECT_EQ(cCps, cb ? 1u : 0u);
        EXPECT_EQ(cbExamined, cb);
        EXPECT_EQ(RTUtf8CpCount(c.pszBytes), cb ? 1u : 0u);
    }
    else
    {
        // A failure clears the count, and cbExamined is the offset of the bad sequence, which here
        // starts at 0.
        EXPECT_EQ(cCps, 0u);
        EXPECT_EQ(cbExamined, 0u);
        // This variant has no status to return, so a failure looks the same as an empty string.
        EXPECT_EQ(RTUtf8CpCount(c.pszBytes), 0u);
    }
}

// Decodes one code point through the unbounded decoder, the peeking variant and the bounded
// decoder, and expects the same answer from all three.
TEST_P(Utf8Corpus, Decode)
{
    const UTF8CASE &c = GetParam();
    size_t const cb = strlen(c.pszBytes);
    RTUNICP const uExpect = c.rcDecode == SUCCESS ? c.uValue : RTCP_INVALID;
    // How far the pointer must move. Success consumes the whole sequence, and for U+0000 the NUL
    // itself, so 1 although cb is 0. A failure moves by one byte whatever the length: ed a0 80
    // advances by 1, not 3, which lets a caller's loop make progress and retry at the next byte.
    size_t const cbMove = c.rcDecode == SUCCESS ? (cb ? cb : 1) : 1;

    const char *psz = c.pszBytes;
    RTUNICP uCp = 0;
    EXPECT_EQ(RTUtf8DecodeCp(&psz, &uCp), c.rcDecode);
    EXPECT_EQ(uCp, uExpect);
    EXPECT_EQ((size_t)(psz - c.pszBytes), cbMove);
    EXPECT_EQ(RTUtf8CpAt(c.pszBytes), uExpect);

    // Bounded by the exact length, with no terminator behind it.
    if (cb)
    {
        // A cut sequence such as e2 82 must be refused from the length alone, since there is no
        // NUL behind it to stop the decoder.
        auto pExact = ExactCopy(c.pszBytes, cb);
        const char *pszN = pExact.get();
        size_t cchLeft = cb;
        uCp = 0;
        EXPECT_EQ(RTUtf8DecodeCpN(&pszN, &cchLeft, &uCp), c.rcDecode);
        EXPECT_EQ(uCp, uExpect);
        EXPECT_EQ((size_t)(pszN - pExact.get()), cbMove);
        // The remaining length must shrink by as much as the pointer moved, or a loop over the
        // text would run past its end. After the failure on ed a0 80 it goes from 3 to 2.
        EXPECT_EQ(cchLeft, cb - cbMove);
    }
}

// Compares the length calculation with the real conversion, then converts back to prove that
// nothing was lost.
TEST_P(Utf8Corpus, ToUtf16)
{
    const UTF8CASE &c = GetParam();
    size_t cwc = 0;
    EXPECT_EQ(RTUtf8CalcUtf16Length(c.pszBytes, RTSTR_MAX, &cwc), c.rcUtf16);

    // A junk address that is never dereferenced. The call has to replace it in both outcomes, with
    // a new string or with null; otherwise the release at the end would be handed the junk.
    PRTUTF16 pwsz = (PRTUTF16)(uintptr_t)0x1234;
    EXPECT_EQ(RTStrToUtf16(c.pszBytes, &pwsz, g_pszTag), c.rcUtf16);
    if (c.rcUtf16 == SUCCESS)
    {
        ASSERT_NE(pwsz, nullptr);
        EXPECT_EQ(ToU16(pwsz), std::u16string(c.pwszUtf16));
        EXPECT_EQ(cwc, std::u16string(c.pwszUtf16).size());

        // The round trip must restore the very same bytes, which works because each accepted row
        // is the shortest form of its value.
        char *pszBack = nullptr;
        EXPECT_EQ(RTUtf16ToUtf8(pwsz, &pszBack, g_pszTag), SUCCESS);
        ASSERT_NE(pszBack, nullptr);
        EXPECT_STREQ(pszBack, c.pszBytes);
        RTStrRelease(pszBack);
    }
    else
    {
        EXPECT_EQ(pwsz, nullptr);
        // The length calculation reports failure as RTSTR_MAX, unlike RTStrToUtf16Ex, which sets
        // its count to 0 for invalid input.
        EXPECT_EQ(cwc, RTSTR_MAX);
    }
    // Reached after a failure too, where pwsz is null.
    RTStrRelease(pwsz);
}

// Repeats the checks on a copy without a terminator, where the length is the only thing that ends
// the text. The empty row is left out, as it has no bytes to bound.
TEST_P(Utf8Corpus, BoundedByLength)
{
    const UTF8CASE &c = GetParam();
    size_t const cb = strlen(c.pszBytes);
    if (!cb)
        return;
    auto pExact = ExactCopy(c.pszBytes, cb);

    EXPECT_EQ(RTUtf8Validate(pExact.get(), cb, 0), c.rcDecode);
    EXPECT_EQ(RTUtf8Validate(pExact.get(), cb, RTUTF8_VALIDATE_EXACT), c.rcDecode);
    if (c.rcDecode == SUCCESS)
    {
        // The bytes are well-formed, but no NUL lies within cb, and that is what this flag
        // demands.
        EXPECT_EQ(RTUtf8Validate(pExact.get(), cb, RTUTF8_VALIDATE_TERMINATED), ERR_BUFFER_OVERFLOW);
    }

    PRTUTF16 pwsz = nullptr;
    size_t cwc = 99;
    // Buffer size 0 asks the function to allocate, so a good result must be released and carries a
    // terminator that the source never had.
    EXPECT_EQ(RTStrToUtf16Ex(pExact.get(), cb, &pwsz, 0, &cwc, g_pszTag), c.rcUtf16);
    if (c.rcUtf16 == SUCCESS)
    {
        ASSERT_NE(pwsz, nullptr);
        EXPECT_EQ(ToU16(pwsz), std::u16string(c.pwszUtf16));
        EXPECT_EQ(cwc, std::u16string(c.pwszUtf16).size());
    }
    else
    {
        EXPECT_EQ(pwsz, nullptr);
    }
    RTStrRelease(pwsz);

    // Every well-formed multi-byte sequence cut by the length is invalid.
    if (c.uValue != RTCP_INVALID && cb > 1)
    {
        // The condition also lets through surrogates and U+FFFE and U+FFFF. Cut short, they must
        // give the plain ERR_INVALID_UTF8: ed a0 is an incomplete sequence, not yet a surrogate.
        auto pCut = ExactCopy(c.pszBytes, cb - 1);
        EXPECT_EQ(RTUtf8Validate(pCut.get(), cb - 1, 0), ERR_INVALID_UTF8);
        EXPECT_EQ(RTUtf8CalcUtf16Length(pCut.get(), cb - 1, nullptr), ERR_INVALID_UTF8);
        const char *psz = pCut.get();
        size_t cchLeft = cb - 1;
        RTUNICP uCp = 0;
        EXPECT_EQ(RTUtf8DecodeCpN(&psz, &cchLeft, &uCp), ERR_INVALID_UTF8);
        EXPECT_EQ(uCp, RTCP_INVALID);
        // The cut copy has cb - 1 bytes and the failed decode consumes one of them. For a
        // three-byte sequence that leaves 1.
        EXPECT_EQ(cchLeft, cb - 2);
    }
}

// Encodes the row's value and expects its bytes back. The encoder does not judge values, so
// surrogates, non-characters and values above 0x10ffff take part; rows without a value are
// skipped.
TEST_P(Utf8Corpus, EncodeAndStepBack)
{
    const UTF8CASE &c = GetParam();
    if (c.uValue == RTCP_INVALID)
        return;
    size_t const cb = strlen(c.pszBytes);
    // The longest sequence has 6 bytes, so a filler byte always follows the output and shows
    // whether the encoder wrote too far.
    char szBuf[16];
    memset(szBuf, 0x55, sizeof(szBuf));
    char *pszEnd = RTUtf8EncodeCp(szBuf, c.uValue);
    size_t const cbWritten = (size_t)(pszEnd - szBuf);
    EXPECT_EQ(cbWritten, cb ? cb : 1);
    // For U+0000 one byte is compared, the encoder's NUL against the terminator of the empty row
    // string.
    EXPECT_EQ(std::string(szBuf, cbWritten), std::string(c.pszBytes, cbWritten));
    EXPECT_EQ(szBuf[cbWritten], 0x55) << "no terminator is written";

    // "a" followed by the sequence: stepping back from the end finds it.
    if (cb)
    {
        std::string str = std::string("a") + c.pszBytes;
        const char *pszStart = str.c_str();
        // The leading "a" makes a real find distinguishable from giving up: success returns offset
        // 1, while a search that finds no proper sequence returns the start, offset 0.
        EXPECT_EQ(RTUtf8PrevCpStart(pszStart, pszStart + str.size()), pszStart + 1);
        EXPECT_EQ(RTUtf8PrevCpStart(pszStart, pszStart + 1), pszStart);
    }
}

INSTANTIATE_TEST_SUITE_P(Boundaries, Utf8Corpus, testing::ValuesIn(g_aCorpus),
                         [](const testing::TestParamInfo<UTF8CASE> &info)
                         {
                             // Test names in gtest may hold only letters, digits and underscores,
                             // so "U+0000" becomes "U_0000". The cast to unsigned char is needed
                             // because isalnum is undefined for negative values.
                             std::string str;
                             for (const char *pch = info.param.pszName; *pch; pch++)
                                 str += isalnum((unsigned char)*pch) ? *pch : '_';
                             return str;
                         });

// Shows that a caller can keep calling the decoder after an error and will find the next good
// character by itself.
TEST(Utf8Decode, ResynchronisesAfterInvalidByte)
{
    // 80 41: the stray continuation fails and moves by one, then 'A' decodes.
    const char *psz = "\x80\x41";
    RTUNICP uCp = 0;
    EXPECT_EQ(RTUtf8DecodeCp(&psz, &uCp), ERR_INVALID_UTF8);
    EXPECT_EQ(uCp, RTCP_INVALID);
    EXPECT_EQ(*psz, 'A');
    EXPECT_EQ(RTUtf8DecodeCp(&psz, &uCp), SUCCESS);
    EXPECT_EQ(uCp, 0x41u);

    // A walk over mixed good and bad input yields one result per step.
    const char szMixed[] = "a\xc3\xa9\xe2\x82" "b\xed\xa0\x80\xef\xbf\xbf\xf0\x9f\x98\x80";
    // One entry per call. The cut e2 82 takes two: e2 fails and moves by one, then 82 fails as a
    // stray continuation. The surrogate ed a0 80 takes three, the specific error first and then
    // ERR_INVALID_UTF8 for each of its two continuation bytes. U+FFFF goes the same way. The
    // literal above is split before "b" because \x82b would be read as one hex escape.
    struct { int rc; RTUNICP uCp; } const aExpect[] = {
        { SUCCESS, 'a' }, { SUCCESS, 0xe9 }, { ERR_INVALID_UTF8, RTCP_INVALID }, { ERR_INVALID_UTF8, RTCP_INVALID },
        { SUCCESS, 'b' }, { ERR_SURROGATE_CODE_POINT, RTCP_INVALID }, { ERR_INVALID_UTF8, RTCP_INVALID },
        { ERR_INVALID_UTF8, RTCP_INVALID }, { ERR_NONCHARACTER_CODE_POINT, RTCP_INVALID },
        { ERR_INVALID_UTF8, RTCP_INVALID }, { ERR_INVALID_UTF8, RTCP_INVALID }, { SUCCESS, 0x1f600 },
        { SUCCESS, 0 },
    };
    psz = szMixed;
    // sizeof counts the terminator, so the bounded decoder returns the NUL as an ordinary U+0000,
    // the last entry of the table.
    size_t cchLeft = sizeof(szMixed);
    for (size_t i = 0; i < RT_ELEMENTS(aExpect); i++)
    {
        uCp = 0;
        EXPECT_EQ(RTUtf8DecodeCpN(&psz, &cchLeft, &uCp), aExpect[i].rc) << "step " << i;
        EXPECT_EQ(uCp, aExpect[i].uCp) << "step " << i;
    }
    EXPECT_EQ(cchLeft, 0u);
    EXPECT_EQ(psz, szMixed + sizeof(szMixed));
    uCp = 0;
    // With nothing left the decoder reports the end under its own status and leaves the pointer
    // where it is, so the end can be told from bad data.
    EXPECT_EQ(RTUtf8DecodeCpN(&psz, &cchLeft, &uCp), ERR_END_OF_STRING);
    EXPECT_EQ(uCp, RTCP_INVALID);
    EXPECT_EQ(psz, szMixed + sizeof(szMixed));
}

// Encodes and decodes each value up to 0x10ffff. ASSERT is used inside the loop, so a broken range
// stops at its first value instead of reporting a failure for each one.
TEST(Utf8Decode, SweepOfAllCodePoints)
{
    char szBuf[8];
    for (RTUNICP u = 0; u <= 0x10ffff; u++)
    {
        char *pszEnd = RTUtf8EncodeCp(szBuf, u);
        size_t const cb = (size_t)(pszEnd - szBuf);
        // One byte carries 7 bits, two carry 11, three 16 and four 21, hence the limits 0x80,
        // 0x800 and 0x10000.
        size_t const cbExpect = u < 0x80 ? 1 : u < 0x800 ? 2 : u < 0x10000 ? 3 : 4;
        ASSERT_EQ(cb, cbExpect) << std::hex << u;
        int const rcExpect = u >= 0xd800 && u <= 0xdfff ? ERR_SURROGATE_CODE_POINT
                           : u == 0xfffe || u == 0xffff ? ERR_NONCHARACTER_CODE_POINT
                           : SUCCESS;
        const char *psz = szBuf;
        size_t cchLeft = cb;
        RTUNICP uCp = 0;
        // The bounded decoder is required here: the encoder writes no terminator, and szBuf still
        // holds bytes of earlier values behind cb.
        ASSERT_EQ(RTUtf8DecodeCpN(&psz, &cchLeft, &uCp), rcExpect) << std::hex << u;
        if (rcExpect == SUCCESS)
        {
            ASSERT_EQ(uCp, u);
            ASSERT_EQ(cchLeft, 0u);
        }
    }
}

TEST(Utf8Encode, Boundaries)
{
    // Six bytes carry 1 + 5 * 6 = 31 bits, so 0x7fffffff is the largest value with a sequence. The
    // three values above it must all yield the single byte 7f.
    struct { RTUNICP uCp; const char *pszBytes; } const aCases[] = {
        { 0x7f, "\x7f" },
        { 0x80, "\xc2\x80" },
        { 0x7ff, "\xdf\xbf" },
        { 0x800, "\xe0\xa0\x80" },
        { 0xd800, "\xed\xa0\x80" },
        { 0xffff, "\xef\xbf\xbf" },
        { 0x10000, "\xf0\x90\x80\x80" },
        { 0x1fffff, "\xf7\xbf\xbf\xbf" },
        { 0x200000, "\xf8\x88\x80\x80\x80" },
        { 0x3ffffff, "\xfb\xbf\xbf\xbf\xbf" },
        { 0x4000000, "\xfc\x84\x80\x80\x80\x80" },
        { 0x7fffffff, "\xfd\xbf\xbf\xbf\xbf\xbf" },
        { 0x80000000, "\x7f" },
        { 0xfffffffe, "\x7f" },
        { 0xffffffff, "\x7f" },
    };
    for (const auto &c : aCases)
    {
        char szBuf[8] = { 0 };
        char *pszEnd = RTUtf8EncodeCp(szBuf, c.uCp);
        EXPECT_EQ(std::string(szBuf, (size_t)(pszEnd - szBuf)), std::string(c.pszBytes)) << std::hex << c.uCp;
    }
    // Zero is kept out of the table because its output is a NUL, which a C string cannot express.
    // The one-byte target also means that nothing more may be written.
    char ch = '\x55';
    EXPECT_EQ(RTUtf8EncodeCp(&ch, 0), &ch + 1);
    EXPECT_EQ(ch, '\0');
}

// The function steps back over continuation bytes to a lead byte and accepts it only if its
// announced length ends exactly at the given position. When that fails it returns the start of the
// text, not the nearest byte.
TEST(Utf8PrevCpStart, Cases)
{
    // offPos is the position to step back from, offExpect where the result must lie. In "lead too
    // short", a c3 a9 a9 from 4, the lead c3 announces 2 bytes but 3 are there, so the result is
    // 0. An expected 0 can also be a real find, as in "after 6-byte"; the same sequence behind an
    // ASCII byte expects 1 and settles which it is.
    struct { const char *pszName; const char *pszBytes; size_t offPos; size_t offExpect; } const aCases[] = {
        { "after 2-byte", "a\xc3\xa9", 3, 1 },
        { "after ASCII", "a\xc3\xa9" "b", 4, 3 },
        { "inside 2-byte", "a\xc3\xa9", 2, 0 },
        { "after 6-byte", "\xfd\xbf\xbf\xbf\xbf\xbf", 6, 0 },
        { "after 6-byte behind ASCII", "x\xfd\xbf\xbf\xbf\xbf\xbf", 7, 1 },
        { "stray continuation behind start", "\x80" "A", 1, 0 },
        { "stray continuation behind ASCII", "a\x80", 2, 0 },
        { "lead byte without continuation", "ab\xc3", 3, 0 },
        { "lead too short", "a\xc3\xa9\xa9", 4, 0 },
        { "lead too long", "a\xe2\xa9", 3, 0 },
        { "six continuation bytes", "a\xfd\xbf\xbf\xbf\xbf\xbf\xbf", 8, 0 },
        { "only continuation bytes", "\x80\x80\x80", 3, 0 },
        { "at start", "abc", 0, 0 },
    };
    for (const auto &c : aCases)
    {
        const char *pszStart = c.pszBytes;
        EXPECT_EQ(RTUtf8PrevCpStart(pszStart, pszStart + c.offPos) - pszStart, (ptrdiff_t)c.offExpect) << c.pszName;
    }
    const char *psz = "abc";
    // A position before the start must be answered with the start, without reading anything in
    // front of it.
    EXPECT_EQ(RTUtf8PrevCpStart(psz + 1, psz), psz + 1) << "position before the start";
    char szMutable[] = "a\xc3\xa9";
    // With a mutable buffer the result must be assignable to char * without a cast.
    char *pszResult = RTUtf8PrevCpStart(szMutable, szMutable + 3);
    EXPECT_EQ(pszResult, szMutable + 1);
}

// Covers the two length flags, alone and together, and the refusal of other flag bits.
TEST(Utf8Validate, Flags)
{
    // cch counts bytes including any terminator, so "abc" fits 4 exactly.
    // RTUTF8_VALIDATE_TERMINATED wants a NUL within cch and fails with ERR_BUFFER_OVERFLOW.
    // RTUTF8_VALIDATE_EXACT refuses a NUL that comes before the last byte with
    // ERR_BUFFER_UNDERFLOW, yet accepts having none: "abc" with 3 passes, with 5 it fails. An
    // unbounded length therefore cannot be exact.
    struct { const char *pszName; const char *psz; size_t cch; uint32_t fFlags; int rc; } const aCases[] = {
        { "abc 4 both", "abc", 4, RTUTF8_VALIDATE_TERMINATED | RTUTF8_VALIDATE_EXACT, SUCCESS },
        { "abc 5 exact", "abc", 5, RTUTF8_VALIDATE_EXACT, ERR_BUFFER_UNDERFLOW },
        { "abc 5 both", "abc", 5, RTUTF8_VALIDATE_TERMINATED | RTUTF8_VALIDATE_EXACT, ERR_BUFFER_UNDERFLOW },
        { "abc 3 exact", "abc", 3, RTUTF8_VALIDATE_EXACT, SUCCESS },
        { "abc 3 both", "abc", 3, RTUTF8_VALIDATE_TERMINATED | RTUTF8_VALIDATE_EXACT, ERR_BUFFER_OVERFLOW },
        { "abc 2 exact", "abc", 2, RTUTF8_VALIDATE_EXACT, SUCCESS },
        { "abcd 4 terminated", "abcd", 4, RTUTF8_VALIDATE_TERMINATED, ERR_BUFFER_OVERFLOW },
        { "abcd 5 terminated", "abcd", 5, RTUTF8_VALIDATE_TERMINATED, SUCCESS },
        { "abcd 4 none", "abcd", 4, 0, SUCCESS },
        { "empty 1 both", "", 1, RTUTF8_VALIDATE_TERMINATED | RTUTF8_VALIDATE_EXACT, SUCCESS },
        { "empty 0 terminated", "", 0, RTUTF8_VALIDATE_TERMINATED, ERR_BUFFER_OVERFLOW },
        { "empty 0 exact", "", 0, RTUTF8_VALIDATE_EXACT, SUCCESS },
        { "unbounded terminated", "abc", RTSTR_MAX, RTUTF8_VALIDATE_TERMINATED, SUCCESS },
        { "unbounded exact", "abc", RTSTR_MAX, RTUTF8_VALIDATE_EXACT, ERR_BUFFER_UNDERFLOW },
        { "invalid before flags", "a\xc0\x80", 4, RTUTF8_VALIDATE_EXACT, ERR_INVALID_UTF8 },
        { "flags 4", "abc", 4, 4, ERR_INVALID_PARAMETER },
        { "flags 7", "abc", 4, 7, ERR_INVALID_PARAMETER },
        { "flags high bit", "abc", 4, 0x80000000u, ERR_INVALID_PARAMETER },
    };
    for (const auto &c : aCases)
        EXPECT_EQ(RTUtf8Validate(c.psz, c.cch, c.fFlags), c.rc) << c.pszName;
}

TEST(Utf8CountCps, ExaminedAndFailureOffset)
{
    size_t cCps = 0, cbExamined = 0;
    // The text has sequences of 1, 2, 4 and 1 bytes: 4 code points in 8 bytes. The limit of 3
    // further down falls between two sequences, so it simply gives a shorter text.
    EXPECT_EQ(RTUtf8CountCps("a\xc3\xa9\xf0\x9f\x98\x80z", RTSTR_MAX, &cCps, &cbExamined), SUCCESS);
    EXPECT_EQ(cCps, 4u);
    EXPECT_EQ(cbExamined, 8u);
    EXPECT_EQ(RTUtf8CountCps("a\xc3\xa9\xf0\x9f\x98\x80z", 3, &cCps, &cbExamined), SUCCESS);
    EXPECT_EQ(cCps, 2u);
    EXPECT_EQ(cbExamined, 3u);
    // A limit of 5 cuts the four-byte sequence after two bytes. The two good code points before it
    // are not reported, but cbExamined gives 3, the offset where the bad sequence starts.
    EXPECT_EQ(RTUtf8CountCps("a\xc3\xa9\xf0\x9f\x98\x80z", 5, &cCps, &cbExamined), ERR_INVALID_UTF8);
    EXPECT_EQ(cCps, 0u);
    EXPECT_EQ(cbExamined, 3u);
    // The examined count is optional. The ten ASCII bytes in front put the bad sequence well
    // inside the text.
    EXPECT_EQ(RTUtf8CountCps("abcdefghij\xed\xa0\x80", RTSTR_MAX, &cCps, nullptr), ERR_SURROGATE_CODE_POINT);
    // A NUL within the length ends the string.
    EXPECT_EQ(RTUtf8CountCps("ab\0\xff", 4, &cCps, &cbExamined), SUCCESS);
    EXPECT_EQ(cCps, 2u);
    EXPECT_EQ(cbExamined, 2u);
}

TEST(Utf8ToUtf16, LongMixedTextMatchesReference)
{
    // Every scalar value except the two non-characters, encoded by the test's
    // own rules, must convert to the UTF-16 that the pair formula gives.
    std::string strUtf8;
    std::u16string strExpect;
    char szBuf[8];
    // Starts at 1 because a NUL would end the source string. Each value below 0x3000 is taken,
    // after that one in 37, which keeps the text mixed without making it huge.
    for (RTUNICP u = 1; u <= 0x10ffff; u += (u < 0x3000 ? 1 : 37))
    {
        if ((u >= 0xd800 && u <= 0xdfff) || u == 0xfffe || u == 0xffff)
            continue;
        strUtf8.append(szBuf, (size_t)(RTUtf8EncodeCp(szBuf, u) - szBuf));
        if (u < 0x10000)
            strExpect += (char16_t)u;
        else
        {
            // Traced for 0x1f600: less 0x10000 that is 0xf600; its upper bits, 0x3d, give d83d and
            // its lower ten, 0x200, give de00.
            strExpect += (char16_t)(0xd800 + ((u - 0x10000) >> 10));
            strExpect += (char16_t)(0xdc00 + ((u - 0x10000) & 0x3ff));
        }
    }
    size_t cwc = 0;
    EXPECT_EQ(RTUtf8CalcUtf16Length(strUtf8.c_str(), RTSTR_MAX, &cwc), SUCCESS);
    EXPECT_EQ(cwc, strExpect.size());
    PRTUTF16 pwsz = nullptr;
    ASSERT_EQ(RTStrToUtf16(strUtf8.c_str(), &pwsz, g_pszTag), SUCCESS);
    // Compared inside EXPECT_TRUE, so a mismatch does not print both of these very long texts.
    EXPECT_TRUE(ToU16(pwsz) == strExpect);

    char *pszBack = nullptr;
    size_t cchBack = 0;
    ASSERT_EQ(RTUtf16ToUtf8Ex(pwsz, RTSTR_MAX, &pszBack, 0, &cchBack, g_pszTag), SUCCESS);
    EXPECT_EQ(cchBack, strUtf8.size());
    EXPECT_TRUE(std::string(pszBack) == strUtf8);
    RTStrRelease(pszBack);
    RTStrRelease(pwsz);

    // An error anywhere fails the whole conversion.
    std::string strBad = strUtf8 + "\xed\xb0\x80";
    // The block was just released, so the variable has to be cleared before it is used again. The
    // bad sequence comes last, after a long text that converts well, and still no partial result
    // may come back.
    pwsz = nullptr;
    EXPECT_EQ(RTStrToUtf16(strBad.c_str(), &pwsz, g_pszTag), ERR_SURROGATE_CODE_POINT);
    EXPECT_EQ(pwsz, nullptr);
}

// An empty source is a success with a real block that holds only the terminator, so the caller
// gets no null and has something to release.
TEST(Utf8ToUtf16, EmptyStringIsOneTerminatorUnit)
{
    PRTUTF16 pwsz = nullptr;
    ASSERT_EQ(RTStrToUtf16("", &pwsz, g_pszTag), SUCCESS);
    ASSERT_NE(pwsz, nullptr);
    EXPECT_EQ(pwsz[0], 0);
    RTStrRelease(pwsz);
}

// Checks the limit by one unit: 4100 characters need 4101 units with their terminator.
TEST(Utf8ToUtf16Ex, PathBufferBoundary)
{
    std::string strPath(4100, 'p');
    std::vector<RTUTF16> vBuf(4101, 0x5555);

    PRTUTF16 pwsz = vBuf.data();
    size_t cwc = 0;
    // All characters would fit, but not the terminator, so the call fails. It still reports 4100,
    // the length without terminator, from which a caller can work out the size to retry with.
    EXPECT_EQ(RTStrToUtf16Ex(strPath.c_str(), RTSTR_MAX, &pwsz, 4100, &cwc, g_pszTag), ERR_BUFFER_OVERFLOW);
    EXPECT_EQ(cwc, 4100u);
    EXPECT_EQ(pwsz, vBuf.data());
    for (RTUTF16 wc : vBuf)
        ASSERT_EQ(wc, 0x5555) << "nothing is written on overflow";

    cwc = 0;
    // pwsz can be passed again as it is, since the overflow left it pointing at the buffer.
    EXPECT_EQ(RTStrToUtf16Ex(strPath.c_str(), RTSTR_MAX, &pwsz, 4101, &cwc, g_pszTag), SUCCESS);
    EXPECT_EQ(cwc, 4100u);
    EXPECT_EQ(pwsz, vBuf.data());
    EXPECT_EQ(vBuf[4099], u'p');
    EXPECT_EQ(vBuf[4100], 0);
}

// Walks through the two modes. A non-null pointer with a non-zero size means the caller's buffer
// is filled; a null pointer or a size of 0 means a new block is allocated, which the caller must
// release.
TEST(Utf8ToUtf16Ex, CallerBufferAndAllocation)
{
    const char *pszText = "x\xc3\xa9\xf0\x9f\x98\x80"; // 4 units
    RTUTF16 awc[8];

    // Exact fit with the terminator.
    for (RTUTF16 &wc : awc)
        wc = 0x5555;
    PRTUTF16 pwsz = awc;
    EXPECT_EQ(RTStrToUtf16Ex(pszText, RTSTR_MAX, &pwsz, 5, nullptr, g_pszTag), SUCCESS);
    EXPECT_EQ(pwsz, awc);
    EXPECT_TRUE(ToU16(awc) == u"x\x00e9\xd83d\xde00");
    EXPECT_EQ(awc[5], 0x5555);

    // One unit short.
    for (RTUTF16 &wc : awc)
        wc = 0x5555;
    size_t cwc = 0;
    // pwsz still points at awc from the call before. The untouched first unit shows that the size
    // is checked before any output is written.
    EXPECT_EQ(RTStrToUtf16Ex(pszText, RTSTR_MAX, &pwsz, 4, &cwc, g_pszTag), ERR_BUFFER_OVERFLOW);
    EXPECT_EQ(cwc, 4u);
    EXPECT_EQ(awc[0], 0x5555);

    // Invalid input leaves the caller's buffer and pointer alone.
    cwc = 99;
    // Here the count is cleared to 0, whereas on overflow it held the length needed, so a caller
    // has to look at the status first.
    EXPECT_EQ(RTStrToUtf16Ex("ab\xff", RTSTR_MAX, &pwsz, 8, &cwc, g_pszTag), ERR_INVALID_UTF8);
    EXPECT_EQ(pwsz, awc);
    EXPECT_EQ(awc[0], 0x5555);
    EXPECT_EQ(cwc, 0u);

    // Size 0 allocates even with a pointer given; a larger size is honoured.
    pwsz = awc;
    EXPECT_EQ(RTStrToUtf16Ex(pszText, RTSTR_MAX, &pwsz, 0, &cwc, g_pszTag), SUCCESS);
    ASSERT_NE(pwsz, nullptr);
    EXPECT_NE(pwsz, awc);
    EXPECT_TRUE(ToU16(pwsz) == u"x\x00e9\xd83d\xde00");
    RTStrRelease(pwsz);

    pwsz = nullptr;
    // Only 5 units are needed, but with a null pointer the size is the number of units to
    // allocate.
    EXPECT_EQ(RTStrToUtf16Ex(pszText, RTSTR_MAX, &pwsz, 64, &cwc, g_pszTag), SUCCESS);
    ASSERT_NE(pwsz, nullptr);
    pwsz[63] = 0; // the block holds the 64 units asked for
    EXPECT_TRUE(ToU16(pwsz) == u"x\x00e9\xd83d\xde00");
    RTStrRelease(pwsz);

    // Allocation mode: the pointer is null after a failure.
    pwsz = awc;
    // The opposite of the caller's-buffer mode, in which the pointer survives a failure: here it
    // must not keep pointing at awc, or the caller could take that for a result.
    EXPECT_EQ(RTStrToUtf16Ex("\xf4\x90\x80\x80", RTSTR_MAX, &pwsz, 0, &cwc, g_pszTag), ERR_CODE_POINT_TOO_BIG);
    EXPECT_EQ(pwsz, nullptr);

    // The byte limit cuts the source; a NUL inside it ends it earlier.
    pwsz = nullptr;
    // Three bytes are "x" and the whole of c3 a9, hence two units.
    EXPECT_EQ(RTStrToUtf16Ex(pszText, 3, &pwsz, 0, &cwc, g_pszTag), SUCCESS);
    EXPECT_EQ(cwc, 2u);
    EXPECT_TRUE(ToU16(pwsz) == u"x\x00e9");
    RTStrRelease(pwsz);
    pwsz = nullptr;
    // The length covers the ff byte, but it lies behind the NUL and must not turn the call into an
    // error.
    EXPECT_EQ(RTStrToUtf16Ex("ab\0\xff", 4, &pwsz, 0, &cwc, g_pszTag), SUCCESS);
    EXPECT_EQ(cwc, 2u);
    RTStrRelease(pwsz);
    pwsz = nullptr;
    // Two bytes stop in the middle of c3 a9, which counts as an invalid sequence and not as a
    // shorter text.
    EXPECT_EQ(RTStrToUtf16Ex(pszText, 2, &pwsz, 0, &cwc, g_pszTag), ERR_INVALID_UTF8);
    EXPECT_EQ(pwsz, nullptr);
}

TEST(Utf8ToUtf16Ex, AllocationSizeOverflowFails)
{
    // A size whose byte count does not fit a size_t must not wrap into a
    // small block.
    PRTUTF16 pwsz = nullptr;
    // If RTSTR_MAX is the largest size_t, this many two-byte units come to 2 bytes after wrapping
    // around, and an unchecked multiplication would allocate just those. The code point variant
    // below does the same with four-byte elements, which would wrap to 4 bytes, and has its own
    // error code.
    EXPECT_EQ(RTStrToUtf16Ex("abc", RTSTR_MAX, &pwsz, RTSTR_MAX / 2 + 2, nullptr, g_pszTag), ERR_NO_STR_MEMORY);
    EXPECT_EQ(pwsz, nullptr);
    PRTUNICP paCps = nullptr;
    EXPECT_EQ(RTUtf8ToCps("abc", RTSTR_MAX, &paCps, RTSTR_MAX / 4 + 2, nullptr, g_pszTag), ERR_NO_CODE_POINT_MEMORY);
    EXPECT_EQ(paCps, nullptr);
}

// Conversion to code points takes forms of up to six bytes and values above 0x10ffff, which the
// UTF-16 conversions refuse. Surrogates and the two non-characters remain errors here as well.
TEST(Utf8ToCps, ConvertsAllForms)
{
    const char *pszText = "A\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xf8\x88\x80\x80\x80\xfd\xbf\xbf\xbf\xbf\xbf";
    // The last 0 is the terminator: it is compared with the rest, but the reported count of 6
    // leaves it out.
    RTUNICP const aExpect[] = { 0x41, 0xe9, 0x20ac, 0x1f600, 0x200000, 0x7fffffff, 0 };

    PRTUNICP paCps = nullptr;
    size_t cCps = 0;
    ASSERT_EQ(RTUtf8ToCps(pszText, RTSTR_MAX, &paCps, 0, &cCps, g_pszTag), SUCCESS);
    EXPECT_EQ(cCps, 6u);
    for (size_t i = 0; i < RT_ELEMENTS(aExpect); i++)
        EXPECT_EQ(paCps[i], aExpect[i]) << i;
    RTStrRelease(paCps);

    RTUNICP aBuf[7];
    for (RTUNICP &u : aBuf)
        u = 0x5555;
    paCps = aBuf;
    // Six slots hold the code points but not the terminator, so nothing is written and the count
    // is still reported. Seven slots are enough.
    EXPECT_EQ(RTUtf8ToCps(pszText, RTSTR_MAX, &paCps, 6, &cCps, g_pszTag), ERR_BUFFER_OVERFLOW);
    EXPECT_EQ(cCps, 6u);
    EXPECT_EQ(aBuf[0], 0x5555u);
    EXPECT_EQ(RTUtf8ToCps(pszText, RTSTR_MAX, &paCps, 7, &cCps, g_pszTag), SUCCESS);
    EXPECT_EQ(paCps, aBuf);
    for (size_t i = 0; i < RT_ELEMENTS(aExpect); i++)
        EXPECT_EQ(aBuf[i], aExpect[i]) << i;

    paCps = nullptr;
    EXPECT_EQ(RTUtf8ToCps("a\xef\xbf\xbe", RTSTR_MAX, &paCps, 0, &cCps, g_pszTag), ERR_NONCHARACTER_CODE_POINT);
    EXPECT_EQ(paCps, nullptr);

    paCps = nullptr;
    // As with UTF-16, an empty source gives an allocated block with only the terminator.
    EXPECT_EQ(RTUtf8ToCps("", RTSTR_MAX, &paCps, 0, &cCps, g_pszTag), SUCCESS);
    ASSERT_NE(paCps, nullptr);
    EXPECT_EQ(cCps, 0u);
    EXPECT_EQ(paCps[0], 0u);
    RTStrRelease(paCps);
}

TEST(Utf8ToAnsi, AsciiAndInvalidInput)
{
    // ASCII is the same in every ANSI code page and in UTF-8.
    char *psz = (char *)(uintptr_t)0x1234;
    // The output pointer comes first in this function. It starts as a junk address, which must be
    // replaced by a string on success and by null on failure.
    ASSERT_EQ(RTUtf8ToAnsi(&psz, "Hello, world!\r\n", g_pszTag), SUCCESS);
    ASSERT_NE(psz, nullptr);
    EXPECT_STREQ(psz, "Hello, world!\r\n");
    RTStrRelease(psz);

    psz = (char *)(uintptr_t)0x1234;
    ASSERT_EQ(RTUtf8ToAnsi(&psz, "", g_pszTag), SUCCESS);
    ASSERT_NE(psz, nullptr);
    EXPECT_STREQ(psz, "");
    RTStrRelease(psz);

    psz = (char *)(uintptr_t)0x1234;
    // The good text in front of the bad bytes must not be handed back as a partial result.
    EXPECT_EQ(RTUtf8ToAnsi(&psz, "bad \xc0\x80", g_pszTag), ERR_INVALID_UTF8);
    EXPECT_EQ(psz, nullptr);
    psz = (char *)(uintptr_t)0x1234;
    EXPECT_EQ(RTUtf8ToAnsi(&psz, "bad \xed\xa0\x80", g_pszTag), ERR_SURROGATE_CODE_POINT);
    EXPECT_EQ(psz, nullptr);
}

} // namespace

namespace {

// The conversion done the slow way: one code point at a time through the
// scalar decoder, then encoded. Returns the status and, on success, the units.
int RefUtf8ToUtf16(const std::string &str, size_t cch, std::u16string *pOut)
{
    // On failure pOut keeps the units decoded before the bad sequence, and the differential test
    // uses their number to choose a buffer size.
    pOut->clear();
    const char *psz = str.c_str();
    // The text ends at cch or at the first NUL, whichever comes first. A huge cch is fine because
    // c_str() ends in a NUL, and the loop below never meets a NUL itself.
    size_t cchLeft = strnlen(psz, cch);
    while (cchLeft)
    {
        RTUNICP uc;
        int rc = RTUtf8DecodeCpN(&psz, &cchLeft, &uc);
        // The decoder accepts values up to 0x7fffffff, so the UTF-16 limit has to be applied here.
        // Without it the high surrogate computed below would run out of its range.
        if (rc == SUCCESS && uc > 0x10ffff)
            rc = ERR_CODE_POINT_TOO_BIG;
        if (rc != SUCCESS)
            return rc;
        if (uc >= 0x10000)
        {
            *pOut += (char16_t)(0xd800 | ((uc - 0x10000) >> 10));
            *pOut += (char16_t)(0xdc00 | ((uc - 0x10000) & 0x3ff));
        }
        else
            *pOut += (char16_t)uc;
    }
    return SUCCESS;
}

// Text of ASCII runs long enough for the block paths, well-formed sequences
// of every length, and now and then a random byte (often an invalid one) or
// a NUL.
std::string RandomUtf8(std::mt19937 &rng)
{
    // The pieces differ in length from 1 byte to more than 16, so later pieces start at
    // ever-changing offsets within a block.
    static const char *const s_apszPieces[] = { "a", "0123456789abcdef", "Program Files\\Qovolane\\", "\xc3\xa9",
                                                "\xd0\xbf", "\xe6\x96\x87", "\xef\xbf\xbd", "\xf0\x9f\x98\x80",
                                                "\xf4\x8f\xbf\xbf", "\xed\x9f\xbf", "\xee\x80\x80" };
    std::string str;
    size_t const cPieces = rng() % 40;
    for (size_t i = 0; i < cPieces; i++)
    {
        // One piece in 16 is a random byte, about one in 128 an explicit NUL, and the rest come
        // from the table. Kind 1 mostly falls through to the table as well.
        unsigned const uKind = rng() % 16;
        if (uKind == 0)
            str += (char)(rng() % 256);
        else if (uKind == 1 && rng() % 8 == 0)
            str += '\0';
        else
            str += s_apszPieces[rng() % (sizeof(s_apszPieces) / sizeof(s_apszPieces[0]))];
    }
    return str;
}

} // namespace

// The one-pass conversion (into a new buffer), the two-pass one (into the
// caller's) and the length count agree with the scalar decoder on every
// input, valid or not, bounded or not.
TEST(Utf8ToUtf16Ex, DifferentialAgainstTheScalarDecoder)
{
    // The fixed seed gives the same inputs in each run, so the case number in the trace is enough
    // to find a failing input again.
    std::mt19937 rng(20261218);
    for (unsigned iCase = 0; iCase < 20000; iCase++)
    {
        std::string const str = RandomUtf8(rng);
        // One case in four is bounded, at 0 up to and including the full size. The bound may fall
        // inside a sequence, and then the reference decides that the text is invalid.
        size_t const cch = rng() % 4 == 0 ? rng() % (str.size() + 1) : RTSTR_MAX;
        std::u16string ref;
        int const rcRef = RefUtf8ToUtf16(str, cch, &ref);
        SCOPED_TRACE(testing::Message() << "case " << iCase << ", " << str.size() << " bytes, cch " << cch);

        PRTUTF16 pwszNew = nullptr;
        size_t cwcNew = 99;
        int rc = RTStrToUtf16Ex(str.c_str(), cch, &pwszNew, 0, &cwcNew, g_pszTag);
        ASSERT_EQ(rc, rcRef);
        if (rc == SUCCESS)
        {
            EXPECT_EQ(cwcNew, ref.size());
            EXPECT_TRUE(ToU16(pwszNew) == ref);
            RTStrRelease(pwszNew);
        }
        else
        {
            EXPECT_EQ(pwszNew, nullptr);
            EXPECT_EQ(cwcNew, 0u);
        }

        // A UTF-8 byte never yields more than one UTF-16 unit, so size() + 1 units are always
        // enough with the terminator. The extra unit leaves room to see a write too far.
        std::vector<RTUTF16> vBuf(str.size() + 2, 0x5555);
        PRTUTF16 pwszBuf = vBuf.data();
        size_t cwcBuf = 99;
        // Half the time the buffer is as tight as the reference allows. After an error ref holds
        // only the units before it, and the call must still report that error and not
        // ERR_BUFFER_OVERFLOW.
        size_t const cwcGiven = rng() % 2 ? vBuf.size() : ref.size() + 1;
        rc = RTStrToUtf16Ex(str.c_str(), cch, &pwszBuf, cwcGiven, &cwcBuf, g_pszTag);
        ASSERT_EQ(rc, rcRef);
        EXPECT_EQ(pwszBuf, vBuf.data());
        // Nothing is written after the terminator, nor anything at all on failure.
        if (rc == SUCCESS)
        {
            EXPECT_EQ(cwcBuf, ref.size());
            EXPECT_TRUE(ToU16(pwszBuf) == ref);
        }
        // On success the check starts behind the terminator, on failure at the first unit, since
        // then the whole buffer must be untouched.
        for (size_t i = rc == SUCCESS ? ref.size() + 1 : 0; i < vBuf.size(); i++)
            ASSERT_EQ(vBuf[i], 0x5555) << "unit " << i;

        size_t cwcCalc = 0;
        EXPECT_EQ(RTUtf8CalcUtf16Length(str.c_str(), cch, &cwcCalc), rcRef);
        if (rcRef == SUCCESS)
        {
            EXPECT_EQ(cwcCalc, ref.size());
        }
    }
}

namespace {

// Text of a whole number of repeats of one character, ASCII padding first,
// exactly cb bytes long, and what it gives in UTF-16.
struct UTF8FILLER
{
    const char *pszUnit;
    const char16_t *pwszUnit;
};

// One character for each sequence length from 1 to 4. Each starts with an ASCII or lead byte,
// never a continuation, so filler placed after a cut corpus sequence cannot complete it by
// accident.
const UTF8FILLER g_aFillers[] = {
    { "x", u"x" },
    { "\xc3\xa9", u"\x00e9" },
    { "\xe6\x96\x87", u"\x6587" },
    { "\xf0\x9f\x98\x80", u"\xd83d\xde00" },
};

// Builds the same text as UTF-8 and UTF-16 along with its number of code points. fPadFirst puts
// the padding at the far end from the tested sequence, so that whole units touch the sequence
// whenever cb has room for one.
void MakeFiller(const UTF8FILLER &f, size_t cb, bool fPadFirst, std::string *pStr, std::u16string *pU16,
                size_t *pcCps)
{
    size_t const cbUnit = strlen(f.pszUnit);
    // Padding makes up what whole units cannot fill. For cb 20 and a three-byte unit that is 2
    // times "x" and 6 units, 8 code points in all; for cb 1 it is a single "x".
    std::string strPad(cb % cbUnit, 'x');
    std::string strUnits;
    std::u16string u16Units;
    for (size_t i = 0; i < cb / cbUnit; i++)
    {
        strUnits += f.pszUnit;
        u16Units += f.pwszUnit;
    }
    std::u16string const u16Pad(strPad.size(), u'x');
    *pStr = fPadFirst ? strPad + strUnits : strUnits + strPad;
    *pU16 = fPadFirst ? u16Pad + u16Units : u16Units + u16Pad;
    *pcCps = strPad.size() + cb / cbUnit;
}

// Every corpus sequence at every offset across the first two 16-byte
// blocks, after and before valid text of each sequence length: the
// conversions, counts and checks give what the sequence alone gives, and a
// caller's buffer is written up to the terminator and no further.
TEST_P(Utf8Corpus, AtEveryBlockOffset)
{
    // The instantiation above covers this test too, because gtest combines a suite's tests with
    // its parameters when the program starts.
    const UTF8CASE &c = GetParam();
    size_t const cbSeq = strlen(c.pszBytes);
    // Rows without a UTF-16 form give an empty string here, as a null pointer must not reach the
    // constructor. u16 is then not a valid expectation and only serves to size the buffers.
    std::u16string const u16Seq = c.pwszUtf16 ? std::u16string(c.pwszUtf16) : std::u16string();
    // No text behind the sequence, a single byte, and more than a whole 16-byte block.
    static const size_t s_acbAfter[] = { 0, 1, 20 };
    // Four fillers, 36 offsets, two kinds of text behind and three lengths make 864 combinations
    // per row. With "x" as the filler in front, both kinds behind are the same.
    for (const UTF8FILLER &fBefore : g_aFillers)
        for (size_t off = 0; off < 36; off++)
            for (const UTF8FILLER *pfAfter : { &g_aFillers[0], &fBefore })
                for (size_t cbAfter : s_acbAfter)
                {
                    std::string strBefore, strAfter;
                    std::u16string u16Before, u16After;
                    size_t cCpsBefore = 0, cCpsAfter = 0;
                    MakeFiller(fBefore, off, true, &strBefore, &u16Before, &cCpsBefore);
                    MakeFiller(*pfAfter, cbAfter, false, &strAfter, &u16After, &cCpsAfter);
                    std::string const str = strBefore + c.pszBytes + strAfter;
                    std::u16string const u16 = u16Before + u16Seq + u16After;
                    SCOPED_TRACE(testing::Message() << "offset " << off << ", before " << fBefore.pszUnit
                                                    << ", after " << cbAfter << " of " << pfAfter->pszUnit);

                    size_t cCps = 99, cbExamined = 99;
                    ASSERT_EQ(RTUtf8CountCps(str.c_str(), RTSTR_MAX, &cCps, &cbExamined), c.rcDecode);
                    EXPECT_EQ(cCps, c.rcDecode == SUCCESS ? cCpsBefore + (cbSeq ? 1 : 0) + cCpsAfter : 0);
                    // The text in front is valid, so a failure has to be found exactly at the
                    // start of the sequence, however far into a block that lies.
                    EXPECT_EQ(cbExamined, c.rcDecode == SUCCESS ? str.size() : off);
                    EXPECT_EQ(RTUtf8Validate(str.c_str(), RTSTR_MAX, 0), c.rcDecode);
                    PRTUNICP paCps = nullptr;
                    EXPECT_EQ(RTUtf8ToCps(str.c_str(), RTSTR_MAX, &paCps, 0, &cCps, g_pszTag), c.rcDecode);
                    RTStrRelease(paCps);

                    // Terminated, and bounded by the length with nothing behind it.
                    auto pExact = ExactCopy(str.data(), str.size());
                    // The unbounded round reads the std::string and its terminator; the bounded
                    // one reads the exact copy, where a block read beyond the length would leave
                    // the allocation.
                    for (size_t cch : { RTSTR_MAX, str.size() })
                    {
                        const char *psz = cch == RTSTR_MAX ? str.c_str() : pExact.get();
                        size_t cwc = 99;
                        ASSERT_EQ(RTUtf8CalcUtf16Length(psz, cch, &cwc), c.rcUtf16);
                        EXPECT_EQ(cwc, c.rcUtf16 == SUCCESS ? u16.size() : RTSTR_MAX);

                        PRTUTF16 pwsz = nullptr;
                        ASSERT_EQ(RTStrToUtf16Ex(psz, cch, &pwsz, 0, &cwc, g_pszTag), c.rcUtf16);
                        if (c.rcUtf16 == SUCCESS)
                        {
                            EXPECT_TRUE(ToU16(pwsz) == u16);
                            EXPECT_EQ(cwc, u16.size());
                        }
                        // Null and failure must go together. The release that follows then serves
                        // both outcomes.
                        EXPECT_EQ(pwsz == nullptr, c.rcUtf16 != SUCCESS);
                        RTStrRelease(pwsz);

                        // The exact size in a block of its own, and 9 units more.
                        for (size_t cwcGiven : { u16.size() + 1, u16.size() + 10 })
                        {
                            // A heap block of precisely this size lets the address sanitizer catch
                            // a block write past its end. The larger size shows, through the
                            // filler, a write that stays inside the buffer but goes beyond the
                            // terminator.
                            std::unique_ptr<RTUTF16[]> pBuf(new RTUTF16[cwcGiven]);
                            for (size_t i = 0; i < cwcGiven; i++)
                                pBuf[i] = 0x5555;
                            pwsz = pBuf.get();
                            ASSERT_EQ(RTStrToUtf16Ex(psz, cch, &pwsz, cwcGiven, &cwc, g_pszTag), c.rcUtf16);
                            EXPECT_EQ(pwsz, pBuf.get());
                            // Counts the terminator as written. After a failure it is 0, so the
                            // loop below demands the whole buffer unchanged.
                            size_t const cwcWritten = c.rcUtf16 == SUCCESS ? u16.size() + 1 : 0;
                            if (c.rcUtf16 == SUCCESS)
                            {
                                EXPECT_TRUE(ToU16(pwsz) == u16);
                            }
                            for (size_t i = cwcWritten; i < cwcGiven; i++)
                                ASSERT_EQ(pBuf[i], 0x5555) << "unit " << i << " of " << cwcGiven;
                        }
                    }
                }
}

} // namespace
