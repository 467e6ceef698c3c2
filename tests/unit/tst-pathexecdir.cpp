// Directory of the running executable, from the start-up's path record.
#include <pryx/err.h>
#include <pryx/path.h>

#include "internal/initterm.h"

#include <gtest/gtest.h>

#include <string.h>

namespace
{

// Puts a path into the record as the runtime initialisation does, and puts
// the original record back afterwards.
class PathExecDir : public ::testing::Test
{
protected:
    void SetUp() override { memcpy(&m_Saved, &g_rtProcExecPath, sizeof(m_Saved)); }
    void TearDown() override { memcpy(&g_rtProcExecPath, &m_Saved, sizeof(m_Saved)); }

    // Splits the path with RTPathParseSimple and stores its three results beside the text, so the
    // lengths and offset always belong to szPath. strcpy checks no length, so a new case must fit
    // that array.
    static void Record(const char *pszPath)
    {
        size_t cchDir = 0;
        ptrdiff_t offName = 0;
        strcpy(g_rtProcExecPath.szPath, pszPath);
        g_rtProcExecPath.cchPath = RTPathParseSimple(pszPath, &cchDir, &offName, nullptr);
        g_rtProcExecPath.cchDir = cchDir;
        g_rtProcExecPath.offName = (size_t)offName;
    }

    RTPROCEXECPATH m_Saved;
};

TEST_F(PathExecDir, DirectoryOfRecordedPath)
{
    // A root keeps its separator ("C:\"), while other directories lose theirs. Doubled separators
    // go only where they precede the file name: "D:\a\\b\\setup.exe" gives "D:\a\\b".
    struct
    {
        const char *pszExe;
        const char *pszDir;
    } const s_aCases[] = {
        {"C:\\Program Files\\App\\setup.exe", "C:\\Program Files\\App"},
        {"C:\\setup.exe", "C:\\"},
        {"\\\\srv\\share\\setup.exe", "\\\\srv\\share"},
        {"D:\\a\\\\b\\\\setup.exe", "D:\\a\\\\b"},
    };
    for (const auto &c : s_aCases)
    {
        Record(c.pszExe);
        char szDir[64];
        memset(szDir, '#', sizeof(szDir));
        EXPECT_EQ(RTPathExecDir(szDir, sizeof(szDir)), SUCCESS) << c.pszExe;
        EXPECT_STREQ(szDir, c.pszDir) << c.pszExe;
    }
}

TEST_F(PathExecDir, BufferBounds)
{
    Record("C:\\Program Files\\App\\setup.exe");
    size_t const cchDir = strlen("C:\\Program Files\\App");
    char szDir[64];
    memset(szDir, '#', sizeof(szDir));
    // cchDir bytes would hold the text but not its terminator, so the call must fail and leave the
    // first byte alone. One byte more is enough.
    EXPECT_EQ(RTPathExecDir(szDir, cchDir), ERR_BUFFER_OVERFLOW);
    EXPECT_EQ(szDir[0], '#');
    EXPECT_EQ(RTPathExecDir(szDir, cchDir + 1), SUCCESS);
    EXPECT_STREQ(szDir, "C:\\Program Files\\App");
}

TEST_F(PathExecDir, NothingRecorded)
{
    // The text in szPath stays as it was, so ERR_WRONG_ORDER has to come from the zero lengths.
    g_rtProcExecPath.cchPath = 0;
    g_rtProcExecPath.cchDir = 0;
    char szDir[64];
    EXPECT_EQ(RTPathExecDir(szDir, sizeof(szDir)), ERR_WRONG_ORDER);
}

} // namespace
