// The temporary-directory lookup in the Windows environment and the creation
// of uniquely named directories.
#include <pryx/dir.h>
#include <pryx/env.h>
#include <pryx/err.h>
#include <pryx/path.h>
#include <pryx/rand.h>

#include "internal/rand.h"
#include "tst-win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string.h>
#include <string>
#include <vector>

namespace
{

using tstwin::Utf8;
using tstwin::Utf16;

bool IsDir(const std::string &strPath)
{
    // A failed lookup returns INVALID_FILE_ATTRIBUTES, which has all bits set, the directory bit
    // among them, so it must be ruled out before the bit is tested.
    DWORD const fAttr = GetFileAttributesW(Utf16(strPath).c_str());
    return fAttr != INVALID_FILE_ATTRIBUTES && (fAttr & FILE_ATTRIBUTE_DIRECTORY);
}

// In lookup order, first match first. The arguments of SetVars and the saved values in m_afSet and
// m_awstrSaved go by the same index, so a new entry means changing the loops and arrays of four as
// well.
const wchar_t *const g_apwszTmpVars[] = {L"PRYX_TMPDIR", L"TMP", L"TEMP", L"USERPROFILE"};

// Saves the lookup variables and works in a scratch directory.
class TmpDir : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (size_t i = 0; i < 4; i++)
        {
            std::vector<wchar_t> vecBuf(32768);
            // GetEnvironmentVariableW returns 0 both for a missing variable and for an empty one.
            // Only a missing one sets an error, so the last error is cleared first and a 0 with no
            // error counts as set.
            SetLastError(0);
            DWORD const cwc = GetEnvironmentVariableW(g_apwszTmpVars[i], vecBuf.data(), (DWORD)vecBuf.size());
            m_afSet[i] = cwc > 0 || GetLastError() == 0;
            m_awstrSaved[i] = std::wstring(vecBuf.data(), cwc);
        }
        wchar_t wszTmp[MAX_PATH];
        ASSERT_GT(GetTempPathW(MAX_PATH, wszTmp), 0u);
        // GetTempPathW ends its result with a backslash, so the name is appended directly. The
        // process id keeps programs running side by side apart; the tests of one program share the
        // name, which is why an existing directory is accepted.
        m_wstrBase = std::wstring(wszTmp) + L"tst-tmpdir-" + std::to_wstring(GetCurrentProcessId());
        ASSERT_TRUE(CreateDirectoryW(m_wstrBase.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
        m_strBase = Utf8(m_wstrBase);
    }
    void TearDown() override
    {
        // A null value deletes the variable, so one that was missing before the test is missing
        // again, while one that was empty comes back empty.
        for (size_t i = 0; i < 4; i++)
            SetEnvironmentVariableW(g_apwszTmpVars[i], m_afSet[i] ? m_awstrSaved[i].c_str() : nullptr);
        SetEnvironmentVariableW(L"PRYX_T\x00e9ST", nullptr);
        WIN32_FIND_DATAW Data;
        HANDLE hFind = FindFirstFileW((m_wstrBase + L"\\*").c_str(), &Data);
        if (hFind != INVALID_HANDLE_VALUE)
        {
            // RemoveDirectoryW takes only empty directories, which is enough here: the tests
            // create nothing but directories, one level below the base.
            do
                RemoveDirectoryW((m_wstrBase + L"\\" + Data.cFileName).c_str());
            while (FindNextFileW(hFind, &Data));
            // An open search keeps a handle on the base directory, so it has to be closed before
            // the base itself can go.
            FindClose(hFind);
        }
        RemoveDirectoryW(m_wstrBase.c_str());
    }

    // Takes the values in the order of g_apwszTmpVars; null removes that variable, so no setting
    // of the machine leaks into a lookup.
    static void SetVars(const wchar_t *pwsz0, const wchar_t *pwsz1, const wchar_t *pwsz2, const wchar_t *pwsz3)
    {
        const wchar_t *const apwsz[4] = {pwsz0, pwsz1, pwsz2, pwsz3};
        for (size_t i = 0; i < 4; i++)
            SetEnvironmentVariableW(g_apwszTmpVars[i], apwsz[i]);
    }

    // A Park-Miller generator in the state the shared one gets from the seed.
    static RTRAND Mirror(uint64_t u64Seed)
    {
        // The caller owns the generator and destroys it. EXPECT is used because ASSERT cannot
        // return from a function that has a result.
        RTRAND hRand = NIL_RTRAND;
        EXPECT_EQ(RTRandGenCreateParkMiller(&hRand), SUCCESS);
        RTRandGenSeed(hRand, u64Seed);
        return hRand;
    }

    // The saved state as text. Two generators given the same seed compare equal here when they
    // have made the same draws, which lets a test count the draws of RTDirCreateTemp.
    static std::string State(RTRAND hRand)
    {
        char szState[64];
        size_t cb = sizeof(szState);
        EXPECT_EQ(RTRandGenSaveState(hRand, szState, &cb), SUCCESS);
        return szState;
    }

    // The name the template gets next from hRand: cchRun characters at the
    // end of strPrefix, the last one drawn first.
    static std::string NextName(RTRAND hRand, const std::string &strPrefix, size_t cchRun)
    {
        static const char s_szAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
        std::string str = strPrefix + std::string(cchRun, '?');
        // Counts down from the last place, and hRand moves on by one call per character: for a run
        // of 6 the first draw fills index 5 and the sixth fills index 0. Another order would give
        // other names from the same seed.
        for (size_t i = cchRun; i-- > 0;)
            str[strPrefix.size() + i] = s_szAlphabet[RTRandGenU32Ex(hRand, 0, 35)];
        return str;
    }

    bool m_afSet[4] = {};
    std::wstring m_awstrSaved[4];
    // The same path twice: UTF-16 for the Windows calls, UTF-8 for the runtime's.
    std::wstring m_wstrBase;
    std::string m_strBase;
};

TEST_F(TmpDir, LookupOrderAndValues)
{
    char szBuf[RTPATH_MAX];
    // Each step below removes the variable that won the step before, so the next in order must
    // answer; with none left the result is a fixed path.
    SetVars(L"C:\\pryx", L"C:\\tmp", L"C:\\temp", L"C:\\Users\\u");
    ASSERT_EQ(RTPathTempDir(szBuf, sizeof(szBuf)), SUCCESS);
    EXPECT_STREQ(szBuf, "C:\\pryx");
    SetVars(nullptr, L"C:\\tmp", L"C:\\temp", L"C:\\Users\\u");
    ASSERT_EQ(RTPathTempDir(szBuf, sizeof(szBuf)), SUCCESS);
    EXPECT_STREQ(szBuf, "C:\\tmp");
    SetVars(nullptr, nullptr, L"C:\\temp", L"C:\\Users\\u");
    ASSERT_EQ(RTPathTempDir(szBuf, sizeof(szBuf)), SUCCESS);
    EXPECT_STREQ(szBuf, "C:\\temp");
    SetVars(nullptr, nullptr, nullptr, L"C:\\Users\\u");
    ASSERT_EQ(RTPathTempDir(szBuf, sizeof(szBuf)), SUCCESS);
    EXPECT_STREQ(szBuf, "C:\\Users\\u");
    SetVars(nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(RTPathTempDir(szBuf, sizeof(szBuf)), SUCCESS);
    EXPECT_STREQ(szBuf, "/tmp");

    // Non-ASCII values arrive as UTF-8.
    SetVars(L"C:\\d\x00e9j\x00e0\\\x65e5\x672c\\\xd83d\xde00", nullptr, nullptr, nullptr);
    ASSERT_EQ(RTPathTempDir(szBuf, sizeof(szBuf)), SUCCESS);
    // The surrogate pair d83d de00 is one character, U+1F600, and must come out as one four-byte
    // sequence.
    EXPECT_STREQ(szBuf, "C:\\d\xc3\xa9j\xc3\xa0\\\xe6\x97\xa5\xe6\x9c\xac\\\xf0\x9f\x98\x80");

    // TMP too long for the buffer: no fall-back to TEMP.
    SetVars(nullptr, L"C:\\a-rather-long-temporary-directory", L"C:\\t", nullptr);
    // The TMP value has 36 characters and needs 37 bytes; the TEMP value would fit into 16, so a
    // fall-back would show as success.
    EXPECT_EQ(RTPathTempDir(szBuf, 16), ERR_BUFFER_OVERFLOW);
}

TEST_F(TmpDir, DefinedButEmpty)
{
    // A variable that is set but empty still ends the lookup, although TMP has a usable value.
    ASSERT_TRUE(SetEnvironmentVariableW(L"PRYX_TMPDIR", L""));
    SetEnvironmentVariableW(L"TMP", L"C:\\tmp");
    char szBuf[64];
    // The filler shows that the empty result was written by the call and was not there before.
    memset(szBuf, '#', sizeof(szBuf));
    ASSERT_EQ(RTPathTempDir(szBuf, sizeof(szBuf)), SUCCESS);
    EXPECT_STREQ(szBuf, "");
}

TEST_F(TmpDir, LongValuesTakeTheHeapBuffer)
{
    // Longer than the 512-unit first attempt, up to the Windows maximum.
    for (size_t cwc : {511u, 512u, 513u, 4000u, 32766u})
    {
        // One UTF-16 unit but two UTF-8 bytes per character, so a mix-up of units and bytes shows:
        // 511 units give 1022 bytes.
        std::wstring const wstrValue(cwc, L'\x00e9');
        ASSERT_TRUE(SetEnvironmentVariableW(L"PRYX_T\x00e9ST", wstrValue.c_str())) << cwc;
        // Exactly the value and its terminator; the second call below gets one byte less and must
        // fail.
        std::vector<char> vecBuf(2 * cwc + 1);
        size_t cch = 0;
        ASSERT_EQ(RTEnvGetEx(RTENV_DEFAULT, "PRYX_T\xc3\xa9ST", vecBuf.data(), vecBuf.size(), &cch), SUCCESS) << cwc;
        EXPECT_EQ(cch, 2 * cwc);
        EXPECT_EQ(std::string(vecBuf.data()), Utf8(wstrValue));
        EXPECT_EQ(RTEnvGetEx(RTENV_DEFAULT, "PRYX_T\xc3\xa9ST", vecBuf.data(), vecBuf.size() - 1, &cch),
                  ERR_BUFFER_OVERFLOW);
        EXPECT_EQ(cch, 2 * cwc);
    }
}

TEST_F(TmpDir, CreatesRandomlyNamedDirectories)
{
    std::string const strPrefix = m_strBase + "\\";
    std::string strFirst = strPrefix + std::string(24, 'X');
    ASSERT_EQ(RTDirCreateTemp(&strFirst[0], 0700), SUCCESS);
    ASSERT_EQ(strFirst.size(), strPrefix.size() + 24);
    for (size_t i = strPrefix.size(); i < strFirst.size(); i++)
        EXPECT_TRUE((strFirst[i] >= '0' && strFirst[i] <= '9') || (strFirst[i] >= 'a' && strFirst[i] <= 'z'))
            << strFirst;
    EXPECT_TRUE(IsDir(strFirst)) << strFirst;

    std::string strSecond = strPrefix + std::string(24, 'X');
    ASSERT_EQ(RTDirCreateTemp(&strSecond[0], 0700), SUCCESS);
    // With 36 characters in 24 places, equal names by chance are out of the question.
    EXPECT_NE(strFirst, strSecond);
    EXPECT_TRUE(IsDir(strSecond));
}

TEST_F(TmpDir, RunOfXRules)
{
    // The last run of X that qualifies is replaced, and only that one. At the end of the name any
    // length will do, as in "X"; elsewhere it takes at least three, so "XXXaXXb" falls back to its
    // first run and "XXc" is refused. Runs in a parent directory do not count.
    struct
    {
        const char *pszName;    // final component of the template
        const char *pszPattern; // '?' stands for a random character; null: refused
    } const s_aCases[] = {
        {"dirXXXsuffix", "dir???suffix"},
        {"dXXXXsuf", "d????suf"},
        {"aXXbXXXc", "aXXb???c"},
        {"aXXXbXXXc", "aXXXb???c"},
        {"XXXaXXb", "???aXXb"},
        {"XXXXXXXXc", "????????c"},
        {"XXXc", "???c"},
        {"tmpXX", "tmp??"},
        {"a.XXX", "a.???"},
        {"X", "?"},
        {"XXc", nullptr},
        {"abc", nullptr},
        {"aXXbXXc", nullptr},
        {"XXX\\abc", nullptr},
    };
    for (const auto &c : s_aCases)
    {
        std::string strTemplate = m_strBase + "\\" + c.pszName;
        // The parent is made first, so that a refusal comes from the template and not from a
        // missing path.
        if (strchr(c.pszName, '\\'))
            CreateDirectoryW(Utf16(strTemplate.substr(0, strTemplate.rfind('\\'))).c_str(), nullptr);
        int rc = RTDirCreateTemp(&strTemplate[0], 0700);
        // Cuts at the first NUL: a failed call empties the template in place, while strTemplate
        // keeps its old size.
        std::string const strResult = strTemplate.c_str();
        if (!c.pszPattern)
        {
            EXPECT_EQ(rc, ERR_INVALID_PARAMETER) << c.pszName;
            EXPECT_EQ(strResult, "") << c.pszName;
            continue;
        }
        ASSERT_EQ(rc, SUCCESS) << c.pszName;
        std::string const strPattern = m_strBase + "\\" + c.pszPattern;
        ASSERT_EQ(strResult.size(), strPattern.size()) << strResult;
        for (size_t i = 0; i < strPattern.size(); i++)
        {
            if (strPattern[i] == '?')
                EXPECT_TRUE((strResult[i] >= '0' && strResult[i] <= '9') || (strResult[i] >= 'a' && strResult[i] <= 'z'))
                    << strResult;
            else
                EXPECT_EQ(strResult[i], strPattern[i]) << strResult;
        }
        EXPECT_TRUE(IsDir(strResult)) << strResult;
    }

    std::string strEmpty;
    // Four NUL bytes: an empty template in a buffer that can still be written to.
    strEmpty.resize(4);
    EXPECT_EQ(RTDirCreateTemp(&strEmpty[0], 0700), ERR_INVALID_PARAMETER);
}

TEST_F(TmpDir, CollisionsAreRetriedWithNewNames)
{
    RTRAND const hShared = rtRandProcessGenerator();
    ASSERT_NE(hShared, NIL_RTRAND);
    std::string const strPrefix = m_strBase + "\\tmp-";

    // The names a generator seeded with 4242 hands out; the first four exist.
    RTRAND hMirror = Mirror(4242);
    std::vector<std::string> vecNames;
    for (int i = 0; i < 5; i++)
        vecNames.push_back(NextName(hMirror, strPrefix, 6));
    for (int i = 0; i < 4; i++)
        ASSERT_TRUE(CreateDirectoryW(Utf16(vecNames[i]).c_str(), nullptr)) << vecNames[i];

    // Seeded right before the call, since any other draw from the shared generator in between
    // would shift the names.
    ASSERT_EQ(RTRandGenSeed(hShared, 4242), SUCCESS);
    std::string strTemplate = strPrefix + "XXXXXX";
    ASSERT_EQ(RTDirCreateTemp(&strTemplate[0], 0700), SUCCESS);
    EXPECT_EQ(std::string(strTemplate.c_str()), vecNames[4]);
    // Five names of six characters make 30 draws; equal states show that the call made no more and
    // no fewer.
    EXPECT_EQ(State(hShared), State(hMirror));
    EXPECT_EQ(RTRandGenDestroy(hMirror), SUCCESS);
}

TEST_F(TmpDir, GivesUpAfter10000Collisions)
{
    // A one-character run has 36 names; with all of them taken every attempt
    // collides.
    std::string const strPrefix = m_strBase + "\\a";
    for (char ch : std::string("0123456789abcdefghijklmnopqrstuvwxyz"))
        ASSERT_TRUE(CreateDirectoryW(Utf16(strPrefix + ch).c_str(), nullptr));

    RTRAND const hShared = rtRandProcessGenerator();
    // The new seed drops whatever state earlier tests left in the shared generator.
    ASSERT_EQ(RTRandGenSeed(hShared, 77), SUCCESS);
    std::string strTemplate = strPrefix + "X";
    EXPECT_EQ(RTDirCreateTemp(&strTemplate[0], 0700), ERR_ALREADY_EXISTS);
    EXPECT_EQ(strTemplate[0], '\0');

    // Exactly 10000 attempts of one draw each.
    RTRAND hMirror = Mirror(77);
    // The call does not notice that all 36 names are taken; it stops on the number of attempts
    // alone.
    for (int i = 0; i < 10000; i++)
        RTRandGenU32Ex(hMirror, 0, 35);
    EXPECT_EQ(State(hShared), State(hMirror));
    EXPECT_EQ(RTRandGenDestroy(hMirror), SUCCESS);
}

TEST_F(TmpDir, OtherFailuresEndAtOnce)
{
    RTRAND const hShared = rtRandProcessGenerator();
    ASSERT_EQ(RTRandGenSeed(hShared, 5), SUCCESS);
    std::string strTemplate = m_strBase + "\\missing-parent\\XXXX";
    int const rc = RTDirCreateTemp(&strTemplate[0], 0700);
    EXPECT_TRUE(rc == ERR_PATH_NOT_FOUND || rc == ERR_FILE_NOT_FOUND) << rc;
    EXPECT_EQ(strTemplate[0], '\0');

    RTRAND hMirror = Mirror(5);
    // Only the four draws matter, not the name: equal states afterwards mean a single attempt
    // without a retry.
    NextName(hMirror, "", 4);
    EXPECT_EQ(State(hShared), State(hMirror));
    EXPECT_EQ(RTRandGenDestroy(hMirror), SUCCESS);
}

} // namespace
