// Assertion reports and the raw start-up writers in the test process: the
// standard error handle is pointed at a file for each test, so the exact
// bytes written can be read.
#include <gtest/gtest.h>

#include <pryx/assert.h>
#include <pryx/err.h>
#include <pryx/initterm.h>
#include <pryx/message.h>

#include "internal/initterm-win.h"

#include <string>

namespace
{

class StdErrCapture : public ::testing::Test
{
protected:
    // GoogleTest runs this once for each test suite, and AssertReport and RawWriter are two
    // suites. A process that runs both calls RTR3InitForExe twice, and the repeated call must
    // return SUCCESS as well.
    static void SetUpTestSuite() { ASSERT_EQ(RTR3InitForExe(0, nullptr, 0), SUCCESS); }

    void SetUp() override
    {
        wchar_t wszDir[MAX_PATH];
        GetTempPathW(MAX_PATH, wszDir);
        // GetTempPathW returns a path that ends in a backslash, so the name is appended directly.
        // The process ID keeps test processes running at the same time out of each other's files.
        m_strPath = std::wstring(wszDir) + L"tst-assert-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
        // The same handle serves the code under test as standard error and Written as its reader,
        // hence both access rights. CREATE_ALWAYS empties a file left behind by an earlier process
        // with the same ID.
        m_hFile = CreateFileW(m_strPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, NULL);
        ASSERT_NE(m_hFile, INVALID_HANDLE_VALUE);
        m_hSavedErr = GetStdHandle(STD_ERROR_HANDLE);
        SetStdHandle(STD_ERROR_HANDLE, m_hFile);
    }

    void TearDown() override
    {
        // The old handle goes back before the file is closed, so the standard error handle does
        // not name a closed file.
        SetStdHandle(STD_ERROR_HANDLE, m_hSavedErr);
        CloseHandle(m_hFile);
        DeleteFileW(m_strPath.c_str());
    }

    // What was written since the last call.
    std::string Written()
    {
        std::string strData;
        // Reader and writer share one file position, so reading first has to move it back to the
        // first byte not yet returned. After a 20-byte report has been read, for example, the next
        // call starts at offset 20.
        SetFilePointer(m_hFile, (LONG)m_offRead, NULL, FILE_BEGIN);
        char abBuf[8192];
        DWORD cbRead = 0;
        // At the end of the file ReadFile succeeds with zero bytes, so the count ends the loop.
        // Text longer than the buffer is collected over several passes.
        while (ReadFile(m_hFile, abBuf, sizeof(abBuf), &cbRead, NULL) && cbRead > 0)
            strData.append(abBuf, cbRead);
        m_offRead += strData.size();
        // The next report is written at the shared position, which therefore has to be the end of
        // the file.
        SetFilePointer(m_hFile, 0, NULL, FILE_END);
        return strData;
    }

    std::wstring m_strPath;
    HANDLE m_hFile = INVALID_HANDLE_VALUE;
    HANDLE m_hSavedErr = NULL;
    // Bytes already handed out by Written. GoogleTest builds a new fixture object for each test,
    // so this starts at 0 along with the emptied file.
    size_t m_offRead = 0;
};

class AssertReport : public StdErrCapture
{
};

class RawWriter : public StdErrCapture
{
};

TEST_F(AssertReport, FirstPartTextAndRecords)
{
    static const char s_szExpr[] = "pThis->cRefs > 0";
    static const char s_szFile[] = "Runtime/common/misc/thread";
    static const char s_szFunc[] = "rtThreadRelease";
    RTAssertMsgFirst(s_szExpr, 321, s_szFile, s_szFunc);
    std::string const strExpected =
        "\n!!Assertion Failed!!\nExpression: pThis->cRefs > 0\nLocation  : Runtime/common/misc/thread(321) "
        "rtThreadRelease\n";
    EXPECT_EQ(Written(), strExpected);
    EXPECT_STREQ(g_szRTAssertMsg1, strExpected.c_str());
    // EXPECT_EQ on these pointers compares addresses, not text: the records must hold the caller's
    // own pointers. Strings passed to RTAssertMsgFirst therefore have to outlive the report, as
    // the static arrays here do.
    EXPECT_EQ(g_pszRTAssertExpr, s_szExpr);
    EXPECT_EQ(g_pszRTAssertFile, s_szFile);
    EXPECT_EQ(g_u32RTAssertLine, 321u);
    EXPECT_EQ(g_pszRTAssertFunction, s_szFunc);
}

TEST_F(AssertReport, FirstPartWithBadPointers)
{
    RTAssertMsgFirst(nullptr, 7, (const char *)(uintptr_t)0x20, nullptr);
    EXPECT_EQ(Written(), "\n!!Assertion Failed!!\nExpression: <none>\nLocation  : <none>(7) \n");
}

TEST_F(AssertReport, SecondPartFreshAndAppended)
{
    RTAssertMsgSecond("RTSemEventSignal -> %Rrc\n", ERR_INVALID_HANDLE);
    EXPECT_EQ(Written(), "RTSemEventSignal -> ERR_INVALID_HANDLE\n");
    EXPECT_STREQ(g_szRTAssertMsg2, "RTSemEventSignal -> ERR_INVALID_HANDLE\n");
    EXPECT_EQ(g_cchRTAssertMsg2, sizeof("RTSemEventSignal -> ERR_INVALID_HANDLE\n") - 1);

    // An append writes only its own text to standard error, while the stored message grows to hold
    // both parts.
    RTAssertMsgSecondAdd("more %d\n", 5);
    EXPECT_EQ(Written(), "more 5\n");
    EXPECT_STREQ(g_szRTAssertMsg2, "RTSemEventSignal -> ERR_INVALID_HANDLE\nmore 5\n");
    EXPECT_EQ(g_cchRTAssertMsg2, strlen(g_szRTAssertMsg2));

    // A new second part replaces the stored message, so the length drops to 5 and nothing of the
    // two earlier lines remains.
    RTAssertMsgSecond("fresh");
    EXPECT_STREQ(g_szRTAssertMsg2, "fresh");
    EXPECT_EQ(g_cchRTAssertMsg2, 5u);
}

TEST_F(AssertReport, SecondPartIsCutAtTheBufferEnd)
{
    // The text has to be longer than RTASSERT_MSG2_SIZE for the cut to happen. The record then
    // holds one character less than that size, leaving room for the terminator, and the written
    // text is cut at the same place.
    std::string const strLong(5000, 'y');
    RTAssertMsgSecond("%s", strLong.c_str());
    EXPECT_EQ(g_cchRTAssertMsg2, RTASSERT_MSG2_SIZE - 1);
    EXPECT_EQ(std::string(g_szRTAssertMsg2), strLong.substr(0, RTASSERT_MSG2_SIZE - 1));
    EXPECT_EQ(Written(), strLong.substr(0, RTASSERT_MSG2_SIZE - 1));

    // A full record stays as it is; the new text is still written.
    RTAssertMsgSecondAdd("tail");
    EXPECT_EQ(g_cchRTAssertMsg2, RTASSERT_MSG2_SIZE - 1);
    EXPECT_EQ(std::string(g_szRTAssertMsg2), strLong.substr(0, RTASSERT_MSG2_SIZE - 1));
    EXPECT_EQ(Written(), "tail");

    // Just below the limit an append still goes in, cut at the end.
    RTAssertMsgSecond("%s", strLong.substr(0, RTASSERT_MSG2_SIZE - 5).c_str());
    Written();
    RTAssertMsgSecondAdd("abcdef");
    EXPECT_EQ(g_cchRTAssertMsg2, RTASSERT_MSG2_SIZE - 1);
    // The record held RTASSERT_MSG2_SIZE - 5 characters, which leaves room for four more and the
    // terminator, so "abcdef" is stored as "abcd".
    EXPECT_EQ(std::string(g_szRTAssertMsg2).substr(RTASSERT_MSG2_SIZE - 5), "abcd");
}

TEST_F(AssertReport, ErrorValuesAreLeftAsTheyWere)
{
    static const DWORD s_adwErrors[] = { 0, ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, 0xDEADBEEF };
    for (DWORD dwErr : s_adwErrors)
    {
        // Set once for all three calls: each must hand the value on unchanged, so a failed check
        // shows which of them disturbed it.
        SetLastError(dwErr);
        RTAssertMsgFirst("expr", 1, "file", "func");
        EXPECT_EQ(GetLastError(), dwErr);
        RTAssertMsgSecond("status %Rrc\n", ERR_FILE_NOT_FOUND);
        EXPECT_EQ(GetLastError(), dwErr);
        RTAssertMsgSecondAdd("x");
        EXPECT_EQ(GetLastError(), dwErr);
    }

    // Windows Sockets keeps its value in the thread's last-error value too,
    // so a report must give back whatever it was set to last.
    ASSERT_NE((void *)g_pfnWSASetLastError, nullptr);
    g_pfnWSASetLastError(10054);
    RTAssertMsgFirst("expr", 1, "file", "func");
    RTAssertMsgSecond("%Rrc\n", ERR_INVALID_HANDLE);
    EXPECT_EQ(g_pfnWSAGetLastError(), 10054);
}

TEST_F(AssertReport, NoStandardErrorHandle)
{
    // Without a handle the text has nowhere to go, but the record must still be filled and the
    // last-error value kept.
    SetStdHandle(STD_ERROR_HANDLE, NULL);
    SetLastError(ERROR_INVALID_DATA);
    RTAssertMsgFirst("expr", 2, "file", "func");
    RTAssertMsgSecond("lost");
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_DATA);
    EXPECT_STREQ(g_szRTAssertMsg2, "lost");
    SetStdHandle(STD_ERROR_HANDLE, m_hFile);
    EXPECT_EQ(Written(), "");
}

TEST_F(RawWriter, NumbersAndStrings)
{
    // The first form is padded to eight digits without a prefix; the other two are not padded.
    // Values with the top bit set must print as unsigned: 0xffffffff gives 4294967295, not -1.
    struct
    {
        uint32_t uValue;
        const char *pszHex32;
        const char *pszDecHex;
        const char *pszHex;
    } const s_aCases[] = {
        { 0, "00000000", "0 (0x0)", "0x0" },
        { 0x2a, "0000002a", "42 (0x2a)", "0x2a" },
        { 0xdeadbeef, "deadbeef", "3735928559 (0xdeadbeef)", "0xdeadbeef" },
        { 0xffffffff, "ffffffff", "4294967295 (0xffffffff)", "0xffffffff" },
        { 0x80000000, "80000000", "2147483648 (0x80000000)", "0x80000000" },
    };
    for (const auto &Case : s_aCases)
    {
        rtNoCrtWriteHex32(Case.uValue);
        EXPECT_EQ(Written(), Case.pszHex32);
        rtNoCrtWriteDecHex(Case.uValue);
        EXPECT_EQ(Written(), Case.pszDecHex);
        rtNoCrtWriteHex(Case.uValue);
        EXPECT_EQ(Written(), Case.pszHex);
    }

    static const char s_szMsg[] = "Error parsing command line: ";
    // Status values print as signed decimals followed by a line end. INT32_MIN is the edge case,
    // since its magnitude does not fit in an int and plain negation would overflow.
    struct
    {
        int rc;
        const char *pszExpected;
    } const s_aStatus[] = {
        { 0, "Error parsing command line: 0\r\n" },
        { ERR_INVALID_UTF8, "Error parsing command line: -61\r\n" },
        { 42, "Error parsing command line: 42\r\n" },
        { INT32_MIN, "Error parsing command line: -2147483648\r\n" },
    };
    for (const auto &Case : s_aStatus)
    {
        rtNoCrtWriteStatus(s_szMsg, sizeof(s_szMsg) - 1, Case.rc);
        EXPECT_EQ(Written(), Case.pszExpected);
    }

    rtNoCrtWriteString("plain text");
    EXPECT_EQ(Written(), "plain text");
    rtNoCrtWriteString(nullptr);
    EXPECT_EQ(Written(), "<pszString=00000000>");
    // Low addresses are treated like null: the pointer's value is printed in eight hex digits and
    // the memory behind it is not read.
    rtNoCrtWriteString((const char *)(uintptr_t)0xfff);
    EXPECT_EQ(Written(), "<pszString=00000fff>");
    rtNoCrtWriteLiteral("No command line\r\n");
    EXPECT_EQ(Written(), "No command line\r\n");
    // The given length decides what is written, not the terminator: 2 of the 3 characters come
    // out.
    rtNoCrtWriteStdErr("abc", 2);
    EXPECT_EQ(Written(), "ab");
}

} // namespace
