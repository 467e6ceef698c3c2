// The installer's command line: a table of command lines and the settings
// or the message and exit code each one gives. The message functions are
// replaced by ones that record what would have been shown.
#include "QovoStub.h"
#include "QovoStubMessages.h"

#include <pryx/getopt.h>
#include <pryx/path.h>
#include <pryx/strformat.h>
#include <pryx/string.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs ParseCommandLine on lists of arguments and checks the exit code, the settings and the
// messages. The message functions and RTGetOptReportError are defined here outside the unnamed
// namespace, so that the parser's calls link to them; most of them append to g_shown. Parse
// empties that list, runs the parser and returns copies of all results, which the single tests and
// the two tables then compare. An exit code of -1 means that the run goes on, 0 that help or
// version was shown, and 2 a syntax error.
struct Shown
{
    std::string kind;   // "error", "info", "syntax"
    std::string text;
};
std::vector<Shown> g_shown;

// Copies the allocated text into a string and releases it, so callers own nothing. If the
// allocation gives no text, the result is empty.
std::string Format(const char *pszFormat, va_list va)
{
    char *psz = nullptr;
    RTStrPrintfAllocV(&psz, pszFormat, va, "tests/installer");
    std::string s = psz ? psz : "";
    RTStrRelease(psz);
    return s;
}

} // namespace

int ShowError(const char *pszFormat, ...)
{
    va_list va;
    va_start(va, pszFormat);
    g_shown.push_back({ "error", Format(pszFormat, va) });
    va_end(va);
    return 1;
}

// The 2 reaches the tests as the parser's exit code in the SyntaxErrors cases, whereas ShowError
// gives 1.
int ShowSyntaxError(const char *pszFormat, ...)
{
    va_list va;
    va_start(va, pszFormat);
    g_shown.push_back({ "syntax", Format(pszFormat, va) });
    va_end(va);
    return 2;
}

void ShowInfo(const char *pszFormat, ...)
{
    va_list va;
    va_start(va, pszFormat);
    g_shown.push_back({ "info", Format(pszFormat, va) });
    va_end(va);
}

// These three record nothing, so a call to them leaves no trace in g_shown, and a check that
// nothing was shown does not cover them.
int PrintError(const char *, ...) { return 0; }
int PrintErrorFailure(const char *, ...) { return 1; }
int PrintErrorStatus(int rc, const char *, ...) { return rc; }

// The silent-mode syntax errors go through the parser's own report, which
// prints with the runtime's program messages; stand in for those too.
int RTGetOptReportError(int ch, const RTOPTVALUE *)
{
    g_shown.push_back({ "report", std::to_string(ch) });
    return 2;
}

namespace {

struct Parsed
{
    int rcExit;
    RunSettings settings;
    std::vector<Shown> shown;
};

// Takes the arguments by value because argv needs writable strings. The pointers are collected
// only after the program name is inserted, as the insertion moves the strings. The closing null is
// not counted: for { "-x" } argc is 2 and argv has three entries.
Parsed Parse(std::vector<std::string> args)
{
    g_shown.clear();
    args.insert(args.begin(), "QovoStub.exe");
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // Static, so every later call hands the parser the settings of the one before; what a test
    // expects as a default must come from the parser itself.
    static RunSettings s_Settings;
    Parsed p;
    p.rcExit = ParseCommandLine((int)args.size(), argv.data(), &s_Settings);
    p.settings = s_Settings;
    p.shown = g_shown;
    return p;
}

// Expected paths are computed, not written out, because they depend on the directory the tests run
// in.
std::string Abs(const char *pszPath)
{
    char sz[4100];
    size_t cb = sizeof(sz);
    EXPECT_GE(RTPathAbsEx(nullptr, pszPath, 0, sz, &cb), 0);
    return sz;
}

struct ParamCase
{
    std::vector<std::string> args;
    const char *pszParameters;
};

class MsiParameters : public testing::TestWithParam<ParamCase> {};

TEST_P(MsiParameters, Accumulate)
{
    Parsed p = Parse(GetParam().args);
    // Without the check for an empty list, a failure that showed no message would index into
    // nothing.
    ASSERT_EQ(p.rcExit, -1) << (p.shown.empty() ? "" : p.shown[0].text);
    EXPECT_STREQ(p.settings.msiParameters, GetParam().pszParameters);
    EXPECT_TRUE(p.shown.empty());
}

// Plain parameters are joined by one space and passed on as they are. A property is written
// NAME=VALUE, and a value with white space or a quote is put in quotes with each inner quote
// doubled: a lone quote becomes four, and x" EVIL=1 stays one value instead of starting a second
// property. An empty value gets no quotes. In the last case C=3 follows a complete property and
// still counts as a parameter after the earlier -m, while a lone "stray" in the error table is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, MsiParameters,
    testing::Values(
        ParamCase{ {}, "" },
        ParamCase{ { "--msiparams", "A=1" }, "A=1" },
        ParamCase{ { "--msiparams", "A=1", "B=2", "C=3" }, "A=1 B=2 C=3" },
        ParamCase{ { "-msiparams", "X=\"a b\"" }, "X=\"a b\"" },
        ParamCase{ { "--msi-prop", "A", "1" }, "A=1" },
        ParamCase{ { "--msi-prop", "INSTALLDIR", "C:\\a b" }, "INSTALLDIR=\"C:\\a b\"" },
        ParamCase{ { "--msi-prop", "T", "tab\there" }, "T=\"tab\there\"" },
        ParamCase{ { "--msi-prop", "Q", "say \"hi\"" }, "Q=\"say \"\"hi\"\"\"" },
        ParamCase{ { "--msi-prop", "Q", "x\" EVIL=1" }, "Q=\"x\"\" EVIL=1\"" },
        ParamCase{ { "--msi-prop", "Q", "\"" }, "Q=\"\"\"\"" },
        ParamCase{ { "--msi-prop", "N", "" }, "N=" },
        ParamCase{ { "--reinstall" }, "REINSTALLMODE=vomus REINSTALL=ALL" },
        ParamCase{ { "-m", "A=1", "--reinstall", "--msi-prop", "B", "2", "C=3" },
                   "A=1 REINSTALLMODE=vomus REINSTALL=ALL B=2 C=3" }));

TEST(CommandLine, Defaults)
{
    Parsed p = Parse({});
    EXPECT_EQ(p.rcExit, -1);
    EXPECT_FALSE(p.settings.extractOnly);
    EXPECT_TRUE(p.settings.installCertificate);
    EXPECT_FALSE(p.settings.enableLogging);
    EXPECT_FALSE(p.settings.ignoreReboot);
    EXPECT_STREQ(p.settings.extractionDir, "");
    EXPECT_STREQ(p.settings.msiLogFile, "");
    EXPECT_FALSE(p.settings.silent);
    EXPECT_EQ(p.settings.verbosity, 0);
}

TEST(CommandLine, FlagsInEveryForm)
{
    Parsed p = Parse({ "-x", "/silent", "-no-silent-cert", "/logging", "--ignore-reboot", "-v", "/verbose",
                       "--no-install-timestamp-ca", "--force-install-timestamp-ca" });
    ASSERT_EQ(p.rcExit, -1);
    EXPECT_TRUE(p.settings.extractOnly);
    EXPECT_TRUE(p.settings.silent);
    EXPECT_FALSE(p.settings.installCertificate);
    EXPECT_TRUE(p.settings.enableLogging);
    EXPECT_TRUE(p.settings.ignoreReboot);
    // Each use raises the level by one, so -v and /verbose together give 2.
    EXPECT_EQ(p.settings.verbosity, 2);
    EXPECT_STREQ(p.settings.msiParameters, "");
}

TEST(CommandLine, PathsAreMadeAbsoluteAndLaterOnesWin)
{
    Parsed p = Parse({ "--path", "first", "-path", "second", "--msi-log-file", "log.txt" });
    ASSERT_EQ(p.rcExit, -1);
    EXPECT_EQ(p.settings.extractionDir, Abs("second"));
    EXPECT_EQ(p.settings.msiLogFile, Abs("log.txt"));

    // An empty value is a valid argument, unlike a missing one, which the error table expects to
    // fail with 2.
    p = Parse({ "--path", "somewhere", "/path", "", "-msilogfile", "x", "--msi-log-file", "" });
    ASSERT_EQ(p.rcExit, -1);
    EXPECT_STREQ(p.settings.extractionDir, "") << "an empty value resets the setting";
    EXPECT_STREQ(p.settings.msiLogFile, "");
}

TEST(CommandLine, HelpAndVersionEndParsing)
{
    for (const char *psz : { "--help", "-help", "/help", "/?", "-?", "-h" })
    {
        // The unknown option behind it would give exit code 2 and another message if parsing went
        // on.
        Parsed p = Parse({ psz, "--bogus" });
        EXPECT_EQ(p.rcExit, 0) << psz;
        ASSERT_EQ(p.shown.size(), 1u) << psz;
        EXPECT_EQ(p.shown[0].kind, "info");
        // rfind with position 0 tests for a prefix only. The version joins the four numbers from
        // tst-builddata.cpp, so a change there has to be made here and in the version test too.
        EXPECT_EQ(p.shown[0].text.rfind("-- Qovolane Installer v7.1.4r1234 --\n\nCommand Line Parameters:\n", 0), 0u);
        EXPECT_NE(p.shown[0].text.find("  QovoStub.exe --extract -path C:\\Qovo"), std::string::npos);
    }
    for (const char *psz : { "--version", "-version", "/version", "-V" })
    {
        Parsed p = Parse({ psz, "stray" });
        EXPECT_EQ(p.rcExit, 0) << psz;
        ASSERT_EQ(p.shown.size(), 1u);
        EXPECT_EQ(p.shown[0].text, "Version: 7.1.4r1234");
    }
}

struct ErrorCase
{
    std::vector<std::string> args;
    int rcExit;
    std::string text;
};

class SyntaxErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(SyntaxErrors, OneMessage)
{
    Parsed p = Parse(GetParam().args);
    EXPECT_EQ(p.rcExit, GetParam().rcExit);
    ASSERT_EQ(p.shown.size(), 1u);
    EXPECT_EQ(p.shown[0].text, GetParam().text);
}

// Ends the errors found while parsing options; the messages about --msi-prop and about space come
// without it.
const std::string kRefer = "\nPlease refer to the command line help by specifying \"-?\"\nto get more information.";

INSTANTIATE_TEST_SUITE_P(
    Cases, SyntaxErrors,
    testing::Values(
        ErrorCase{ { "--bogus" }, 2, "Unknown option \"--bogus\"" + kRefer },
        ErrorCase{ { "stray" }, 2, "Parameter parsing error: INF_GETOPT_NOT_OPTION" + kRefer },
        ErrorCase{ { "--path" }, 2,
                   "Parameter parsing error: ERR_GETOPT_REQUIRED_ARGUMENT_MISSING" + kRefer },
        ErrorCase{ { "--msi-prop", "NAME" }, 2, "--msi-prop takes two arguments, the 2nd is missing" },
        ErrorCase{ { "--msi-prop", "A B", "1" }, 2, "The first argument to --msi-prop must not contain spaces: A B" },
        ErrorCase{ { "--msi-prop", "", "" }, 2, "Out of space for MSI parameters and properties" }));

TEST(CommandLine, SilentSyntaxErrorsGoThroughTheParserReport)
{
    // The same unknown option without --silent gives a "syntax" message in the table above; the
    // exit code is 2 either way.
    Parsed p = Parse({ "--silent", "--bogus" });
    EXPECT_EQ(p.rcExit, 2);
    ASSERT_EQ(p.shown.size(), 1u);
    EXPECT_EQ(p.shown[0].kind, "report");
}

TEST(CommandLine, ParametersUpTo4095Characters)
{
    std::string fill(4095, 'a');
    Parsed p = Parse({ "--msiparams", fill });
    EXPECT_EQ(p.rcExit, -1);
    EXPECT_EQ(std::string(p.settings.msiParameters), fill);

    p = Parse({ "--msiparams", fill + "b" });
    EXPECT_EQ(p.rcExit, 2);
    ASSERT_EQ(p.shown.size(), 1u);
    EXPECT_EQ(p.shown[0].text, "Out of space for MSI parameters and properties");

    // The separating space counts too.
    p = Parse({ "--msiparams", std::string(4094, 'a'), "b" });
    // 4094 characters, the space and "b" make 4096, one more than fits.
    EXPECT_EQ(p.rcExit, 2);

    // The space and B=1 add four characters, 4094 in all, so this still fits.
    p = Parse({ "--msiparams", std::string(4090, 'a'), "--msi-prop", "B", "1" });
    EXPECT_EQ(p.rcExit, -1);
    EXPECT_EQ(std::string(p.settings.msiParameters), std::string(4090, 'a') + " B=1");

    // Quoting turns the five characters of the value into nine, so with the space and B= the text
    // would reach 4102.
    p = Parse({ "--msiparams", std::string(4090, 'a'), "--msi-prop", "B", "\"a b\"" });
    EXPECT_EQ(p.rcExit, 2) << "a quoted value that does not fit";
    // The separating space must be taken back as well, or the text would be 4091 long.
    EXPECT_EQ(std::string(p.settings.msiParameters), std::string(4090, 'a')) << "no partial property is left";
}

} // namespace
