// Streams on files and the program messages, on every platform: the
// messages are sent to a binary file stream that stands in for the standard
// error or output stream.
#include <gtest/gtest.h>

#include <pryx/err.h>
#include <pryx/initterm.h>
#include <pryx/message.h>
#include <pryx/stream.h>

#include "internal/initterm.h"
#include "internal/stream.h"

#include <stdio.h>

#include <string>
#include <thread>
#include <vector>

namespace
{

// Reads in binary mode so that carriage returns stay visible to the tests. A file that can't be
// opened gives an empty string, so a comparison with "" doesn't tell a missing file from an empty
// one.
std::string ReadFileBytes(const std::string &strPath)
{
    std::string strData;
    FILE *pFile = fopen(strPath.c_str(), "rb");
    if (!pFile)
        return strData;
    char abBuf[4096];
    size_t cb;
    while ((cb = fread(abBuf, 1, sizeof(abBuf), pFile)) > 0)
        strData.append(abBuf, cb);
    fclose(pFile);
    return strData;
}

// Returns void because ASSERT_NE needs it. A failed assertion leaves only this function, and the
// calling test goes on.
void WriteFileBytes(const std::string &strPath, const std::string &strData)
{
    FILE *pFile = fopen(strPath.c_str(), "wb");
    ASSERT_NE(pFile, nullptr);
    fwrite(strData.data(), 1, strData.size(), pFile);
    fclose(pFile);
}

// A file in the current directory, removed again at the end of the test.
class StreamFileTest : public ::testing::Test
{
protected:
    // Runs once per test suite before its first test. MessageTest inherits it, so the runtime is
    // initialised again for that suite.
    static void SetUpTestSuite() { ASSERT_EQ(RTR3InitForExe(0, nullptr, 0), SUCCESS); }
    void SetUp() override
    {
        const ::testing::TestInfo *pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
        m_strPath = std::string("tst-stream-") + pInfo->name() + ".tmp";
        remove(m_strPath.c_str());
    }
    // Closes whatever m_pStream still holds. A test that closes its stream itself, or lets the
    // runtime do so, must therefore set m_pStream to null, or the stream would be closed twice.
    void TearDown() override
    {
        if (m_pStream)
            RTStreamClose(m_pStream);
        remove(m_strPath.c_str());
    }
    // Hands out the stream and also keeps it in m_pStream for TearDown. An earlier pointer there
    // is overwritten without being closed, so the previous stream must be closed first.
    PRTSTREAM Open(const char *pszMode)
    {
        EXPECT_EQ(RTStreamOpen(m_strPath.c_str(), pszMode, &m_pStream), SUCCESS);
        return m_pStream;
    }
    std::string Contents() { return ReadFileBytes(m_strPath); }
    std::string m_strPath;
    PRTSTREAM m_pStream = nullptr;
};

TEST_F(StreamFileTest, TextModeTranslatesLineFeedsBinaryModeDoesNot)
{
    // Text mode is the default, and "b" turns translation off. In "wbt" the "t" after the "b"
    // turns it on again.
    struct
    {
        const char *pszMode;
        const char *pszExpected;
    } const s_aCases[] = {
        { "w", "x\r\ny\r\n\r\nz" },
        { "wt", "x\r\ny\r\n\r\nz" },
        { "wb", "x\ny\n\nz" },
        { "ab", "x\ny\n\nz" },
        { "wbt", "x\r\ny\r\n\r\nz" },
    };
    for (const auto &Case : s_aCases)
    {
        // Without this, the "ab" case would append to the output of the case before it.
        remove(m_strPath.c_str());
        PRTSTREAM pStream = Open(Case.pszMode);
        ASSERT_NE(pStream, nullptr);
        // The result counts the characters printed, before translation: "x\ny\n" is 4, although
        // text mode puts 6 bytes into the file.
        EXPECT_EQ(RTStreamPrintf(pStream, "x\ny\n"), 4);
        EXPECT_EQ(RTStreamPrintf(pStream, "\n%s", "z"), 2);
        EXPECT_EQ(RTStreamClose(pStream), SUCCESS);
        m_pStream = nullptr;
        EXPECT_EQ(Contents(), Case.pszExpected) << Case.pszMode;
    }
}

TEST_F(StreamFileTest, ModeStrings)
{
    // The refused modes include those without "r", "w" or "a" ("+", "b", "eN"), those with an
    // unknown letter, and "x" combined with "r" or "a".
    struct
    {
        const char *pszMode;
        int rcExpected;
    } const s_aCases[] = {
        { "", ERR_INVALID_FLAGS },   { nullptr, ERR_INVALID_FLAGS }, { "rx", ERR_INVALID_FLAGS },
        { "ax", ERR_INVALID_FLAGS }, { "q", ERR_INVALID_FLAGS },     { "wq", ERR_INVALID_FLAGS },
        { "+", ERR_INVALID_FLAGS },  { "b", ERR_INVALID_FLAGS },     { "eN", ERR_INVALID_FLAGS },
        { "w", SUCCESS },            { "w+", SUCCESS },              { "a+b", SUCCESS },
        { "weN", SUCCESS },          { "wE", SUCCESS },              { "raw", SUCCESS },
    };
    for (const auto &Case : s_aCases)
    {
        // Starts as a non-null pointer that is no stream, so the null check below proves that a
        // failed open clears it.
        PRTSTREAM pStream = (PRTSTREAM)&Case;
        EXPECT_EQ(RTStreamOpen(m_strPath.c_str(), Case.pszMode, &pStream), Case.rcExpected)
            << (Case.pszMode ? Case.pszMode : "(null)");
        if (Case.rcExpected == SUCCESS)
            EXPECT_EQ(RTStreamClose(pStream), SUCCESS);
        else
            EXPECT_EQ(pStream, nullptr);
    }
    PRTSTREAM pStream = (PRTSTREAM)&s_aCases;
    EXPECT_EQ(RTStreamOpen(nullptr, "w", &pStream), ERR_INVALID_PARAMETER);
    EXPECT_EQ(pStream, nullptr);
}

TEST_F(StreamFileTest, ExclusiveCreateFailsForExistingFile)
{
    PRTSTREAM pStream = Open("wx");
    ASSERT_NE(pStream, nullptr);
    EXPECT_EQ(RTStreamPrintf(pStream, "new"), 3);
    EXPECT_EQ(RTStreamClose(pStream), SUCCESS);
    m_pStream = nullptr;
    EXPECT_EQ(Contents(), "new");

    // The second open uses its own variable, so m_pStream stays null for TearDown. The refused
    // open must also leave the contents as they were.
    PRTSTREAM pSecond = nullptr;
    EXPECT_EQ(RTStreamOpen(m_strPath.c_str(), "wx", &pSecond), ERR_ALREADY_EXISTS);
    EXPECT_EQ(pSecond, nullptr);
    EXPECT_EQ(Contents(), "new");
}

TEST_F(StreamFileTest, AppendAndReplace)
{
    WriteFileBytes(m_strPath, "old;");
    PRTSTREAM pStream = Open("ab");
    RTStreamPrintf(pStream, "more");
    RTStreamClose(pStream);
    EXPECT_EQ(Contents(), "old;more");

    // Open replaces the closed stream still held in m_pStream, so only the last close in this test
    // needs the reset to null.
    pStream = Open("wb");
    RTStreamPrintf(pStream, "new");
    RTStreamClose(pStream);
    m_pStream = nullptr;
    EXPECT_EQ(Contents(), "new");
}

TEST_F(StreamFileTest, OpenedStreamIsFullyBuffered)
{
    PRTSTREAM pStream = Open("wb");
    ASSERT_NE(pStream, nullptr);
    RTStreamPrintf(pStream, "line one\nline two\n");
    // Line feeds don't trigger writing in this mode: all 18 bytes wait in the buffer until the
    // flush.
    EXPECT_EQ(Contents(), "");
    EXPECT_EQ(RTStreamFlush(pStream), SUCCESS);
    EXPECT_EQ(Contents(), "line one\nline two\n");
}

TEST_F(StreamFileTest, LineBufferedWritesOutCompleteLines)
{
    PRTSTREAM pStream = Open("wb");
    ASSERT_EQ(RTStreamSetBufferMode(pStream, RTSTREAMBUF_LINE), SUCCESS);
    RTStreamPrintf(pStream, "partial");
    EXPECT_EQ(Contents(), "");
    // Writing out stops after the last line feed, so "next" stays in the buffer until its own line
    // is complete.
    RTStreamPrintf(pStream, " line\nnext");
    EXPECT_EQ(Contents(), "partial line\n");
    RTStreamPrintf(pStream, " one\n");
    EXPECT_EQ(Contents(), "partial line\nnext one\n");
    // One call with two line feeds writes both lines. The "c" behind them reaches the file only
    // with the close.
    RTStreamPrintf(pStream, "a\nb\nc");
    EXPECT_EQ(Contents(), "partial line\nnext one\na\nb\n");
    EXPECT_EQ(RTStreamClose(pStream), SUCCESS);
    m_pStream = nullptr;
    EXPECT_EQ(Contents(), "partial line\nnext one\na\nb\nc");
}

TEST_F(StreamFileTest, UnbufferedWritesOutAtOnce)
{
    PRTSTREAM pStream = Open("w");
    ASSERT_EQ(RTStreamSetBufferMode(pStream, RTSTREAMBUF_NONE), SUCCESS);
    RTStreamPrintf(pStream, "x");
    EXPECT_EQ(Contents(), "x");
    // Translation doesn't depend on buffering: the line feed still arrives as a carriage return
    // and line feed.
    RTStreamPrintf(pStream, "\ny");
    EXPECT_EQ(Contents(), "x\r\ny");
}

TEST_F(StreamFileTest, SetBufferModeChecksArguments)
{
    PRTSTREAM pStream = Open("wb");
    for (int iMode : { 0, 4, -1, 100 })
        EXPECT_EQ(RTStreamSetBufferMode(pStream, iMode), ERR_INVALID_PARAMETER) << iMode;
    // The mode can be changed repeatedly on the same open stream.
    for (int iMode : { RTSTREAMBUF_FULL, RTSTREAMBUF_LINE, RTSTREAMBUF_NONE })
        EXPECT_EQ(RTStreamSetBufferMode(pStream, iMode), SUCCESS) << iMode;
    EXPECT_EQ(RTStreamSetBufferMode(nullptr, RTSTREAMBUF_FULL), ERR_INVALID_HANDLE);
    EXPECT_EQ(RTStreamSetBufferMode((PRTSTREAM)(uintptr_t)0x10, RTSTREAMBUF_FULL), ERR_INVALID_HANDLE);
}

TEST_F(StreamFileTest, InvalidStreamsAreRefused)
{
    RTSTREAMOBJ Fake = {};
    Fake.u32Magic = RTSTREAM_MAGIC_DEAD;
    // Two of these are non-null addresses at the very bottom and top of the address range. Fake is
    // readable memory, so there the magic has to give it away.
    PRTSTREAM const apBad[] = { nullptr, (PRTSTREAM)(uintptr_t)0x10, (PRTSTREAM)(uintptr_t)-16, &Fake };
    for (PRTSTREAM pBad : apBad)
    {
        // A bad handle gives -2, which keeps it apart from the -1 of a valid stream that is in
        // error.
        EXPECT_EQ(RTStreamPrintf(pBad, "x"), -2);
        // A non-zero start value shows that the count is set to 0 even when the call is refused.
        size_t cbWritten = 77;
        EXPECT_EQ(RTStreamWrite(pBad, "x", 1, &cbWritten, false), ERR_INVALID_HANDLE);
        EXPECT_EQ(cbWritten, 0u);
        EXPECT_EQ(RTStreamFlush(pBad), ERR_INVALID_HANDLE);
        EXPECT_EQ(RTStreamClose(pBad), ERR_INVALID_HANDLE);
    }
}

TEST_F(StreamFileTest, WriteCountsInputBytes)
{
    PRTSTREAM pStream = Open("w");
    size_t cbWritten = 0;
    // The count covers the caller's 5 bytes, not the 7 that text mode puts into the file.
    EXPECT_EQ(RTStreamWrite(pStream, "a\nbc\n", 5, &cbWritten, true), SUCCESS);
    EXPECT_EQ(cbWritten, 5u);
    // Opened streams do not convert, so any bytes pass.
    EXPECT_EQ(RTStreamWrite(pStream, "\xff\xfe", 2, &cbWritten, true), SUCCESS);
    EXPECT_EQ(cbWritten, 2u);
    EXPECT_EQ(RTStreamFlush(pStream), SUCCESS);
    EXPECT_EQ(Contents(), "a\r\nbc\r\n\xff\xfe");
}

TEST_F(StreamFileTest, OutputLargerThanTheBufferKeepsEveryByte)
{
    PRTSTREAM pStream = Open("w");
    std::string strExpected;
    std::string strLine;
    // Lines of varying length put line feeds at every buffer position,
    // including the last byte of a full buffer.
    for (unsigned i = 0; strExpected.size() < 3 * RTSTREAM_BUF_SIZE_FULL; i++)
    {
        // Line lengths run from 0 up to 96 and then start over, while the letter changes with each
        // line. For i = 27 the line is 27 times "b", so lost or repeated bytes show up in the
        // comparison.
        strLine.assign(i % 97, (char)('a' + i % 26));
        RTStreamPrintf(pStream, "%s\n", strLine.c_str());
        // Expected text is kept in its translated form, so the loop's limit of three full buffers
        // counts the carriage returns too.
        strExpected += strLine + "\r\n";
    }
    EXPECT_EQ(RTStreamClose(pStream), SUCCESS);
    m_pStream = nullptr;
    EXPECT_EQ(Contents(), strExpected);
}

TEST_F(StreamFileTest, WriteFailurePutsStreamInError)
{
    WriteFileBytes(m_strPath, "data");
    // A stream opened for reading can't be written, which gives a write error without any help
    // from the system. Unbuffered mode makes the error appear at the first print instead of at a
    // later flush.
    PRTSTREAM pStream = Open("r");
    ASSERT_NE(pStream, nullptr);
    ASSERT_EQ(RTStreamSetBufferMode(pStream, RTSTREAMBUF_NONE), SUCCESS);
    // The call that meets the error still returns its character count. The error stays with the
    // stream, and the next call returns -1.
    EXPECT_EQ(RTStreamPrintf(pStream, "x"), 1);
    EXPECT_EQ(RTStreamPrintf(pStream, "y"), -1);
    size_t cbWritten = 5;
    int const rc = RTStreamWrite(pStream, "z", 1, &cbWritten, false);
    // Only the sign is checked, so the test doesn't depend on a particular error code.
    EXPECT_LT(rc, 0);
    EXPECT_EQ(cbWritten, 0u);
    EXPECT_EQ(Contents(), "data");
}

TEST_F(StreamFileTest, TerminationWritesOutAndClosesOpenedStreams)
{
    PRTSTREAM pStream = Open("wb");
    RTStreamPrintf(pStream, "pending");
    // rtStreamTerm closes the stream itself, so the fixture has to give it up or TearDown would
    // close it a second time.
    m_pStream = nullptr;
    rtStreamTerm();
    EXPECT_EQ(Contents(), "pending");
    // The list is set up again by the next open.
    remove(m_strPath.c_str());
    pStream = Open("wb");
    ASSERT_NE(pStream, nullptr);
    RTStreamPrintf(pStream, "again");
    EXPECT_EQ(RTStreamClose(pStream), SUCCESS);
    m_pStream = nullptr;
    EXPECT_EQ(Contents(), "again");
}

TEST_F(StreamFileTest, ConcurrentPrintfCallsAreNotInterleaved)
{
    PRTSTREAM pStream = Open("wb");
    ASSERT_NE(pStream, nullptr);
    constexpr unsigned kcThreads = 8;
    constexpr unsigned kcLines = 400;
    std::vector<std::thread> Threads;
    for (unsigned iThread = 0; iThread < kcThreads; iThread++)
        Threads.emplace_back([pStream, iThread] {
            // Several format chunks per line, each one a separate write.
            for (unsigned iLine = 0; iLine < kcLines; iLine++)
                RTStreamPrintf(pStream, "<%u:%s:%u:%s>\n", iThread, "abcdefghijklmnop", iLine, "qrstuvwxyz");
        });
    // All threads must be done before the stream they share is closed.
    for (std::thread &Thread : Threads)
        Thread.join();
    EXPECT_EQ(RTStreamClose(pStream), SUCCESS);
    m_pStream = nullptr;

    std::string const strData = Contents();
    // Holds the line number expected next from each thread. Threads may alternate in any order,
    // but the lines of one thread must arrive complete and in sequence.
    unsigned acSeen[kcThreads] = {};
    size_t off = 0;
    unsigned cLines = 0;
    while (off < strData.size())
    {
        size_t const offEnd = strData.find('\n', off);
        ASSERT_NE(offEnd, std::string::npos);
        std::string const strLine = strData.substr(off, offEnd - off);
        unsigned iThread = 0, iLine = 0;
        char szA[32] = "", szB[32] = "";
        // The two letter ranges don't overlap, so a piece of one string inside the other ends the
        // match early. The widths 16 and 10 are the full string lengths and fit the arrays.
        ASSERT_EQ(sscanf(strLine.c_str(), "<%u:%16[a-p]:%u:%10[q-z]>", &iThread, szA, &iLine, szB), 4) << strLine;
        // Must stop the test here, because iThread is used as an index into acSeen next.
        ASSERT_LT(iThread, kcThreads);
        EXPECT_EQ(iLine, acSeen[iThread]) << strLine;
        acSeen[iThread]++;
        // sscanf's result of 4 says nothing about the closing ">" or text after it, so the whole
        // line is compared as well.
        EXPECT_EQ(strLine, "<" + std::to_string(iThread) + ":abcdefghijklmnop:" + std::to_string(iLine) + ":qrstuvwxyz>");
        cLines++;
        off = offEnd + 1;
    }
    EXPECT_EQ(cLines, kcThreads * kcLines);
}

// The standard streams replaced by a binary file stream, restored after.
class MessageTest : public StreamFileTest
{
protected:
    // The old pointers are saved before Open can fail, because TearDown runs even after a fatal
    // failure here and puts them back. Both standard streams then share one file, which therefore
    // shows the order of mixed output.
    void SetUp() override
    {
        StreamFileTest::SetUp();
        m_pSavedOut = RTStdOutStream;
        m_pSavedErr = RTStdErrStream;
        PRTSTREAM pStream = Open("wb");
        ASSERT_NE(pStream, nullptr);
        RTStdOutStream = pStream;
        RTStdErrStream = pStream;
        // The name depends on the test executable, so it is taken from the runtime instead of
        // being written out.
        m_strName = rtProcGetProgramName();
    }
    // The global pointers are restored first, so that they don't refer to the stream that the base
    // class then closes.
    void TearDown() override
    {
        RTStdOutStream = m_pSavedOut;
        RTStdErrStream = m_pSavedErr;
        StreamFileTest::TearDown();
    }
    // The stream is fully buffered, so it has to be flushed before the file is read. It stays
    // open, and a second call in the same test returns the earlier messages too.
    std::string Flushed()
    {
        RTStreamFlush(m_pStream);
        return Contents();
    }
    PRTSTREAM m_pSavedOut = nullptr;
    PRTSTREAM m_pSavedErr = nullptr;
    std::string m_strName;
};

TEST_F(MessageTest, EveryLineGetsNameAndKind)
{
    ASSERT_FALSE(m_strName.empty());
    std::string const strErr = m_strName + ": error: ";
    // The prefix goes before each line that has text, and empty lines stay bare. A missing final
    // line feed is added but an existing one isn't doubled: "single" and "single\n" print the
    // same, and "" prints just a line feed.
    struct
    {
        const char *pszFormat;
        std::string strExpected;
    } const s_aCases[] = {
        { "\n", "\n" },
        { "", "\n" },
        { "single", strErr + "single\n" },
        { "single\n", strErr + "single\n" },
        { "a\n\nb\n", strErr + "a\n\n" + strErr + "b\n" },
        { "\nlead", "\n" + strErr + "lead\n" },
        { "x\ny", strErr + "x\n" + strErr + "y\n" },
        { "end\n\n", strErr + "end\n\n" },
    };
    for (const auto &Case : s_aCases)
    {
        remove(m_strPath.c_str());
        RTStreamClose(m_pStream);
        // Opening with "wb" empties the file for this case. The error stream pointer must then
        // follow, since the stream it referred to is closed.
        m_pStream = Open("wb");
        RTStdErrStream = m_pStream;
        EXPECT_EQ(RTMsgPrintError(Case.pszFormat), 0);
        EXPECT_EQ(Flushed(), Case.strExpected) << "format: " << Case.pszFormat;
    }
}

TEST_F(MessageTest, FormattedArgumentsAndInfo)
{
    EXPECT_EQ(RTMsgPrintError("%s failed: %Rrc", "open", ERR_INVALID_PARAMETER), 0);
    // The line feed comes from an argument, not the format, and "three" still gets its own prefix.
    // Lines are thus split in the formatted text.
    EXPECT_EQ(RTMsgPrintInfo("two%sthree", "\n"), 0);
    EXPECT_EQ(Flushed(), m_strName + ": error: open failed: ERR_INVALID_PARAMETER\n" + m_strName + ": info: two\n"
                             + m_strName + ": info: three\n");
}

TEST_F(MessageTest, InitFailureLine)
{
    // The call returns the exit code for a failed initialisation.
    EXPECT_EQ(RTMsgPrintInitFailure(ERR_NO_MEMORY), RTEXITCODE_INIT);
    EXPECT_EQ(Flushed(), m_strName + ": fatal error: RTR3Init: ERR_NO_MEMORY\n");

    // Without a recorded path the name is left out.
    size_t const offSaved = g_rtProcExecPath.offName;
    // An offset of 0 stands for no recorded name. The record is global, so the offset is put back
    // right after the call, before anything else needs the name.
    g_rtProcExecPath.offName = 0;
    EXPECT_EQ(RTMsgPrintInitFailure(ERR_INTERNAL_ERROR_2), RTEXITCODE_INIT);
    g_rtProcExecPath.offName = offSaved;
    EXPECT_EQ(Flushed(), m_strName + ": fatal error: RTR3Init: ERR_NO_MEMORY\nfatal error: RTR3Init: "
                                     "ERR_INTERNAL_ERROR_2\n");
}

TEST_F(MessageTest, NameFollowsALaterProgramPath)
{
    // A copy is needed because the next RTR3Init call overwrites the recorded path.
    std::string const strSaved(g_rtProcExecPath.szPath);
    ASSERT_EQ(RTR3Init(0, 0, nullptr, "C:\\Program Files\\App\\setup.exe"), SUCCESS);
    RTMsgPrintError("x");
    // Puts the real path back for later tests and shows that the name is looked up anew for each
    // message, not kept from the first.
    ASSERT_EQ(RTR3Init(0, 0, nullptr, strSaved.c_str()), SUCCESS);
    RTMsgPrintError("y");
    EXPECT_EQ(Flushed(), "setup.exe: error: x\n" + m_strName + ": error: y\n");
}

TEST_F(MessageTest, StdOutPrintfFollowsTheReplacedPointer)
{
    // The text goes to whatever RTStdOutStream points to at the time of the call, and the result
    // is the length of "7-x".
    EXPECT_EQ(RTStdOutPrintf("%d-%s", 7, "x"), 3);
    EXPECT_EQ(Flushed(), "7-x");
}

} // namespace
