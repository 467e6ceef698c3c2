// Path strings: file name, suffix, simple split, append, join and the small
// fix-ups.
#include <pryx/err.h>
#include <pryx/path.h>
#include <pryx/string.h>

#include <gtest/gtest.h>

#include <string.h>
#include <string>

namespace
{

// Serves both the file name and the suffix table; in the latter pszName holds the expected suffix
// with its dot.
struct FilenameCase
{
    const char *pszPath;
    const char *pszName; // null: no name
};

// The name starts after the last slash, backslash or colon, wherever the colon stands: "a\b/c:d"
// gives "d". If nothing follows, the result is null and not an empty string, so callers have to
// test for it.
TEST(PathFilename, Table)
{
    static const FilenameCase s_aCases[] = {
        {"C:\\dir\\", nullptr}, {"C:file", "file"},     {"", nullptr},
        {"name", "name"},       {"a/b", "b"},           {"\\\\srv\\share\\f.txt", "f.txt"},
        {"C:", nullptr},        {"dir/", nullptr},      {"C:\\dir\\prog.exe", "prog.exe"},
        {"a\\b/c:d", "d"},      {"\\", nullptr},
    };
    for (const FilenameCase &c : s_aCases)
    {
        const char *psz = RTPathFilename(c.pszPath);
        if (!c.pszName)
            EXPECT_EQ(psz, nullptr) << c.pszPath;
        else
        {
            // Stops here on null, because the pointer check below needs a real result. For
            // "C:\dir\prog.exe" that check expects offset 15 - 8 = 7.
            ASSERT_NE(psz, nullptr) << c.pszPath;
            EXPECT_STREQ(psz, c.pszName) << c.pszPath;
            // The result points into the argument.
            EXPECT_EQ(psz, c.pszPath + strlen(c.pszPath) - strlen(c.pszName)) << c.pszPath;
        }
    }
}

// The suffix begins at the last dot of the final component, so "a..b" gives ".b" and "a.b/c" gives
// null. A dot with nothing after it does not count, nor does one at the very start of the string.
// A leading dot after a directory does count here: "dir\.profile" gives ".profile", unlike in
// RTPathParseSimple.
TEST(PathSuffix, Table)
{
    static const FilenameCase s_aCases[] = {
        {"archive.tar.gz", ".gz"},
        {"name.", nullptr},
        {"C:\\dir.d\\name", nullptr},
        {"dir\\.profile", ".profile"},
        {".profile", nullptr},
        {"a.b/c", nullptr},
        {"a.b:c", nullptr},
        {"C:.x", ".x"},
        {"", nullptr},
        {"setup.MSI", ".MSI"},
        {"C:\\dir\\prog.exe", ".exe"},
        {"a..b", ".b"},
    };
    for (const FilenameCase &c : s_aCases)
    {
        const char *psz = RTPathSuffix(c.pszPath);
        if (!c.pszName)
            EXPECT_EQ(psz, nullptr) << c.pszPath;
        else
        {
            ASSERT_NE(psz, nullptr) << c.pszPath;
            EXPECT_STREQ(psz, c.pszName) << c.pszPath;
        }
    }
}

// Offsets count from the start of the path, and -1 means that the part is missing. cch is the
// return value, the length of the whole path.
struct ParseSimpleCase
{
    const char *pszPath;
    size_t cch;
    size_t cchDir;
    ptrdiff_t offName;
    ptrdiff_t offSuffix;
};

TEST(PathParseSimple, Table)
{
    // In "C:\dir\prog.exe" the directory has 6 characters and the name starts at 7, the separator
    // between them belonging to neither. A root keeps its separators, so for "C:\prog.exe" both
    // values are 3, and for "C:\\\x" both are 5. Doubled separators elsewhere are skipped:
    // "dir/sub//x.y" gives 7 and 9. A dot that starts the name opens no suffix, with or without a
    // directory before it.
    static const ParseSimpleCase s_aCases[] = {
        {"C:\\dir\\prog.exe", 15, 6, 7, 11},
        {"C:\\prog.exe", 11, 3, 3, 7},
        {"prog.exe", 8, 0, 0, 4},
        {"C:\\Program Files\\App\\setup.exe", 30, 20, 21, 26},
        {"C:\\dir\\", 7, 6, -1, -1},
        {"C:\\dir\\\\\\", 9, 6, -1, -1},
        {"", 0, 0, -1, -1},
        {"C:", 2, 2, -1, -1},
        {"C:\\", 3, 3, -1, -1},
        {"C:\\\\\\x", 6, 5, 5, -1},
        {"\\\\srv\\share\\f", 13, 11, 12, -1},
        {"\\\\srv", 5, 5, -1, -1},
        {"\\\\srv\\f.txt", 11, 6, 6, 7},
        {"\\dir\\f.txt", 10, 4, 5, 6},
        {".profile", 8, 0, 0, -1},
        {"dir\\.profile", 12, 3, 4, -1},
        {"name.", 5, 0, 0, -1},
        {"/a/b.c/", 7, 6, -1, -1},
        {"a.b\\c", 5, 3, 4, -1},
        {"dir/sub//x.y", 12, 7, 9, 10},
    };
    for (const ParseSimpleCase &c : s_aCases)
    {
        // The start value 12345 occurs in no row, so an output the function fails to set shows up
        // as a mismatch.
        size_t cchDir = 12345;
        ptrdiff_t offName = 12345;
        ptrdiff_t offSuffix = 12345;
        EXPECT_EQ(RTPathParseSimple(c.pszPath, &cchDir, &offName, &offSuffix), c.cch) << c.pszPath;
        EXPECT_EQ(cchDir, c.cchDir) << c.pszPath;
        EXPECT_EQ(offName, c.offName) << c.pszPath;
        EXPECT_EQ(offSuffix, c.offSuffix) << c.pszPath;
        // Every output is optional.
        EXPECT_EQ(RTPathParseSimple(c.pszPath, nullptr, nullptr, nullptr), c.cch) << c.pszPath;
    }
}

// cbBuf is the size told to the function, terminator included; the test's real buffer is larger.
// cchAppendMax caps how much of pszAppend is read.
struct AppendCase
{
    const char *pszPath;
    size_t cbBuf;
    const char *pszAppend;
    size_t cchAppendMax;
    uint32_t fFlags;
    int rc;
    const char *pszResult; // the buffer afterwards (unchanged on failure)
};

const std::string g_strTemp = "C:\\Users\\u\\AppData\\Local\\Temp";
// Parentheses matter here: with braces this would be a string of the two characters 24 and 'X'.
const std::string g_str24X(24, 'X');

TEST(PathAppend, Table)
{
    // The table stores c_str() pointers, so this string has to outlive it. The table is not static
    // for the same reason: its pointers would dangle on a second run.
    std::string const strTempRun = g_strTemp + "\\" + g_str24X;
    // Separators at the seam collapse into one. One already in the path is kept as it is, so
    // "dir/" plus "/sub" stays "dir/sub"; otherwise the style's own is inserted. "C:" gets none,
    // since "C:\sub" would name another place than "C:sub", and an empty path takes the appended
    // text unchanged. The size check applies to the collapsed result: "dir" plus four backslashes
    // and "x" fits in 8 bytes, although the raw strings need 9. In Unix style a backslash or colon
    // is an ordinary character, hence "a\/b" and "C:/x".
    const AppendCase s_aCases[] = {
        // The installer's extraction-directory template.
        {g_strTemp.c_str(), 4100, g_str24X.c_str(), RTSTR_MAX, RTPATHSTYLE_HOST, SUCCESS, strTempRun.c_str()},
        {"C:\\Temp\\\\\\", 4100, "XXX", RTSTR_MAX, RTPATHSTYLE_DOS, SUCCESS, "C:\\Temp\\XXX"},
        {"C:\\", 4100, "XXX", RTSTR_MAX, RTPATHSTYLE_DOS, SUCCESS, "C:\\XXX"},
        {"C:\\\\", 4100, "x", RTSTR_MAX, RTPATHSTYLE_DOS, SUCCESS, "C:\\x"},
        {"C:\\dir", 4100, "\\\\\\\\sub", RTSTR_MAX, RTPATHSTYLE_DOS, SUCCESS, "C:\\dir\\sub"},
        {"C:", 4100, "sub", RTSTR_MAX, RTPATHSTYLE_DOS, SUCCESS, "C:sub"},
        {"", 4100, "sub", RTSTR_MAX, RTPATHSTYLE_DOS, SUCCESS, "sub"},
        {"", 4100, "\\\\sub", RTSTR_MAX, RTPATHSTYLE_DOS, SUCCESS, "\\\\sub"},
        {"dir", 4100, "", RTSTR_MAX, RTPATHSTYLE_DOS, SUCCESS, "dir"},
        {"dir", 4100, nullptr, RTSTR_MAX, RTPATHSTYLE_DOS, SUCCESS, "dir"},
        {"dir\\", 4100, "\\sub", RTSTR_MAX, RTPATHSTYLE_DOS, SUCCESS, "dir\\sub"},
        {"dir/", 4100, "/sub", RTSTR_MAX, RTPATHSTYLE_DOS, SUCCESS, "dir/sub"},
        {"dir\\", 4100, "\\\\", RTSTR_MAX, RTPATHSTYLE_DOS, SUCCESS, "dir\\"},
        {"\\\\\\\\", 4100, "x", RTSTR_MAX, RTPATHSTYLE_DOS, SUCCESS, "\\x"},
        {"\\\\srv\\share\\\\", 4100, "x", RTSTR_MAX, RTPATHSTYLE_DOS, SUCCESS, "\\\\srv\\share\\x"},
        // A server name counts as at least two characters long, so with a
        // one-letter server the share's separators belong to the root.
        {"\\\\a\\share\\\\", 4100, "x", RTSTR_MAX, RTPATHSTYLE_DOS, SUCCESS, "\\\\a\\share\\\\x"},
        {"dir", 4100, "subdir", 3, RTPATHSTYLE_DOS, SUCCESS, "dir\\sub"},
        {"dir", 4100, "subdir", 0, RTPATHSTYLE_DOS, SUCCESS, "dir"},
        // Bounds: the result including its terminator must fit.
        {"abc", 4, "d", RTSTR_MAX, RTPATHSTYLE_DOS, ERR_BUFFER_OVERFLOW, "abc"},
        {"abc", 5, "d", RTSTR_MAX, RTPATHSTYLE_DOS, ERR_BUFFER_OVERFLOW, "abc"},
        {"abc", 6, "d", RTSTR_MAX, RTPATHSTYLE_DOS, SUCCESS, "abc\\d"},
        {"C:", 3, "x", RTSTR_MAX, RTPATHSTYLE_DOS, ERR_BUFFER_OVERFLOW, "C:"},
        {"C:", 4, "x", RTSTR_MAX, RTPATHSTYLE_DOS, SUCCESS, "C:x"},
        {"dir\\", 5, "x", RTSTR_MAX, RTPATHSTYLE_DOS, ERR_BUFFER_OVERFLOW, "dir\\"},
        {"dir\\", 6, "x", RTSTR_MAX, RTPATHSTYLE_DOS, SUCCESS, "dir\\x"},
        {"dir\\\\\\", 7, "x", RTSTR_MAX, RTPATHSTYLE_DOS, SUCCESS, "dir\\x"},
        {"dir", 8, "\\\\\\\\x", RTSTR_MAX, RTPATHSTYLE_DOS, SUCCESS, "dir\\x"},
        {"", 3, "abc", RTSTR_MAX, RTPATHSTYLE_DOS, ERR_BUFFER_OVERFLOW, ""},
        {"", 4, "abc", RTSTR_MAX, RTPATHSTYLE_DOS, SUCCESS, "abc"},
        // Styles.
        {"dir", 4100, "x", RTSTR_MAX, 3, ERR_INVALID_FLAGS, "dir"},
        {"dir", 4100, "x", RTSTR_MAX, 0x10, ERR_INVALID_FLAGS, "dir"},
        {"/usr//", 4100, "bin", RTSTR_MAX, RTPATHSTYLE_UNIX, SUCCESS, "/usr/bin"},
        {"/usr", 4100, "//bin", RTSTR_MAX, RTPATHSTYLE_UNIX, SUCCESS, "/usr/bin"},
        {"a\\", 4100, "b", RTSTR_MAX, RTPATHSTYLE_UNIX, SUCCESS, "a\\/b"},
        {"//", 4100, "x", RTSTR_MAX, RTPATHSTYLE_UNIX, SUCCESS, "/x"},
        {"C:", 4100, "x", RTSTR_MAX, RTPATHSTYLE_UNIX, SUCCESS, "C:/x"},
        {"dir", 4100, "\\x", RTSTR_MAX, RTPATHSTYLE_UNIX, SUCCESS, "dir/\\x"},
    };
    for (const AppendCase &c : s_aCases)
    {
        // A guard pattern behind the buffer and behind the terminator shows
        // that nothing is written out of bounds or on failure.
        std::string strBuf(c.cbBuf + 16, '#');
        // Copies the terminator too. The std::string keeps its full size with that zero inside, so
        // the comparisons of whole strings below cover the bytes after it as well.
        memcpy(&strBuf[0], c.pszPath, strlen(c.pszPath) + 1);
        std::string const strBefore = strBuf;
        int rc = RTPathAppendEx(&strBuf[0], c.cbBuf, c.pszAppend, c.cchAppendMax, c.fFlags);
        // The null check is needed because a std::string must not be built from a null pointer.
        std::string const strCase = std::string(c.pszPath) + " + " + (c.pszAppend ? c.pszAppend : "(null)");
        EXPECT_EQ(rc, c.rc) << strCase;
        EXPECT_STREQ(strBuf.c_str(), c.pszResult) << strCase;
        EXPECT_EQ(strBuf.substr(c.cbBuf), strBefore.substr(c.cbBuf)) << strCase;
        // A failed append has to leave the whole buffer as it was, not just the text up to the
        // terminator.
        if (RT_FAILURE(rc))
        {
            EXPECT_EQ(strBuf, strBefore) << strCase;
        }
    }
}

TEST(PathAppend, NoTerminatorWithinBuffer)
{
    char szBuf[8] = "abcdefg";
    // The array is terminated, but not within the first 4 bytes that the call is told about. This
    // is reported as a bad parameter and not as an overflow, and sizes 7 and 0 fare alike.
    EXPECT_EQ(RTPathAppendEx(szBuf, 4, "x", RTSTR_MAX, RTPATHSTYLE_DOS), ERR_INVALID_PARAMETER);
    EXPECT_STREQ(szBuf, "abcdefg");
    EXPECT_EQ(RTPathAppend(szBuf, 7, "x"), ERR_INVALID_PARAMETER);
    EXPECT_EQ(RTPathAppend(szBuf, 0, "x"), ERR_INVALID_PARAMETER);
}

TEST(PathAppend, HostStyleIsDos)
{
    char szBuf[32] = "C:\\dir";
    // RTPathAppend takes no style and inserts a backslash. The slash brought in by "sub/" then
    // serves as the separator for the next append, so none is added.
    EXPECT_EQ(RTPathAppend(szBuf, sizeof(szBuf), "sub/"), SUCCESS);
    EXPECT_STREQ(szBuf, "C:\\dir\\sub/");
    EXPECT_EQ(RTPathAppend(szBuf, sizeof(szBuf), "x"), SUCCESS);
    EXPECT_STREQ(szBuf, "C:\\dir\\sub/x");
}

struct JoinCase
{
    const char *pszBase;
    const char *pszAppend;
    size_t cbDst;
    int rc;
    const char *pszResult; // null: destination untouched
};

// "C:\dir\x" has 8 characters and needs 9 bytes. With 7 the base alone would fit, yet the
// destination stays untouched, so a failed join leaves no partial path behind.
TEST(PathJoin, Table)
{
    static const JoinCase s_aCases[] = {
        {"C:\\dir", "file.msi", 64, SUCCESS, "C:\\dir\\file.msi"},
        {"C:\\dir\\", "\\file.msi", 64, SUCCESS, "C:\\dir\\file.msi"},
        {"C:", "x", 64, SUCCESS, "C:x"},
        {"", "x", 64, SUCCESS, "x"},
        {"C:\\dir", "", 64, SUCCESS, "C:\\dir"},
        {"C:\\dir", nullptr, 64, SUCCESS, "C:\\dir"},
        {"C:\\dir", "x", 9, SUCCESS, "C:\\dir\\x"},
        {"C:\\dir", "x", 8, ERR_BUFFER_OVERFLOW, nullptr},
        {"C:\\dir", "x", 6, ERR_BUFFER_OVERFLOW, nullptr},
        {"C:\\dir", "x", 7, ERR_BUFFER_OVERFLOW, nullptr},
        {"C:\\dir", "", 7, SUCCESS, "C:\\dir"},
        {"C:\\dir\\\\", "x", 9, SUCCESS, "C:\\dir\\x"},
    };
    for (const JoinCase &c : s_aCases)
    {
        // The buffer starts without a zero byte of the test's own, and its last 8 bytes lie beyond
        // the size passed in.
        std::string strBuf(c.cbDst + 8, '#');
        std::string const strBefore = strBuf;
        EXPECT_EQ(RTPathJoin(&strBuf[0], c.cbDst, c.pszBase, c.pszAppend), c.rc) << c.pszBase;
        if (c.pszResult)
            EXPECT_STREQ(strBuf.c_str(), c.pszResult) << c.pszBase;
        else
            EXPECT_EQ(strBuf, strBefore) << c.pszBase;
        EXPECT_EQ(strBuf.substr(c.cbDst), strBefore.substr(c.cbDst)) << c.pszBase;
    }
}

TEST(PathJoin, SourceInDestination)
{
    char szBuf[32] = "C:\\dir\\\\";
    // The base is the destination itself, so the join has to cope with its source already being in
    // place.
    EXPECT_EQ(RTPathJoin(szBuf, sizeof(szBuf), szBuf, "sub"), SUCCESS);
    EXPECT_STREQ(szBuf, "C:\\dir\\sub");
}

TEST(PathJoinA, Allocates)
{
    // The result belongs to the caller, who hands it to RTStrRelease.
    char *psz = RTPathJoinA("C:\\Program Files\\App", "setup.exe", "tst-path");
    ASSERT_NE(psz, nullptr);
    EXPECT_STREQ(psz, "C:\\Program Files\\App\\setup.exe");
    RTStrRelease(psz);

    psz = RTPathJoinA("C:\\dir\\\\\\", "\\\\x", "tst-path");
    ASSERT_NE(psz, nullptr);
    EXPECT_STREQ(psz, "C:\\dir\\x");
    RTStrRelease(psz);

    // The result has 5000 + 1 + 5000 characters, far more than the 4100-byte buffers used
    // elsewhere, so the allocation has to follow the input lengths.
    std::string const strLong(5000, 'a');
    psz = RTPathJoinA(strLong.c_str(), strLong.c_str(), "tst-path");
    ASSERT_NE(psz, nullptr);
    EXPECT_EQ(std::string(psz), strLong + "\\" + strLong);
    RTStrRelease(psz);
}

// cchResult is the returned length after the call. Zero can stand for failure because an empty
// path becomes ".\" and so has length 2 on success.
struct TrailingSepCase
{
    const char *pszPath;
    size_t cbBuf;
    size_t cchResult; // 0: no room, unchanged
    const char *pszResult;
};

TEST(PathEnsureTrailingSeparator, Table)
{
    // "dir" needs 3 characters, a separator and a terminator, so 5 bytes suffice and 4 do not. A
    // path that ends in either slash is left alone, and so is "C:", which a separator would turn
    // into the root of the drive.
    static const TrailingSepCase s_aCases[] = {
        {"", 3, 2, ".\\"},        {"", 2, 0, ""},          {"dir", 5, 4, "dir\\"}, {"dir", 4, 0, "dir"},
        {"dir\\", 5, 4, "dir\\"}, {"dir/", 5, 4, "dir/"}, {"C:", 3, 2, "C:"},     {"C:\\", 4, 3, "C:\\"},
    };
    for (const TrailingSepCase &c : s_aCases)
    {
        std::string strBuf(c.cbBuf + 4, '#');
        memcpy(&strBuf[0], c.pszPath, strlen(c.pszPath) + 1);
        EXPECT_EQ(RTPathEnsureTrailingSeparator(&strBuf[0], c.cbBuf), c.cchResult) << c.pszPath;
        EXPECT_STREQ(strBuf.c_str(), c.pszResult) << c.pszPath;
        EXPECT_EQ(strBuf.substr(c.cbBuf), "####") << c.pszPath;
    }
    // With no terminator inside the given size there is no length to work from, and the call
    // returns 0.
    char szNoTerm[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(RTPathEnsureTrailingSeparator(szNoTerm, sizeof(szNoTerm)), 0u);
}

TEST(PathToDosSlashes, ReplacesInPlace)
{
    // An array and not a literal, as the function writes into its argument and returns it.
    // Characters are swapped one for one, so the double slash becomes a double backslash and is
    // not merged.
    char szPath[] = "C:/dir\\sub//file.txt";
    EXPECT_EQ(RTPathToDosSlashes(szPath, false), szPath);
    EXPECT_STREQ(szPath, "C:\\dir\\sub\\\\file.txt");
    char szEmpty[] = "";
    EXPECT_STREQ(RTPathToDosSlashes(szEmpty, true), "");
}

} // namespace
