// The installer's command line: a table of command lines and the settings
// or the message and exit code each one gives. The message functions are
// replaced by ones that record what would have been shown.
#include "QovoStub.h"
#include "QovoStubMessages.h"

#include <pryx/err.h>
#include <pryx/getopt.h>
#include <pryx/path.h>
#include <pryx/strformat.h>
#include <pryx/string.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Shown
{
    std::string kind;   // "error", "info", "syntax"
    std::string text;
    bool silent;        // the settings' silent flag when it was shown
};
std::vector<Shown> g_shown;
RunSettings g_Settings;   // what the parser fills in; 12 KiB of buffers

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
    g_shown.push_back({ "error", Format(pszFormat, va), g_Settings.silent });
    va_end(va);
    return 1;
}

int ShowSyntaxError(const char *pszFormat, ...)
{
    va_list va;
    va_start(va, pszFormat);
    g_shown.push_back({ "syntax", Format(pszFormat, va), g_Settings.silent });
    va_end(va);
    return 2;
}

void ShowInfo(const char *pszFormat, ...)
{
    va_list va;
    va_start(va, pszFormat);
    g_shown.push_back({ "info", Format(pszFormat, va), g_Settings.silent });
    va_end(va);
}

int PrintError(const char *, ...) { return 0; }
void RememberError(const char *, ...) {}
int PrintErrorFailure(const char *, ...) { return 1; }
int PrintErrorStatus(int rc, const char *, ...) { return rc; }

// The silent-mode syntax errors go through the parser's own report, which
// prints with the runtime's program messages; stand in for those too.
int RTGetOptReportError(int ch, const RTOPTVALUE *)
{
    g_shown.push_back({ "report", std::to_string(ch), g_Settings.silent });
    return 2;
}

namespace {

// The result of a command line after which the run goes on.
constexpr int kGoesOn = -1;

struct Parsed
{
    int rcExit;   // kGoesOn, or the exit code the parser ends the run with
    RunSettings settings;
    std::vector<Shown> shown;
};

// The one place that calls the parser.
Parsed Parse(std::vector<std::string> args)
{
    g_shown.clear();
    args.insert(args.begin(), "QovoStub.exe");
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    Parsed p;
    RunResult const r = ParseCommandLine((int)args.size(), argv.data(), &g_Settings);
    p.rcExit = r.next == RunResult::GoOn ? kGoesOn : r.exitCode;
    p.settings = g_Settings;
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
    ASSERT_EQ(p.rcExit, kGoesOn) << (p.shown.empty() ? "" : p.shown[0].text);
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
    EXPECT_EQ(p.rcExit, kGoesOn);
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
    ASSERT_EQ(p.rcExit, kGoesOn);
    EXPECT_TRUE(p.settings.extractOnly);
    EXPECT_TRUE(p.settings.silent);
    EXPECT_FALSE(p.settings.installCertificate);
    EXPECT_TRUE(p.settings.enableLogging);
    EXPECT_TRUE(p.settings.ignoreReboot);
    EXPECT_EQ(p.settings.verbosity, 2);
    EXPECT_STREQ(p.settings.msiParameters, "");
}

TEST(CommandLine, PathsAreMadeAbsoluteAndLaterOnesWin)
{
    Parsed p = Parse({ "--path", "first", "-path", "second", "--msi-log-file", "log.txt" });
    ASSERT_EQ(p.rcExit, kGoesOn);
    EXPECT_EQ(p.settings.extractionDir, Abs("second"));
    EXPECT_EQ(p.settings.msiLogFile, Abs("log.txt"));

    p = Parse({ "--path", "somewhere", "/path", "", "-msilogfile", "x", "--msi-log-file", "" });
    ASSERT_EQ(p.rcExit, kGoesOn);
    EXPECT_STREQ(p.settings.extractionDir, "") << "an empty value resets the setting";
    EXPECT_STREQ(p.settings.msiLogFile, "");
}

// The whole help text of the default product, byte for byte: the product's
// words are formatted in, and must give exactly the text it always had.
TEST(CommandLine, HelpTextOfTheDefaultProductIsWordForWord)
{
    Parsed p = Parse({ "--help" });
    ASSERT_EQ(p.shown.size(), 1u);
    EXPECT_EQ(p.shown[0].text,
              "-- Qovolane Installer v7.1.4r1234 --\n\nCommand Line Parameters:\n\n--extract\n    Extract file contents "
              "to temporary directory\n--logging\n    Enables MSI installer logging (to extract path)\n--msi-log-file "
              "<path/to/file>\n    Sets MSI logging to <file>\n--msiparams <parameters>\n    Specifies extra "
              "parameters for the MSI installers\n    double quoted arguments must be doubled and put\n    in quotes: "
              "--msiparams \"PROP=\"\"a b c\"\"\"\n--msi-prop <prop> <value>\n    Adds <prop>=<value> to the MSI "
              "parameters,\n    quoting the property value if necessary\n--no-silent-cert\n    Do not install Qovolane "
              "Certificate automatically\n    when --silent option is specified\n--path\n    Sets the path of the "
              "extraction directory\n--reinstall\n    Forces Qovolane to get re-installed\n--ignore-reboot\n   Do not "
              "set exit code to 3010 if a reboot is required\n--silent\n   Enables silent mode installation\n--version\n"
              "   Displays version number and exit\n-?, -h, --help\n   Displays this help text and exit\n\nExamples:\n"
              "  QovoStub.exe --msiparams \"INSTALLDIR=\"\"C:\\Program Files\\Qovolane\"\"\"\n"
              "  QovoStub.exe --extract -path C:\\Qovo"
              // The options added after it, listed after it.
              "\n\nAlso accepted:\n--log-file <path/to/file>, /log <path/to/file>\n   Writes the installer's own log to "
              "<file>\n--hide-prop <prop>\n   Writes ******** for the value of <prop> in the installer's own log\n"
              "--passive, /passive\n   Shows the progress only and asks nothing\n/quiet, /q, /qn, /s, --quiet\n"
              "   The same as --silent\n/l*v <path/to/file>\n   The same as --msi-log-file\n/norestart\n"
              "   Accepted; the installer never restarts Windows itself\n--msi-exit-codes\n"
              "   Exits with the Windows Installer's own codes (1603, 1618, 1641 ...)");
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
        ErrorCase{ { "stray" }, 2,
                   "Parameter parsing error: INF_GETOPT_NOT_OPTION" + kRefer
                       + "\n\n'stray' is not an option; MSI parameters go after --msiparams" },
        ErrorCase{ { "--path" }, 2,
                   "Parameter parsing error: ERR_GETOPT_REQUIRED_ARGUMENT_MISSING" + kRefer },
        ErrorCase{ { "--msi-prop", "NAME" }, 2, "--msi-prop takes two arguments, the 2nd is missing" },
        ErrorCase{ { "--msi-prop", "A B", "1" }, 2, "The first argument to --msi-prop must not contain spaces: A B" },
        ErrorCase{ { "--msi-prop", "", "" }, 2, "Out of space for MSI parameters and properties" },
        ErrorCase{ { "--hide-prop" }, 2, "Parameter parsing error: ERR_GETOPT_REQUIRED_ARGUMENT_MISSING" + kRefer },
        ErrorCase{ { "--hide-prop", "" }, 2, "The argument to --hide-prop must be a property name: ''" },
        ErrorCase{ { "--hide-prop", "A B" }, 2, "The argument to --hide-prop must be a property name: 'A B'" },
        ErrorCase{ { "--hide-prop", "A=1" }, 2, "The argument to --hide-prop must be a property name: 'A=1'" },
        ErrorCase{ { "--hide-prop", "A\"" }, 2, "The argument to --hide-prop must be a property name: 'A\"'" }));

// The names of hidden properties accumulate, one blank between them, up to
// the buffer's 4095 characters; they leave the MSI parameters alone.
TEST(CommandLine, HiddenPropertiesAccumulate)
{
    Parsed p = Parse({ "--hide-prop", "PASSWORD", "--msi-prop", "PASSWORD", "x", "/hide-prop", "KEY" });
    ASSERT_EQ(p.rcExit, kGoesOn);
    EXPECT_STREQ(p.settings.hiddenProperties, "PASSWORD KEY");
    EXPECT_STREQ(p.settings.msiParameters, "PASSWORD=x");

    p = Parse({ "--hide-prop", std::string(4093, 'N'), "--hide-prop", "A" });
    ASSERT_EQ(p.rcExit, kGoesOn);
    EXPECT_EQ(std::string(p.settings.hiddenProperties), std::string(4093, 'N') + " A");
    p = Parse({ "--hide-prop", std::string(4094, 'N'), "--hide-prop", "A" });
    EXPECT_EQ(p.rcExit, 2);
    ASSERT_EQ(p.shown.size(), 1u);
    EXPECT_EQ(p.shown[0].text, "Out of space for the names of hidden properties");
}

TEST(CommandLine, SilentSyntaxErrorsGoThroughTheParserReport)
{
    // The same unknown option without --silent gives a "syntax" message in the table above; the
    // exit code is 2 either way.
    Parsed p = Parse({ "--silent", "--bogus" });
    EXPECT_EQ(p.rcExit, 2);
    ASSERT_EQ(p.shown.size(), 1u);
    EXPECT_EQ(p.shown[0].kind, "report");
}

// Unattended runs bring their silent switch anywhere on the command line:
// a syntax error before it is told on the console all the same, while help
// and version follow the switches before them.
TEST(CommandLine, SilentSwitchAnywhereCountsForSyntaxErrors)
{
    for (const char *psz : { "--silent", "-silent", "/silent", "-s", "/quiet", "/q", "/S", "--quiet" })
    {
        Parsed p = Parse({ "--bogus", psz });
        EXPECT_EQ(p.rcExit, 2) << psz;
        ASSERT_EQ(p.shown.size(), 1u) << psz;
        EXPECT_EQ(p.shown[0].kind, "report") << psz;

        p = Parse({ "--msi-prop", "A B", "1", psz });
        EXPECT_EQ(p.rcExit, 2) << psz;
        ASSERT_EQ(p.shown.size(), 1u) << psz;
        EXPECT_TRUE(p.shown[0].silent) << psz;
    }
    for (const char *psz : { "--help", "--version" })
    {
        Parsed p = Parse({ psz, "--silent" });
        ASSERT_EQ(p.shown.size(), 1u) << psz;
        EXPECT_FALSE(p.shown[0].silent) << psz << " before the switch is a box";
        p = Parse({ "/quiet", psz });
        ASSERT_EQ(p.shown.size(), 1u) << psz;
        EXPECT_TRUE(p.shown[0].silent) << psz << " after the switch is on the console";
    }
    // Only forms the parser takes count; the run itself is silent only by a
    // switch.
    Parsed p = Parse({ "--bogus", "/SILENT" });
    ASSERT_EQ(p.shown.size(), 1u);
    EXPECT_EQ(p.shown[0].kind, "syntax");
    p = Parse({ "--msiparams", "/q" });
    EXPECT_EQ(p.rcExit, 2) << "a silent switch as a value is an error";
    ASSERT_EQ(p.shown.size(), 1u);
    EXPECT_TRUE(p.shown[0].silent);
}

// Where a syntax error goes is decided by the parser's own rules: every
// spelling it takes as the silent switch counts (groups of one-letter
// options too), and a switch that it takes as an option's value does not.
struct AnywhereCase
{
    std::vector<std::string> args;
    bool fConsole;   // the error on the console, else in a box
};

void PrintTo(AnywhereCase const &c, std::ostream *os)
{
    for (auto const &a : c.args)
        *os << a << ' ';
}

class SilentAnywhere : public testing::TestWithParam<AnywhereCase> {};

TEST_P(SilentAnywhere, ByTheParsersRules)
{
    Parsed p = Parse(GetParam().args);
    EXPECT_EQ(p.rcExit, 2);
    ASSERT_FALSE(p.shown.empty());
    EXPECT_EQ(p.shown[0].silent, GetParam().fConsole);
    EXPECT_EQ(p.shown[0].kind, GetParam().fConsole ? "report" : "syntax");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SilentAnywhere,
    testing::Values(
        AnywhereCase{ { "-vs", "--slient" }, true }, AnywhereCase{ { "--slient", "-xs" }, true },
        AnywhereCase{ { "--slient", "-vxs" }, true }, AnywhereCase{ { "--slient", "-sv" }, true },
        AnywhereCase{ { "--slient", "-z", "-s" }, true }, AnywhereCase{ { "--slient", "-m", "A=1", "-s" }, true },
        AnywhereCase{ { "--slient", "--msi-prop", "A", "1", "/S" }, true },
        AnywhereCase{ { "--slient", "/QN" }, true }, AnywhereCase{ { "--slient", "/s" }, true },
        AnywhereCase{ { "--slient", "/QUIET" }, true }, AnywhereCase{ { "--slient", "/log", "/qn" }, false },
        // Values, refused arguments and what follows "--" are no switches.
        AnywhereCase{ { "--slient", "-zs" }, false }, AnywhereCase{ { "--slient", "-zilent" }, false },
        AnywhereCase{ { "--slient", "--", "-s" }, false }, AnywhereCase{ { "--slient", "-ms" }, false },
        AnywhereCase{ { "--slient", "--msiparams=-s" }, false }, AnywhereCase{ { "--slient", "-px" }, false }));

// An option whose value is a silent switch lost its value to it: a syntax
// error, on the console (a silent run was meant), naming the option.
struct SwitchValueCase
{
    std::vector<std::string> args;
    std::string text;
};

void PrintTo(SwitchValueCase const &c, std::ostream *os)
{
    for (auto const &a : c.args)
        *os << a << ' ';
}

class SilentSwitchAsValue : public testing::TestWithParam<SwitchValueCase> {};

TEST_P(SilentSwitchAsValue, IsASyntaxErrorOnTheConsole)
{
    Parsed p = Parse(GetParam().args);
    EXPECT_EQ(p.rcExit, 2);
    ASSERT_EQ(p.shown.size(), 1u);
    EXPECT_EQ(p.shown[0].kind, "syntax");
    EXPECT_TRUE(p.shown[0].silent);
    EXPECT_EQ(p.shown[0].text, GetParam().text);
    EXPECT_STREQ(p.settings.extractionDir, "");
}

std::string SwitchValue(const char *pszOption, const char *pszValue)
{
    return std::string("The value of ") + pszOption + " is '" + pszValue
         + "', a silent switch: give the option its value first";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SilentSwitchAsValue,
    testing::Values(
        SwitchValueCase{ { "--path", "/quiet" }, SwitchValue("--path", "/quiet") },
        SwitchValueCase{ { "-path", "--silent" }, SwitchValue("-path", "--silent") },
        SwitchValueCase{ { "/path", "-silent" }, SwitchValue("/path", "-silent") },
        SwitchValueCase{ { "-p", "-s" }, SwitchValue("--path", "-s") },
        SwitchValueCase{ { "--path=/S" }, SwitchValue("--path", "/S") },
        SwitchValueCase{ { "-p/q" }, SwitchValue("--path", "/q") },
        SwitchValueCase{ { "--msi-log-file", "/q" }, SwitchValue("--msi-log-file", "/q") },
        SwitchValueCase{ { "-msilogfile", "/silent" }, SwitchValue("-msilogfile", "/silent") },
        SwitchValueCase{ { "--log-file", "--quiet" }, SwitchValue("--log-file", "--quiet") },
        SwitchValueCase{ { "/log-file", "/quiet" }, SwitchValue("/log-file", "/quiet") },
        SwitchValueCase{ { "--msiparams", "-xs" }, SwitchValue("--msiparams", "-xs") },
        SwitchValueCase{ { "-m", "/S" }, SwitchValue("--msiparams", "/S") },
        SwitchValueCase{ { "--msi-prop", "/quiet", "1" }, SwitchValue("--msi-prop", "/quiet") },
        SwitchValueCase{ { "--msi-prop", "NOTE", "/quiet" }, SwitchValue("--msi-prop", "/quiet") },
        SwitchValueCase{ { "--hide-prop", "-s" }, SwitchValue("--hide-prop", "-s") },
        SwitchValueCase{ { "/hide-prop", "/silent" }, SwitchValue("/hide-prop", "/silent") },
        // After other options, and with a silent switch of its own.
        SwitchValueCase{ { "--silent", "-x", "--path", "/quiet" }, SwitchValue("--path", "/quiet") }));

// Values that only look like switches are values.
TEST(CommandLine, ValuesThatAreNoSilentSwitch)
{
    for (const char *psz : { "/quietly", "/Silent", "-zilent", "s", "quiet", "--", "-", "/" })
    {
        Parsed p = Parse({ "--msi-prop", "NOTE", psz });
        EXPECT_EQ(p.rcExit, kGoesOn) << psz;
        EXPECT_EQ(std::string(p.settings.msiParameters), std::string("NOTE=") + psz);
    }
}

TEST(CommandLine, ParametersUpTo4095Characters)
{
    std::string fill(4095, 'a');
    Parsed p = Parse({ "--msiparams", fill });
    EXPECT_EQ(p.rcExit, kGoesOn);
    EXPECT_EQ(std::string(p.settings.msiParameters), fill);

    p = Parse({ "--msiparams", fill + "b" });
    EXPECT_EQ(p.rcExit, 2);
    ASSERT_EQ(p.shown.size(), 1u);
    EXPECT_EQ(p.shown[0].text, "Out of space for MSI parameters and properties");

    // The separating space counts too.
    p = Parse({ "--msiparams", std::string(4094, 'a'), "b" });
    EXPECT_EQ(p.rcExit, 2);

    p = Parse({ "--msiparams", std::string(4090, 'a'), "--msi-prop", "B", "1" });
    EXPECT_EQ(p.rcExit, kGoesOn);
    EXPECT_EQ(std::string(p.settings.msiParameters), std::string(4090, 'a') + " B=1");

    p = Parse({ "--msiparams", std::string(4090, 'a'), "--msi-prop", "B", "\"a b\"" });
    EXPECT_EQ(p.rcExit, 2) << "a quoted value that does not fit";
    EXPECT_EQ(std::string(p.settings.msiParameters), std::string(4090, 'a')) << "no partial property is left";
}

// Every setting, one per line, so that a difference names its field.
std::string Describe(RunSettings const &s)
{
    return "silent=" + std::to_string(s.silent) + "\nverbosity=" + std::to_string(s.verbosity)
         + "\nextractOnly=" + std::to_string(s.extractOnly) + "\ninstallCertificate="
         + std::to_string(s.installCertificate) + "\nenableLogging=" + std::to_string(s.enableLogging)
         + "\nignoreReboot=" + std::to_string(s.ignoreReboot) + "\nextractionDir=" + s.extractionDir
         + "\nmsiLogFile=" + s.msiLogFile + "\nlogFile=" + s.logFile + "\nmsiParameters=" + s.msiParameters
         + "\nhiddenProperties=" + s.hiddenProperties + "\npassive=" + std::to_string(s.passive) + "\n";
}

// What a command line without options gives.
RunSettings DefaultSettings()
{
    RunSettings s;
    __builtin_memset(&s, 0, sizeof(s));
    s.installCertificate = true;
    return s;
}

void SetString(char *pszDst, size_t cbDst, std::string const &str)
{
    ASSERT_EQ(RTStrCopySized(pszDst, cbDst, str.c_str()), SUCCESS);
}

// One accepted form of an option, alone on the command line: the settings it
// changes from the defaults (nothing else may change), or the exit code and
// the start of the text it shows.
struct FormCase
{
    std::vector<std::string> args;
    void (*pfnChange)(RunSettings *pExpected);   // null: nothing changes
    int rcExit = kGoesOn;
    const char *pszShownStart = nullptr;
};

void PrintTo(FormCase const &c, std::ostream *os)
{
    for (auto const &a : c.args)
        *os << a << ' ';
}

void SetExtractOnly(RunSettings *p) { p->extractOnly = true; }
void SetSilent(RunSettings *p) { p->silent = true; }
void ClearCertificate(RunSettings *p) { p->installCertificate = false; }
void SetLogging(RunSettings *p) { p->enableLogging = true; }
void SetLogFile(RunSettings *p) { SetString(p->msiLogFile, sizeof(p->msiLogFile), Abs("the.log")); }
void SetRunLogFile(RunSettings *p) { SetString(p->logFile, sizeof(p->logFile), Abs("run.log")); }
void SetPath(RunSettings *p) { SetString(p->extractionDir, sizeof(p->extractionDir), Abs("there")); }
void SetParams(RunSettings *p) { SetString(p->msiParameters, sizeof(p->msiParameters), "A=1"); }
void SetProperty(RunSettings *p) { SetString(p->msiParameters, sizeof(p->msiParameters), "NAME=v"); }
void SetReinstall(RunSettings *p)
{
    SetString(p->msiParameters, sizeof(p->msiParameters), "REINSTALLMODE=vomus REINSTALL=ALL");
}
void SetIgnoreReboot(RunSettings *p) { p->ignoreReboot = true; }
void SetPassive(RunSettings *p) { p->passive = true; }
void SetHidden(RunSettings *p) { SetString(p->hiddenProperties, sizeof(p->hiddenProperties), "PASSWORD"); }
void SetVerbose(RunSettings *p) { p->verbosity = 1; }

const char kVersionText[] = "Version: 7.1.4r1234";
const char kHelpStart[] = "-- Qovolane Installer v7.1.4r1234 --\n";

class OptionForm : public testing::TestWithParam<FormCase> {};

TEST_P(OptionForm, SetsItsOwnSettingAndNothingElse)
{
    FormCase const &c = GetParam();
    RunSettings expected = DefaultSettings();
    if (c.pfnChange)
        c.pfnChange(&expected);
    Parsed p = Parse(c.args);
    EXPECT_EQ(p.rcExit, c.rcExit);
    if (c.pszShownStart)
    {
        ASSERT_EQ(p.shown.size(), 1u);
        EXPECT_EQ(p.shown[0].kind, "info");
        EXPECT_EQ(p.shown[0].text.rfind(c.pszShownStart, 0), 0u) << p.shown[0].text;
        return;   // the settings of a run that ends here do not matter
    }
    EXPECT_TRUE(p.shown.empty()) << p.shown[0].text;
    EXPECT_EQ(Describe(p.settings), Describe(expected));
}

// Every entry of the option table and every one-letter form it gives.
INSTANTIATE_TEST_SUITE_P(
    EveryForm, OptionForm,
    testing::Values(
        FormCase{ { "--extract" }, SetExtractOnly }, FormCase{ { "-extract" }, SetExtractOnly },
        FormCase{ { "/extract" }, SetExtractOnly }, FormCase{ { "-x" }, SetExtractOnly },
        FormCase{ { "--silent" }, SetSilent }, FormCase{ { "-silent" }, SetSilent },
        FormCase{ { "/silent" }, SetSilent }, FormCase{ { "-s" }, SetSilent },
        FormCase{ { "--no-silent-cert" }, ClearCertificate }, FormCase{ { "-no-silent-cert" }, ClearCertificate },
        FormCase{ { "/no-silent-cert" }, ClearCertificate }, FormCase{ { "-c" }, ClearCertificate },
        FormCase{ { "--no-install-timestamp-ca" }, nullptr }, FormCase{ { "-t" }, nullptr },
        FormCase{ { "--force-install-timestamp-ca" }, nullptr }, FormCase{ { "-T" }, nullptr },
        FormCase{ { "--logging" }, SetLogging }, FormCase{ { "-logging" }, SetLogging },
        FormCase{ { "/logging" }, SetLogging }, FormCase{ { "-l" }, SetLogging },
        FormCase{ { "--msi-log-file", "the.log" }, SetLogFile }, FormCase{ { "-msilogfile", "the.log" }, SetLogFile },
        FormCase{ { "--path", "there" }, SetPath }, FormCase{ { "-path", "there" }, SetPath },
        FormCase{ { "/path", "there" }, SetPath }, FormCase{ { "-p", "there" }, SetPath },
        FormCase{ { "--msiparams", "A=1" }, SetParams }, FormCase{ { "-msiparams", "A=1" }, SetParams },
        FormCase{ { "-m", "A=1" }, SetParams },
        FormCase{ { "--msi-prop", "NAME", "v" }, SetProperty }, FormCase{ { "-P", "NAME", "v" }, SetProperty },
        FormCase{ { "--reinstall" }, SetReinstall }, FormCase{ { "-reinstall" }, SetReinstall },
        FormCase{ { "/reinstall" }, SetReinstall }, FormCase{ { "-f" }, SetReinstall },
        FormCase{ { "--ignore-reboot" }, SetIgnoreReboot }, FormCase{ { "-r" }, SetIgnoreReboot },
        FormCase{ { "--verbose" }, SetVerbose }, FormCase{ { "-verbose" }, SetVerbose },
        FormCase{ { "/verbose" }, SetVerbose }, FormCase{ { "-v" }, SetVerbose },
        FormCase{ { "--version" }, nullptr, 0, kVersionText }, FormCase{ { "-version" }, nullptr, 0, kVersionText },
        FormCase{ { "/version" }, nullptr, 0, kVersionText }, FormCase{ { "-V" }, nullptr, 0, kVersionText },
        FormCase{ { "--help" }, nullptr, 0, kHelpStart }, FormCase{ { "-help" }, nullptr, 0, kHelpStart },
        FormCase{ { "/help" }, nullptr, 0, kHelpStart }, FormCase{ { "/?" }, nullptr, 0, kHelpStart },
        FormCase{ { "-h" }, nullptr, 0, kHelpStart }, FormCase{ { "-?" }, nullptr, 0, kHelpStart },
        // The forms other installers use.
        FormCase{ { "/quiet" }, SetSilent }, FormCase{ { "/q" }, SetSilent }, FormCase{ { "/S" }, SetSilent },
        FormCase{ { "--quiet" }, SetSilent }, FormCase{ { "--log-file", "run.log" }, SetRunLogFile },
        FormCase{ { "/log-file", "run.log" }, SetRunLogFile },
        // Properties whose values stay out of the installer's own log.
        FormCase{ { "--hide-prop", "PASSWORD" }, SetHidden }, FormCase{ { "/hide-prop", "PASSWORD" }, SetHidden },
        FormCase{ { "--hide-prop=PASSWORD" }, SetHidden },
        // The switches administrators bring from the Windows Installer; the
        // added slash forms in any case.
        FormCase{ { "/qn" }, SetSilent }, FormCase{ { "/QN" }, SetSilent }, FormCase{ { "/QUIET" }, SetSilent },
        FormCase{ { "/Quiet" }, SetSilent }, FormCase{ { "/Q" }, SetSilent }, FormCase{ { "/s" }, SetSilent },
        FormCase{ { "--passive" }, SetPassive }, FormCase{ { "/passive" }, SetPassive },
        FormCase{ { "/Passive" }, SetPassive }, FormCase{ { "/norestart" }, nullptr },
        FormCase{ { "/NoRestart" }, nullptr }, FormCase{ { "/log", "run.log" }, SetRunLogFile },
        FormCase{ { "/LOG", "run.log" }, SetRunLogFile }, FormCase{ { "/log:run.log" }, SetRunLogFile },
        FormCase{ { "/LOG-FILE", "run.log" }, SetRunLogFile }, FormCase{ { "/l*v", "the.log" }, SetLogFile },
        FormCase{ { "/L*V", "the.log" }, SetLogFile }, FormCase{ { "/Hide-Prop", "PASSWORD" }, SetHidden }));

// The specified forms keep their exact case; only the added ones take any.
TEST(CommandLine, SpecifiedFormsKeepTheirCase)
{
    for (const char *psz : { "--Silent", "-SILENT", "/Silent", "/EXTRACT", "--Passive", "--QUIET", "--Help", "/HELP",
                             "/Version" })
    {
        Parsed p = Parse({ psz });
        EXPECT_EQ(p.rcExit, 2) << psz;
    }
}

// A refused bare argument: the error, then what it could have meant.
struct HintCase
{
    std::vector<std::string> args;
    bool fConsole;
    std::string hint;
};

void PrintTo(HintCase const &c, std::ostream *os)
{
    for (auto const &a : c.args)
        *os << a << ' ';
}

class RefusedArgument : public testing::TestWithParam<HintCase> {};

TEST_P(RefusedArgument, NamesItAndSuggests)
{
    HintCase const &c = GetParam();
    Parsed p = Parse(c.args);
    EXPECT_EQ(p.rcExit, 2);
    if (c.fConsole)
    {
        ASSERT_EQ(p.shown.size(), 2u);
        EXPECT_EQ(p.shown[0].kind, "report");
        EXPECT_EQ(p.shown[1].kind, "syntax");
        EXPECT_TRUE(p.shown[1].silent);
        EXPECT_EQ(p.shown[1].text, c.hint);
        return;
    }
    ASSERT_EQ(p.shown.size(), 1u);
    EXPECT_FALSE(p.shown[0].silent);
    EXPECT_EQ(p.shown[0].text, "Parameter parsing error: INF_GETOPT_NOT_OPTION" + kRefer + "\n\n" + c.hint);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedArgument,
    testing::Values(
        HintCase{ { "/SILENT" }, false, "'/SILENT' is not an option; for a silent run use --silent or /quiet" },
        HintCase{ { "/qb" }, false, "'/qb' is not an option; for a silent run use --silent or /quiet" },
        HintCase{ { "/extrct" }, false, "'/extrct' is not an option; the nearest one is /extract" },
        HintCase{ { "/Reinstal" }, false, "'/Reinstal' is not an option; the nearest one is /reinstall" },
        HintCase{ { "/uninstall-everything" }, false, "'/uninstall-everything' is not an option; -? lists the options" },
        HintCase{ { "INSTALLDIR=C:\\x" }, false,
                  "'INSTALLDIR=C:\\x' is not an option; MSI parameters go after --msiparams" },
        // A silent switch with a value was meant for the run: on the
        // console, and never taken as MSI text.
        HintCase{ { "/quiet=1" }, true, "'/quiet=1' is not an option; for a silent run use --silent or /quiet" },
        HintCase{ { "/S:yes" }, true, "'/S:yes' is not an option; for a silent run use --silent or /quiet" },
        HintCase{ { "--msiparams", "A=1", "/quiet=1" }, true,
                  "'/quiet=1' is not an option; for a silent run use --silent or /quiet" },
        HintCase{ { "/passive=1" }, true, "'/passive=1' is not an option; the nearest one is /passive" },
        HintCase{ { "--silent", "/SILENT" }, true,
                  "'/SILENT' is not an option; for a silent run use --silent or /quiet" }));

// Passive mode counts as silent for where syntax errors go, and for help.
TEST(CommandLine, PassiveShowsNoBoxForSyntaxErrors)
{
    for (const char *psz : { "--passive", "/passive", "/PASSIVE" })
    {
        Parsed p = Parse({ "--slient", psz });
        EXPECT_EQ(p.rcExit, 2) << psz;
        ASSERT_EQ(p.shown.size(), 1u) << psz;
        EXPECT_EQ(p.shown[0].kind, "report") << psz;
        p = Parse({ psz, "--help" });
        ASSERT_EQ(p.shown.size(), 1u) << psz;
        EXPECT_TRUE(p.shown[0].silent) << psz;
        p = Parse({ psz });
        EXPECT_FALSE(p.settings.silent) << psz << " is not silent";
        EXPECT_TRUE(p.settings.passive) << psz;
    }
    Parsed p = Parse({ "--path", "/passive" });
    EXPECT_EQ(p.rcExit, 2);
    ASSERT_EQ(p.shown.size(), 1u);
    EXPECT_EQ(p.shown[0].text, "The value of --path is '/passive', a passive switch: give the option its value first");
}

// The MSI parameter text holds 4095 bytes and its terminator: whatever
// fills it exactly is taken whole, one byte more is refused.
struct RoomCase
{
    const char *pszName;
    std::vector<std::string> args;
    std::string parameters;   // the text when it fits, empty when it must be refused
};

void PrintTo(RoomCase const &c, std::ostream *os)
{
    *os << c.pszName;
}

const std::string kFill4090(4090, 'a');

class MsiParameterRoom : public testing::TestWithParam<RoomCase> {};

TEST_P(MsiParameterRoom, ExactLimit)
{
    RoomCase const &c = GetParam();
    Parsed p = Parse(c.args);
    if (!c.parameters.empty())
    {
        ASSERT_EQ(p.rcExit, kGoesOn) << (p.shown.empty() ? "" : p.shown[0].text);
        EXPECT_EQ(std::string(p.settings.msiParameters), c.parameters);
        EXPECT_EQ(c.parameters.size(), QOVO_MSI_PARAMS_MAX - 1);
        return;
    }
    EXPECT_EQ(p.rcExit, 2);
    ASSERT_EQ(p.shown.size(), 1u);
    EXPECT_EQ(p.shown[0].text, "Out of space for MSI parameters and properties");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MsiParameterRoom,
    testing::Values(
        RoomCase{ "PropertyAloneFits", { "--msi-prop", "N", std::string(4093, 'v') }, "N=" + std::string(4093, 'v') },
        RoomCase{ "PropertyAloneOneOver", { "--msi-prop", "N", std::string(4094, 'v') }, "" },
        RoomCase{ "PropertyAfterParamsFits", { "--msiparams", kFill4090, "--msi-prop", "B", "12" },
                  kFill4090 + " B=12" },
        RoomCase{ "PropertyAfterParamsOneOver", { "--msiparams", std::string(4091, 'a'), "--msi-prop", "B", "12" },
                  "" },
        RoomCase{ "QuotedPropertyFits", { "--msiparams", std::string(4087, 'a'), "--msi-prop", "B", "1 2" },
                  std::string(4087, 'a') + " B=\"1 2\"" },
        RoomCase{ "QuotedPropertyOneOver", { "--msiparams", std::string(4088, 'a'), "--msi-prop", "B", "1 2" }, "" },
        RoomCase{ "DoubledQuoteFits", { "--msiparams", std::string(4087, 'a'), "--msi-prop", "B", "\"2" },
                  std::string(4087, 'a') + " B=\"\"\"2\"" },
        RoomCase{ "DoubledQuoteOneOver", { "--msiparams", std::string(4088, 'a'), "--msi-prop", "B", "\"2" }, "" },
        RoomCase{ "ParamsAloneFits", { "--msiparams", std::string(4095, 'a') }, std::string(4095, 'a') },
        RoomCase{ "ParamsAloneOneOver", { "--msiparams", std::string(4096, 'a') }, "" },
        RoomCase{ "AppendedParamsFit", { "--msiparams", std::string(4093, 'a'), "b" }, std::string(4093, 'a') + " b" },
        RoomCase{ "AppendedParamsOneOver", { "--msiparams", std::string(4094, 'a'), "b" }, "" },
        RoomCase{ "ReinstallFits", { "-m", std::string(4061, 'a'), "--reinstall" },
                  std::string(4061, 'a') + " REINSTALLMODE=vomus REINSTALL=ALL" },
        RoomCase{ "ReinstallOneOver", { "-m", std::string(4062, 'a'), "--reinstall" }, "" }),
    [](testing::TestParamInfo<RoomCase> const &info) { return std::string(info.param.pszName); });

} // namespace
