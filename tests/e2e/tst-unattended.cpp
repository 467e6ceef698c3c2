// Unattended runs, seen as a deployment tool sees them: the exit code,
// standard output and error, and the installer's own log.
#include "e2e-util.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

using namespace e2e;

namespace {

const wchar_t kFail[] = L"{1E5B9C40-1111-4A00-8000-000000000002}";
const wchar_t kLater[] = L"{1E5B9C40-1111-4A00-8000-000000000003}";

bool Has(const std::string &hay, const std::string &needle)
{
    return hay.find(needle) != std::string::npos;
}

// The lines of a log, without their line feeds; each must carry the local
// time to the millisecond, which is taken off.
std::vector<std::string> LogLines(const std::wstring &path)
{
    static const std::regex s_stamp("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} (.*)$");
    std::vector<std::string> lines;
    std::istringstream in(ReadFileBytes(path));
    std::string line;
    while (std::getline(in, line))
    {
        std::smatch m;
        EXPECT_TRUE(std::regex_match(line, m, s_stamp)) << line;
        lines.push_back(m.size() > 1 ? m[1].str() : line);
    }
    return lines;
}

bool AnyLineStarts(const std::vector<std::string> &lines, const std::string &start)
{
    for (auto const &l : lines)
        if (l.rfind(start, 0) == 0)
            return true;
    return false;
}

std::string Joined(const std::vector<std::string> &lines)
{
    std::string s;
    for (auto const &l : lines)
        s += l + "\n";
    return s;
}

// A window station of the test's own that nobody sees, as a service's or a
// deployment agent's, with one desktop: a box there waits for ever.
class HiddenStation
{
public:
    HiddenStation()
    {
        HWINSTA hOld = GetProcessWindowStation();
        m_hStation = CreateWindowStationW(L"QovoHiddenStation", 0, WINSTA_ALL_ACCESS, nullptr);
        if (m_hStation && SetProcessWindowStation(m_hStation))
        {
            m_hDesk = CreateDesktopW(L"QovoHiddenDesk", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
            SetProcessWindowStation(hOld);
        }
    }
    ~HiddenStation()
    {
        if (m_hDesk)
            CloseDesktop(m_hDesk);
        if (m_hStation)
            CloseWindowStation(m_hStation);
    }
    bool Ok() const { return m_hDesk != nullptr; }
    static std::wstring Name() { return L"QovoHiddenStation\\QovoHiddenDesk"; }

private:
    HWINSTA m_hStation = nullptr;
    HDESK m_hDesk = nullptr;
};

struct NoBoxCase
{
    std::vector<std::wstring> args;
    DWORD exitCode;
    std::string errHas;
};

const NoBoxCase kNoBoxCases[] = {
    { { L"--slient" }, 2, "QovoStub.exe: error: Unknown option \"--slient\"\r\n" },
    { { L"stray" }, 2, "QovoStub.exe: error: Parameter parsing error: INF_GETOPT_NOT_OPTION\r\n" },
    { { L"--version" }, 0, "Version: 1.2.0r42\r\n" },
};

// Where no box can be seen, what would have been one comes on standard
// error with the same text and exit code, at once.
TEST(NoBox, OnAWindowStationNobodySees)
{
    HiddenStation station;
    ASSERT_TRUE(station.Ok()) << GetLastError();
    for (NoBoxCase const &c : kNoBoxCases)
    {
        RunOptions o;
        o.desktop = HiddenStation::Name();
        o.timeoutMs = 20000;
        RunResult r = RunProgram(StubFromEnv(), c.args, o);
        EXPECT_FALSE(r.timedOut) << "a box waited on the hidden desktop";
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_TRUE(Has(r.err, c.errHas)) << r.err;
    }
}

// Every test starts and ends with none of the products installed.
class Unattended : public StubTest
{
protected:
    void SetUp() override
    {
        StubTest::SetUp();
        for (const wchar_t *code : { kDemoAmd64, kDemoArm64, kFail, kLater })
            UninstallProduct(code);
    }
    void TearDown() override
    {
        for (const wchar_t *code : { kDemoAmd64, kDemoArm64, kFail, kLater })
            UninstallProduct(code);
    }
    RunResult Run(const char *pszVar, const std::vector<std::wstring> &args) const
    {
        RunOptions o = Opts();
        o.timeoutMs = 60000;
        return RunProgram(StubFromEnv(pszVar), args, o);
    }
};

// A run that is not silent, where nobody can see a window: no splash and no
// Windows Installer wizard waits there; the run installs without windows
// and says so.
TEST_F(Unattended, InteractiveRunNobodySeesInstallsWithoutWindows)
{
    HiddenStation station;
    ASSERT_TRUE(station.Ok()) << GetLastError();
    RunOptions o = Opts();
    o.desktop = HiddenStation::Name();
    o.timeoutMs = 60000;
    RunResult r = RunProgram(StubFromEnv(), {}, o);
    EXPECT_FALSE(r.timedOut) << "a window waited on the hidden desktop";
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    EXPECT_TRUE(Has(r.err, "No window can be seen on this window station: the run goes on without any")) << r.err;
    EXPECT_TRUE(ProductInstalled(kDemoAmd64));
}

TEST_F(Unattended, SilentSwitchesOfOtherInstallers)
{
    for (const wchar_t *sw : { L"/quiet", L"/S" })
    {
        RunResult r = Run("QOVO_STUB", { sw });
        EXPECT_FALSE(r.timedOut) << Narrow(sw);
        EXPECT_EQ(r.exitCode, 0u) << Narrow(sw) << r.out << r.err;
        EXPECT_TRUE(ProductInstalled(kDemoAmd64)) << Narrow(sw);
        EXPECT_TRUE(ListDir(tmp).empty()) << Narrow(sw);
        UninstallProduct(kDemoAmd64);
    }
}

TEST_F(Unattended, LogOfASuccessfulInstall)
{
    std::wstring log = tmp + L"\\setup.log";
    WriteFileBytes(log, "2000-01-01 00:00:00.000 an earlier run\n");
    RunResult r = Run("QOVO_STUB", { L"--silent", L"--log-file", log, L"--msi-prop", L"NAME", L"a value" });
    ASSERT_EQ(r.exitCode, 0u) << r.out << r.err;
    std::vector<std::string> lines = LogLines(log);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), "an earlier run") << "the log is appended to";
    EXPECT_EQ(lines.back(), "exit code: 0") << Joined(lines);
    std::string const all = Joined(lines);
    EXPECT_TRUE(Has(all, "command line: ")) << all;
    EXPECT_TRUE(Has(all, " NAME \"a value\"")) << all;
    EXPECT_TRUE(Has(all, "version: 1.2.0r42\n")) << all;
    EXPECT_TRUE(Has(all, "host architecture: x86_64\n")) << all;
    EXPECT_TRUE(AnyLineStarts(lines, "extraction directory: " + Narrow(tmp) + "\\")) << all;
    EXPECT_TRUE(Has(all, "Qovolane-1.2.0-MultiArch_amd64.msi, ")) << all;
    EXPECT_TRUE(Has(all, " bytes, proof passed\n")) << all;
    EXPECT_TRUE(Has(all, "certificate: added to the local machine's TrustedPublisher store\n")) << all;
    EXPECT_TRUE(Has(all, "MultiArch_amd64.msi, parameters 'NAME=\"a value\"', no log\n")) << all;
    EXPECT_TRUE(std::regex_search(all, std::regex("Windows Installer result: 0 \\(.*\\), reboot required: no, "
                                                  "\\d+ ms\n"))) << all;
    EXPECT_TRUE(AnyLineStarts(lines, "cleanup: removed the extraction directory ")) << all;
    EXPECT_EQ(ListDir(tmp), std::vector<std::wstring>{ L"setup.log" });
}

// What the build made the setup's defaults: its own log where the command
// line names none (%TEMP% expanded at run time) and the Windows Installer's
// codes as exit codes; the command line still names its own log.
TEST_F(Unattended, BuildDefaultsGiveALogAndTheInstallersCodes)
{
    RunResult r = Run("QOVO_STUB_STUB_DEFAULTS", { L"--silent" });
    EXPECT_EQ(r.exitCode, 1603u) << r.out << r.err;
    std::vector<std::string> lines = LogLines(tmp + L"\\qovo-default.log");
    ASSERT_FALSE(lines.empty()) << "no default log in %TEMP%";
    EXPECT_EQ(lines.back(), "exit code: 1603");

    std::wstring const own = tmp + L"\\own.log";
    r = Run("QOVO_STUB_STUB_DEFAULTS", { L"--silent", L"--log-file", own, L"--slient" });
    EXPECT_EQ(r.exitCode, 1639u) << r.out << r.err;
    lines = LogLines(own);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "exit code: 1639");
}

TEST_F(Unattended, FailureNamesItsPackageCodeAndLog)
{
    std::wstring log = tmp + L"\\setup.log";
    std::wstring msiLog = tmp + L"\\msi.log";
    RunResult r = Run("QOVO_STUB_STUB_FAIL", { L"--silent", L"--log-file", log, L"--msi-log-file", msiLog });
    EXPECT_EQ(r.exitCode, 1u) << r.out << r.err;
    std::string const line = "error: Package Fail.msi: Windows Installer result 1603; its log: " + Narrow(msiLog);
    size_t const offFailed = r.err.find("stub-fail.exe: error: Installation failed! Error: ");
    ASSERT_NE(offFailed, std::string::npos) << r.err;
    EXPECT_NE(r.err.find(line + "\r\n", offFailed), std::string::npos) << r.err;
    std::vector<std::string> lines = LogLines(log);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "exit code: 1");
    EXPECT_TRUE(Has(Joined(lines), "\n" + line + "\n")) << Joined(lines);
    EXPECT_TRUE(Has(Joined(lines), "Windows Installer result: 1603 (")) << Joined(lines);

    r = Run("QOVO_STUB_STUB_FAIL", { L"--silent" });
    EXPECT_EQ(r.exitCode, 1u);
    EXPECT_TRUE(Has(r.err, "error: Package Fail.msi: Windows Installer result 1603; no Windows Installer log was "
                           "asked for\r\n")) << r.err;
}

TEST_F(Unattended, RefusalBeforeExtractingEndsTheLogWithItsCode)
{
    std::wstring log = tmp + L"\\setup.log";
    std::wstring missing = tmp + L"\\missing\\msi.log";
    RunResult r = Run("QOVO_STUB", { L"--silent", L"--log-file", log, L"--msi-log-file", missing });
    EXPECT_EQ(r.exitCode, 1u) << r.out << r.err;
    std::vector<std::string> lines = LogLines(log);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "exit code: 1");
    EXPECT_TRUE(Has(Joined(lines), "error: The directory of the MSI log file '" + Narrow(missing)
                                       + "' does not exist.\n")) << Joined(lines);
    EXPECT_EQ(ListDir(tmp), std::vector<std::wstring>{ L"setup.log" }) << "something was extracted";

    // A log in a folder that does not exist is refused as the MSI log is.
    std::wstring badLog = tmp + L"\\nowhere\\setup.log";
    r = Run("QOVO_STUB", { L"--silent", L"--log-file", badLog });
    EXPECT_EQ(r.exitCode, 1u) << r.out << r.err;
    EXPECT_TRUE(Has(r.err, "QovoStub.exe: error: The directory of the log file '" + Narrow(badLog)
                               + "' does not exist.\r\n")) << r.err;
    EXPECT_EQ(ListDir(tmp), std::vector<std::wstring>{ L"setup.log" });
    EXPECT_FALSE(ProductInstalled(kDemoAmd64));
}

// A typo after --log-file: the log still says what was asked and how the
// run ended.
TEST_F(Unattended, RefusedCommandLineEndsTheLogWithItsCode)
{
    std::wstring log = tmp + L"\\setup.log";
    RunResult r = Run("QOVO_STUB", { L"--silent", L"--log-file", log, L"--slient" });
    EXPECT_EQ(r.exitCode, 2u) << r.out << r.err;
    std::vector<std::string> lines = LogLines(log);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(AnyLineStarts(lines, "command line: ")) << Joined(lines);
    EXPECT_TRUE(Has(Joined(lines), "--slient")) << Joined(lines);
    EXPECT_TRUE(AnyLineStarts(lines, "error: the command line was refused")) << Joined(lines);
    EXPECT_TRUE(Has(Joined(lines), "ERR_GETOPT_UNKNOWN_OPTION: '--slient'")) << "the reason is not in the log; "
                                                                              << Joined(lines);
    EXPECT_EQ(lines.back(), "exit code: 2");
    EXPECT_EQ(ListDir(tmp), std::vector<std::wstring>{ L"setup.log" });
}

// Standard output is a pipe here: the summary goes there, no console opens.
TEST_F(Unattended, VerboseSummaryInARedirectedStandardOutput)
{
    RunResult r = Run("QOVO_STUB", { L"--silent", L"--verbose", L"--extract", L"--path", tmp + L"\\x" });
    EXPECT_EQ(r.exitCode, 0u) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "Host architecture        : x86_64\r\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "Silent installation      : true\r\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "Files were extracted to: ")) << r.out;
}

} // namespace
