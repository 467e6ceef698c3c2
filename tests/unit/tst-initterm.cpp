#include <gtest/gtest.h>

#include <pryx/err.h>
#include <pryx/initterm.h>
#include <pryx/path.h>

#include "internal/initterm.h"

#include <string.h>

#include <string>

namespace
{

// The first five fields stand in the argument order of rtR3WinCalcOsType. The 9x rows leave
// bProductType at 0, because only NT rows tell workstation from server by it.
struct WinVerCase
{
    uint32_t uPlatformId;
    uint32_t uMajor;
    uint32_t uMinor;
    uint32_t uBuild;
    uint8_t bProductType; // 1 workstation, 2 domain controller, 3 server
    RTWINOSTYPE enmExpected;
};

TEST(InitTermWinVersion, HostVersionCodeTable)
{
    // Rows sit on both sides of a boundary where the build decides: 10.0 build 21999 on a
    // workstation is still W10 and 22000 is W11, while on a server 20347 is 2019 and 20348 is
    // 2022. Product types 2 and 3 give the same kind of result. An unlisted version yields
    // NT_UNKNOWN on platform 2, but plain UNKNOWN on the other platforms.
    static const WinVerCase s_aCases[] = {
        // NT 3.x and 4, 5.x
        { 2, 3, 10, 511, 1, RTWINOSTYPE_NT310 },
        { 2, 3, 49, 528, 1, RTWINOSTYPE_NT310 },
        { 2, 3, 50, 807, 1, RTWINOSTYPE_NT350 },
        { 2, 3, 51, 1057, 3, RTWINOSTYPE_NT351 },
        { 2, 4, 0, 1381, 1, RTWINOSTYPE_NT4 },
        { 2, 4, 0, 1381, 3, RTWINOSTYPE_NT4 },
        { 2, 5, 0, 2195, 1, RTWINOSTYPE_W2K },
        { 2, 5, 1, 2600, 1, RTWINOSTYPE_XP },
        { 2, 5, 2, 3790, 3, RTWINOSTYPE_2003 },
        { 2, 5, 7, 1, 1, RTWINOSTYPE_2003 },
        // NT 6.x, workstation and other
        { 2, 6, 0, 6002, 1, RTWINOSTYPE_VISTA },
        { 2, 6, 0, 6002, 3, RTWINOSTYPE_2008 },
        { 2, 6, 1, 7601, 1, RTWINOSTYPE_W7 },
        { 2, 6, 1, 7601, 2, RTWINOSTYPE_2008R2 },
        { 2, 6, 2, 9200, 1, RTWINOSTYPE_W8 },
        { 2, 6, 2, 9200, 3, RTWINOSTYPE_2012 },
        { 2, 6, 3, 9600, 1, RTWINOSTYPE_W81 },
        { 2, 6, 3, 9600, 3, RTWINOSTYPE_2012R2 },
        { 2, 6, 4, 9841, 1, RTWINOSTYPE_W10 },
        { 2, 6, 4, 9841, 3, RTWINOSTYPE_2016 },
        { 2, 6, 5, 0, 1, RTWINOSTYPE_NT_UNKNOWN },
        // NT 10.0 around the build boundaries
        { 2, 10, 0, 10240, 1, RTWINOSTYPE_W10 },
        { 2, 10, 0, 21999, 1, RTWINOSTYPE_W10 },
        { 2, 10, 0, 22000, 1, RTWINOSTYPE_W11 },
        { 2, 10, 0, 26100, 1, RTWINOSTYPE_W11 },
        { 2, 10, 0, 14393, 3, RTWINOSTYPE_2016 },
        { 2, 10, 0, 17762, 3, RTWINOSTYPE_2016 },
        { 2, 10, 0, 17763, 3, RTWINOSTYPE_2019 },
        { 2, 10, 0, 20347, 2, RTWINOSTYPE_2019 },
        { 2, 10, 0, 20348, 3, RTWINOSTYPE_2022 },
        { 2, 10, 0, 26100, 3, RTWINOSTYPE_2022 },
        { 2, 10, 1, 0, 1, RTWINOSTYPE_NT_UNKNOWN },
        { 2, 11, 0, 30000, 1, RTWINOSTYPE_NT_UNKNOWN },
        { 2, 7, 0, 0, 1, RTWINOSTYPE_NT_UNKNOWN },
        { 2, 0, 0, 0, 1, RTWINOSTYPE_NT_UNKNOWN },
        // Windows 9x family
        { 1, 4, 0, 950, 0, RTWINOSTYPE_W95 },
        { 1, 4, 0, 949, 0, RTWINOSTYPE_UNKNOWN },
        { 1, 4, 0, 951, 0, RTWINOSTYPE_W95SP1 },
        { 1, 4, 0, 1080, 0, RTWINOSTYPE_W95SP1 },
        { 1, 4, 3, 1081, 0, RTWINOSTYPE_W95OSR2 },
        { 1, 4, 10, 1998, 0, RTWINOSTYPE_W98 },
        { 1, 4, 10, 1997, 0, RTWINOSTYPE_UNKNOWN },
        { 1, 4, 10, 1999, 0, RTWINOSTYPE_W98SP1 },
        { 1, 4, 10, 2182, 0, RTWINOSTYPE_W98SP1 },
        { 1, 4, 10, 2183, 0, RTWINOSTYPE_W98SE },
        { 1, 4, 10, 2222, 0, RTWINOSTYPE_W98SE },
        { 1, 4, 90, 3000, 0, RTWINOSTYPE_WME },
        { 1, 4, 50, 3000, 0, RTWINOSTYPE_UNKNOWN },
        { 1, 5, 0, 950, 0, RTWINOSTYPE_UNKNOWN },
        // Other platforms (Win32s, CE)
        { 0, 3, 10, 0, 0, RTWINOSTYPE_UNKNOWN },
        { 3, 10, 0, 0, 1, RTWINOSTYPE_UNKNOWN },
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports all wrong rows. The
    // product type is cast because a uint8_t would be streamed as a character.
    for (const WinVerCase &Case : s_aCases)
        EXPECT_EQ(rtR3WinCalcOsType(Case.uPlatformId, Case.uMajor, Case.uMinor, Case.uBuild, Case.bProductType),
                  Case.enmExpected)
            << "platform " << Case.uPlatformId << " " << Case.uMajor << "." << Case.uMinor << "." << Case.uBuild
            << " product " << (unsigned)Case.bProductType;
}

// Only trailing separators are cut; a file name is not, so "C:\dir\prog.exe" keeps its 15
// characters. "C:\dir\" drops from 7 to 6, but a root keeps one separator: "C:\\" gives 3, since 2
// would leave the drive-relative "C:".
TEST(InitTermExecPath, StartUpDirectoryLength)
{
    struct
    {
        const char *pszPath;
        size_t cchExpected;
    } const s_aCases[] = {
        { "C:\\dir\\prog.exe", 15 },
        { "C:\\dir\\", 6 },
        { "C:\\dir\\\\/", 6 },
        { "C:\\", 3 },
        { "C:\\\\", 3 },
        { "\\", 1 },
        { "//", 1 },
        { "a", 1 },
        { "", 0 },
        { "\\\\server\\share\\", 14 },
    };
    for (const auto &Case : s_aCases)
        EXPECT_EQ(rtProcExecPathDirLenRaw(Case.pszPath, strlen(Case.pszPath)), Case.cchExpected) << Case.pszPath;
}

// Runs once per process: the first call does the work, later ones compare.
class InitTermInit : public ::testing::Test
{
protected:
    // Passes no arguments, so that the argument vector can still be registered by the test that
    // compares vectors.
    static void SetUpTestSuite() { ASSERT_EQ(RTR3InitForExe(0, nullptr, 0), SUCCESS); }
};

TEST_F(InitTermInit, RecordsExecutablePathAndProgramName)
{
    EXPECT_TRUE(RTR3InitIsInitialized());
    ASSERT_GT(g_rtProcExecPath.cchPath, 0u);
    EXPECT_EQ(strlen(g_rtProcExecPath.szPath), g_rtProcExecPath.cchPath);
    const char *pszName = rtProcGetProgramName();
    EXPECT_NE(strstr(pszName, "tst-initterm"), nullptr) << pszName;
    EXPECT_EQ(strpbrk(pszName, "/\\"), nullptr) << pszName;
    // The name is a pointer into the recorded path and not a copy, so a later call that replaces
    // the path changes what it points at.
    EXPECT_EQ(pszName, &g_rtProcExecPath.szPath[g_rtProcExecPath.offName]);

    char szDir[RTPROC_EXEC_PATH_SIZE];
    ASSERT_EQ(RTPathExecDir(szDir, sizeof(szDir)), SUCCESS);
    // cchDir counts the directory without the terminator, and the directory is a plain prefix of
    // the recorded path.
    EXPECT_EQ(strlen(szDir), g_rtProcExecPath.cchDir);
    EXPECT_EQ(strncmp(szDir, g_rtProcExecPath.szPath, g_rtProcExecPath.cchDir), 0);
    EXPECT_NE(g_rtProcSelf, 0u);
}

TEST_F(InitTermInit, LaterCallsCompareArgumentsAndMergeProgramPath)
{
    static char s_szArg0[] = "prog";
    static char s_szArg1[] = "one";
    static char *s_apszArgs[] = { s_szArg0, s_szArg1, nullptr };
    static char *s_apszOther[] = { s_szArg0, s_szArg1, nullptr };
    char **papszArgs = s_apszArgs;
    char **papszOther = s_apszOther;
    if (g_crtArgs == -1)
    {
        EXPECT_EQ(RTR3InitForExe(2, &papszArgs, 0), SUCCESS);
    }
    papszArgs = g_papszrtArgs;
    int const cArgs = g_crtArgs;
    EXPECT_EQ(RTR3InitForExe(cArgs, &papszArgs, 0), SUCCESS);
    EXPECT_EQ(RTR3InitForExe(cArgs, &papszOther, 0), ERR_WRONG_ORDER);
    EXPECT_EQ(RTR3InitForExe(cArgs + 1, &papszArgs, 0), ERR_WRONG_ORDER);
    EXPECT_EQ(RTR3InitForExe(0, nullptr, 0), SUCCESS);
    EXPECT_EQ(RTR3InitForExe(1, nullptr, 0), ERR_INVALID_PARAMETER);

    // A program path replaces the recorded one.
    std::string const strSaved(g_rtProcExecPath.szPath);
    EXPECT_EQ(RTR3Init(0, 0, nullptr, "C:\\Program Files\\App\\setup.exe"), SUCCESS);
    EXPECT_STREQ(rtProcGetProgramName(), "setup.exe");
    char szDir[RTPROC_EXEC_PATH_SIZE];
    ASSERT_EQ(RTPathExecDir(szDir, sizeof(szDir)), SUCCESS);
    EXPECT_STREQ(szDir, "C:\\Program Files\\App");

    std::string strLong(RTPROC_EXEC_PATH_MAX_GIVEN, 'x');
    EXPECT_EQ(RTR3Init(0, 0, nullptr, strLong.c_str()), ERR_BUFFER_OVERFLOW);
    EXPECT_STREQ(rtProcGetProgramName(), "setup.exe");
    strLong.pop_back();
    EXPECT_EQ(RTR3Init(0, 0, nullptr, strLong.c_str()), SUCCESS);
    EXPECT_EQ(g_rtProcExecPath.cchPath, RTPROC_EXEC_PATH_MAX_GIVEN - 1);

    EXPECT_EQ(RTR3Init(0, 0, nullptr, strSaved.c_str()), SUCCESS);
    EXPECT_STREQ(g_rtProcExecPath.szPath, strSaved.c_str());
}

TEST_F(InitTermInit, DeferredHardeningIsDoneByALaterCall)
{
    uint32_t const fSaved = g_frtR3InitFlags;
    // Sets the flag by hand to imitate a process whose first initialization put the hardening off.
    // A call that again asks for deferral leaves it pending; one without the flag clears it and
    // merges its own flags into the global.
    g_frtR3InitFlags |= RTR3INIT_F_DEFER_DLL_HARDENING;
    EXPECT_EQ(RTR3Init(RTR3INIT_F_DEFER_DLL_HARDENING, 0, nullptr, nullptr), SUCCESS);
    EXPECT_TRUE(g_frtR3InitFlags & RTR3INIT_F_DEFER_DLL_HARDENING);
    EXPECT_EQ(RTR3Init(0x2, 0, nullptr, nullptr), SUCCESS);
    EXPECT_FALSE(g_frtR3InitFlags & RTR3INIT_F_DEFER_DLL_HARDENING);
    EXPECT_TRUE(g_frtR3InitFlags & 0x2);
    g_frtR3InitFlags = fSaved;
}

} // namespace
