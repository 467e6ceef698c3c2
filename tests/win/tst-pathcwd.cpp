// The current directory and the paths made absolute against it.
#include <pryx/err.h>
#include <pryx/path.h>
#include <pryx/string.h>

#include "tst-win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using tstwin::Utf8;
using tstwin::Utf16;

std::string Abs(const char *pszPath, uint32_t fFlags = 0, const char *pszBase = nullptr)
{
    char szAbs[1024];
    size_t cb = sizeof(szAbs);
    int rc = RTPathAbsEx(pszBase, pszPath, fFlags, szAbs, &cb);
    if (RT_FAILURE(rc))
        return "rc=" + std::to_string(rc);
    EXPECT_EQ(cb, strlen(szAbs));
    return szAbs;
}

// Works in <temp>\tst-pathcwd-<pid>\work\sub (with a non-ASCII sibling) and
// restores the current directory afterwards.
class PathCwd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, m_wszOld), 0u);
        wchar_t wszTmp[MAX_PATH];
        ASSERT_GT(GetTempPathW(MAX_PATH, wszTmp), 0u);
        m_wstrRoot = std::wstring(wszTmp) + L"tst-pathcwd-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(m_wstrRoot.c_str(), nullptr);
        CreateDirectoryW((m_wstrRoot + L"\\work").c_str(), nullptr);
        CreateDirectoryW((m_wstrRoot + L"\\work\\sub").c_str(), nullptr);
        CreateDirectoryW((m_wstrRoot + L"\\d\x00e9j\x00e0-\x65e5").c_str(), nullptr);
        m_strWork = Utf8(m_wstrRoot + L"\\work");
        ASSERT_TRUE(SetCurrentDirectoryW((m_wstrRoot + L"\\work").c_str()));
    }
    void TearDown() override
    {
        SetCurrentDirectoryW(m_wszOld);
        RemoveDirectoryW((m_wstrRoot + L"\\d\x00e9j\x00e0-\x65e5").c_str());
        RemoveDirectoryW((m_wstrRoot + L"\\work\\sub").c_str());
        RemoveDirectoryW((m_wstrRoot + L"\\work").c_str());
        RemoveDirectoryW(m_wstrRoot.c_str());
    }

    std::string Parent() const { return m_strWork.substr(0, m_strWork.rfind('\\')); }
    std::string Drive() const { return m_strWork.substr(0, 2); }

    wchar_t m_wszOld[MAX_PATH];
    std::wstring m_wstrRoot;
    std::string m_strWork;
};

TEST_F(PathCwd, GetCurrent)
{
    char szCwd[RTPATH_MAX];
    ASSERT_EQ(RTPathGetCurrent(szCwd, sizeof(szCwd)), SUCCESS);
    EXPECT_EQ(std::string(szCwd), m_strWork);

    // Exactly the path and its terminator; one byte less overflows.
    size_t const cch = m_strWork.size();
    std::vector<char> vecBuf(cch + 1);
    EXPECT_EQ(RTPathGetCurrent(vecBuf.data(), cch + 1), SUCCESS);
    EXPECT_EQ(RTPathGetCurrent(vecBuf.data(), cch), ERR_BUFFER_OVERFLOW);
    EXPECT_EQ(RTPathGetCurrent(vecBuf.data(), 0), ERR_BUFFER_OVERFLOW);

    char szDrive[8];
    ASSERT_EQ(RTPathGetCurrentDrive(szDrive, sizeof(szDrive)), SUCCESS);
    EXPECT_EQ(std::string(szDrive), Drive());
    EXPECT_EQ(RTPathGetCurrentDrive(szDrive, 2), ERR_BUFFER_OVERFLOW);
    EXPECT_EQ(RTPathGetCurrentDrive(szDrive, 0), ERR_BUFFER_OVERFLOW);

    // The drive's own current directory, as GetFullPathNameW("X:") gives it:
    // Wine adds a trailing separator there, Windows does not.
    ASSERT_EQ(RTPathGetCurrentOnDrive(Drive()[0], szCwd, sizeof(szCwd)), SUCCESS);
    std::string strOnDrive = szCwd;
    if (strOnDrive.size() > 3 && strOnDrive.back() == '\\')
        strOnDrive.pop_back();
    EXPECT_EQ(lstrcmpiA(strOnDrive.c_str(), m_strWork.c_str()), 0) << szCwd;
    EXPECT_EQ(RTPathGetCurrentOnDrive('1', szCwd, sizeof(szCwd)), ERR_INVALID_PARAMETER);
}

TEST_F(PathCwd, LowerCaseDriveLetterIsRaised)
{
    std::wstring wstrLower = m_wstrRoot + L"\\work";
    wstrLower[0] = (wchar_t)towlower(wstrLower[0]);
    ASSERT_TRUE(SetCurrentDirectoryW(wstrLower.c_str()));
    char szCwd[RTPATH_MAX];
    ASSERT_EQ(RTPathGetCurrent(szCwd, sizeof(szCwd)), SUCCESS);
    EXPECT_EQ(std::string(szCwd), m_strWork);
}

TEST_F(PathCwd, SetCurrent)
{
    char szCwd[RTPATH_MAX];
    ASSERT_EQ(RTPathSetCurrent("sub"), SUCCESS);
    ASSERT_EQ(RTPathGetCurrent(szCwd, sizeof(szCwd)), SUCCESS);
    EXPECT_EQ(std::string(szCwd), m_strWork + "\\sub");

    ASSERT_EQ(RTPathSetCurrent(".."), SUCCESS);
    ASSERT_EQ(RTPathGetCurrent(szCwd, sizeof(szCwd)), SUCCESS);
    EXPECT_EQ(std::string(szCwd), m_strWork);

    // A trailing separator is dropped; a drive root keeps its own.
    ASSERT_EQ(RTPathSetCurrent((m_strWork + "\\sub\\").c_str()), SUCCESS);
    ASSERT_EQ(RTPathGetCurrent(szCwd, sizeof(szCwd)), SUCCESS);
    EXPECT_EQ(std::string(szCwd), m_strWork + "\\sub");
    ASSERT_EQ(RTPathSetCurrent((Drive() + "\\").c_str()), SUCCESS);
    ASSERT_EQ(RTPathGetCurrent(szCwd, sizeof(szCwd)), SUCCESS);
    EXPECT_EQ(std::string(szCwd), Drive() + "\\");

    std::string const strNonAscii = Parent() + "\\d\xc3\xa9j\xc3\xa0-\xe6\x97\xa5";
    ASSERT_EQ(RTPathSetCurrent(strNonAscii.c_str()), SUCCESS);
    ASSERT_EQ(RTPathGetCurrent(szCwd, sizeof(szCwd)), SUCCESS);
    EXPECT_EQ(std::string(szCwd), strNonAscii);

    EXPECT_EQ(RTPathSetCurrent(""), ERR_INVALID_PARAMETER);
    EXPECT_EQ(RTPathSetCurrent(nullptr), ERR_INVALID_POINTER);
    int const rc = RTPathSetCurrent((m_strWork + "\\no-such-dir").c_str());
    EXPECT_TRUE(rc == ERR_FILE_NOT_FOUND || rc == ERR_PATH_NOT_FOUND) << rc;
    ASSERT_EQ(RTPathGetCurrent(szCwd, sizeof(szCwd)), SUCCESS);
    EXPECT_EQ(std::string(szCwd), strNonAscii);
}

TEST_F(PathCwd, CurrentDirectoryBeyondMaxPath)
{
    // Windows refuses a current directory this long unless the process is
    // long-path aware; Wine takes it. Where it is taken, the runtime reads it
    // back and resolves relative paths against it.
    std::string strDeep = m_strWork + "\\sub";
    std::vector<std::string> vecLevels;
    while (strDeep.size() < 300)
    {
        strDeep += "\\" + std::string(40, 'l');
        vecLevels.push_back(strDeep);
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + Utf16(strDeep)).c_str(), nullptr));
    }
    int const rc = RTPathSetCurrent(strDeep.c_str());
    if (RT_SUCCESS(rc))
    {
        char szCwd[RTPATH_MAX];
        ASSERT_EQ(RTPathGetCurrent(szCwd, sizeof(szCwd)), SUCCESS);
        EXPECT_EQ(std::string(szCwd), strDeep);
        EXPECT_EQ(Abs("..\\x"), strDeep.substr(0, strDeep.rfind('\\')) + "\\x");
    }
    else
        EXPECT_EQ(rc, ERR_FILENAME_TOO_LONG);
    SetCurrentDirectoryW(m_wszOld);
    for (size_t i = vecLevels.size(); i-- > 0;)
        EXPECT_TRUE(RemoveDirectoryW((L"\\\\?\\" + Utf16(vecLevels[i])).c_str()));
}

TEST_F(PathCwd, RelativePathsUseTheCurrentDirectory)
{
    EXPECT_EQ(Abs("..\\x"), Parent() + "\\x");
    EXPECT_EQ(Abs("\\y"), Drive() + "\\y");
    EXPECT_EQ(Abs("sub\\.\\f"), m_strWork + "\\sub\\f");
    EXPECT_EQ(Abs("."), m_strWork + "\\");
    EXPECT_EQ(Abs("sub", RTPATHABS_TRAILING_SLASH), m_strWork + "\\sub\\");
    EXPECT_EQ(Abs("..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\x"), Drive() + "\\x");
    EXPECT_EQ(Abs("..\\x", RTPATHABS_STOP_AT_CWD), m_strWork + "\\x");
    // The current directory is the base here, so STOP_AT_BASE holds as well.
    EXPECT_EQ(Abs("..\\x", RTPATHABS_STOP_AT_BASE), m_strWork + "\\x");
    EXPECT_EQ(Abs("..\\x", RTPATHABS_STOP_AT_CWD, "C:\\base"), "C:\\x");
    // A drive-relative path takes that drive's current directory.
    EXPECT_EQ(lstrcmpiA(Abs((Drive() + "f").c_str()).c_str(), (m_strWork + "\\f").c_str()), 0);
    // A relative base is made absolute first.
    EXPECT_EQ(Abs("x", 0, "sub"), m_strWork + "\\sub\\x");
    // A root-relative path takes the base's drive.
    EXPECT_EQ(Abs("\\y", 0, "Q:\\base"), "Q:\\y");

    char szAbs[RTPATH_MAX];
    ASSERT_EQ(RTPathAbs("sub", szAbs, sizeof(szAbs)), SUCCESS);
    EXPECT_EQ(std::string(szAbs), m_strWork + "\\sub");
}

TEST_F(PathCwd, CurrentDirectoryLongerThanTheDestination)
{
    // The current directory does not fit the caller's buffer: it is read into
    // a heap buffer and the size needed is still reported.
    std::string const strExpect = m_strWork + "\\sub";
    char szSmall[8];
    size_t cb = sizeof(szSmall);
    EXPECT_EQ(RTPathAbsEx(nullptr, "sub", 0, szSmall, &cb), ERR_BUFFER_OVERFLOW);
    EXPECT_EQ(cb, strExpect.size() + 1);
    std::vector<char> vecBuf(cb);
    EXPECT_EQ(RTPathAbsEx(nullptr, "sub", 0, vecBuf.data(), &cb), SUCCESS);
    EXPECT_EQ(std::string(vecBuf.data()), strExpect);

    cb = 2;
    EXPECT_EQ(RTPathAbsEx(nullptr, "\\y", 0, szSmall, &cb), ERR_BUFFER_OVERFLOW);
    EXPECT_EQ(cb, Drive().size() + 3);

    char *psz = RTPathAbsExDup(nullptr, "sub\\..\\sub", 0);
    ASSERT_NE(psz, nullptr);
    EXPECT_EQ(std::string(psz), strExpect);
    RTStrRelease(psz);
}

} // namespace
