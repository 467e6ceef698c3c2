// Directories on Windows, for real: create with mode checks and indexing,
// remove, existence, the path information query with its fallbacks, and open
// directory handles that pin the directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <pryx/dir.h>
#include <pryx/err.h>
#include <pryx/file.h>
#include <pryx/path.h>

#include "internal/file-win.h"
#include "internal/initterm-win.h"
#include "tst-fileutil.h"

using tstfile::ScratchTest;

namespace
{
// Exercises the directory calls and the path query against a scratch directory and checks the
// outcome through plain Win32 calls, a second runtime call or a table of expected codes.
// ScratchTest supplies the working directory in m_strDir, and Path() builds names below it.
// PathQueryTest runs its tests twice, swapping a process-wide function pointer in SetUp and
// putting it back in TearDown. Across the tests one rule recurs: a missing last component gives
// ERR_FILE_NOT_FOUND, a missing component before it gives ERR_PATH_NOT_FOUND. Directory handles
// must be closed before the directory can be renamed or removed.
class DirTest : public ScratchTest
{
};

// Each row is created under a fresh name. A success is compared with a twin of the same name made
// by the test helper, while a refusal must leave no entry behind.
TEST_F(DirTest, CreateTable)
{
    struct
    {
        // Appended to the scratch directory and again to "twins\\", so original and twin end in
        // the same component. That matters for ".hidden", whose attributes can depend on its name.
        const char *pszName;
        RTFMODE fMode;
        uint32_t fCreate;
        int rc;
    } const aCases[] = {
        {"plain", 0755, 0, SUCCESS},
        {"private", 0700, 0, SUCCESS},
        {"typed", RTFS_TYPE_DIRECTORY | 0750, 0, SUCCESS},
        {"attrs", RTFS_DOS_DIRECTORY, 0, SUCCESS},
        {"nomode", 0, 0, SUCCESS},
        {"keep", 0755, RTDIRCREATE_KEEP_INDEXING, SUCCESS},
        {"ignore", 0755, RTDIRCREATE_IGNORE_INDEX_ERROR, SUCCESS},
        {".hidden", 0700, 0, SUCCESS},
        // Contradicting type and attribute.
        {"badmode", RTFS_TYPE_FILE | RTFS_DOS_DIRECTORY | 0700, 0, ERR_INVALID_FMODE},
        {"badflags", 0700, 0x10, ERR_INVALID_FLAGS},
        {"nope\\child", 0700, 0, ERR_PATH_NOT_FOUND},
    };
    // Asked once, because not each file system stores the not-indexed attribute. On one that drops
    // it, the expectation in the loop becomes "bit clear" for the rows with default flags too.
    bool const fIndexingKept = tstfile::FsKeepsNotContentIndexed(m_strDir);
    // Must exist before the loop, since the twins are made below it.
    tstfile::MakeDir(Path("twins"));
    for (const auto &Case : aCases)
    {
        std::string const strPath = Path(Case.pszName);
        EXPECT_EQ(RTDirCreate(strPath.c_str(), Case.fMode, Case.fCreate), Case.rc) << Case.pszName;
        DWORD const fAttribs = tstfile::Attributes(strPath);
        // INVALID_FILE_ATTRIBUTES has all bits set, so the directory test further down would pass
        // on it. Failed rows therefore stop here, and successful rows assert a real value before
        // any bit is looked at.
        if (Case.rc != SUCCESS)
        {
            EXPECT_EQ(fAttribs, INVALID_FILE_ATTRIBUTES) << Case.pszName;
            continue;
        }
        ASSERT_NE(fAttribs, INVALID_FILE_ATTRIBUTES) << Case.pszName;
        EXPECT_TRUE(fAttribs & FILE_ATTRIBUTE_DIRECTORY) << Case.pszName;
        // With flags 0 the bit is expected wherever the volume keeps it: "plain" has it, "keep"
        // does not. "ignore" has it as well, because that flag concerns the error and does not
        // turn the marking off.
        EXPECT_EQ((fAttribs & FILE_ATTRIBUTE_NOT_CONTENT_INDEXED) != 0,
                  fIndexingKept && !(Case.fCreate & RTDIRCREATE_KEEP_INDEXING))
            << Case.pszName;
        // The mode is checked, not applied: the attributes are those of a
        // directory of the same name made without one (Wine shows dot names
        // as hidden by itself).
        std::string const strTwin = Path("twins\\") + Case.pszName;
        tstfile::MakeDir(strTwin);
        // Only the left side is masked, so the twin has to come without the not-indexed bit. Any
        // other difference, such as a hidden or read-only bit derived from the mode, fails the
        // comparison.
        EXPECT_EQ(fAttribs & ~(DWORD)FILE_ATTRIBUTE_NOT_CONTENT_INDEXED, tstfile::Attributes(strTwin)) << Case.pszName;
        EXPECT_TRUE(RTDirExists(strPath.c_str())) << Case.pszName;
    }
}

// The code is the same whether a directory or a file holds the name, and a trailing separator does
// not change it. A caller that needs to know which one is there has to ask separately.
TEST_F(DirTest, CreateOverExisting)
{
    std::string const strDir = Path("dir");
    ASSERT_EQ(RTDirCreate(strDir.c_str(), 0700, 0), SUCCESS);
    EXPECT_EQ(RTDirCreate(strDir.c_str(), 0700, 0), ERR_ALREADY_EXISTS);
    EXPECT_EQ(RTDirCreate((strDir + "\\").c_str(), 0700, 0), ERR_ALREADY_EXISTS);
    std::string const strFile = Path("file");
    tstfile::MakeFile(strFile, 1);
    EXPECT_EQ(RTDirCreate(strFile.c_str(), 0700, 0), ERR_ALREADY_EXISTS);
    EXPECT_EQ(RTDirCreate(nullptr, 0700, 0), ERR_INVALID_POINTER);
}

TEST_F(DirTest, RemoveTable)
{
    std::string const strEmpty = Path("empty");
    std::string const strFull = Path("full");
    std::string const strFile = Path("file.bin");
    tstfile::MakeDir(strEmpty);
    tstfile::MakeDir(strFull);
    tstfile::MakeFile(strFull + "\\inside.bin", 1);
    tstfile::MakeFile(strFile, 1);

    // The same path is removed twice: the first call succeeds, the second finds only the last
    // component gone and reports ERR_FILE_NOT_FOUND. For "no\\such" the parent is missing too,
    // hence the other code.
    EXPECT_EQ(RTDirRemove(strEmpty.c_str()), SUCCESS);
    EXPECT_FALSE(tstfile::PathExists(strEmpty));
    EXPECT_EQ(RTDirRemove(strEmpty.c_str()), ERR_FILE_NOT_FOUND);
    EXPECT_EQ(RTDirRemove(Path("no\\such").c_str()), ERR_PATH_NOT_FOUND);
    // Nothing is removed recursively.
    EXPECT_EQ(RTDirRemove(strFull.c_str()), ERR_DIR_NOT_EMPTY);
    // The code alone would not show whether contents were deleted before the call gave up, so the
    // inner file is looked for as well.
    EXPECT_TRUE(tstfile::PathExists(strFull + "\\inside.bin"));
    EXPECT_EQ(RTDirRemove(strFile.c_str()), ERR_NOT_A_DIRECTORY);
    EXPECT_TRUE(tstfile::PathExists(strFile));
    EXPECT_EQ(RTDirRemove(nullptr), ERR_INVALID_POINTER);
}

// RTDirExists gives a plain bool, so a file, a missing name, an empty string and a null pointer
// all come out as false, with no error to tell them apart.
TEST_F(DirTest, ExistsTable)
{
    tstfile::MakeDir(Path("d"));
    tstfile::MakeFile(Path("f"), 1);
    struct
    {
        // The rows for "d" vary the separator, the letter case and a dot-dot detour, and all must
        // reach the same directory. The first three characters of m_strDir are the drive root, as
        // in "C:\\", so the scratch path has to begin with a drive letter.
        std::string strPath;
        bool fExists;
    } const aCases[] = {
        {Path("d"), true},
        {Path("d") + "\\", true},
        {Path("d") + "/", true},
        {Path("D"), true},
        {Path("d") + "\\..\\d", true},
        {m_strDir, true},
        {m_strDir.substr(0, 3), true},
        {".", true},
        {Path("f"), false},
        {Path("missing"), false},
        {Path("missing\\deeper"), false},
        {Path("f\\below-a-file"), false},
        {"", false},
    };
    for (const auto &Case : aCases)
        EXPECT_EQ(RTDirExists(Case.strPath.c_str()), Case.fExists) << Case.strPath;
    EXPECT_FALSE(RTDirExists(nullptr));
}

// Removing and renaming both need delete access to the directory, which the open handle does not
// share. Both attempts therefore end in a sharing violation until RTDirClose.
TEST_F(DirTest, OpenPinsTheDirectory)
{
    std::string const strDir = Path("pinned");
    ASSERT_EQ(RTDirCreate(strDir.c_str(), 0700, 0), SUCCESS);
    RTDIR hDir = NIL_RTDIR;
    ASSERT_EQ(RTDirOpen(&hDir, strDir.c_str()), SUCCESS);
    EXPECT_TRUE(RTDirIsValid(hDir));

    // Neither removal nor renaming gets past the handle.
    int const rcRemove = RTDirRemove(strDir.c_str());
    EXPECT_TRUE(RT_FAILURE(rcRemove)) << rcRemove;
    EXPECT_EQ(rcRemove, ERR_SHARING_VIOLATION);
    EXPECT_FALSE(MoveFileExW(tstfile::LongForm(strDir).c_str(), tstfile::LongForm(Path("moved")).c_str(), 0));
    // Read straight after the move, since a later API call may overwrite the thread's last error.
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(RTDirExists(strDir.c_str()));

    // Files inside can still be made and removed.
    std::string const strFile = strDir + "\\inside.bin";
    // The handle's sharing covers the directory object, not the entries in it, so work inside goes
    // on while it is held. The file has to go again, or the removal below would fail with
    // ERR_DIR_NOT_EMPTY.
    tstfile::MakeFile(strFile, 1);
    EXPECT_EQ(RTFileDelete(strFile.c_str()), SUCCESS);

    EXPECT_EQ(RTDirClose(hDir), SUCCESS);
    // The same call as above now succeeds, which shows that the handle was what stood in the way.
    EXPECT_EQ(RTDirRemove(strDir.c_str()), SUCCESS);
    EXPECT_FALSE(RTDirExists(strDir.c_str()));
}

// Creating and opening in one step: the handle holds the new directory from
// its first moment, and it is the directory that the path names.
TEST_F(DirTest, CreateOpenHoldsTheNewDirectory)
{
    std::string const strDir = Path("held");
    RTDIR hDir = NIL_RTDIR;
    ASSERT_EQ(RTDirCreateOpen(&hDir, strDir.c_str(), 0700, 0), SUCCESS);
    ASSERT_TRUE(RTDirIsValid(hDir));
    EXPECT_TRUE(RTDirExists(strDir.c_str()));
    if (tstfile::FsKeepsNotContentIndexed(m_strDir))
    {
        EXPECT_TRUE(tstfile::Attributes(strDir) & FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    }

    RTOBJINFO Held, Named;
    ASSERT_EQ(RTDirQueryInfo(hDir, &Held, RTOBJADD_UNIX), SUCCESS);
    ASSERT_EQ(RTPathQueryInfoEx(strDir.c_str(), &Named, RTOBJADD_UNIX, RTPATHQ_FOLLOW_LINK), SUCCESS);
    EXPECT_EQ(Held.fMode & RTFS_TYPE_MASK, RTFS_TYPE_DIRECTORY);
    EXPECT_NE(Held.u.Unix.idNode, 0u);
    EXPECT_EQ(Held.u.Unix.idNode, Named.u.Unix.idNode);
    EXPECT_EQ(Held.u.Unix.idVolume, Named.u.Unix.idVolume);

    // Neither another process's rename nor a removal gets past it, and a
    // plain open beside it still works.
    EXPECT_FALSE(MoveFileExW(tstfile::LongForm(strDir).c_str(), tstfile::LongForm(Path("moved")).c_str(), 0));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
    EXPECT_EQ(RTDirRemove(strDir.c_str()), ERR_SHARING_VIOLATION);
    RTDIR hSecond = NIL_RTDIR;
    ASSERT_EQ(RTDirOpen(&hSecond, strDir.c_str()), SUCCESS);
    EXPECT_EQ(RTDirClose(hSecond), SUCCESS);
    std::string const strFile = strDir + "\\inside.bin";
    tstfile::MakeFile(strFile, 1);
    EXPECT_EQ(RTFileDelete(strFile.c_str()), SUCCESS);

    EXPECT_EQ(RTDirClose(hDir), SUCCESS);
    EXPECT_TRUE(MoveFileExW(tstfile::LongForm(strDir).c_str(), tstfile::LongForm(Path("moved")).c_str(), 0));
    EXPECT_EQ(RTDirRemove(Path("moved").c_str()), SUCCESS);
}

// Covers the refusals of the combined call. They carry the same codes as those of RTDirCreate and
// must not write to the caller's handle variable.
TEST_F(DirTest, CreateOpenFailures)
{
    std::string const strDir = Path("twice");
    tstfile::MakeDir(strDir);
    std::string const strFile = Path("file");
    tstfile::MakeFile(strFile, 1);
    struct
    {
        std::string strPath;
        RTFMODE fMode;
        uint32_t fCreate;
        int rc;
    } const aCases[] = {
        {strDir, 0700, 0, ERR_ALREADY_EXISTS},
        {strFile, 0700, 0, ERR_ALREADY_EXISTS},
        {Path("nope\\child"), 0700, 0, ERR_PATH_NOT_FOUND},
        {Path("badflags"), 0700, 0x10, ERR_INVALID_FLAGS},
        {Path("badmode"), RTFS_TYPE_FILE | RTFS_DOS_DIRECTORY | 0700, 0, ERR_INVALID_FMODE},
    };
    for (const auto &Case : aCases)
    {
        // A recognisable value instead of NIL_RTDIR: had the variable started as nil, a call that
        // stores nil on failure would go unnoticed.
        RTDIR hDir = (RTDIR)(uintptr_t)0x5a5a5a5a;
        EXPECT_EQ(RTDirCreateOpen(&hDir, Case.strPath.c_str(), Case.fMode, Case.fCreate), Case.rc) << Case.strPath;
        EXPECT_EQ(hDir, (RTDIR)(uintptr_t)0x5a5a5a5a) << "the handle was touched: " << Case.strPath;
    }
    // A refused flag or mode must not leave a directory behind. The other rows need no such check,
    // as their names existed before or have no parent to be created in.
    EXPECT_FALSE(RTDirExists(Path("badflags").c_str()));
    EXPECT_FALSE(RTDirExists(Path("badmode").c_str()));
    EXPECT_EQ(RTDirCreateOpen(nullptr, Path("x").c_str(), 0700, 0), ERR_INVALID_POINTER);
    RTDIR hDir = NIL_RTDIR;
    EXPECT_EQ(RTDirCreateOpen(&hDir, nullptr, 0700, 0), ERR_INVALID_POINTER);

    RTOBJINFO Info;
    // A nil handle is reported as ERR_INVALID_HANDLE here, while RTDirClose answers
    // ERR_INVALID_PARAMETER for one.
    EXPECT_EQ(RTDirQueryInfo(NIL_RTDIR, &Info, RTOBJADD_UNIX), ERR_INVALID_HANDLE);
}

// The call replaces the run of X in the caller's buffer with the name it chose, so the buffer is
// both input and output and must be writable.
TEST_F(DirTest, CreateTempOpenHoldsTheNamedDirectory)
{
    std::string strTemplate = Path("tmp-XXXXXXXXXXXX");
    std::vector<char> vecBuf(strTemplate.begin(), strTemplate.end());
    // The iterator range of a std::string leaves out the terminator, which the call needs to find
    // the end of the template.
    vecBuf.push_back('\0');
    RTDIR hDir = NIL_RTDIR;
    ASSERT_EQ(RTDirCreateTempOpen(vecBuf.data(), 0700, &hDir), SUCCESS);
    std::string const strDir = vecBuf.data();
    EXPECT_EQ(strDir.size(), strTemplate.size());
    // The search starts behind the scratch path, which may itself contain an X. It also means that
    // a generated name must not contain a capital X.
    EXPECT_EQ(strDir.find('X', m_strDir.size()), std::string::npos) << strDir;
    RTOBJINFO Held, Named;
    ASSERT_EQ(RTDirQueryInfo(hDir, &Held, RTOBJADD_UNIX), SUCCESS);
    ASSERT_EQ(RTPathQueryInfoEx(strDir.c_str(), &Named, RTOBJADD_UNIX, RTPATHQ_FOLLOW_LINK), SUCCESS);
    EXPECT_EQ(Held.u.Unix.idNode, Named.u.Unix.idNode);
    EXPECT_FALSE(MoveFileExW(tstfile::LongForm(strDir).c_str(), tstfile::LongForm(Path("moved")).c_str(), 0));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
    EXPECT_EQ(RTDirClose(hDir), SUCCESS);
    EXPECT_EQ(RTDirRemove(strDir.c_str()), SUCCESS);

    // A template without a run of X is refused and the buffer is emptied, so a caller that ignores
    // the code does not go on with the unchanged name. It has to be an array, since the call
    // writes to it.
    char szNoRun[] = "C:\\no-run-here";
    hDir = NIL_RTDIR;
    EXPECT_EQ(RTDirCreateTempOpen(szNoRun, 0700, &hDir), ERR_INVALID_PARAMETER);
    EXPECT_EQ(szNoRun[0], '\0');
    EXPECT_EQ(hDir, NIL_RTDIR);
}

TEST_F(DirTest, FinalPathOfHeldDirectoryAndFile)
{
    std::string const strDir = Path("final");
    tstfile::MakeDir(strDir);
    tstfile::MakeFile(strDir + "\\f.txt", 1);
    RTDIR hDir = NIL_RTDIR;
    ASSERT_EQ(RTDirOpen(&hDir, (strDir + "\\.\\").c_str()), SUCCESS);
    char szPath[RTPATH_MAX];
    ASSERT_EQ(RTDirQueryFinalPath(hDir, szPath, sizeof(szPath)), SUCCESS);
    EXPECT_STREQ(szPath, strDir.c_str());
    char szSmall[8] = "x";
    EXPECT_EQ(RTDirQueryFinalPath(hDir, szSmall, sizeof(szSmall)), ERR_BUFFER_OVERFLOW);
    EXPECT_STREQ(szSmall, "");

    RTFILE hFile = NIL_RTFILE;
    ASSERT_EQ(RTFileOpen(&hFile, (strDir + "/f.txt").c_str(), RTFOPEN_READ | RTFOPEN_OPEN | RTFOPEN_DENY_NONE), SUCCESS);
    ASSERT_EQ(RTFileQueryFinalPath(hFile, szPath, sizeof(szPath)), SUCCESS);
    EXPECT_STREQ(szPath, (strDir + "\\f.txt").c_str());
    EXPECT_EQ(RTFileClose(hFile), SUCCESS);
    EXPECT_EQ(RTDirClose(hDir), SUCCESS);

    EXPECT_EQ(RTDirQueryFinalPath(nullptr, szPath, sizeof(szPath)), ERR_INVALID_HANDLE);
    EXPECT_STREQ(szPath, "");
    EXPECT_EQ(RTFileQueryFinalPath(NIL_RTFILE, szPath, sizeof(szPath)), ERR_INVALID_PARAMETER);
}

// A final path above MAX_PATH, reached by its own name and through a Unix
// link: Windows reports it; Wine fails whatever the buffer, which must read
// as a path too long for the query, never as a system that cannot tell.
TEST_F(DirTest, FinalPathAboveMaxPath)
{
    std::string strDeep = Path("deep");
    ASSERT_EQ(RTDirCreate(strDeep.c_str(), 0700, 0), SUCCESS);
    for (int i = 0; i < 3; i++)
    {
        strDeep += "\\" + std::string(100, (char)('a' + i));
        ASSERT_EQ(RTDirCreate(strDeep.c_str(), 0700, 0), SUCCESS);
    }
    ASSERT_GT(strDeep.size(), (size_t)MAX_PATH);
    tstfile::MakeFile(strDeep + "\\f.txt", 1);
    std::vector<std::string> astrWays = {strDeep};
    std::string const strLink = Path("short");
    if (tstfile::MakeUnixLink(strLink, strDeep))
        astrWays.push_back(strLink);

    bool const fWine = tstwin::IsWine();
    for (const std::string &strWay : astrWays)
    {
        RTDIR hDir = NIL_RTDIR;
        ASSERT_EQ(RTDirOpen(&hDir, strWay.c_str()), SUCCESS) << strWay;
        RTFILE hFile = NIL_RTFILE;
        ASSERT_EQ(RTFileOpen(&hFile, (strWay + "\\f.txt").c_str(), RTFOPEN_READ | RTFOPEN_OPEN | RTFOPEN_DENY_NONE),
                  SUCCESS);
        struct
        {
            size_t cbBuf;
            bool fFile;
            int rcWindows;
            std::string strWindows;
        } const aCases[] = {
            {RTPATH_MAX, false, SUCCESS, strDeep},
            {RTPATH_MAX, true, SUCCESS, strDeep + "\\f.txt"},
            {64, false, ERR_BUFFER_OVERFLOW, ""},
            {64, true, ERR_BUFFER_OVERFLOW, ""},
        };
        for (const auto &Case : aCases)
        {
            std::vector<char> achBuf(Case.cbBuf, 'x');
            int const rc = Case.fFile ? RTFileQueryFinalPath(hFile, achBuf.data(), achBuf.size())
                                      : RTDirQueryFinalPath(hDir, achBuf.data(), achBuf.size());
            EXPECT_EQ(rc, fWine ? ERR_FILENAME_TOO_LONG : Case.rcWindows) << strWay << " " << Case.cbBuf << Case.fFile;
            EXPECT_STREQ(achBuf.data(), fWine ? "" : Case.strWindows.c_str()) << strWay;
        }
        EXPECT_EQ(RTFileClose(hFile), SUCCESS);
        EXPECT_EQ(RTDirClose(hDir), SUCCESS);
    }
}

// What a Unix link leads to is what the final path names.
TEST_F(DirTest, FinalPathThroughAUnixLink)
{
    std::string const strTarget = Path("target");
    tstfile::MakeDir(strTarget);
    tstfile::MakeFile(strTarget + "\\f.txt", 1);
    std::string const strLink = Path("link");
    if (!tstfile::MakeUnixLink(strLink, strTarget))
        GTEST_SKIP() << "no Unix links here";
    RTDIR hDir = NIL_RTDIR;
    ASSERT_EQ(RTDirOpen(&hDir, strLink.c_str()), SUCCESS);
    char szPath[RTPATH_MAX];
    EXPECT_EQ(RTDirQueryFinalPath(hDir, szPath, sizeof(szPath)), SUCCESS);
    EXPECT_STREQ(szPath, strTarget.c_str());
    RTFILE hFile = NIL_RTFILE;
    ASSERT_EQ(RTFileOpen(&hFile, (strLink + "\\f.txt").c_str(), RTFOPEN_READ | RTFOPEN_OPEN | RTFOPEN_DENY_NONE),
              SUCCESS);
    EXPECT_EQ(RTFileQueryFinalPath(hFile, szPath, sizeof(szPath)), SUCCESS);
    EXPECT_STREQ(szPath, (strTarget + "\\f.txt").c_str());
    EXPECT_EQ(RTFileClose(hFile), SUCCESS);
    EXPECT_EQ(RTDirClose(hDir), SUCCESS);
}

// Goes through the accepted spellings of a directory path first, then the filtered opens with
// their flags and refusals, and last a file and null arguments.
TEST_F(DirTest, OpenForms)
{
    std::string const strDir = Path("forms");
    tstfile::MakeDir(strDir);
    tstfile::MakeFile(strDir + "\\a.txt", 1);
    // "sub" is never made, so that row works only if the dot-dot is folded in the text of the path
    // before the file system sees it. The two substr rows are the drive with its separator, as in
    // "C:\\", and without it, as in "C:".
    const std::string astrPaths[] = {
        strDir,
        strDir + "\\",
        strDir + "/",
        strDir + "\\sub\\..",
        m_strDir.substr(0, 3),
        m_strDir.substr(0, 2),
        ".",
    };
    for (const std::string &strPath : astrPaths)
    {
        RTDIR hDir = NIL_RTDIR;
        EXPECT_EQ(RTDirOpen(&hDir, strPath.c_str()), SUCCESS) << strPath;
        // Skipped after a failed open, so that one failure is not reported a second time by
        // closing a nil handle.
        if (hDir)
        {
            EXPECT_EQ(RTDirClose(hDir), SUCCESS) << strPath;
        }
    }

    // A filter takes the final component; the directory is what precedes it.
    struct
    {
        std::string strPath;
        // With RTDIRFILTER_WINNT the path is split at its last separator. "a.txt" is then a filter
        // and the open succeeds, although the same path fails below without one. For
        // "nothere\\*.txt" the directory to open is "nothere", the last component of what remains,
        // hence ERR_FILE_NOT_FOUND. The Unix filters are known but unsupported and give
        // ERR_NOT_AVAILABLE, while 0 and 5 are no filters at all and give ERR_INVALID_PARAMETER.
        RTDIRFILTER enmFilter;
        uint32_t fFlags;
        int rc;
    } const aCases[] = {
        {strDir + "\\*.txt", RTDIRFILTER_WINNT, 0, SUCCESS},
        // A filter that is the whole path filters the current directory.
        {"*", RTDIRFILTER_WINNT, 0, SUCCESS},
        {strDir + "\\a.txt", RTDIRFILTER_WINNT, 0, SUCCESS},
        {strDir + "\\", RTDIRFILTER_WINNT, 0, SUCCESS},
        {strDir + "\\*", RTDIRFILTER_WINNT, RTDIR_F_NO_ABS_PATH, SUCCESS},
        {strDir, RTDIRFILTER_NONE, RTDIR_F_NO_FOLLOW | RTDIR_F_DENY_ASCENT | RTDIR_F_NO_SYMLINKS, SUCCESS},
        {strDir, RTDIRFILTER_NONE, RTDIR_F_NO_ABS_PATH, SUCCESS},
        {strDir + "\\nothere\\*.txt", RTDIRFILTER_WINNT, 0, ERR_FILE_NOT_FOUND},
        {strDir + "\\nothere\\deeper\\*.txt", RTDIRFILTER_WINNT, 0, ERR_PATH_NOT_FOUND},
        {strDir, RTDIRFILTER_UNIX, 0, ERR_NOT_AVAILABLE},
        {strDir, RTDIRFILTER_UNIX_UPCASED, 0, ERR_NOT_AVAILABLE},
        {strDir, (RTDIRFILTER)0, 0, ERR_INVALID_PARAMETER},
        {strDir, (RTDIRFILTER)5, 0, ERR_INVALID_PARAMETER},
        {strDir, RTDIRFILTER_NONE, 0x10, ERR_INVALID_FLAGS},
        {strDir + "\\missing", RTDIRFILTER_NONE, 0, ERR_FILE_NOT_FOUND},
        {strDir + "\\missing\\deeper", RTDIRFILTER_NONE, 0, ERR_PATH_NOT_FOUND},
    };
    for (const auto &Case : aCases)
    {
        // Preset to a value that no open would hand out, so that the failure branch can tell an
        // untouched variable from one that was reset.
        RTDIR hDir = (RTDIR)(uintptr_t)0x5678;
        int const rc = RTDirOpenFiltered(&hDir, Case.strPath.c_str(), Case.enmFilter, Case.fFlags);
        EXPECT_EQ(rc, Case.rc) << Case.strPath << " " << Case.enmFilter;
        if (RT_SUCCESS(rc))
        {
            EXPECT_EQ(RTDirClose(hDir), SUCCESS);
        }
        else
        {
            EXPECT_EQ(hDir, (RTDIR)(uintptr_t)0x5678) << "a failed open leaves the handle alone";
        }
    }

    // A file: the open adds a separator, and "a.txt\\" is no directory name.
    // Windows says not a directory; Wine calls the name invalid.
    RTDIR hDir = NIL_RTDIR;
    int const rcFile = RTDirOpen(&hDir, (strDir + "\\a.txt").c_str());
    EXPECT_TRUE(rcFile == ERR_NOT_A_DIRECTORY || rcFile == ERR_INVALID_NAME) << rcFile;
    EXPECT_EQ(hDir, NIL_RTDIR);

    EXPECT_EQ(RTDirOpen(nullptr, strDir.c_str()), ERR_INVALID_POINTER);
    EXPECT_EQ(RTDirOpen(&hDir, nullptr), ERR_INVALID_POINTER);
}

// Takes a path that is both non-ASCII and longer than the classic 260-character limit through
// create, exists, open and remove, since each of these converts the path for itself.
TEST_F(DirTest, OpenNonAsciiAndLong)
{
    // The two plain letters are escaped as well, because a hex escape takes in the hex digits that
    // follow it and would swallow them.
    std::string strDir = Path("\xC3\x9C\x62\x65rsicht-\xE6\x97\xA5\xE6\x9C\xAC");
    ASSERT_EQ(RTDirCreate(strDir.c_str(), 0700, 0), SUCCESS);
    for (int i = 0; i < 5; i++)
    {
        // One level at a time, as RTDirCreate needs an existing parent. Each name has 70
        // characters, well within the limit for a single component.
        strDir += "\\" + std::string(70, (char)('k' + i));
        ASSERT_EQ(RTDirCreate(strDir.c_str(), 0755, 0), SUCCESS) << strDir.size();
    }
    // Five rounds add 5 * (70 + 1) = 355 bytes, so the length is past the limit wherever the
    // scratch directory lies.
    ASSERT_GT(strDir.size(), 300u);
    EXPECT_TRUE(RTDirExists(strDir.c_str()));
    RTDIR hDir = NIL_RTDIR;
    ASSERT_EQ(RTDirOpen(&hDir, strDir.c_str()), SUCCESS);
    // A sharing violation, not a path error, shows that the removal found the long path and was
    // stopped by the handle.
    EXPECT_EQ(RTDirRemove(strDir.c_str()), ERR_SHARING_VIOLATION);
    EXPECT_EQ(RTDirClose(hDir), SUCCESS);
    EXPECT_EQ(RTDirRemove(strDir.c_str()), SUCCESS);
}

TEST_F(DirTest, OpenOfSymbolicLink)
{
    std::string const strTarget = Path("target");
    std::string const strLink = Path("link");
    tstfile::MakeDir(strTarget);
    // Windows tells links to directories from links to files, hence the flag. Making a link can
    // need a privilege that the test account lacks, and then there is nothing to test.
    if (!tstfile::MakeSymlink(strLink, strTarget, SYMBOLIC_LINK_FLAG_DIRECTORY))
        GTEST_SKIP() << "no symbolic links here";
    RTDIR hDir = NIL_RTDIR;
    EXPECT_EQ(RTDirOpenFiltered(&hDir, strLink.c_str(), RTDIRFILTER_NONE, RTDIR_F_NO_FOLLOW), ERR_IS_A_SYMLINK);
    // Followed when asked to, and always with a trailing separator.
    ASSERT_EQ(RTDirOpenFiltered(&hDir, (strLink + "\\").c_str(), RTDIRFILTER_NONE, RTDIR_F_NO_FOLLOW), SUCCESS);
    EXPECT_EQ(RTDirClose(hDir), SUCCESS);
    ASSERT_EQ(RTDirOpen(&hDir, strLink.c_str()), SUCCESS);
    EXPECT_EQ(RTDirClose(hDir), SUCCESS);
}

// A Unix link planted under a name that is to be removed: Wine follows it
// even when the name is opened as itself, so the removal must see that the
// handle is not the name and leave both the link and what it leads to. A
// target of the same final name elsewhere must not pass for the name; a link
// in the parent path is followed as any path lookup does.
TEST_F(DirTest, RemovalThroughAPlantedUnixLinkIsRefused)
{
    struct
    {
        const char *pszCase;
        bool fTargetDir;  // the link leads to a directory, else to a file
        bool fRemoveDir;  // RTDirRemove, else RTFileDelete
        const char *pszTarget;
        const char *pszLink;
        const char *pszRemove;  // the name handed to the removal
        int rc;
    } const aCases[] = {
        {"file", false, false, "real\\pkg.msi", "pkg.msi", "pkg.msi", ERR_IS_A_SYMLINK},
        {"dir", true, true, "real\\dir", "dir", "dir", ERR_IS_A_SYMLINK},
        {"file same name", false, false, "real\\pkg.msi", "here\\pkg.msi", "here\\pkg.msi", ERR_IS_A_SYMLINK},
        {"dir same name", true, true, "real\\dir", "here\\dir", "here\\dir", ERR_IS_A_SYMLINK},
        {"dir as file", true, false, "real\\dir", "dir", "dir", ERR_IS_A_DIRECTORY},
        {"file as dir", false, true, "real\\pkg.msi", "pkg.msi", "pkg.msi", ERR_NOT_A_DIRECTORY},
        {"file below linked parent", false, false, "real\\pkg.msi", "parent", "parent\\pkg.msi", SUCCESS},
        {"dir below linked parent", true, true, "real\\dir", "parent", "parent\\dir", SUCCESS},
    };
    int iCase = 0;
    for (const auto &Case : aCases)
    {
        std::string const strBase = Path("case" + std::to_string(iCase++));
        tstfile::MakeDir(strBase);
        tstfile::MakeDir(strBase + "\\real");
        tstfile::MakeDir(strBase + "\\here");
        std::string const strTarget = strBase + "\\" + Case.pszTarget;
        if (Case.fTargetDir)
            tstfile::MakeDir(strTarget);
        else
            tstfile::MakeFile(strTarget, 3);
        // A linked parent leads to the directory that holds the target.
        bool const fLinkedParent = std::string(Case.pszLink) == "parent";
        std::string const strLinkTo = fLinkedParent ? strBase + "\\real" : strTarget;
        if (!tstfile::MakeUnixLink(strBase + "\\" + Case.pszLink, strLinkTo))
            GTEST_SKIP() << "no Unix links here";

        std::string const strRemove = strBase + "\\" + Case.pszRemove;
        int const rc = Case.fRemoveDir ? RTDirRemove(strRemove.c_str()) : RTFileDelete(strRemove.c_str());
        EXPECT_EQ(rc, Case.rc) << Case.pszCase;
        if (RT_SUCCESS(Case.rc))
        {
            EXPECT_FALSE(tstfile::PathExists(strTarget)) << Case.pszCase;
            continue;
        }
        DWORD const fAttr = tstfile::Attributes(strTarget);
        ASSERT_NE(fAttr, INVALID_FILE_ATTRIBUTES) << Case.pszCase << ": the link's target is gone";
        EXPECT_EQ((fAttr & FILE_ATTRIBUTE_DIRECTORY) != 0, Case.fTargetDir) << Case.pszCase;
        if (!Case.fTargetDir)
        {
            RTFILE hFile = NIL_RTFILE;
            ASSERT_EQ(RTFileOpen(&hFile, strTarget.c_str(), RTFOPEN_READ | RTFOPEN_OPEN | RTFOPEN_DENY_NONE), SUCCESS);
            uint64_t cbSize = 0;
            EXPECT_EQ(RTFileQuerySize(hFile, &cbSize), SUCCESS);
            EXPECT_EQ(cbSize, 3u) << Case.pszCase;
            EXPECT_EQ(RTFileClose(hFile), SUCCESS);
        }
        EXPECT_TRUE(tstfile::PathExists(strBase + "\\" + Case.pszLink)) << Case.pszCase << ": the link still leads there";
    }
}

TEST_F(DirTest, CloseChecksTheHandle)
{
    std::string const strDir = Path("closing");
    tstfile::MakeDir(strDir);
    RTDIR hDir = NIL_RTDIR;
    ASSERT_EQ(RTDirOpen(&hDir, strDir.c_str()), SUCCESS);
    EXPECT_EQ(RTDirClose(hDir), SUCCESS);
    // The variable still holds the old value after the close, so a second close has to be
    // recognised and refused. RTDirIsValid must agree with that.
    EXPECT_EQ(RTDirClose(hDir), ERR_INVALID_PARAMETER);
    EXPECT_FALSE(RTDirIsValid(hDir));
    EXPECT_EQ(RTDirClose(NIL_RTDIR), ERR_INVALID_PARAMETER);
    // Not nil, but an address in the lowest part of the address space, which Windows keeps
    // unmapped. The check has to reject it without crashing.
    EXPECT_EQ(RTDirClose((RTDIR)(uintptr_t)0x10), ERR_INVALID_PARAMETER);
    EXPECT_FALSE(RTDirIsValid(NIL_RTDIR));
    // Readable memory that is no directory object. The array is larger than its first word so that
    // a check reading further members stays within it.
    uint32_t au32NotADir[16] = {0x12345678};
    EXPECT_FALSE(RTDirIsValid((RTDIR)(void *)au32NotADir));
    EXPECT_EQ(RTDirClose((RTDIR)(void *)au32NotADir), ERR_INVALID_PARAMETER);
}

// The path query, once with the one-call quick query and once without it
// (as before the runtime initialisation looked the function up).
class PathQueryTest : public ScratchTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        // Saved before the pointer is replaced, or TearDown would put the test's own choice back.
        m_pfnSaved = g_pfnNtQueryFullAttributesFile;
        // Looked up afresh instead of taken from the saved value, which may be null. ntdll.dll is
        // loaded in every Windows process, so GetModuleHandleW is enough and no reference has to
        // be released.
        g_pfnNtQueryFullAttributesFile =
            GetParam() ? (PFNNTQUERYFULLATTRIBUTESFILE)(void *)GetProcAddress(GetModuleHandleW(L"ntdll.dll"),
                                                                               "NtQueryFullAttributesFile")
                       : nullptr;
        if (GetParam())
        {
            // If the lookup failed silently, both runs would take the route without the function
            // and still pass. A fatal failure here skips the test body, but TearDown still runs
            // and restores the pointer.
            ASSERT_NE(g_pfnNtQueryFullAttributesFile, nullptr);
        }
    }
    void TearDown() override
    {
        // The pointer is global, so without this the tests that follow in the same process would
        // use whatever the last parameter selected.
        g_pfnNtQueryFullAttributesFile = m_pfnSaved;
        ScratchTest::TearDown();
    }
    PFNNTQUERYFULLATTRIBUTESFILE m_pfnSaved = nullptr;
};

TEST_P(PathQueryTest, ArgumentChecks)
{
    std::string const strFile = Path("f.txt");
    tstfile::MakeFile(strFile, 1);
    RTOBJINFO Info;
    EXPECT_EQ(RTPathQueryInfoEx(nullptr, &Info, RTOBJADD_NOTHING, RTPATHQ_FOLLOW_LINK), ERR_INVALID_POINTER);
    EXPECT_EQ(RTPathQueryInfoEx(strFile.c_str(), nullptr, RTOBJADD_NOTHING, RTPATHQ_FOLLOW_LINK), ERR_INVALID_POINTER);
    EXPECT_EQ(RTPathQueryInfoEx("", &Info, RTOBJADD_NOTHING, RTPATHQ_FOLLOW_LINK), ERR_INVALID_PARAMETER);
    const RTOBJADD aenmBad[] = {(RTOBJADD)0, (RTOBJADD)6, (RTOBJADD)0x100};
    for (RTOBJADD enm : aenmBad)
        EXPECT_EQ(RTPathQueryInfoEx(strFile.c_str(), &Info, enm, RTPATHQ_FOLLOW_LINK), ERR_INVALID_PARAMETER) << enm;
    for (uint32_t fFlags = 0; fFlags < 16; fFlags++)
    {
        // Exactly one of the two lowest bits must be set, and the bit worth 4 may be added. So 3
        // fails for having both, 4 for having neither, 5 and 6 pass, and from 8 on each value is
        // refused.
        bool const fValid = fFlags == 1 || fFlags == 2 || fFlags == 5 || fFlags == 6;
        EXPECT_EQ(RTPathQueryInfoEx(strFile.c_str(), &Info, RTOBJADD_NOTHING, fFlags),
                  fValid ? SUCCESS : ERR_INVALID_PARAMETER)
            << fFlags;
    }
}

TEST_P(PathQueryTest, ModesAndSizes)
{
    tstfile::MakeDir(Path("dir"));
    tstfile::MakeFile(Path("setup.EXE"), 10);
    tstfile::MakeFile(Path("notes.txt"), 20);
    tstfile::MakeFile(Path("job.bat"), 30);
    ASSERT_TRUE(SetFileAttributesW(tstfile::LongForm(Path("job.bat")).c_str(), FILE_ATTRIBUTE_READONLY));
    struct
    {
        std::string strPath;
        // The permissions are derived from the name and the attributes. "setup.EXE" counts as
        // executable whatever its case and gets 0777, "notes.txt" gets 0666, and the read-only
        // "job.bat" loses the write bits of 0777, which leaves 0555.
        RTFMODE fTypePerms;
        // -1 means that the size is not compared, since what a directory reports depends on the
        // file system.
        int64_t cbSize;
    } const aCases[] = {
        {Path("setup.EXE"), RTFS_TYPE_FILE | 0777, 10},
        {Path("notes.txt"), RTFS_TYPE_FILE | 0666, 20},
        {Path("job.bat"), RTFS_TYPE_FILE | 0555, 30},
        {Path("dir"), RTFS_TYPE_DIRECTORY | 0777, -1},
        {Path("dir") + "\\", RTFS_TYPE_DIRECTORY | 0777, -1},
        {m_strDir.substr(0, 3), RTFS_TYPE_DIRECTORY | 0777, -1},
    };
    const RTOBJADD aenmAdd[] = {RTOBJADD_NOTHING, RTOBJADD_UNIX, RTOBJADD_OWNER, RTOBJADD_GROUP, RTOBJADD_EASIZE};
    for (const auto &Case : aCases)
        for (RTOBJADD enmAdd : aenmAdd)
        {
            RTOBJINFO Info;
            // Filled with a pattern so that a field the query forgets shows up as garbage and not
            // as a lucky zero.
            memset(&Info, 0xAA, sizeof(Info));
            ASSERT_EQ(RTPathQueryInfoEx(Case.strPath.c_str(), &Info, enmAdd, RTPATHQ_ON_LINK), SUCCESS)
                << Case.strPath << " " << enmAdd;
            EXPECT_EQ(Info.fMode & (RTFS_TYPE_MASK | RTFS_UNIX_ALL_PERMS), Case.fTypePerms) << Case.strPath;
            // The type is stored twice, as a Unix type and as a DOS attribute, and the two must
            // agree.
            EXPECT_EQ((Info.fMode & RTFS_DOS_DIRECTORY) != 0, (Case.fTypePerms & RTFS_TYPE_MASK) == RTFS_TYPE_DIRECTORY);
            if (Case.cbSize >= 0)
            {
                EXPECT_EQ(Info.cbSize, Case.cbSize) << Case.strPath;
            }
            // Tells the reader of the structure which member of the union is filled, so it has to
            // repeat the request even where the extra data is empty.
            EXPECT_EQ(Info.enmAddAttr, enmAdd);
            if (enmAdd == RTOBJADD_UNIX)
            {
                EXPECT_EQ(Info.u.Unix.uid, NIL_RTUID);
                // A lower bound only, because the link count of directories differs between file
                // systems.
                EXPECT_GE(Info.u.Unix.cLinks, 1u);
                EXPECT_NE(Info.u.Unix.idNode, 0u) << Case.strPath;
            }
            else if (enmAdd == RTOBJADD_OWNER)
            {
                EXPECT_STREQ(Info.u.UnixOwner.szName, "");
            }
            else if (enmAdd == RTOBJADD_EASIZE)
            {
                EXPECT_EQ(Info.u.EASize.cb, 0u);
            }
        }
}

TEST_P(PathQueryTest, AgreesWithTheHandleQuery)
{
    std::string const strFile = Path("same.bin");
    tstfile::MakeFile(strFile, 777);
    RTFILE hFile = NIL_RTFILE;
    // Opened with RTFOPEN_DENY_NONE, so that the path query can open the file again beside this
    // handle.
    ASSERT_EQ(RTFileOpen(&hFile, strFile.c_str(), RTFOPEN_READ | RTFOPEN_DENY_NONE), SUCCESS);
    RTOBJINFO ByHandle, ByPath;
    ASSERT_EQ(RTFileQueryInfo(hFile, &ByHandle, RTOBJADD_UNIX), SUCCESS);
    ASSERT_EQ(RTPathQueryInfoEx(strFile.c_str(), &ByPath, RTOBJADD_UNIX, RTPATHQ_FOLLOW_LINK), SUCCESS);
    EXPECT_EQ(ByPath.cbSize, ByHandle.cbSize);
    EXPECT_EQ(ByPath.cbAllocated, ByHandle.cbAllocated);
    EXPECT_EQ(ByPath.fMode, ByHandle.fMode);
    EXPECT_EQ(ByPath.ModificationTime.i64NanosecondsRelativeToUnixEpoch,
              ByHandle.ModificationTime.i64NanosecondsRelativeToUnixEpoch);
    EXPECT_EQ(ByPath.BirthTime.i64NanosecondsRelativeToUnixEpoch, ByHandle.BirthTime.i64NanosecondsRelativeToUnixEpoch);
    EXPECT_EQ(ByPath.u.Unix.idNode, ByHandle.u.Unix.idNode);
    EXPECT_EQ(ByPath.u.Unix.idVolume, ByHandle.u.Unix.idVolume);
    // RTOBJADD_NOTHING is the request that can be answered by the one-call query, so in one of the
    // two runs these values come by another route than ByPath.
    RTOBJINFO Quick;
    ASSERT_EQ(RTPathQueryInfoEx(strFile.c_str(), &Quick, RTOBJADD_NOTHING, RTPATHQ_FOLLOW_LINK), SUCCESS);
    EXPECT_EQ(Quick.cbSize, ByHandle.cbSize);
    EXPECT_EQ(Quick.fMode, ByHandle.fMode);
    EXPECT_EQ(RTFileClose(hFile), SUCCESS);

    // A file that its writer keeps to itself can still be queried.
    ASSERT_EQ(RTFileOpen(&hFile, strFile.c_str(), RTFOPEN_READWRITE | RTFOPEN_DENY_READWRITE), SUCCESS);
    EXPECT_EQ(RTPathQueryInfoEx(strFile.c_str(), &ByPath, RTOBJADD_UNIX, RTPATHQ_FOLLOW_LINK), SUCCESS);
    EXPECT_EQ(ByPath.cbSize, 777);
    EXPECT_EQ(RTFileClose(hFile), SUCCESS);
}

// Calls rtFsNtQueryInfoFromParent directly, so the fallback is exercised on objects that open
// normally and whose handle query can serve as the reference.
TEST_P(PathQueryTest, ParentDirectoryEntry)
{
    // What the query reports when the object itself cannot be opened (access
    // denied, in use): the same as the handle query, from the directory entry.
    std::string const strFile = Path("entry.txt");
    tstfile::MakeFile(strFile, 1234);
    tstfile::MakeDir(Path("subdir"));
    // The last path differs from the name on disk in case and ends in a separator. The lookup in
    // the parent must ignore the one and drop the other to find the entry.
    const std::string astrPaths[] = {strFile, Path("subdir"), Path("SUBDIR") + "\\"};
    for (const std::string &strPath : astrPaths)
    {
        RTOBJINFO ByHandle, ByEntry;
        ASSERT_EQ(RTPathQueryInfoEx(strPath.c_str(), &ByHandle, RTOBJADD_UNIX, RTPATHQ_FOLLOW_LINK), SUCCESS);
        ASSERT_EQ(rtFsNtQueryInfoFromParent(strPath.c_str(), &ByEntry, RTOBJADD_UNIX), SUCCESS) << strPath;
        EXPECT_EQ(ByEntry.cbSize, ByHandle.cbSize) << strPath;
        EXPECT_EQ(ByEntry.fMode, ByHandle.fMode) << strPath;
        EXPECT_EQ(ByEntry.ModificationTime.i64NanosecondsRelativeToUnixEpoch,
                  ByHandle.ModificationTime.i64NanosecondsRelativeToUnixEpoch)
            << strPath;
        EXPECT_EQ(ByEntry.u.Unix.idNode, ByHandle.u.Unix.idNode) << strPath;
        EXPECT_EQ(ByEntry.u.Unix.idVolume, ByHandle.u.Unix.idVolume) << strPath;
        // A directory entry carries no link count, so this route reports 1 and is not compared
        // with the other result.
        EXPECT_EQ(ByEntry.u.Unix.cLinks, 1u);
        RTOBJINFO Plain;
        ASSERT_EQ(rtFsNtQueryInfoFromParent(strPath.c_str(), &Plain, RTOBJADD_EASIZE), SUCCESS);
        EXPECT_EQ(Plain.enmAddAttr, RTOBJADD_EASIZE);
        EXPECT_EQ(Plain.u.EASize.cb, 0u);
    }
    RTOBJINFO Info;
    EXPECT_EQ(rtFsNtQueryInfoFromParent(Path("none.txt").c_str(), &Info, RTOBJADD_NOTHING), ERR_FILE_NOT_FOUND);
    // The parent itself is what is missing here.
    EXPECT_EQ(rtFsNtQueryInfoFromParent(Path("none\\x.txt").c_str(), &Info, RTOBJADD_NOTHING), ERR_FILE_NOT_FOUND);
    // Here the parent "none\\y" is itself below a missing directory, so opening the parent gives
    // the other code.
    EXPECT_EQ(rtFsNtQueryInfoFromParent(Path("none\\y\\x.txt").c_str(), &Info, RTOBJADD_NOTHING),
              ERR_PATH_NOT_FOUND);
}

TEST_P(PathQueryTest, MissingObjects)
{
    tstfile::MakeFile(Path("file"), 1);
    struct
    {
        std::string strPath;
        int rc;
    } const aCases[] = {
        {Path("missing"), ERR_FILE_NOT_FOUND},
        {Path("missing\\deeper"), ERR_PATH_NOT_FOUND},
    };
    for (const auto &Case : aCases)
    {
        RTOBJINFO Info;
        EXPECT_EQ(RTPathQueryInfoEx(Case.strPath.c_str(), &Info, RTOBJADD_UNIX, RTPATHQ_FOLLOW_LINK), Case.rc)
            << Case.strPath;
        // Asked again without extra data, because that request can take the quick route, which
        // must report the same codes.
        EXPECT_EQ(RTPathQueryInfoEx(Case.strPath.c_str(), &Info, RTOBJADD_NOTHING, RTPATHQ_FOLLOW_LINK), Case.rc)
            << Case.strPath;
    }
    RTOBJINFO Info;
    // Only failure is required for a name below a file, and no particular code.
    EXPECT_TRUE(RT_FAILURE(RTPathQueryInfoEx(Path("file\\below").c_str(), &Info, RTOBJADD_NOTHING,
                                             RTPATHQ_FOLLOW_LINK)));
}

TEST_P(PathQueryTest, ObjectManagerNames)
{
    // The root of the NT namespace is a directory.
    RTOBJINFO Info;
    ASSERT_EQ(RTPathQueryInfoEx("\\\\:pryxnt:\\", &Info, RTOBJADD_UNIX, RTPATHQ_FOLLOW_LINK), SUCCESS);
    EXPECT_EQ(Info.fMode & RTFS_TYPE_MASK, RTFS_TYPE_DIRECTORY);
    EXPECT_TRUE(Info.fMode & RTFS_DOS_DIRECTORY);
    EXPECT_EQ(Info.cbSize, 0);

    // The quick query asks NtQueryFullAttributesFile first. Windows refuses
    // the root with an object-type mismatch, which leads to the object
    // manager; Wine answers STATUS_BAD_DEVICE_TYPE, which has no status code
    // of its own and is passed on.
    bool fWineAnswer = false;
    if (GetParam())
    {
        wchar_t wszRoot[] = L"\\";
        UNICODE_STRING Name = {sizeof(WCHAR), 2 * sizeof(WCHAR), wszRoot};
        OBJECT_ATTRIBUTES ObjAttr = {};
        ObjAttr.Length = sizeof(ObjAttr);
        ObjAttr.ObjectName = &Name;
        ObjAttr.Attributes = OBJ_CASE_INSENSITIVE;
        FILE_NETWORK_OPEN_INFORMATION NetInfo;
        fWineAnswer = g_pfnNtQueryFullAttributesFile(&ObjAttr, &NetInfo) == (NTSTATUS)0xC00000CB;
    }
    int const rc = RTPathQueryInfoEx("\\\\:pryxnt:\\", &Info, RTOBJADD_NOTHING, RTPATHQ_FOLLOW_LINK);
    if (fWineAnswer)
    {
        EXPECT_EQ(rc, ERR_UNRESOLVED_ERROR);
        EXPECT_FALSE(RTDirExists("\\\\:pryxnt:\\"));
    }
    else
    {
        EXPECT_EQ(rc, SUCCESS);
        EXPECT_EQ(Info.fMode & RTFS_TYPE_MASK, RTFS_TYPE_DIRECTORY);
        EXPECT_TRUE(RTDirExists("\\\\:pryxnt:\\"));
    }
}

// Bool() yields false and true, so each PathQueryTest case runs once without the function and once
// with it.
INSTANTIATE_TEST_SUITE_P(QuickQuery, PathQueryTest, ::testing::Bool());
} // namespace
