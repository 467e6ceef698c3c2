// The command line as a script and a person see it: help, version and
// syntax errors on the console in silent mode, in boxes otherwise.
#include "e2e-util.h"

#include <gtest/gtest.h>

using namespace e2e;

namespace {

// The silent version rows append CR LF to this. The version box and both help headings spell the
// version out again, so a new version has to be changed in all of those places.
const std::string kVersionLine = "Version: 1.2.0r42";

std::string HelpHead()
{
    return "-- Qovolane Installer v1.2.0r42 --\r\n\r\nCommand Line Parameters:\r\n";
}

struct ConsoleCase
{
    std::vector<std::wstring> args;
    DWORD exitCode;
    std::string outStart;   // what standard output starts with
    std::string errHas;     // what standard error contains
};

// Every row passes a silent switch in one of its forms; that is what sends the text to standard
// output or standard error instead of a box.
class SilentConsole : public testing::TestWithParam<ConsoleCase> {};

TEST_P(SilentConsole, PrintsAndExits)
{
    ConsoleCase const &c = GetParam();
    RunResult r = RunProgram(StubFromEnv(), c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    // substr() cuts the output to the length of the expected start. Output that is shorter comes
    // back whole and compares unequal, so a missing text is a failed check and not an exception.
    EXPECT_EQ(r.out.substr(0, c.outStart.size()), c.outStart) << r.out;
    EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SilentConsole,
    testing::Values(
        ConsoleCase{ { L"--silent", L"--help" }, 0, HelpHead(), "" },
        ConsoleCase{ { L"--silent", L"-?" }, 0, HelpHead(), "" },
        ConsoleCase{ { L"--silent", L"/?" }, 0, HelpHead(), "" },
        ConsoleCase{ { L"-s", L"-h" }, 0, HelpHead(), "" },
        ConsoleCase{ { L"--silent", L"--version" }, 0, kVersionLine + "\r\n", "" },
        ConsoleCase{ { L"/silent", L"/version", L"--bogus" }, 0, kVersionLine + "\r\n", "" },
        ConsoleCase{ { L"--silent", L"--bogus" }, 2, "", "QovoStub.exe: error: Unknown option: '--bogus'\r\n" },
        ConsoleCase{ { L"--silent", L"--path" }, 2, "", "QovoStub.exe: error: --path: " },
        ConsoleCase{ { L"--silent", L"stray" }, 2, "", "QovoStub.exe: error: Invalid parameter: stray\r\n" },
        ConsoleCase{ { L"--silent", L"--msi-prop", L"NAME" }, 2, "",
                     "--msi-prop takes two arguments, the 2nd is missing" },
        ConsoleCase{ { L"--silent", L"--msi-prop", L"A B", L"1" }, 2, "",
                     "The first argument to --msi-prop must not contain spaces: A B" },
        ConsoleCase{ { L"--silent", L"--msi-prop", L"", L"" }, 2, "",
                     "Out of space for MSI parameters and properties" },
        // A silent switch after the mistake, as deployment command lines bring it.
        ConsoleCase{ { L"--slient", L"/quiet" }, 2, "", "QovoStub.exe: error: Unknown option: '--slient'\r\n" },
        ConsoleCase{ { L"stray", L"/S" }, 2, "", "QovoStub.exe: error: Invalid parameter: stray\r\n" },
        ConsoleCase{ { L"/q", L"--version" }, 0, kVersionLine + "\r\n", "" },
        // Silent by the option parser's own rules: one-letter groups too.
        ConsoleCase{ { L"-vs", L"--slient" }, 2, "", "QovoStub.exe: error: Unknown option: '--slient'\r\n" },
        ConsoleCase{ { L"--slient", L"-xs" }, 2, "", "QovoStub.exe: error: Unknown option: '--slient'\r\n" },
        // A silent switch that took an option's value is an error on the
        // console, not a run with boxes.
        ConsoleCase{ { L"--path", L"/quiet" }, 2, "",
                     "The value of --path is '/quiet', a silent switch: give the option its value first" },
        ConsoleCase{ { L"--msi-prop", L"NOTE", L"/quiet" }, 2, "",
                     "The value of --msi-prop is '/quiet', a silent switch: give the option its value first" },
        // The switches administrators bring: silent, passive, in any case.
        ConsoleCase{ { L"/QN", L"--version" }, 0, kVersionLine + "\r\n", "" },
        ConsoleCase{ { L"/s", L"--bogus" }, 2, "", "QovoStub.exe: error: Unknown option: '--bogus'\r\n" },
        ConsoleCase{ { L"--bogus", L"/Passive" }, 2, "", "QovoStub.exe: error: Unknown option: '--bogus'\r\n" },
        ConsoleCase{ { L"/quiet=1" }, 2, "",
                     "'/quiet=1' is not an option; for a silent run use --silent or /quiet" }));

TEST(SilentConsole, HelpNamesTheProgramAsInvoked)
{
    RunResult r = RunProgram(StubFromEnv(), { L"--silent", L"--help" });
    ASSERT_EQ(r.exitCode, 0u);
    EXPECT_NE(r.out.find("Examples:\r\n  "), std::string::npos);
    EXPECT_NE(r.out.find(" --extract -path C:\\Qovo"), std::string::npos) << r.out;
    // Unescaped, the expected text ends in "INSTALLDIR=""C:\Program Files\Qovolane""": inside a
    // quoted argument a doubled quote stands for one literal quote, so the property value keeps
    // its own quotes around the blank.
    EXPECT_NE(r.out.find("QovoStub.exe --msiparams \"INSTALLDIR=\"\"C:\\Program Files\\Qovolane\"\"\""),
              std::string::npos) << r.out;
}

struct BoxCase
{
    std::vector<std::wstring> args;
    DWORD exitCode;
    std::wstring text;
};

class InteractiveBox : public testing::TestWithParam<BoxCase> {};

TEST_P(InteractiveBox, ShowsCaptionedBox)
{
    BoxCase const &c = GetParam();
    std::wstring text;
    bool fIcon = false;
    RunOptions opts;
    // The box holds the process up until OK is pressed, so text and icon have to be read before
    // PressOk(). A failed ASSERT leaves only this lambda; the test then goes on with an empty
    // text, and the comparisons after the run fail as well.
    opts.whileRunning = [&](HANDLE, DWORD pid) {
        HWND hwnd = WaitForWindow(L"Qovolane Installer", pid, 30000);
        ASSERT_NE(hwnd, nullptr) << "no box";
        text = MessageBoxText(hwnd);
        fIcon = MessageBoxHasIcon(hwnd);
        PressOk(hwnd);
    };
    RunResult r = RunProgram(StubFromEnv(), c.args, opts);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(text, c.text);
    EXPECT_TRUE(fIcon);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InteractiveBox,
    testing::Values(
        BoxCase{ { L"--version" }, 0, L"Version: 1.2.0r42" },
        BoxCase{ { L"--bogus" }, 2,
                 L"Unknown option \"--bogus\"\nPlease refer to the command line help by specifying \"-?\"\n"
                 L"to get more information." },
        BoxCase{ { L"stray" }, 2,
                 L"Parameter parsing error: INF_GETOPT_NOT_OPTION\nPlease refer to the command line help by "
                 L"specifying \"-?\"\nto get more information.\n\n'stray' is not an option; MSI parameters go "
                 L"after --msiparams" },
        BoxCase{ { L"/SILENT" }, 2,
                 L"Parameter parsing error: INF_GETOPT_NOT_OPTION\nPlease refer to the command line help by "
                 L"specifying \"-?\"\nto get more information.\n\n'/SILENT' is not an option; for a silent run "
                 L"use --silent or /quiet" },
        BoxCase{ { L"--path" }, 2,
                 L"Parameter parsing error: ERR_GETOPT_REQUIRED_ARGUMENT_MISSING\nPlease refer to the command line "
                 L"help by specifying \"-?\"\nto get more information." }));

TEST(InteractiveBox, HelpTextIsComplete)
{
    std::wstring text;
    RunOptions opts;
    opts.whileRunning = [&](HANDLE, DWORD pid) {
        HWND hwnd = WaitForWindow(L"Qovolane Installer", pid, 30000);
        ASSERT_NE(hwnd, nullptr);
        text = MessageBoxText(hwnd);
        PressOk(hwnd);
    };
    RunResult r = RunProgram(StubFromEnv(), { L"--help" }, opts);
    EXPECT_EQ(r.exitCode, 0u);
    // rfind() with position 0 can match only at the very start, so this is a prefix test that does
    // not search the rest of the long text.
    EXPECT_EQ(text.rfind(L"-- Qovolane Installer v1.2.0r42 --\n\nCommand Line Parameters:\n\n--extract\n", 0), 0u)
        << Narrow(text);
    EXPECT_NE(text.find(L"--silent\n   Enables silent mode installation\n"), std::wstring::npos);
}

TEST(CommandLine, QuotedProgramPathAndNonAsciiArgumentsSurvive)
{
    // A copy under a directory with blanks and non-ASCII letters; the help
    // text names the program exactly as the command line gave it.
    std::wstring dir = FreshDir(L"prog dir \u00e9\u4e2d");
    std::wstring copy = dir + L"\\Qovo Stub \u00fc.exe";
    ASSERT_TRUE(CopyFileW(StubFromEnv().c_str(), copy.c_str(), FALSE));
    // The non-ASCII property comes before --help so that it is parsed before the help request ends
    // the run.
    RunResult r = RunProgram(copy, { L"--silent", L"--msiparams", L"PROP=\u00e4\u00f6", L"--help" });
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    // Only the ASCII part of the file name is looked for, since the last letter depends on the
    // console's code page. The blank inside it shows that the quoted path was not split.
    EXPECT_NE(r.out.find("Qovo Stub "), std::string::npos) << r.out;
    r = RunProgram(copy, { L"--silent", L"--bogus-\u00e9" });
    EXPECT_EQ(r.exitCode, 2u);
}

} // namespace
