// Parsing, reassembling and making paths absolute. Every case here gives its
// own base, so nothing depends on the process's current directory (the
// Windows suite covers that).
#include <pryx/err.h>
#include <pryx/path.h>
#include <pryx/string.h>

#include <gtest/gtest.h>

#include <string.h>
#include <string>
#include <vector>

namespace
{

// cchPath is the length after surplus separators are dropped, not that of the input: "a\\b" has 4
// characters but gives 3. A null pszSuffix skips the suffix comparison; the missing P_SUFFIX in
// fProps covers that case.
struct ParseCase
{
    const char *pszPath;
    uint32_t fFlags;
    uint16_t cComps;
    uint16_t fProps;
    uint16_t cchPath;
    const char *pszComps; // components joined by '|'
    const char *pszSuffix;
};

// Components are offset and length pairs into the original string, so that string has to be passed
// along with the record. The '|' makes the borders visible: "C:\a\b.txt" becomes "C:\|a|b.txt",
// which shows that the root keeps its separator.
std::string JoinComps(const char *pszPath, PCRTPATHPARSED pParsed)
{
    std::string str;
    for (unsigned i = 0; i < pParsed->cComps; i++)
    {
        if (i)
            str += '|';
        str.append(pszPath + pParsed->aComps[i].off, pParsed->aComps[i].cch);
    }
    return str;
}

// Short aliases keep the table rows readable. They are constants so that their combination, which
// has type int, may initialize a uint16_t field inside braces.
constexpr uint16_t P_FILENAME = RTPATHPROP_FILENAME;
constexpr uint16_t P_DIR_SLASH = RTPATHPROP_DIR_SLASH;
constexpr uint16_t P_SUFFIX = RTPATHPROP_SUFFIX;
constexpr uint16_t P_UNC = RTPATHPROP_UNC;
constexpr uint16_t P_ROOT_SLASH = RTPATHPROP_ROOT_SLASH;
constexpr uint16_t P_VOLUME = RTPATHPROP_VOLUME;
constexpr uint16_t P_ABS = RTPATHPROP_ABSOLUTE;
constexpr uint16_t P_REL = RTPATHPROP_RELATIVE;
constexpr uint16_t P_EXTRA = RTPATHPROP_EXTRA_SLASHES;
constexpr uint16_t P_DOT = RTPATHPROP_DOT_REFS;
constexpr uint16_t P_DOTDOT = RTPATHPROP_DOTDOT_REFS;
constexpr uint16_t P_SPECIAL = RTPATHPROP_SPECIAL_UNC;

// Properties are compared as a whole, so an unexpected extra bit fails as well. A root does not
// make a path absolute by itself: "\dir\f" lacks a drive, and "C:\a\..\b" counts as relative
// because of its "..". A bare "\\srv" is absolute, but has no root slash and is marked as a file
// name.
TEST(PathParse, Table)
{
    // RTPATHPARSE_NO_END treats the end as the middle of a longer path: "a.b" gets no suffix, and
    // the separator in "a\" counts as surplus, leaving length 1. RTPATHPARSE_NO_START does the
    // same for the beginning, so "\\x\y" has no UNC root and yields x and y with length 3. A final
    // dot does not start a suffix but stays part of it: "a.b." gives ".b.".
    static const ParseCase s_aCases[] = {
        {"C:\\a\\b.txt", 0, 3, P_ABS | P_VOLUME | P_ROOT_SLASH | P_FILENAME | P_SUFFIX, 10, "C:\\|a|b.txt", ".txt"},
        {"C:/a/", RTPATHSTYLE_DOS, 2, P_ABS | P_VOLUME | P_ROOT_SLASH | P_DIR_SLASH, 5, "C:/|a", nullptr},
        {"C:a", 0, 2, P_REL | P_VOLUME | P_FILENAME, 3, "C:|a", nullptr},
        {"C:", 0, 1, P_REL | P_VOLUME | P_FILENAME, 2, "C:", nullptr},
        {"\\\\srv\\share\\", 0, 2, P_ABS | P_UNC | P_ROOT_SLASH | P_DIR_SLASH, 12, "\\\\srv\\|share", nullptr},
        {"\\\\srv", 0, 1, P_ABS | P_UNC | P_FILENAME, 5, "\\\\srv", nullptr},
        {"\\\\.\\PhysicalDrive0", 0, 2, P_ABS | P_UNC | P_SPECIAL | P_ROOT_SLASH | P_FILENAME, 18,
         "\\\\.\\|PhysicalDrive0", nullptr},
        {"\\\\?\\C:\\x", 0, 3, P_ABS | P_UNC | P_SPECIAL | P_ROOT_SLASH | P_FILENAME, 8, "\\\\?\\|C:|x", nullptr},
        {"\\dir\\f", 0, 3, P_REL | P_ROOT_SLASH | P_FILENAME, 6, "\\|dir|f", nullptr},
        {"a\\\\b", 0, 2, P_REL | P_EXTRA | P_FILENAME, 3, "a|b", nullptr},
        {"C:\\\\a", 0, 2, P_ABS | P_VOLUME | P_ROOT_SLASH | P_EXTRA | P_FILENAME, 4, "C:\\|a", nullptr},
        {"..\\x", 0, 2, P_REL | P_DOTDOT | P_FILENAME, 4, "..|x", nullptr},
        {"C:\\a\\..\\b", 0, 4, P_REL | P_VOLUME | P_ROOT_SLASH | P_DOTDOT | P_FILENAME, 9, "C:\\|a|..|b", nullptr},
        {".\\x", 0, 2, P_REL | P_DOT | P_FILENAME, 3, ".|x", nullptr},
        {"dir\\\\", 0, 1, P_REL | P_EXTRA | P_DIR_SLASH, 4, "dir", nullptr},
        {".profile", 0, 1, P_REL | P_FILENAME, 8, ".profile", nullptr},
        {"a.b.", 0, 1, P_REL | P_FILENAME | P_SUFFIX, 4, "a.b.", ".b."},
        {"x\\a.tar.gz", 0, 2, P_REL | P_FILENAME | P_SUFFIX, 10, "x|a.tar.gz", ".gz"},
        {"a.b", RTPATHPARSE_NO_END, 1, P_REL | P_FILENAME, 3, "a.b", nullptr},
        {"a\\", RTPATHPARSE_NO_END, 1, P_REL | P_EXTRA, 1, "a", nullptr},
        {"\\\\x\\y", RTPATHPARSE_NO_START, 2, P_REL | P_EXTRA | P_FILENAME, 3, "x|y", nullptr},
        {"x\\y", RTPATHPARSE_NO_START, 2, P_REL | P_FILENAME, 3, "x|y", nullptr},
        {"/usr//bin/", RTPATHSTYLE_UNIX, 3, P_ABS | P_ROOT_SLASH | P_EXTRA | P_DIR_SLASH, 9, "/|usr|bin", nullptr},
        {"a\\b", RTPATHSTYLE_UNIX, 1, P_REL | P_FILENAME, 3, "a\\b", nullptr},
        {"C:\\x", RTPATHSTYLE_UNIX, 1, P_REL | P_FILENAME, 4, "C:\\x", nullptr},
    };
    for (const ParseCase &c : s_aCases)
    {
        // The component array extends past the declared end of the record, so the union supplies
        // 256 bytes of suitably aligned room for it.
        union
        {
            RTPATHPARSED Parsed;
            uint8_t ab[256];
        } u;
        // A nonzero fill keeps a field that the parser leaves unset from passing as a zero.
        memset(&u, 0xEE, sizeof(u));
        ASSERT_EQ(RTPathParse(c.pszPath, &u.Parsed, sizeof(u), c.fFlags), SUCCESS) << c.pszPath;
        EXPECT_EQ(u.Parsed.cComps, c.cComps) << c.pszPath;
        EXPECT_EQ(u.Parsed.fProps, c.fProps) << c.pszPath << " props " << std::hex << u.Parsed.fProps;
        EXPECT_EQ(u.Parsed.cchPath, c.cchPath) << c.pszPath;
        EXPECT_EQ(JoinComps(c.pszPath, &u.Parsed), c.pszComps) << c.pszPath;
        if (c.pszSuffix)
        {
            // The suffix is not terminated on its own, so it is cut out by offset and length.
            EXPECT_EQ(std::string(c.pszPath + u.Parsed.offSuffix, u.Parsed.cchSuffix), c.pszSuffix) << c.pszPath;
        }
    }
}

TEST(PathParse, Failures)
{
    union
    {
        RTPATHPARSED Parsed;
        uint8_t ab[256];
    } u;
    EXPECT_EQ(RTPathParse("", &u.Parsed, sizeof(u), 0), ERR_PATH_ZERO_LENGTH);
    // The flag skips leading separators, and here nothing is left after them, so the result is the
    // same as for an empty path.
    EXPECT_EQ(RTPathParse("\\\\\\", &u.Parsed, sizeof(u), RTPATHPARSE_NO_START), ERR_PATH_ZERO_LENGTH);
    // 11 bytes cannot hold even the 12-byte header, so there is nowhere to report a count. That
    // makes it a bad parameter rather than an overflow.
    EXPECT_EQ(RTPathParse("a", &u.Parsed, 11, 0), ERR_INVALID_PARAMETER);
    EXPECT_EQ(RTPathParse("a", &u.Parsed, sizeof(u), 3), ERR_INVALID_FLAGS);
    EXPECT_EQ(RTPathParse("a", &u.Parsed, sizeof(u), 0x40), ERR_INVALID_FLAGS);
    EXPECT_EQ(RTPathParse(nullptr, &u.Parsed, sizeof(u), 0), ERR_INVALID_POINTER);
    EXPECT_EQ(RTPathParse("a", nullptr, sizeof(u), 0), ERR_INVALID_POINTER);

    // 65536 characters are one more than a 16-bit length can express.
    std::string const strHuge(0x10000, 'a');
    EXPECT_EQ(RTPathParse(strHuge.c_str(), &u.Parsed, sizeof(u), 0), ERR_FILENAME_TOO_LONG);
}

TEST(PathParse, TooManyComponentsReportsCount)
{
    // A record of 12 + 2 * 4 bytes holds two components.
    union
    {
        RTPATHPARSED Parsed;
        uint8_t ab[RTPATHPARSED_HDR_SIZE + 2 * 4];
    } u;
    // The path has four components, the root "C:\" and three names, and would need 12 + 4 * 4 = 28
    // bytes. The overflow still fills in cComps, from which a caller can work out the size for a
    // second try.
    EXPECT_EQ(RTPathParse("C:\\a\\b\\c", &u.Parsed, sizeof(u), 0), ERR_BUFFER_OVERFLOW);
    EXPECT_EQ(u.Parsed.cComps, 4);
    EXPECT_EQ(RTPathParse("C:\\a", &u.Parsed, sizeof(u), 0), SUCCESS);
    // A buffer of just the header is allowed. It holds no component but still reports that two are
    // needed.
    EXPECT_EQ(RTPathParse("C:\\a", &u.Parsed, RTPATHPARSED_HDR_SIZE, 0), ERR_BUFFER_OVERFLOW);
    EXPECT_EQ(u.Parsed.cComps, 2);
}

TEST(PathParsedReassemble, StylesDropsAndBounds)
{
    union
    {
        RTPATHPARSED Parsed;
        uint8_t ab[256];
    } u;
    const char *pszPath = "C:/a//b/./c/";
    ASSERT_EQ(RTPathParse(pszPath, &u.Parsed, sizeof(u), 0), SUCCESS);
    char szOut[64];
    // Separators are written in the requested style whatever the source used, so one record serves
    // for both styles. The doubled slash is gone because it belongs to no component, whereas "."
    // is one and stays.
    EXPECT_EQ(RTPathParsedReassemble(pszPath, &u.Parsed, RTPATHSTYLE_DOS, szOut, sizeof(szOut)), SUCCESS);
    EXPECT_STREQ(szOut, "C:\\a\\b\\.\\c\\");
    EXPECT_EQ(RTPathParsedReassemble(pszPath, &u.Parsed, RTPATHSTYLE_UNIX, szOut, sizeof(szOut)), SUCCESS);
    EXPECT_STREQ(szOut, "C:/a/b/./c/");

    // The record is variable sized: its components are reached through a pointer.
    PRTPATHPARSED const pParsed = &u.Parsed;
    // Index 3 follows the root, "a" and "b". A length of zero makes the reassembly skip the
    // component together with its separator, while cComps remains 5.
    pParsed->aComps[3].cch = 0; // drop "."
    EXPECT_EQ(RTPathParsedReassemble(pszPath, &u.Parsed, 0, szOut, sizeof(szOut)), SUCCESS);
    EXPECT_STREQ(szOut, "C:\\a\\b\\c\\");
    // The result has 9 characters, so 10 bytes are enough and 9 are not. An overflow leaves an
    // empty string instead of a cut-off path.
    size_t const cch = strlen("C:\\a\\b\\c\\");
    EXPECT_EQ(RTPathParsedReassemble(pszPath, &u.Parsed, 0, szOut, cch + 1), SUCCESS);
    EXPECT_EQ(RTPathParsedReassemble(pszPath, &u.Parsed, 0, szOut, cch), ERR_BUFFER_OVERFLOW);
    EXPECT_STREQ(szOut, "");
    EXPECT_EQ(RTPathParsedReassemble(pszPath, &u.Parsed, 3, szOut, sizeof(szOut)), ERR_INVALID_FLAGS);

    // In place: the output never overtakes the source.
    char szInPlace[] = "\\\\srv//share\\\\\\x\\\\";
    // The offsets refer to the very buffer that is overwritten. This works because text only moves
    // towards the front: "share" goes from offset 7 to 6 and "x" from 15 to 12.
    ASSERT_EQ(RTPathParse(szInPlace, &u.Parsed, sizeof(u), 0), SUCCESS);
    EXPECT_EQ(RTPathParsedReassemble(szInPlace, &u.Parsed, 0, szInPlace, sizeof(szInPlace)), SUCCESS);
    EXPECT_STREQ(szInPlace, "\\\\srv\\share\\x\\");

    // This check comes last because it spoils the record.
    u.Parsed.cComps = 0;
    EXPECT_EQ(RTPathParsedReassemble(pszPath, &u.Parsed, 0, szOut, sizeof(szOut)), ERR_INVALID_PARAMETER);
}

// fFlags combines a path style with RTPATHABS bits. A null pszResult means the buffer is not
// looked at, while "" expects a failed call to have emptied it.
struct AbsCase
{
    const char *pszBase;
    const char *pszPath;
    uint32_t fFlags;
    int rc;
    const char *pszResult;
};

// A ".." at the root is dropped, so "C:\a\..\..\b" becomes "C:\b", and on a UNC path the share
// belongs to that root. RTPATHABS_STOP_AT_BASE raises the limit to the base: "C:\base" plus "..\x"
// gives "C:\base\x" with it and "C:\x" without. A path such as "\y" takes just the drive or share
// from the base. "c:sub" names the base's own drive and is resolved below the base.
TEST(PathAbsEx, Table)
{
    // Two results are easy to break unnoticed. A lower-case drive letter is raised in
    // "c:\dir\file" but kept in "c:\dir\..\file", and "." against "C:\work" gives "C:\work\" with
    // a trailing separator. "\\srv" plus "x" fails because a base without a share offers no root
    // to put the name under, while "\y" still works with it.
    static const AbsCase s_aCases[] = {
        // Absolute paths.
        {nullptr, "C:\\Dir\\.\\Sub\\..\\file", 0, SUCCESS, "C:\\Dir\\file"},
        {nullptr, "c:\\dir\\file", 0, SUCCESS, "C:\\dir\\file"},
        {nullptr, "c:\\dir\\..\\file", 0, SUCCESS, "c:\\file"},
        {nullptr, "C:\\a\\\\\\\\b\\", 0, SUCCESS, "C:\\a\\b\\"},
        {nullptr, "C:/a/./b", 0, SUCCESS, "C:\\a\\b"},
        {nullptr, "C:\\a\\..\\..\\b", 0, SUCCESS, "C:\\b"},
        {nullptr, "C:\\..", 0, SUCCESS, "C:\\"},
        {nullptr, "C:\\dir", RTPATHABS_TRAILING_SLASH, SUCCESS, "C:\\dir\\"},
        {nullptr, "C:\\", RTPATHABS_TRAILING_SLASH, SUCCESS, "C:\\"},
        {nullptr, "C:\\.", RTPATHABS_TRAILING_SLASH, SUCCESS, "C:\\"},
        {nullptr, "C:\\dir\\", RTPATHABS_TRAILING_SLASH, SUCCESS, "C:\\dir\\"},
        {"D:\\ignored", "C:\\x", 0, SUCCESS, "C:\\x"},
        // UNC and device paths.
        {nullptr, "\\\\srv\\share\\a\\..\\..\\b", 0, SUCCESS, "\\\\srv\\share\\b"},
        {nullptr, "//srv/share/x", 0, SUCCESS, "\\\\srv\\share\\x"},
        {nullptr, "\\\\srv\\share", RTPATHABS_TRAILING_SLASH, SUCCESS, "\\\\srv\\share\\"},
        {nullptr, "\\\\.\\PhysicalDrive0", 0, SUCCESS, "\\\\.\\PhysicalDrive0"},
        {nullptr, "\\\\?\\C:\\x\\..\\y", 0, SUCCESS, "\\\\?\\C:\\y"},
        // Relative paths against a base.
        {"C:\\base", "..\\x", RTPATHABS_STOP_AT_BASE, SUCCESS, "C:\\base\\x"},
        {"C:\\base", "..\\..\\x\\..\\y", RTPATHABS_STOP_AT_BASE, SUCCESS, "C:\\base\\y"},
        {"C:\\base", "..\\x", 0, SUCCESS, "C:\\x"},
        {"C:\\base", "..\\x", RTPATHABS_STOP_AT_CWD, SUCCESS, "C:\\x"},
        {"C:\\work", "..\\x", 0, SUCCESS, "C:\\x"},
        {"C:\\work", "\\y", 0, SUCCESS, "C:\\y"},
        {"c:\\work", "sub", 0, SUCCESS, "C:\\work\\sub"},
        {"C:\\work\\", "sub\\", 0, SUCCESS, "C:\\work\\sub\\"},
        {"C:\\work", "sub", RTPATHABS_TRAILING_SLASH, SUCCESS, "C:\\work\\sub\\"},
        {"C:\\work", ".", 0, SUCCESS, "C:\\work\\"},
        {"C:\\work", "..", 0, SUCCESS, "C:\\"},
        {"C:\\work", "..\\..\\..", 0, SUCCESS, "C:\\"},
        {"C:\\", "x", 0, SUCCESS, "C:\\x"},
        {"C:\\a\\.\\b\\..", "x", 0, SUCCESS, "C:\\a\\x"},
        {"C:\\a\\b", "x\\..\\..\\y", 0, SUCCESS, "C:\\a\\y"},
        {"C:\\base", "c:sub", 0, SUCCESS, "C:\\base\\sub"},
        {"C:\\base", "C:..\\sub", 0, SUCCESS, "C:\\sub"},
        {"\\\\srv\\share\\dir", "..\\..\\x", 0, SUCCESS, "\\\\srv\\share\\x"},
        {"\\\\srv\\share", "\\y", 0, SUCCESS, "\\\\srv\\share\\y"},
        {"\\\\srv\\share\\dir", "\\y\\..\\z", 0, SUCCESS, "\\\\srv\\share\\z"},
        {"\\\\srv", "\\y", 0, SUCCESS, "\\\\srv\\y"},
        // The base's share is taken once its "." and ".." are resolved, so
        // that the result is already absolute.
        {"\\\\srv\\..\\x", "\\y", 0, SUCCESS, "\\\\srv\\x\\y"},
        {"\\\\srv\\.\\x\\z", "\\y", 0, SUCCESS, "\\\\srv\\x\\y"},
        {"\\\\srv\\..", "\\y", 0, SUCCESS, "\\\\srv\\y"},
        {"\\\\srv", "x", 0, ERR_PATH_NO_ROOT_SLASH, ""},
        {"D:\\d", "\\y", 0, SUCCESS, "D:\\y"},
        {"d:\\d", "\\y", 0, SUCCESS, "D:\\y"},
        {"D:\\d", "c:\\y\\..\\z", 0, SUCCESS, "c:\\z"},
        // Unix style.
        {nullptr, "/a/./b/../c", RTPATHSTYLE_UNIX, SUCCESS, "/a/c"},
        {"/base", "x/./y", RTPATHSTYLE_UNIX, SUCCESS, "/base/x/y"},
        {"/base/sub", "../../../x", RTPATHSTYLE_UNIX, SUCCESS, "/x"},
        // Argument checks.
        {nullptr, "", 0, ERR_PATH_ZERO_LENGTH, nullptr},
        {nullptr, "C:\\x", 3, ERR_INVALID_FLAGS, nullptr},
        {nullptr, "C:\\x", 0x80, ERR_INVALID_FLAGS, nullptr},
        {nullptr, "C:\\x", 0x80000, ERR_INVALID_FLAGS, nullptr},
    };
    for (const AbsCase &c : s_aCases)
    {
        char szAbs[256];
        // Leaves no terminator in the buffer, so an expected "" is met only if the failing call
        // wrote one.
        memset(szAbs, '#', sizeof(szAbs));
        // cb carries the buffer size in and the result length out, so it has to be set anew before
        // each call.
        size_t cb = sizeof(szAbs);
        std::string const strCase = std::string(c.pszBase ? c.pszBase : "(null)") + " + " + c.pszPath;
        int rc = RTPathAbsEx(c.pszBase, c.pszPath, c.fFlags, szAbs, &cb);
        EXPECT_EQ(rc, c.rc) << strCase;
        if (c.pszResult)
        {
            EXPECT_STREQ(szAbs, c.pszResult) << strCase;
            // The length is checked on success alone, since after a failure cb does not describe
            // the text in the buffer.
            if (RT_SUCCESS(rc))
            {
                EXPECT_EQ(cb, strlen(c.pszResult)) << strCase;
            }
        }
    }
}

TEST(PathAbsEx, BufferOverflowReportsNeededSize)
{
    const char *pszPath = "C:\\dir\\.\\file";
    size_t const cchResult = strlen("C:\\dir\\file");
    char szAbs[32];
    // Tries each size that is too small, from 1 to the 11 characters of the result, where just the
    // terminator lacks room. On overflow cb becomes 12, terminator included, while on success it
    // is 11 without it. Code that retries with the reported size depends on this difference.
    for (size_t cbDst = 1; cbDst <= cchResult; cbDst++)
    {
        memset(szAbs, '#', sizeof(szAbs));
        size_t cb = cbDst;
        EXPECT_EQ(RTPathAbsEx(nullptr, pszPath, 0, szAbs, &cb), ERR_BUFFER_OVERFLOW) << cbDst;
        EXPECT_EQ(cb, cchResult + 1) << cbDst;
        EXPECT_EQ(szAbs[0], '\0') << cbDst;
        // Nothing may be written past the given size, even though the array itself has 32 bytes.
        for (size_t i = cbDst; i < sizeof(szAbs); i++)
            ASSERT_EQ(szAbs[i], '#') << "written beyond " << cbDst;
    }
    size_t cb = cchResult + 1;
    EXPECT_EQ(RTPathAbsEx(nullptr, pszPath, 0, szAbs, &cb), SUCCESS);
    EXPECT_STREQ(szAbs, "C:\\dir\\file");
    EXPECT_EQ(cb, cchResult);

    // The installer's 4100-byte buffers.
    std::string const strLong = "C:\\" + std::string(4200, 'a');
    std::vector<char> vecBuf(RTPATH_MAX);
    cb = vecBuf.size();
    EXPECT_EQ(RTPathAbsEx(nullptr, strLong.c_str(), 0, vecBuf.data(), &cb), ERR_BUFFER_OVERFLOW);
    // "C:\" and 4200 letters make 4203 characters, so 4204 bytes are reported. RTPathAbs gets its
    // size by value and can return the status only.
    EXPECT_EQ(cb, strLong.size() + 1);
    EXPECT_EQ(RTPathAbs(strLong.c_str(), vecBuf.data(), vecBuf.size()), ERR_BUFFER_OVERFLOW);

    // Overflow with a base: the base is read into the destination first.
    cb = 8;
    // Neither the 14-character base nor the result fits into 8 bytes. The size reported still
    // covers the whole result, 14 + 1 + 3 characters and the terminator, so one retry is enough.
    EXPECT_EQ(RTPathAbsEx("C:\\a_long_base", "sub", 0, szAbs, &cb), ERR_BUFFER_OVERFLOW);
    EXPECT_EQ(cb, strlen("C:\\a_long_base\\sub") + 1);
}

TEST(PathAbsEx, ManyComponentsUseHeapRecord)
{
    // More components than the 1 KiB record on the stack holds.
    std::string strPath = "C:";
    std::string strExpect = "C:";
    for (int i = 0; i < 400; i++)
    {
        // With the root, 400 names and the three parts added below, the path has 404 components.
        // The expected string gets one name fewer because the later ".." removes the last.
        strPath += "\\d";
        if (i < 399)
            strExpect += "\\d";
    }
    strPath += "\\..\\.\\f";
    strExpect += "\\f";
    // The result is shorter than the input here, so a buffer of the input's size is enough.
    std::vector<char> vecBuf(strPath.size() + 1);
    size_t cb = vecBuf.size();
    ASSERT_EQ(RTPathAbsEx(nullptr, strPath.c_str(), 0, vecBuf.data(), &cb), SUCCESS);
    EXPECT_EQ(std::string(vecBuf.data()), strExpect);

    std::string strBase = "C:";
    // The same for the base: 301 components take 12 + 301 * 4 = 1216 bytes, again more than 1 KiB.
    for (int i = 0; i < 300; i++)
        strBase += "\\b";
    cb = vecBuf.size() + strBase.size();
    std::vector<char> vecBuf2(cb);
    ASSERT_EQ(RTPathAbsEx(strBase.c_str(), "..\\x", 0, vecBuf2.data(), &cb), SUCCESS);
    // The ".." takes away the last "\b" of the base, which is the two characters cut off here.
    EXPECT_EQ(std::string(vecBuf2.data()), strBase.substr(0, strBase.size() - 2) + "\\x");
}

TEST(PathAbsEx, InputsInsideTheDestination)
{
    char szBuf[64] = "C:\\a\\.\\b\\..\\c";
    size_t cb = sizeof(szBuf);
    // Source and destination are the same buffer, so components are moved while the text is still
    // being read from it.
    EXPECT_EQ(RTPathAbsEx(nullptr, szBuf, 0, szBuf, &cb), SUCCESS);
    EXPECT_STREQ(szBuf, "C:\\a\\c");

    strcpy(szBuf, "..\\x");
    cb = sizeof(szBuf);
    // Here the path sits where the base has to go. Writing the base to the front first would
    // destroy "..\x" before it was used, so the path has to be kept out of the way.
    EXPECT_EQ(RTPathAbsEx("C:\\base\\dir", szBuf, 0, szBuf, &cb), SUCCESS);
    EXPECT_STREQ(szBuf, "C:\\base\\x");

    // The base in the destination.
    strcpy(szBuf, "C:\\base");
    cb = sizeof(szBuf);
    EXPECT_EQ(RTPathAbsEx(szBuf, "sub", 0, szBuf, &cb), SUCCESS);
    EXPECT_STREQ(szBuf, "C:\\base\\sub");
}

TEST(PathAbsExDup, AllocatesExactly)
{
    // The result is allocated for the caller, who frees it with RTStrRelease.
    char *psz = RTPathAbsExDup("C:\\base", "a\\..\\b", 0);
    ASSERT_NE(psz, nullptr);
    EXPECT_STREQ(psz, "C:\\base\\b");
    RTStrRelease(psz);

    // Longer than the first 2050-byte attempt.
    std::string const strLong = "C:\\" + std::string(5000, 'x');
    // The result has 5003 characters, so the first attempt overflows and a larger buffer is needed
    // for the second.
    psz = RTPathAbsExDup(nullptr, strLong.c_str(), 0);
    ASSERT_NE(psz, nullptr);
    EXPECT_EQ(std::string(psz), strLong);
    RTStrRelease(psz);

    // Failure is reported as null, without a status. These two inputs give ERR_PATH_ZERO_LENGTH
    // and ERR_PATH_NO_ROOT_SLASH in RTPathAbsEx, which a caller has to use to tell the reasons
    // apart.
    EXPECT_EQ(RTPathAbsExDup(nullptr, "", 0), nullptr);
    EXPECT_EQ(RTPathAbsExDup("\\\\srv", "x", 0), nullptr);
}

} // namespace
