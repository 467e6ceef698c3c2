// Directory filters: preparation (upper-casing, collapsing '*' runs, choosing
// the matcher) and the Windows NT wildcard rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "internal/file.h"

namespace
{
// One element per code point, without the terminating zero, because the matchers take explicit
// lengths.
std::vector<RTUNICP> Cps(const char32_t *pwsz)
{
    std::vector<RTUNICP> v;
    while (*pwsz)
        v.push_back(*pwsz++);
    return v;
}

// Prepares the filter and matches the name; a filter that matches everything
// (no match function) counts as a match.
bool Match(const char32_t *pwszFilter, const char32_t *pwszName)
{
    // Not const: rtDirFilterPrepare rewrites the filter in place. Collapsing can shorten the text
    // but not the vector, so the match below must use Prep.cFilter and not Filter.size().
    std::vector<RTUNICP> Filter = Cps(pwszFilter);
    std::vector<RTUNICP> const Name = Cps(pwszName);
    RTDIRFILTERPREP const Prep = rtDirFilterPrepare(Filter.data(), Filter.size());
    if (!Prep.pfnMatch)
        return true;
    return Prep.pfnMatch(Filter.data(), Prep.cFilter, Name.data(), Name.size());
}

// Without a match function the prepared text is not looked at, so those rows check only the null
// pointer. The sharp s stays as it is because its usual upper-case form is two letters, while the
// mapping works on one code point at a time.
TEST(DirFilter, Preparation)
{
    struct
    {
        const char32_t *pwszFilter;
        const char32_t *pwszPrepared;
        PFNRTDIRFILTER pfnMatch;
    } const aCases[] = {
        {U"*", U"*", nullptr},
        {U"<\".", U"<\".", nullptr},
        {U"name.txt", U"NAME.TXT", rtDirFilterMatchExact},
        {U"a**b***", U"A*B*", rtDirFilterMatchWild},
        {U"f?le", U"F?LE", rtDirFilterMatchWild},
        {U"x<", U"X<", rtDirFilterMatchWild},
        {U"x>", U"X>", rtDirFilterMatchWild},
        {U"x\"", U"X\"", rtDirFilterMatchWild},
        {U"straße", U"STRAßE", rtDirFilterMatchExact},
        {U"ωμέγα", U"ΩΜΈΓΑ", rtDirFilterMatchExact},
    };
    for (const auto &Case : aCases)
    {
        std::vector<RTUNICP> Filter = Cps(Case.pwszFilter);
        RTDIRFILTERPREP const Prep = rtDirFilterPrepare(Filter.data(), Filter.size());
        EXPECT_EQ(Prep.pfnMatch, Case.pfnMatch);
        std::vector<RTUNICP> const Expected = Cps(Case.pwszPrepared);
        if (Prep.pfnMatch)
        {
            // Checked first because the vector keeps its old size: "a**b***" has 7 code points and
            // only the first 4, "A*B*", count afterwards.
            ASSERT_EQ(Prep.cFilter, Expected.size());
            EXPECT_TRUE(std::equal(Expected.begin(), Expected.end(), Filter.begin()));
        }
    }
}

// Includes code points that must stay unchanged, such as the division sign 0xF7 amid the accented
// letters, and 0x10428, whose mapping needs more than 16 bits.
TEST(DirFilter, UpperCase)
{
    struct
    {
        RTUNICP uc;
        RTUNICP ucUpper;
    } const aCases[] = {
        {'a', 'A'},       {'z', 'Z'},       {'A', 'A'},       {'0', '0'},       {0xE9, 0xC9},
        {0xFF, 0x178},    {0xF7, 0xF7},     {0x101, 0x100},   {0x100, 0x100},   {0x131, 'I'},
        {0x17A, 0x179},   {0x3B1, 0x391},   {0x3C2, 0x3A3},   {0x3AC, 0x386},   {0x430, 0x410},
        {0x451, 0x401},   {0x463, 0x462},   {0x561, 0x531},   {0x1E01, 0x1E00}, {0xFF41, 0xFF21},
        {0x10428, 0x10400}, {0x4E00, 0x4E00}, {0x1F600, 0x1F600},
    };
    for (const auto &Case : aCases)
        EXPECT_EQ(rtDirUpperCp(Case.uc), Case.ucUpper) << std::hex << Case.uc;
}

// In "<.txt" against "a.b.txt", '<' takes "a.b" and leaves the last dot to the literal one. In
// ">>>.txt" against "ab.txt", two '>' take a letter each and the third takes nothing because a dot
// follows. '<' alone fails on "has.ext", as it cannot pass the last dot.
TEST(DirFilter, Wildcards)
{
    struct
    {
        const char32_t *pwszFilter;
        const char32_t *pwszName;
        bool fMatch;
    } const aCases[] = {
        // Exact names, case-insensitively.
        {U"readme.txt", U"README.TXT", true},
        {U"readme.txt", U"readme.txt.bak", false},
        {U"Ärger", U"äRGER", true},
        // '*' and '?'.
        {U"*.txt", U"a.txt", true},
        {U"*.txt", U".txt", true},
        {U"*.txt", U"a.txt.gz", false},
        {U"a*b", U"ab", true},
        {U"a*b", U"axxb", true},
        {U"a*b", U"axxc", false},
        {U"*a*b*", U"xxaYYbZZ", true},
        {U"f?le", U"file", true},
        {U"f?le", U"fle", false},
        {U"??", U"abc", false},
        {U"*", U"anything", true},
        // DOS_STAR: anything but the last dot of the name.
        {U"<.txt", U"a.b.txt", true},
        {U"<.txt", U"abc.txt", true},
        {U"<", U"noext", true},
        {U"<", U"has.ext", false},
        {U"<.<", U"a.b.c", true},
        {U"<b", U"a.b", false},
        {U"<", U"a.", false},
        // DOS_QM: one character, or nothing at a dot or the end.
        {U">>>.txt", U"ab.txt", true},
        {U">>>.txt", U"abcd.txt", false},
        {U"a>>", U"a", true},
        {U"a>>", U"abc", true},
        // DOS_DOT: a dot, or nothing at the end.
        {U"name\"txt", U"name.txt", true},
        {U"name\"", U"name", true},
        {U"name\"", U"name.", true},
        {U"name\"txt", U"namextxt", false},
    };
    for (const auto &Case : aCases)
    {
        // The message gives the filter's length and the row's index, since the UTF-32 texts
        // themselves cannot be streamed directly.
        EXPECT_EQ(Match(Case.pwszFilter, Case.pwszName), Case.fMatch)
            << std::u32string(Case.pwszFilter).size() << " filter vs name #" << (&Case - aCases);
    }
}

TEST(DirFilter, DeepPatternsStopMatching)
{
    // Every '*' but the last recurses; more than 256 levels do not match.
    std::vector<RTUNICP> Filter;
    std::vector<RTUNICP> Name;
    // Builds "*A" 300 times against 300 letters. By the wildcard rules this would match with empty
    // '*' runs, so the false result comes from the depth limit alone. The filter is in upper case
    // because this test skips rtDirFilterPrepare.
    for (int i = 0; i < 300; i++)
    {
        Filter.push_back('*');
        Filter.push_back('A');
        Name.push_back('a');
    }
    EXPECT_FALSE(rtDirFilterMatchWild(Filter.data(), Filter.size(), Name.data(), Name.size()));
    // 100 pairs, hence 200 filter code points against 100 letters, stay below the limit and must
    // match.
    Filter.resize(2 * 100);
    Name.resize(100);
    EXPECT_TRUE(rtDirFilterMatchWild(Filter.data(), Filter.size(), Name.data(), Name.size()));
}

TEST(DirFilter, BacktrackingPatternsFinish)
{
    // A matcher that tries every split of the name for every '*' takes
    // astronomically long on these.
    std::u32string Name(200, U'a');
    // The name contains no 'b', so the matcher has to find out that no split works. The next
    // filter succeeds on the same name, and the last one repeats the failing case with '<'.
    EXPECT_FALSE(Match(U"*a*a*a*a*a*a*a*a*a*a*a*a*b", Name.c_str()));
    EXPECT_TRUE(Match(U"*a*a*a*a*a*a*a*a*a*a*a*a*", Name.c_str()));
    EXPECT_FALSE(Match(U"<a<a<a<a<a<a<a<a<a<a<a<ab", Name.c_str()));
}
} // namespace
