// Starts the programs linked without the C runtime (they lie beside this
// test program) with their output redirected to files and checks the
// argument vector, the exit code, the exit handlers, the stream terminator,
// the compiler helpers and the failure reports.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace
{

// Runs small programs as child processes and compares their exit codes and raw output bytes with
// expected values. RunChild does the work: it opens inheritable outputs, starts the child, waits
// for it, reads the outputs back and deletes the files. RunNoCrt adds the quoted program path for
// tstNoCrt.exe, whose first argument selects what it does. Tests that need a computed expectation
// or another program are written out, while the rest are rows of NoCrtCase run by one
// parameterised test.
std::wstring ExeDir()
{
    wchar_t wszPath[MAX_PATH * 2];
    DWORD const cwc = GetModuleFileNameW(NULL, wszPath, MAX_PATH * 2);
    std::wstring strPath(wszPath, cwc);
    return strPath.substr(0, strPath.find_last_of(L"\\/"));
}

std::wstring TestExe(const wchar_t *pwszName)
{
    return ExeDir() + L"\\" + pwszName;
}

// GetTempPathW ends its result with a backslash; it is cut off because callers add their own.
std::wstring TempDir()
{
    wchar_t wszTemp[MAX_PATH];
    DWORD const cwc = GetTempPathW(MAX_PATH, wszTemp);
    std::wstring str(wszTemp, cwc);
    if (!str.empty() && (str.back() == L'\\' || str.back() == L'/'))
        str.pop_back();
    return str;
}

// A file that can't be opened gives the same empty string as an empty file, so a test that expects
// no output can't tell the two apart.
std::string ReadWholeFile(const std::wstring &strPath)
{
    std::string strData;
    HANDLE hFile = CreateFileW(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               NULL, OPEN_EXISTING, 0, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return strData;
    char abBuf[4096];
    DWORD cbRead = 0;
    while (ReadFile(hFile, abBuf, sizeof(abBuf), &cbRead, NULL) && cbRead > 0)
        strData.append(abBuf, cbRead);
    CloseHandle(hFile);
    return strData;
}

struct ChildResult
{
    // True only if the child was created and also ended within the time limit, so tests assert it
    // before they look at the other fields.
    bool fStarted = false;
    DWORD dwExitCode = 0;
    std::string strOut;
    std::string strErr;
};

// The TRUE in the security attributes makes the handle inheritable, without which the child
// couldn't write to it. CREATE_ALWAYS empties a file left by an earlier process with the same ID.
HANDLE CreateInheritableFile(const std::wstring &strPath)
{
    SECURITY_ATTRIBUTES Sa = { sizeof(Sa), NULL, TRUE };
    return CreateFileW(strPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &Sa,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
}

enum class OutTo
{
    File,
    Pipe
};

// Runs pwszExe with the command line strCmdLine (which names the program
// itself first), its standard error going to a file and its standard output
// to a file or a pipe (read after the child ended; the outputs are small).
ChildResult RunChild(const std::wstring &strExe, const std::wstring &strCmdLine, OutTo enmOut = OutTo::File)
{
    ChildResult Result;
    static unsigned s_iRun = 0;
    std::wstring const strBase =
        TempDir() + L"\\tst-nocrt-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(s_iRun++);
    std::wstring const strOutFile = strBase + L".out";
    std::wstring const strErrFile = strBase + L".err";
    HANDLE hOut = INVALID_HANDLE_VALUE;
    HANDLE hPipeRead = NULL;
    if (enmOut == OutTo::Pipe)
    {
        SECURITY_ATTRIBUTES Sa = { sizeof(Sa), NULL, TRUE };
        // Nothing is read until the child has ended, so its whole output must fit in the pipe's
        // buffer. A child that wrote more would block and run into the time limit.
        if (!CreatePipe(&hPipeRead, &hOut, &Sa, 1024 * 1024))
            return Result;
        // CreatePipe makes both ends inheritable here; the child needs only the write end.
        SetHandleInformation(hPipeRead, HANDLE_FLAG_INHERIT, 0);
    }
    else
        hOut = CreateInheritableFile(strOutFile);
    HANDLE hErr = CreateInheritableFile(strErrFile);
    if (hOut == INVALID_HANDLE_VALUE || hErr == INVALID_HANDLE_VALUE)
        return Result;

    STARTUPINFOW Si;
    ZeroMemory(&Si, sizeof(Si));
    Si.cb = sizeof(Si);
    Si.dwFlags = STARTF_USESTDHANDLES;
    Si.hStdInput = NULL;
    Si.hStdOutput = hOut;
    Si.hStdError = hErr;
    PROCESS_INFORMATION Pi;
    ZeroMemory(&Pi, sizeof(Pi));
    // CreateProcessW may write into the command line, so it gets a modifiable copy. The iterators
    // leave out the terminator, which is added by hand.
    std::vector<wchar_t> CmdLine(strCmdLine.begin(), strCmdLine.end());
    CmdLine.push_back(L'\0');
    // No crash dialog or debugger for the children that end with an
    // exception; the error mode is inherited.
    UINT const fOldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    BOOL const fOk = CreateProcessW(strExe.c_str(), CmdLine.data(), NULL, NULL, TRUE, 0, NULL, NULL, &Si, &Pi);
    SetErrorMode(fOldMode);
    // The parent's write handles must be closed before the read below: while one is open, reading
    // the pipe waits for more data instead of ending.
    CloseHandle(hOut);
    CloseHandle(hErr);
    if (fOk)
    {
        // A child still running after two minutes is killed and reported as not started, so a hang
        // fails the test instead of stopping the whole run.
        Result.fStarted = WaitForSingleObject(Pi.hProcess, 120 * 1000) == WAIT_OBJECT_0;
        if (!Result.fStarted)
            TerminateProcess(Pi.hProcess, 1);
        GetExitCodeProcess(Pi.hProcess, &Result.dwExitCode);
        CloseHandle(Pi.hThread);
        CloseHandle(Pi.hProcess);
    }
    if (hPipeRead)
    {
        char abBuf[4096];
        DWORD cbRead = 0;
        // With the child gone and the parent's copy closed, ReadFile fails once the pipe is
        // drained, which ends the loop.
        while (ReadFile(hPipeRead, abBuf, sizeof(abBuf), &cbRead, NULL) && cbRead > 0)
            Result.strOut.append(abBuf, cbRead);
        CloseHandle(hPipeRead);
    }
    else
        Result.strOut = ReadWholeFile(strOutFile);
    Result.strErr = ReadWholeFile(strErrFile);
    // For a pipe run the .out file was never created, and this call fails without effect.
    DeleteFileW(strOutFile.c_str());
    DeleteFileW(strErrFile.c_str());
    return Result;
}

ChildResult RunNoCrt(const std::wstring &strArgs, OutTo enmOut = OutTo::File)
{
    std::wstring const strExe = TestExe(L"tstNoCrt.exe");
    return RunChild(strExe, L"\"" + strExe + L"\" " + strArgs, enmOut);
}

std::string ToUtf8(const std::wstring &str)
{
    // The first call only asks for the size. As the length is passed explicitly, no terminator is
    // counted and the string has exactly the converted bytes.
    int const cb = WideCharToMultiByte(CP_UTF8, 0, str.c_str(), (int)str.size(), NULL, 0, NULL, NULL);
    std::string strUtf8((size_t)cb, '\0');
    WideCharToMultiByte(CP_UTF8, 0, str.c_str(), (int)str.size(), &strUtf8[0], cb, NULL, NULL);
    return strUtf8;
}

// The result depends on the machine's code page, so tests compute their expected text with this
// function rather than spell out bytes.
std::string ToAnsi(const std::wstring &str)
{
    int const cb = WideCharToMultiByte(CP_ACP, 0, str.c_str(), (int)str.size(), NULL, 0, NULL, NULL);
    std::string strAnsi((size_t)cb, '\0');
    WideCharToMultiByte(CP_ACP, 0, str.c_str(), (int)str.size(), &strAnsi[0], cb, NULL, NULL);
    return strAnsi;
}

std::string Hex(const std::string &str)
{
    static const char s_szDigits[] = "0123456789abcdef";
    std::string strHex;
    for (unsigned char ch : str)
    {
        strHex += s_szDigits[ch >> 4];
        strHex += s_szDigits[ch & 15];
    }
    return strHex;
}

// A copy of the program in a directory whose name has a blank; removed at
// the end of the test.
class QuotedPathCopy
{
public:
    QuotedPathCopy()
    {
        m_strDir = TempDir() + L"\\pryx nocrt " + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(m_strDir.c_str(), NULL);
        m_strExe = m_strDir + L"\\tstNoCrt.exe";
        // FALSE lets the copy overwrite one left by an earlier run. The result is kept in a field
        // because the ASSERT macros can't be used in a constructor; each test asserts it first.
        m_fOk = CopyFileW(TestExe(L"tstNoCrt.exe").c_str(), m_strExe.c_str(), FALSE) != FALSE;
    }
    ~QuotedPathCopy()
    {
        // The file must go before its directory, and Windows deletes a program file only when it
        // no longer runs, which holds here because RunChild waits for the child.
        DeleteFileW(m_strExe.c_str());
        RemoveDirectoryW(m_strDir.c_str());
    }
    std::wstring m_strDir;
    std::wstring m_strExe;
    bool m_fOk = false;
};

TEST(NoCrtStartup, QuotedProgramPathWithBlanksIsFirstArgument)
{
    QuotedPathCopy Copy;
    ASSERT_TRUE(Copy.m_fOk);
    ChildResult const Res = RunChild(Copy.m_strExe, L"\"" + Copy.m_strExe + L"\" args \"two words\" three");
    ASSERT_TRUE(Res.fStarted);
    EXPECT_EQ(Res.dwExitCode, 0u);
    std::string const strExe = ToUtf8(Copy.m_strExe);
    EXPECT_EQ(Res.strOut, "argc=4\r\nargv[0]=<" + strExe + ">\r\nargv[1]=<args>\r\nargv[2]=<two words>\r\n"
                          "argv[3]=<three>\r\n");
    EXPECT_EQ(Res.strErr, "");
}

TEST(NoCrtStartup, ExecutablePathAndProgramName)
{
    QuotedPathCopy Copy;
    ASSERT_TRUE(Copy.m_fOk);
    ChildResult const Res = RunChild(Copy.m_strExe, L"\"" + Copy.m_strExe + L"\" execpath");
    ASSERT_TRUE(Res.fStarted);
    EXPECT_EQ(Res.dwExitCode, 0u);
    EXPECT_EQ(Res.strOut, "execdir=SUCCESS <" + ToAnsi(Copy.m_strDir) + ">\r\nname=<tstNoCrt.exe>\r\n"
                          "tstNoCrt.exe: info: hello 42\r\n");
}

TEST(NoCrtStartup, NonAsciiArgumentsArriveAsUtf8)
{
    // The arguments cover UTF-8 sequences of two, three and four bytes, the last from a surrogate
    // pair, and a quote inside an argument.
    static const wchar_t *const s_apwszArgs[] = { L"caf\u00e9", L"\u4e2d\u6587", L"\U0001F600x", L"a\"b" };
    std::wstring strArgs = L"hex";
    // The quote must be escaped on the command line, or the parser would take it as the start of a
    // quoted part; the child should see 612262. Arguments aren't quoted here, so one with a blank
    // would be split.
    for (const wchar_t *pwsz : s_apwszArgs)
        strArgs += std::wstring(L" ") + (pwsz[1] == L'"' ? L"a\\\"b" : pwsz);
    ChildResult const Res = RunNoCrt(strArgs);
    ASSERT_TRUE(Res.fStarted);
    EXPECT_EQ(Res.dwExitCode, 0u);
    std::string strExpected;
    for (const wchar_t *pwsz : s_apwszArgs)
        strExpected += Hex(ToUtf8(pwsz)) + "\r\n";
    EXPECT_EQ(Res.strOut, strExpected);
}

TEST(NoCrtStartup, ExitCodeFromMainAndBufferedOutputFlushed)
{
    // 256 would come back as 0 if the exit code were cut to eight bits.
    static const DWORD s_adwCodes[] = { 0, 1, 2, 3, 255, 256, 3010, 1603 };
    for (DWORD dwCode : s_adwCodes)
    {
        ChildResult const Res = RunNoCrt(L"exit " + std::to_wstring(dwCode));
        ASSERT_TRUE(Res.fStarted);
        EXPECT_EQ(Res.dwExitCode, dwCode);
        // Standard output goes to a file, so it is fully buffered: the text
        // only reaches the file through the stream terminator at exit.
        EXPECT_EQ(Res.strOut, "pending text") << "exit code " << dwCode;
    }
}

TEST(NoCrtStartup, OutputToAPipeIsFlushedAtExit)
{
    ChildResult const Res = RunNoCrt(L"exit 2", OutTo::Pipe);
    ASSERT_TRUE(Res.fStarted);
    EXPECT_EQ(Res.dwExitCode, 2u);
    EXPECT_EQ(Res.strOut, "pending text");
    ChildResult const Res2 = RunNoCrt(L"text", OutTo::Pipe);
    // The same bytes as the file case of "text" in the stream table below, so the conversion must
    // not depend on the kind of output.
    EXPECT_EQ(Res2.strOut, ToAnsi(L"caf\u00e9") + "\r\nline two\r\nafter\r\n");
}

TEST(NoCrtStartup, FailingStatusInitialiserEndsProcessWithItsResult)
{
    std::wstring const strExe = TestExe(L"tstNoCrtInitFail.exe");
    ChildResult const Res = RunChild(strExe, L"\"" + strExe + L"\"");
    ASSERT_TRUE(Res.fStarted);
    EXPECT_EQ(Res.dwExitCode, 42u);
    EXPECT_EQ(Res.strErr, "A C static initializor failed (42 (0x2a)\r\n");
    EXPECT_EQ(Res.strOut, "");
}

// The cookie's value isn't known to the test, so only the form of the report is checked: fixed
// text around eight hex digits.
TEST(NoCrtChecks, StackCookieCorruptionIsReported)
{
    ChildResult const Res = RunNoCrt(L"cookie");
    ASSERT_TRUE(Res.fStarted);
    EXPECT_EQ(Res.dwExitCode, 0xC0000409u);
    std::string const strPrefix = "\r\n\r\n!!Stack cookie corruption!!\r\n\r\nexpected";
    // This must be an ASSERT, since the substr after it throws if the text is shorter than the
    // prefix.
    ASSERT_EQ(Res.strErr.compare(0, strPrefix.size(), strPrefix), 0) << Res.strErr;
    std::string const strRest = Res.strErr.substr(strPrefix.size());
    ASSERT_EQ(strRest.size(), 8u + sizeof(", found ????????\r\n") - 1) << Res.strErr;
    // The first character that isn't a lower-case hex digit must be the comma at index 8, so
    // exactly eight digits stand before it.
    EXPECT_EQ(strRest.find_first_not_of("0123456789abcdef"), 8u);
    EXPECT_EQ(strRest.substr(8), ", found ????????\r\n");
}

// One run of tstNoCrt.exe and what it must give; an absent exit code or
// text is not looked at.
struct NoCrtCase
{
    // Becomes part of the test's name, so it must be unique within its table and hold only
    // letters, digits and underscores.
    const char *pszName;
    const wchar_t *pwszArgs;
    std::optional<DWORD> exitCode;
    // An empty string demands that nothing was written, whereas {} skips the comparison.
    std::optional<std::string> out;
    std::optional<std::string> err;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter; without it
// the struct would be printed as raw bytes.
void PrintTo(NoCrtCase const &c, std::ostream *pOs)
{
    *pOs << c.pszName;
}

class NoCrtRun : public testing::TestWithParam<NoCrtCase>
{
};

TEST_P(NoCrtRun, Gives)
{
    NoCrtCase const &c = GetParam();
    ChildResult const Res = RunNoCrt(c.pwszArgs);
    ASSERT_TRUE(Res.fStarted);
    if (c.exitCode)
    {
        EXPECT_EQ(Res.dwExitCode, *c.exitCode) << Res.strOut << Res.strErr;
    }
    if (c.out)
    {
        EXPECT_EQ(Res.strOut, *c.out);
    }
    if (c.err)
    {
        EXPECT_EQ(Res.strErr, *c.err);
    }
}

// Names the cases by their text instead of an index, as in
// NoCrtStreams/NoCrtRun.Gives/StandardErrorIsUnbufferedAndSeparate.
std::string CaseName(testing::TestParamInfo<NoCrtCase> const &info)
{
    return info.param.pszName;
}

// In "main CBA" the handlers' letters follow main's text in the same buffered stream, so they
// reach the file only if the flush comes after the last handler. The full list gives 8192 - 2 =
// 8190 registrations, and the same number must run.
INSTANTIATE_TEST_SUITE_P(
    NoCrtStartup, NoCrtRun,
    testing::Values(NoCrtCase{ "ExitHandlersRunInReverseOrderBeforeStreamsAreFlushed", L"atexit", 0u, "main CBA", {} },
                    // The runtime initialisation and the report handler hold two slots.
                    NoCrtCase{ "ExitHandlerListHolds8192", L"atexit-full", 0u,
                               "registered=8190 full=true\r\nran=8190\r\n", {} },
                    NoCrtCase{ "StaticInitialisersRunBeforeMainInOrder", L"initorder", 0u,
                               "status=1 plain=1 order=12\r\n", {} },
                    NoCrtCase{ "SecondInitialisationComparesArguments", L"initagain x", {}, "same=0 other=-22\r\n", {} }),
    CaseName);

// The first three rows expect an error count of zero in the child's own text, so a failure here
// shows the count but not which operation was wrong.
INSTANTIATE_TEST_SUITE_P(
    NoCrtCompilerHelpers, NoCrtRun,
    testing::Values(NoCrtCase{ "SixtyFourBitDivision", L"div", 0u, "div errors=0\r\n", {} },
                    NoCrtCase{ "MemoryFunctions", L"mem", 0u, "mem errors=0\r\n", {} },
                    NoCrtCase{ "MemoryFunctionsOverAlignmentsAndLengths", L"memsizes", 0u, "memsizes errors=0\r\n", {} },
                    NoCrtCase{ "StackProbeForLargeFrames", L"bigframe", 0u, "bigframe=72\r\n", {} }),
    CaseName);

// The last two rows check that the outputs aren't mixed: informational text goes to standard
// output and errors to standard error. Their exit codes are left open.
INSTANTIATE_TEST_SUITE_P(
    NoCrtStreams, NoCrtRun,
    testing::Values(
        // The chunk with invalid UTF-8 is dropped; the stream goes on.
        NoCrtCase{ "StandardOutputConvertedToAnsiCodePage", L"text", 0u,
                   ToAnsi(L"caf\u00e9") + "\r\nline two\r\nafter\r\n", {} },
        NoCrtCase{ "StandardErrorIsUnbufferedAndSeparate", L"stderr", {}, "out1\r\n", "err1 err2\r\n" },
        NoCrtCase{ "ProgramMessagesPrefixEveryLine", L"msg", {}, "tstNoCrt.exe: info: one two\r\n",
                   "tstNoCrt.exe: error: a\r\n\r\ntstNoCrt.exe: error: b\r\n\r\n" }),
    CaseName);

// EXCEPTION_BREAKPOINT is 0x80000003, the value the report's filter line also shows. The child
// ends with that exception as its exit code, which works unattended because RunChild turns off the
// crash dialog.
INSTANTIATE_TEST_SUITE_P(
    NoCrtAssert, NoCrtRun,
    testing::Values(NoCrtCase{ "ReportOnStandardErrorThenBreakpoint", L"assert", (DWORD)EXCEPTION_BREAKPOINT, {},
                               "\n!!Assertion Failed!!\nExpression: fValid\nLocation  : Runtime/common/misc/tst(1234) "
                               "tstAssert\nrc=ERR_INVALID_HANDLE\nfilter: 80000003\n" }),
    CaseName);

} // namespace
