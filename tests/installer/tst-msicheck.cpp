// What the run checks before it hands anything to the Windows Installer:
// the package path's length in UTF-16 units, the log file's directory, and
// TMP and TEMP made absolute for the Installer.
#include "QovoStub.h"
#include "QovoStubMessages.h"
#include "QovoStubMsi.h"
#include "QovoStubWrittenFile.h"
#include "tst-errcapture.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// Each test calls one check directly and compares both its return code (0 for accepted, 1 for
// refused) and the text it sent to standard error. The fixture binds the message mode before the
// capture starts, and gives each test a directory named after the process ID and the test, so that
// parallel processes don't meet. Captured text keeps growing during a test, so a test with several
// cases must tell the new text from the old.
class MsiCheck : public testing::Test
{
protected:
    void SetUp() override
    {
        BindMessageMode(&fSilent);   // messages go to standard error, which the test reads back
        char szTmp[MAX_PATH];
        GetTempPathA(sizeof(szTmp), szTmp);
        base = std::string(szTmp) + "qovo-msicheck-" + std::to_string(GetCurrentProcessId()) + "-"
             + testing::UnitTest::GetInstance()->current_test_info()->name();
        CreateDirectoryA(base.c_str(), nullptr);
        // The capture file lies beside the test directory, not in it, because TearDown can remove
        // the directory only when it is empty.
        err.Start(base + ".err.txt");
    }
    void TearDown() override
    {
        err.Stop();
        // The inner directory goes first, since RemoveDirectoryA refuses one that still has
        // entries. In tests that made no logs directory this call just fails.
        RemoveDirectoryA((base + "\\logs").c_str());
        RemoveDirectoryA(base.c_str());
    }
    std::string base;
    ErrCapture err;
    bool fSilent = true;
};

// A path of exactly cwc UTF-16 units; each emoji counts two.
std::string PathOfUnits(size_t cwc, bool fEmoji)
{
    // The prefix takes three units. For 259 with emoji, 128 pairs fill the other 256 exactly; for
    // 260 the same 128 pairs leave one unit for an 'a'. cwc must be at least 3, or the subtraction
    // at the end wraps.
    std::string path = "C:\\";
    size_t cwcNow = 3;
    while (fEmoji && cwcNow + 2 <= cwc)
    {
        path += "\xF0\x9F\x98\x80";   // U+1F600
        cwcNow += 2;
    }
    return path + std::string(cwc - cwcNow, 'a');
}

// The 259-unit emoji path is 515 bytes of UTF-8, so a check that counted bytes would refuse it and
// fail this test.
TEST_F(MsiCheck, PackagePathLengthCountsUtf16Units)
{
    struct
    {
        size_t cwc;
        bool fEmoji;
        int rcExpected;
    } const aCases[] = {
        { 259, false, 0 }, { 260, false, 1 }, { 259, true, 0 }, { 260, true, 1 }, { 400, false, 1 },
    };
    for (auto const &c : aCases)
    {
        std::string const path = PathOfUnits(c.cwc, c.fEmoji);
        EXPECT_EQ(CheckMsiPackagePath(path.c_str()), c.rcExpected) << c.cwc << " " << c.fEmoji;
    }
    std::string const text = err.Text();
    EXPECT_NE(text.find("error: Package path too long for the Windows Installer (260 characters, at most 259): C:\\aaa"),
              std::string::npos) << text;
    EXPECT_NE(text.find("(400 characters, at most 259)"), std::string::npos) << text;
}

TEST_F(MsiCheck, LogFileNeedsAnExistingDirectoryAndAFileName)
{
    CreateDirectoryA((base + "\\logs").c_str(), nullptr);
    struct
    {
        std::string path;
        int rcExpected;
        const char *pszMessage;
    } const aCases[] = {
        { base + "\\logs\\install.log", 0, nullptr },
        { base + "\\install.log", 0, nullptr },
        { base + "\\logs", 1, "' is a directory." },
        { base + "\\logs\\", 1, "' is a directory." },
        { base + "\\missing\\install.log", 1, "' does not exist." },
        { base + "\\missing\\", 1, "' names no file." },
    };
    for (auto const &c : aCases)
    {
        std::string const before = err.Text();
        EXPECT_EQ(CheckWrittenFilePath(c.path.c_str(), "MSI log file"), c.rcExpected) << c.path;
        std::string const said = err.Text().substr(before.size());
        if (c.pszMessage)
            EXPECT_NE(said.find(c.path + c.pszMessage), std::string::npos) << said;
        else
            EXPECT_EQ(said, "") << c.path;
    }
}

TEST_F(MsiCheck, RelativeTempVariablesBecomeAbsolute)
{
    char szOldTmp[MAX_PATH] = "", szOldTemp[MAX_PATH] = "", szCwd[MAX_PATH] = "";
    DWORD const cchTmp = GetEnvironmentVariableA("TMP", szOldTmp, MAX_PATH);
    DWORD const cchTemp = GetEnvironmentVariableA("TEMP", szOldTemp, MAX_PATH);
    GetCurrentDirectoryA(MAX_PATH, szCwd);
    // The relative value is resolved against the current directory, so the expected result is
    // known only after moving into the test's own.
    ASSERT_TRUE(SetCurrentDirectoryA(base.c_str()));

    SetEnvironmentVariableA("TMP", "rel\\tmp");
    SetEnvironmentVariableA("TEMP", "C:\\abs\\temp");
    EXPECT_EQ(MakeMsiTempVariablesAbsolute(), 0);
    char szNow[MAX_PATH] = "";
    GetEnvironmentVariableA("TMP", szNow, MAX_PATH);
    EXPECT_EQ(std::string(szNow), base + "\\rel\\tmp");
    GetEnvironmentVariableA("TEMP", szNow, MAX_PATH);
    EXPECT_EQ(std::string(szNow), "C:\\abs\\temp");

    // Unset and empty ones stay as they are.
    SetEnvironmentVariableA("TMP", nullptr);
    SetEnvironmentVariableA("TEMP", "");
    EXPECT_EQ(MakeMsiTempVariablesAbsolute(), 0);
    EXPECT_EQ(GetEnvironmentVariableA("TMP", szNow, MAX_PATH), 0u);
    // A zero length is returned for an empty variable too; only the error code shows that TMP is
    // still unset.
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ENVVAR_NOT_FOUND);
    EXPECT_EQ(err.Text(), "");

    // Windows doesn't remove a directory that is a process's current one, so the test must leave
    // it before TearDown.
    SetCurrentDirectoryA(szCwd);
    SetEnvironmentVariableA("TMP", cchTmp ? szOldTmp : nullptr);
    SetEnvironmentVariableA("TEMP", cchTemp ? szOldTemp : nullptr);
}

} // namespace
