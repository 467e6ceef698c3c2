// Win32 and NT path forms, for real: long paths beyond MAX_PATH and
// non-ASCII names created end to end through the runtime, the Win32 form and
// the NT form.
#include <pryx/dir.h>
#include <pryx/err.h>
#include <pryx/path.h>
#include <pryx/string.h>

#include "internal/path-win.h"
#include "tst-win.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using tstwin::Utf8;

// Strict: text that is not UTF-8 gives an empty string.
std::wstring Wide(const std::string &str)
{
    return tstwin::Utf16(str, MB_ERR_INVALID_CHARS);
}

// On success the returned count leaves out the terminator, so it is the length of the string. The
// directory has to be shorter than 4096 units.
std::wstring CurrentDir()
{
    wchar_t wsz[4096];
    DWORD const cwc = GetCurrentDirectoryW(4096, wsz);
    return std::wstring(wsz, cwc);
}

// The Win32 form of pszPath, or the status as text when the conversion fails.
std::wstring Win32Form(const std::string &strPath, int *prc = nullptr)
{
    // Starts as a bogus non-null pointer, so the null check on failure proves that the conversion
    // reset it.
    PRTUTF16 pwsz = reinterpret_cast<PRTUTF16>(uintptr_t(1));
    int rc = rtPathToWin32Form(&pwsz, strPath.c_str());
    if (prc)
        *prc = rc;
    if (RT_FAILURE(rc))
    {
        EXPECT_EQ(pwsz, nullptr);
        return L"rc=" + std::to_wstring(rc);
    }
    // Copied before the buffer is released; the tests then compare plain strings and have nothing
    // to free.
    std::wstring wstr(reinterpret_cast<const wchar_t *>(pwsz));
    rtPathFreeWin32Form(pwsz);
    return wstr;
}

// The NT counterpart of Win32Form: converts, checks the layout of the counted string and returns a
// copy, or the status as text. NtName is left unset on purpose of the checks below, which expect
// the conversion to fill it in on failure too.
std::wstring NtForm(const std::string &strPath, int *prc = nullptr)
{
    UNICODE_STRING NtName;
    // Starts as a value other than null, so the check for a null root handle shows that the
    // conversion wrote it.
    HANDLE hRoot = INVALID_HANDLE_VALUE;
    int rc = rtPathToNtForm(&NtName, &hRoot, strPath.c_str());
    if (prc)
        *prc = rc;
    if (RT_FAILURE(rc))
    {
        EXPECT_EQ(NtName.Buffer, nullptr);
        EXPECT_EQ(NtName.Length, 0);
        return L"rc=" + std::to_wstring(rc);
    }
    EXPECT_EQ(hRoot, nullptr);
    EXPECT_EQ(NtName.MaximumLength, NtName.Length + 2);
    EXPECT_EQ(NtName.Buffer[NtName.Length / 2], 0) << "not terminated";
    std::wstring wstr(NtName.Buffer, NtName.Length / 2);
    rtPathFreeNtForm(&NtName, &hRoot);
    EXPECT_EQ(NtName.Buffer, nullptr);
    return wstr;
}

// Below the length limit the text is only converted to UTF-16. Forward slashes, ".." and
// incomplete UNC prefixes come back untouched, unlike in the long form.
TEST(PathWin32Form, ShortPathsStayAsTheyAre)
{
    static const char *const s_apsz[] = {
        "C:\\dir\\file.txt", "C:/dir/file.txt", "C:\\dir\\..\\x", "\\\\server\\share\\file",
        "\\\\?\\C:\\x",      "\\\\.\\PhysicalDrive0", "\\dir\\file",   "sub\\x",
        "\\\\",              "\\\\\\x",             "C:\\",          "\\",
        "C:\\d\xc3\xa9j\xc3\xa0\\\xe6\x97\xa5\xe6\x9c\xac\\\xf0\x9f\x98\x80",
    };
    for (const char *psz : s_apsz)
        EXPECT_EQ(Win32Form(psz), Wide(psz)) << psz;
}

TEST(PathWin32Form, LimitsOfThePlainForm)
{
    struct
    {
        std::string strPrefix;
        size_t cwcPlainMax; // longest length that keeps the plain form
        // Takes the place of strPrefix in the long form; it is not put in front of it.
        std::wstring wstrLongPrefix;
    } const s_aCases[] = {
        {"C:\\", 243, L"\\\\?\\C:\\"},
        {"\\\\srv\\share\\", 240, L"\\\\?\\UNC\\srv\\share\\"},
        {"\\", 241, L"\\\\?\\" + CurrentDir().substr(0, 2) + L"\\"},
        {"\\\\?\\C:\\", 240, L"\\\\?\\C:\\"}, // the long form is the same text
    };
    for (const auto &c : s_aCases)
    {
        for (size_t cwc = c.cwcPlainMax - 1; cwc <= c.cwcPlainMax + 2; cwc++)
        {
            // The prefixes and the filler are ASCII, so bytes and UTF-16 units are the same number
            // here.
            std::string const strName(cwc - c.strPrefix.size(), 'a');
            std::string const strPath = c.strPrefix + strName;
            std::wstring const wstrForm = Win32Form(strPath);
            if (cwc <= c.cwcPlainMax)
                EXPECT_EQ(wstrForm, Wide(strPath)) << c.strPrefix << " length " << cwc;
            else
                EXPECT_EQ(wstrForm, c.wstrLongPrefix + Wide(strName)) << c.strPrefix << " length " << cwc;
        }
    }

    // A relative path counts together with the current directory (including
    // its terminator).
    size_t const cwcCwd = CurrentDir().size() + 1;
    // Keeps the subtraction below from wrapping: at the largest value let through, 199, the
    // shortest name is 242 - 199 - 1 = 42 letters.
    ASSERT_LT(cwcCwd, 200u);
    // With a current directory of 20 units, cwcCwd is 21 and the lengths tried are 220, 221 and
    // 222. The first two stay plain, as 21 + 221 = 242; the last becomes a full path in the long
    // form.
    for (size_t cwc = 242 - cwcCwd - 1; cwc <= 242 - cwcCwd + 1; cwc++)
    {
        std::string const strPath(cwc, 'r');
        std::wstring const wstrForm = Win32Form(strPath);
        if (cwcCwd + cwc <= 242)
            EXPECT_EQ(wstrForm, Wide(strPath)) << cwc;
        else
            EXPECT_EQ(wstrForm, L"\\\\?\\" + CurrentDir() + L"\\" + Wide(strPath)) << cwc;
    }
}

// The component of 280 letters forces the long form, where separators, dots and the case of the
// drive letter are settled first.
TEST(PathWin32Form, LongPathsAreNormalised)
{
    std::string const strLong(280, 'L');
    EXPECT_EQ(Win32Form("C:/dir/./" + strLong + "/x/../y"), L"\\\\?\\C:\\dir\\" + Wide(strLong) + L"\\y");
    EXPECT_EQ(Win32Form("c:\\" + strLong), L"\\\\?\\C:\\" + Wide(strLong));
    // The ".." removes the long component, yet the short result still has the long prefix: the
    // form is chosen by the length of the input, not of the result.
    EXPECT_EQ(Win32Form("//srv/share/" + strLong + "/.."), L"\\\\?\\UNC\\srv\\share");
    // A \\?\ path is never normalised: it is taken as the caller spelled it.
    EXPECT_EQ(Win32Form("\\\\?\\C:\\" + strLong + "\\..\\x"), L"\\\\?\\C:\\" + Wide(strLong) + L"\\..\\x");
}

TEST(PathWin32Form, DriveRelativeBecomesFull)
{
    wchar_t wszFull[MAX_PATH];
    std::wstring const wstrDrive = CurrentDir().substr(0, 2);
    // Windows itself supplies the expected text. The drive is the one of the current directory, so
    // the name resolves against that directory.
    DWORD const cwc = GetFullPathNameW((wstrDrive + L"name").c_str(), MAX_PATH, wszFull, nullptr);
    ASSERT_GT(cwc, 0u);
    EXPECT_EQ(Win32Form(Utf8(wstrDrive) + "name"), std::wstring(wszFull, cwc));
}

TEST(PathWin32Form, Failures)
{
    int rc = SUCCESS;
    // The bytes C0 80 are an overlong encoding, which UTF-8 does not allow.
    Win32Form("C:\\bad\xc0\x80", &rc);
    EXPECT_EQ(rc, ERR_INVALID_UTF8);
    // A raw NT path has no long Win32 spelling.
    Win32Form("\\\\:pryxnt:\\Device\\" + std::string(300, 'n'), &rc);
    EXPECT_EQ(rc, ERR_INVALID_NAME);
}

TEST(PathNtForm, Table)
{
    std::wstring const wstrCwd = CurrentDir();
    struct
    {
        std::string strPath;
        std::wstring wstrNt;
    } const s_aCases[] = {
        {"C:\\dir\\file.txt", L"\\??\\C:\\dir\\file.txt"},
        // A path with ".." keeps the case of its drive letter.
        {"c:/dir/./a/../file.txt", L"\\??\\c:\\dir\\file.txt"},
        {"c:/dir/./file.txt", L"\\??\\C:\\dir\\file.txt"},
        {"\\\\server\\share\\file", L"\\??\\UNC\\server\\share\\file"},
        {"\\\\server\\share\\a\\..\\..\\file", L"\\??\\UNC\\server\\share\\file"},
        {"\\\\.\\PhysicalDrive0", L"\\??\\PhysicalDrive0"},
        {"\\\\.\\C:\\x\\.\\y", L"\\??\\C:\\x\\y"},
        {"\\\\?\\C:\\x\\..\\y", L"\\??\\C:\\x\\..\\y"},
        {"\\\\:pryxnt:\\Device\\Null", L"\\Device\\Null"},
        {"//:pryxnt:/Device/Null", L"/Device/Null"},
        {"sub\\.\\x\\..\\y", L"\\??\\" + wstrCwd + L"\\sub\\y"},
        {"\\rooted", L"\\??\\" + wstrCwd.substr(0, 2) + L"\\rooted"},
        {"C:\\" + std::string(300, 'z'), L"\\??\\C:\\" + std::wstring(300, L'z')},
        {"C:\\\xe6\x97\xa5\xf0\x9f\x98\x80", L"\\??\\C:\\\x65e5\xd83d\xde00"},
    };
    for (const auto &c : s_aCases)
        EXPECT_EQ(NtForm(c.strPath), c.wstrNt) << c.strPath;
}

// The lengths in UNICODE_STRING are 16-bit byte counts. 32766 units take 65532 bytes, or 65534
// with the terminator, which fits; one more unit would need 65536.
TEST(PathNtForm, LengthLimits)
{
    int rc = SUCCESS;
    // Raw and \\?\ paths: at most 32766 units.
    std::string const strRaw = "\\\\:pryxnt:\\" + std::string(32765, 'r');
    // The marker has 11 characters, of which the last separator is kept, so the result has 1 +
    // 32765 = 32766 units.
    EXPECT_EQ(NtForm(strRaw, &rc).size(), 32766u);
    NtForm(strRaw + "r", &rc);
    EXPECT_EQ(rc, ERR_FILENAME_TOO_LONG);

    std::string const strLong = "\\\\?\\C:\\" + std::string(32766 - 7, 'q');
    EXPECT_EQ(NtForm(strLong, &rc).size(), 32766u);
    NtForm(strLong + "q", &rc);
    EXPECT_EQ(rc, ERR_FILENAME_TOO_LONG);

    // Made absolute in growing heap buffers, then too long for NT.
    std::string const strAbs = "C:\\" + std::string(32766 - 7, 'a');
    EXPECT_EQ(NtForm(strAbs, &rc).size(), 32766u);
    NtForm(strAbs + "a", &rc);
    EXPECT_EQ(rc, ERR_FILENAME_TOO_LONG);
    NtForm("C:\\" + std::string(200000, 'a'), &rc);
    EXPECT_EQ(rc, ERR_FILENAME_TOO_LONG);

    NtForm("", &rc);
    EXPECT_EQ(rc, ERR_PATH_ZERO_LENGTH);
}

TEST(PathNtForm, RawMarkerNeedsAllItsCharacters)
{
    // Near misses are ordinary UNC paths.
    EXPECT_EQ(NtForm("\\\\:pryxnt"), L"\\??\\UNC\\:pryxnt");
    // Differs from the marker in its last letter only.
    EXPECT_EQ(NtForm("\\\\:pryxnx:\\x"), L"\\??\\UNC\\:pryxnx:\\x");
    // The closing separator is part of the marker: with it the path counts as raw, without it the
    // same text does not.
    EXPECT_TRUE(rtPathIsRawNt("\\\\:pryxnt:\\"));
    EXPECT_FALSE(rtPathIsRawNt("\\\\:pryxnt:"));
    EXPECT_FALSE(rtPathIsRawNt("\\\\:"));
}

// A scratch directory under the temporary directory, removed with all that
// the test left in it.
class PathNativeDir : public ::testing::Test
{
protected:
    // The process id keeps parallel runs apart. An existing directory is accepted, but the tests
    // expect to find just their own entries in it, so TearDown has to empty it between them.
    void SetUp() override
    {
        wchar_t wszTmp[MAX_PATH];
        ASSERT_GT(GetTempPathW(MAX_PATH, wszTmp), 0u);
        m_wstrBase = std::wstring(wszTmp) + L"tst-pathnative-" + std::to_wstring(GetCurrentProcessId());
        ASSERT_TRUE(CreateDirectoryW(m_wstrBase.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
        m_strBase = Utf8(m_wstrBase);
    }
    // The long prefix is needed because the trees left behind go deeper than MAX_PATH.
    void TearDown() override { tstwin::RemoveTree(L"\\\\?\\" + m_wstrBase); }

    // The name of the only entry of a directory, as the file system holds it.
    static std::wstring OnlyEntry(const std::wstring &wstrDir)
    {
        std::wstring wstrFound;
        WIN32_FIND_DATAW Data;
        HANDLE hFind = FindFirstFileW((L"\\\\?\\" + wstrDir + L"\\*").c_str(), &Data);
        if (hFind == INVALID_HANDLE_VALUE)
            return L"<FindFirstFileW failed>";
        do
        {
            std::wstring const wstrName = Data.cFileName;
            // Further names are joined with a bar, which a Windows file name cannot contain. A
            // stray second entry therefore fails the comparison instead of going unnoticed, and an
            // empty directory gives an empty string.
            if (wstrName != L"." && wstrName != L"..")
                wstrFound += (wstrFound.empty() ? L"" : L"|") + wstrName;
        } while (FindNextFileW(hFind, &Data));
        FindClose(hFind);
        return wstrFound;
    }

    // Components of 40 bytes or so with Latin, CJK and astral characters, so
    // that a few of them pass MAX_PATH.
    static std::string Component(int i)
    {
        // For a one-digit level this is 40 bytes of UTF-8 but 32 UTF-16 units, since the accented
        // letters, the CJK characters and the emoji all take more bytes than units. The tests
        // therefore measure paths through Wide, not by the size of the UTF-8 string.
        return "lvl" + std::to_string(i) + "-d\xc3\xa9j\xc3\xa0-\xe6\x97\xa5\xe6\x9c\xac-\xf0\x9f\x98\x80-" +
               std::string(16, 'p');
    }

    std::wstring m_wstrBase;
    std::string m_strBase;
};

TEST_F(PathNativeDir, DeepChainThroughTheRuntime)
{
    std::string strPath = m_strBase;
    int cLevels = 0;
    // Stops at 400 units, well past MAX_PATH, so the chain crosses from short to long paths on the
    // way.
    while (Wide(strPath).size() < 400)
    {
        std::string const strParent = strPath;
        // cLevels is the index of the new component here and the number of levels afterwards,
        // which is why the check below uses cLevels - 1.
        strPath += "\\" + Component(cLevels++);
        ASSERT_EQ(RTDirCreate(strPath.c_str(), 0700, 0), SUCCESS) << Wide(strPath).size();
        // Read back through Win32 from the parent, so a name mangled in the same way by both
        // creation and lookup in the runtime would still be noticed.
        EXPECT_EQ(OnlyEntry(Wide(strParent)), Wide(Component(cLevels - 1)));
        EXPECT_TRUE(RTDirExists(strPath.c_str())) << Wide(strPath).size();
    }
    EXPECT_GT(Wide(strPath).size(), 260u);
    DWORD const fAttr = GetFileAttributesW((L"\\\\?\\" + Wide(strPath)).c_str());
    ASSERT_NE(fAttr, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(fAttr & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(RTDirCreate(strPath.c_str(), 0700, 0), ERR_ALREADY_EXISTS);

    // Dots and forward slashes in a long path are resolved before the
    // \\?\ form, which Windows takes literally.
    std::string const strDotted = strPath + "/./x/../" + Component(99);
    // No directory x exists, so success also shows that "x/.." is resolved as text, without a look
    // at the disk.
    ASSERT_EQ(RTDirCreate(strDotted.c_str(), 0700, 0), SUCCESS);
    EXPECT_EQ(OnlyEntry(Wide(strPath)), Wide(Component(99)));

    // Remove from the deepest level up, through the runtime.
    EXPECT_EQ(RTDirRemove((strPath + "\\" + Component(99)).c_str()), SUCCESS);
    // A directory must be empty to be removed, hence the order. Each round cuts the path at its
    // last separator, so after cLevels rounds it is back at the base, which is left for TearDown.
    for (int i = cLevels; i > 0; i--)
    {
        EXPECT_EQ(RTDirRemove(strPath.c_str()), SUCCESS) << i;
        strPath.resize(strPath.rfind('\\'));
    }
    EXPECT_EQ(OnlyEntry(m_wstrBase), L"");
}

TEST_F(PathNativeDir, DeepChainThroughTheWin32Form)
{
    std::string strPath = m_strBase;
    for (int i = 0; Wide(strPath).size() < 400; i++)
    {
        std::string const strParent = strPath;
        strPath += "\\" + Component(i);
        PRTUTF16 pwsz = nullptr;
        ASSERT_EQ(rtPathToWin32Form(&pwsz, strPath.c_str()), SUCCESS);
        // The same limit as for drive paths in LimitsOfThePlainForm, so the temporary directory
        // has to be on a drive letter. It lies below the 248 characters at which CreateDirectoryW
        // stops taking plain paths.
        bool const fLong = Wide(strPath).size() > 243;
        EXPECT_EQ(std::wstring(reinterpret_cast<wchar_t *>(pwsz)), (fLong ? L"\\\\?\\" : L"") + Wide(strPath));
        // The converted text goes straight to Windows, which shows that it is usable and not
        // merely spelled as expected.
        EXPECT_TRUE(CreateDirectoryW(reinterpret_cast<wchar_t *>(pwsz), nullptr)) << GetLastError();
        rtPathFreeWin32Form(pwsz);
        EXPECT_EQ(OnlyEntry(Wide(strParent)), Wide(Component(i)));
    }
    EXPECT_TRUE(RTDirExists(strPath.c_str()));
}

TEST_F(PathNativeDir, DeepChainThroughTheNtForm)
{
    std::string strPath = m_strBase;
    for (int i = 0; Wide(strPath).size() < 400; i++)
    {
        std::string const strParent = strPath;
        strPath += "\\" + Component(i);
        UNICODE_STRING NtName;
        HANDLE hRoot = nullptr;
        ASSERT_EQ(rtPathToNtForm(&NtName, &hRoot, strPath.c_str()), SUCCESS);
        OBJECT_ATTRIBUTES ObjAttr;
        // Stores the address of NtName and does not copy the text, so the name may be released
        // only after NtCreateFile has returned.
        InitializeObjectAttributes(&ObjAttr, &NtName, OBJ_CASE_INSENSITIVE, hRoot, nullptr);
        IO_STATUS_BLOCK Ios;
        HANDLE hDir = INVALID_HANDLE_VALUE;
        // FILE_CREATE fails if the directory is already there, so success means that this call
        // made it. SYNCHRONIZE access is required by the synchronous I/O option.
        NTSTATUS rcNt = NtCreateFile(&hDir, FILE_LIST_DIRECTORY | SYNCHRONIZE, &ObjAttr, &Ios, nullptr,
                                     FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_CREATE,
                                     FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
        // Released before the assertion, which would otherwise leave the function with the name
        // still allocated.
        rtPathFreeNtForm(&NtName, &hRoot);
        ASSERT_EQ(rcNt, 0) << std::hex << rcNt;
        // The handle does not share delete access, so left open it would keep TearDown from
        // removing the directory.
        NtClose(hDir);
        EXPECT_EQ(OnlyEntry(Wide(strParent)), Wide(Component(i)));
    }

    HANDLE hDir = nullptr;
    // Preset to the opposite of the expected answer, so the check proves that the call stored it.
    bool fObjDir = true;
    ASSERT_EQ(rtPathOpenNtDir(strPath.c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT, 0, &hDir, &fObjDir),
              SUCCESS);
    EXPECT_FALSE(fObjDir);
    EXPECT_EQ(NtClose(hDir), 0);
}

TEST_F(PathNativeDir, LongRelativePathAgainstTheCurrentDirectory)
{
    wchar_t wszOld[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, wszOld), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(m_wstrBase.c_str()));
    // 120 + 1 + 120 + 1 + 30 = 272 characters. The cuts at 120 and 241 below fall just before a
    // separator and give the two parents. The second is shorter than MAX_PATH by itself and passes
    // the limit only together with the current directory.
    std::string const strRel = std::string(120, 'a') + "\\" + std::string(120, 'b') + "\\" + std::string(30, 'c');
    // From here on the checks are non-fatal, so that the old current directory is restored
    // whatever fails.
    EXPECT_EQ(RTDirCreate(strRel.substr(0, 120).c_str(), 0700, 0), SUCCESS);
    EXPECT_EQ(RTDirCreate(strRel.substr(0, 241).c_str(), 0700, 0), SUCCESS);
    EXPECT_EQ(RTDirCreate(strRel.c_str(), 0700, 0), SUCCESS);
    EXPECT_TRUE(RTDirExists((m_strBase + "\\" + strRel).c_str()));
    // Has to happen before TearDown, as Windows does not remove a directory that is the current
    // one of a process.
    SetCurrentDirectoryW(wszOld);
}

TEST(PathOpenNtDir, DirectoriesAndObjectDirectories)
{
    ULONG const fOptions = FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT;
    ACCESS_MASK const fAccess = FILE_LIST_DIRECTORY | SYNCHRONIZE;
    ULONG const fShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
    HANDLE hDir = nullptr;
    bool fObjDir = true;

    ASSERT_EQ(rtPathOpenNtDir("C:\\", fAccess, fShare, fOptions, 0, &hDir, &fObjDir), SUCCESS);
    EXPECT_FALSE(fObjDir);
    NtClose(hDir);

    // A drive named without its root separator. Windows refuses \??\C: as a
    // directory with STATUS_INVALID_PARAMETER, and the retry with a separator
    // opens the root directory. Wine opens the drive's device instead (no
    // file information), so there the retry never happens.
    UNICODE_STRING DriveName;
    RtlInitUnicodeString(&DriveName, L"\\??\\C:");
    OBJECT_ATTRIBUTES ObjAttr;
    InitializeObjectAttributes(&ObjAttr, &DriveName, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
    IO_STATUS_BLOCK Ios;
    HANDLE hDirect = nullptr;
    // A direct open finds out how this system treats the bare drive, and the outcome decides below
    // whether the retry can be checked.
    NTSTATUS const rcNtDirect = NtCreateFile(&hDirect, fAccess | FILE_READ_ATTRIBUTES, &ObjAttr, &Ios, nullptr,
                                             FILE_ATTRIBUTE_NORMAL, fShare, FILE_OPEN, fOptions, nullptr, 0);
    if (NT_SUCCESS(rcNtDirect))
        NtClose(hDirect);
    else
        EXPECT_EQ(rcNtDirect, (NTSTATUS)0xC000000D);
    ASSERT_EQ(rtPathOpenNtDir("\\\\:pryxnt:\\??\\C:", fAccess | FILE_READ_ATTRIBUTES, fShare, fOptions, 0, &hDir,
                              &fObjDir),
              SUCCESS);
    EXPECT_FALSE(fObjDir);
    // Where the direct open failed, the handle can only come from the retry, so it must answer as
    // a real directory.
    if (!NT_SUCCESS(rcNtDirect))
    {
        BY_HANDLE_FILE_INFORMATION Info;
        ASSERT_TRUE(GetFileInformationByHandle(hDir, &Info));
        EXPECT_TRUE(Info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    }
    NtClose(hDir);

    EXPECT_EQ(rtPathOpenNtDir("C:\\pryx-no-such-dir\\x", fAccess, fShare, fOptions, 0, &hDir, nullptr),
              ERR_PATH_NOT_FOUND);
    // hDir still held the old, closed handle, so this shows that a failed open overwrites it.
    EXPECT_EQ(hDir, INVALID_HANDLE_VALUE);

    // The object manager's own directories only through a raw NT path, and
    // only when the caller accepts them.
    ASSERT_EQ(rtPathOpenNtDir("\\\\:pryxnt:\\", fAccess, fShare, fOptions, 0, &hDir, &fObjDir), SUCCESS);
    EXPECT_TRUE(fObjDir);
    NtClose(hDir);
    ASSERT_EQ(rtPathOpenNtDir("\\\\:pryxnt:\\Device\\", fAccess, fShare, fOptions, 0, &hDir, &fObjDir), SUCCESS);
    EXPECT_TRUE(fObjDir);
    NtClose(hDir);
    // A null last argument says that the caller does not accept object directories. Any failure
    // will do, as no particular status is expected.
    EXPECT_NE(rtPathOpenNtDir("\\\\:pryxnt:\\Device", fAccess, fShare, fOptions, 0, &hDir, nullptr), SUCCESS);
    EXPECT_EQ(hDir, INVALID_HANDLE_VALUE);
}

} // namespace
