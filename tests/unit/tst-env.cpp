// Environment lookup and the temporary-directory search built on it.
#include <pryx/env.h>
#include <pryx/err.h>
#include <pryx/path.h>

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <string>
#ifdef _WIN32
# include <windows.h>
#endif

namespace
{

// The process environment as the runtime reads it: on Windows the Win32
// environment block, elsewhere the C library's.
void SetVar(const char *pszName, const char *pszValue)
{
#ifdef _WIN32
    // Removing a variable that is not there may report a failure.
    BOOL const fOk = SetEnvironmentVariableA(pszName, pszValue);
    if (pszValue)
    {
        ASSERT_TRUE(fOk) << pszName;
    }
#else
    if (pszValue)
    {
        ASSERT_EQ(setenv(pszName, pszValue, 1), 0);
    }
    else
    {
        ASSERT_EQ(unsetenv(pszName), 0);
    }
#endif
}

const char *const g_apszTmpVars[] = {"PRYX_TMPDIR", "TMP", "TEMP", "USERPROFILE"};

// Saves the four variables of the temporary-directory search and puts them
// back afterwards.
class EnvTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (size_t i = 0; i < 4; i++)
        {
            char szValue[4096];
            size_t cch = 0;
            m_afSet[i] = RTEnvGetEx(RTENV_DEFAULT, g_apszTmpVars[i], szValue, sizeof(szValue), &cch) == SUCCESS;
            m_astrSaved[i] = m_afSet[i] ? szValue : "";
            SetVar(g_apszTmpVars[i], nullptr);
        }
    }
    void TearDown() override
    {
        for (size_t i = 0; i < 4; i++)
            SetVar(g_apszTmpVars[i], m_afSet[i] ? m_astrSaved[i].c_str() : nullptr);
        SetVar("PRYX_TST_ENV", nullptr);
    }

    bool m_afSet[4] = {};
    std::string m_astrSaved[4];
};

struct TempDirCase
{
    const char *apszValues[4]; // PRYX_TMPDIR, TMP, TEMP, USERPROFILE; null: not defined
    size_t cbBuf;
    int rc;
    const char *pszResult;
};

TEST_F(EnvTest, TempDirLookupOrder)
{
    static const TempDirCase s_aCases[] = {
        {{"C:\\pryx", "C:\\tmp", "C:\\temp", "C:\\Users\\u"}, 64, SUCCESS, "C:\\pryx"},
        {{nullptr, "C:\\tmp", "C:\\temp", "C:\\Users\\u"}, 64, SUCCESS, "C:\\tmp"},
        {{nullptr, nullptr, "C:\\temp", "C:\\Users\\u"}, 64, SUCCESS, "C:\\temp"},
        {{nullptr, nullptr, nullptr, "C:\\Users\\u"}, 64, SUCCESS, "C:\\Users\\u"},
        {{nullptr, nullptr, nullptr, nullptr}, 64, SUCCESS, "/tmp"},
        {{nullptr, nullptr, nullptr, nullptr}, 5, SUCCESS, "/tmp"},
        {{nullptr, nullptr, nullptr, nullptr}, 4, ERR_BUFFER_OVERFLOW, nullptr},
        // The value is used as it is: no trailing separator added or removed.
        {{"D:\\x\\", nullptr, nullptr, nullptr}, 64, SUCCESS, "D:\\x\\"},
        // Defined but empty still counts as defined.
        {{"", "C:\\tmp", nullptr, nullptr}, 64, SUCCESS, ""},
        {{nullptr, "relative", "C:\\temp", nullptr}, 64, SUCCESS, "relative"},
        // A value that does not fit ends the search.
        {{nullptr, "C:\\a-long-temporary-directory", "C:\\t", "C:\\u"}, 16, ERR_BUFFER_OVERFLOW, nullptr},
        {{nullptr, "C:\\exactly16byte", "C:\\t", nullptr}, 16, ERR_BUFFER_OVERFLOW, nullptr},
        {{nullptr, "C:\\exactly15byt", "C:\\t", nullptr}, 16, SUCCESS, "C:\\exactly15byt"},
    };
    for (const TempDirCase &c : s_aCases)
    {
        for (size_t i = 0; i < 4; i++)
            SetVar(g_apszTmpVars[i], c.apszValues[i]);
        char szBuf[64];
        memset(szBuf, '#', sizeof(szBuf));
        int rc = RTPathTempDir(szBuf, c.cbBuf);
        EXPECT_EQ(rc, c.rc) << c.pszResult;
        if (c.pszResult)
        {
            EXPECT_STREQ(szBuf, c.pszResult);
        }
        for (size_t i = c.cbBuf; i < sizeof(szBuf); i++)
            ASSERT_EQ(szBuf[i], '#') << "written beyond " << c.cbBuf;
    }
}

TEST_F(EnvTest, GetExContract)
{
    SetVar("PRYX_TST_ENV", "value");
    char szBuf[16];
    size_t cch = 99;
    EXPECT_EQ(RTEnvGetEx(RTENV_DEFAULT, "PRYX_TST_ENV", szBuf, sizeof(szBuf), &cch), SUCCESS);
    EXPECT_STREQ(szBuf, "value");
    EXPECT_EQ(cch, 5u);

    // Length only.
    cch = 99;
    EXPECT_EQ(RTEnvGetEx(RTENV_DEFAULT, "PRYX_TST_ENV", nullptr, 0, &cch), SUCCESS);
    EXPECT_EQ(cch, 5u);

    // Exactly the value and its terminator fit; one byte less does not.
    memset(szBuf, '#', sizeof(szBuf));
    EXPECT_EQ(RTEnvGetEx(RTENV_DEFAULT, "PRYX_TST_ENV", szBuf, 6, nullptr), SUCCESS);
    EXPECT_STREQ(szBuf, "value");
    memset(szBuf, '#', sizeof(szBuf));
    cch = 99;
    EXPECT_EQ(RTEnvGetEx(RTENV_DEFAULT, "PRYX_TST_ENV", szBuf, 5, &cch), ERR_BUFFER_OVERFLOW);
    EXPECT_EQ(cch, 5u);
    EXPECT_EQ(szBuf[0], '#');
    EXPECT_EQ(RTEnvGetEx(RTENV_DEFAULT, "PRYX_TST_ENV", szBuf, 0, nullptr), ERR_BUFFER_OVERFLOW);

    cch = 99;
    EXPECT_EQ(RTEnvGetEx(RTENV_DEFAULT, "PRYX_TST_ENV_UNDEFINED", szBuf, sizeof(szBuf), &cch),
              ERR_ENV_VAR_NOT_FOUND);
    EXPECT_EQ(cch, 0u);
    EXPECT_EQ(RTEnvGetEx(RTENV_DEFAULT, "PRYX=TST", szBuf, sizeof(szBuf), nullptr), ERR_ENV_INVALID_VAR_NAME);
    EXPECT_EQ(RTEnvGetEx(RTENV_DEFAULT, "=C:", szBuf, sizeof(szBuf), nullptr), ERR_ENV_INVALID_VAR_NAME);
    EXPECT_EQ(RTEnvGetEx(0, "PRYX_TST_ENV", szBuf, sizeof(szBuf), nullptr), ERR_INVALID_HANDLE);
}

} // namespace
