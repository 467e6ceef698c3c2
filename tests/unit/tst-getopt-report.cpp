/*
 * Checks the one-line messages that RTGetOptReportError prints for parser results, and that it
 * returns RTEXITCODE_SYNTAX. The helper report() points the global RTStdErrStream at a file, makes
 * the call, restores the stream and reads the text back. The first test builds results by hand,
 * and the other two take most of theirs from RTGetOpt on real argument vectors. Status texts are
 * fetched through the %Rrs format and not spelled out, so new wording in the status table does not
 * break the expectations.
 */
#include <gtest/gtest.h>
#include <pryx/err.h>
#include <pryx/getopt.h>
#include <pryx/stream.h>
#include <pryx/strformat.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace
{

// Runs RTGetOptReportError with the standard error stream redirected into a
// file and returns what it printed behind "error: ", checking that it was
// exactly one program-message line.
std::string report(int ch, const RTOPTVALUE &value)
{
    // ctest runs every test as a process of its own, side by side: one file each.
    std::string const strFile = std::string("tst-getopt-report-")
                              + testing::UnitTest::GetInstance()->current_test_info()->name() + ".tmp";
    const char *s_szFile = strFile.c_str();
    PRTSTREAM pStream = nullptr;
    EXPECT_EQ(RTStreamOpen(s_szFile, "wb", &pStream), SUCCESS);
    if (!pStream)
        return "<no stream>";
    // The stream variable is global, so it is put back before anything else can fail or print. The
    // file is closed before it is read, which makes sure that buffered output has reached it.
    PRTSTREAM const pSaved = RTStdErrStream;
    RTStdErrStream = pStream;
    EXPECT_EQ(RTGetOptReportError(ch, &value), RTEXITCODE_SYNTAX);
    RTStdErrStream = pSaved;
    EXPECT_EQ(RTStreamClose(pStream), SUCCESS);

    std::string text;
    if (FILE *pFile = fopen(s_szFile, "rb"))
    {
        char ach[512];
        size_t cb;
        while ((cb = fread(ach, 1, sizeof(ach), pFile)) > 0)
            text.append(ach, cb);
        fclose(pFile);
    }
    remove(s_szFile);

    size_t const off = text.find("error: ");
    EXPECT_NE(off, std::string::npos) << text;
    // The first line feed must also be the last character. For an empty text both sides are npos
    // and this check passes, so it is the check on off that reports a missing message.
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line: " << text;
    if (off == std::string::npos || text.empty() || text.back() != '\n')
        return text;
    // Skips the 7 characters of "error: " and drops the line feed. For "p: error: x\n" the size is
    // 12 and off is 3, so this is substr(10, 1), the "x".
    return text.substr(off + 7, text.size() - off - 8);
}

// The status's short message as the status layer words it.
std::string shortMsg(int rc)
{
    char sz[256];
    RTStrPrintfTrunc(sz, sizeof(sz), "%Rrs", rc);
    return sz;
}

RTOPTVALUE withString(const char *psz)
{
    RTOPTVALUE value;
    // The union is cleared first, so a null psz leaves no stray pointer in the other members for
    // the report to follow.
    memset(&value, 0, sizeof(value));
    value.psz = psz;
    return value;
}

RTOPTVALUE withDef(PCRTOPTDEF pDef)
{
    RTOPTVALUE value;
    memset(&value, 0, sizeof(value));
    value.pDef = pDef;
    return value;
}

} // namespace

TEST(GetOptReport, ResultsWithoutDefinition)
{
    // If both statuses had the same text, a report of the wrong one would still match its expected
    // string.
    ASSERT_NE(shortMsg(ERR_GETOPT_REQUIRED_ARGUMENT_MISSING), shortMsg(ERR_GETOPT_INDEX_MISSING));
    // A positive result is shown as a letter when it is a visible ASCII character, which the rows
    // for '!' and '~' mark at both ends. The blank, 127, 1 and 1000 are shown as decimal and
    // hexadecimal numbers.
    struct
    {
        int ch;
        const char *psz;
        std::string expected;
    } const s_aCases[] = {
        {INF_GETOPT_NOT_OPTION, "stray", "Invalid parameter: stray"},
        {ERR_GETOPT_UNKNOWN_OPTION, "--bogus", "Unknown option: '--bogus'"},
        {'x', nullptr, "Unhandled option: -x"},
        {'!', nullptr, "Unhandled option: -!"},
        {'~', nullptr, "Unhandled option: -~"},
        {' ', nullptr, "Unhandled option: 32 (0x20)"},
        {127, nullptr, "Unhandled option: 127 (0x7f)"},
        {1, nullptr, "Unhandled option: 1 (0x1)"},
        {1000, nullptr, "Unhandled option: 1000 (0x3e8)"},
        {ERR_GETOPT_REQUIRED_ARGUMENT_MISSING, nullptr, shortMsg(ERR_GETOPT_REQUIRED_ARGUMENT_MISSING)},
        {ERR_GETOPT_INVALID_ARGUMENT_FORMAT, nullptr, shortMsg(ERR_GETOPT_INVALID_ARGUMENT_FORMAT)},
        {ERR_INVALID_UTF8, nullptr, shortMsg(ERR_INVALID_UTF8)},
        {SUCCESS, nullptr, shortMsg(SUCCESS)},
    };
    for (const auto &c : s_aCases)
    {
        SCOPED_TRACE(c.ch);
        EXPECT_EQ(report(c.ch, withString(c.psz)), c.expected);
    }
}

TEST(GetOptReport, ResultsAfterAMatch)
{
    // Type 12 is not a value type the converter knows, so "--odd=1" ends in ERR_INTERNAL_ERROR.
    // The table is static because results carry pointers to its entries.
    static const RTOPTDEF s_aDefs[] = {
        {"--path", 'p', RTOPT_REQ_STRING},
        {"--count", 'n', RTOPT_REQ_UINT8},
        {"--disk", 'd', RTOPT_REQ_UINT32 | RTOPT_FLAG_INDEX},
        {"--odd", 'o', 12},
    };
    // Where a value was read but did not fit, the message quotes the value; otherwise it names the
    // option. For a bad index the quoted text starts behind the option name, as in
    // '99999999999=1'.
    struct
    {
        const char *pszArg;
        const char *pszNext;
        std::string expected;
    } const s_aCases[] = {
        {"--path", nullptr, "--path: " + shortMsg(ERR_GETOPT_REQUIRED_ARGUMENT_MISSING)},
        {"--count", "256", "The value given '256' has an invalid format."},
        {"-n0x1FF", nullptr, "The value given '0x1FF' has an invalid format."},
        {"--disk", "1", "--disk: " + shortMsg(ERR_GETOPT_INDEX_MISSING)},
        {"--disk99999999999=1", nullptr, "The value given '99999999999=1' has an invalid format."},
        {"--odd=1", nullptr, "--odd: " + shortMsg(ERR_INTERNAL_ERROR)},
    };
    for (const auto &c : s_aCases)
    {
        SCOPED_TRACE(c.pszArg);
        char szProg[] = "prog";
        std::string arg(c.pszArg), next(c.pszNext ? c.pszNext : "");
        char *apszArgs[] = {szProg, arg.data(), next.data(), nullptr};
        RTOPTSTATE state;
        // Without a next argument the count is 2, so the empty string in the third slot stays out
        // of the parser's sight.
        ASSERT_EQ(RTGetOptInit(&state, c.pszNext ? 3 : 2, apszArgs, s_aDefs, RT_ELEMENTS(s_aDefs), 1, 0), SUCCESS);
        RTOPTVALUE value;
        int rc = RTGetOpt(&state, &value);
        ASSERT_LT(rc, 0);
        EXPECT_EQ(report(rc, value), c.expected);
    }

    // What an option without a value leaves in the union is reported as unhandled.
    EXPECT_EQ(report('p', withDef(&s_aDefs[0])), "Unhandled option: -p");
}

TEST(GetOptReport, InstallerSilentModeMessages)
{
    // The results that the installer hands over in silent mode, taken from the parser itself.
    static const RTOPTDEF s_aDefs[] = {
        {"--extract", 'x', RTOPT_REQ_NOTHING},
        {"--msi-log-file", 1000, RTOPT_REQ_STRING},
    };
    struct
    {
        const char *pszArg;
        std::string expected;
    } const s_aCases[] = {
        {"/unknown", "Invalid parameter: /unknown"},
        {"--unknown", "Unknown option: '--unknown'"},
        {"-xq", ""},
        {"--msi-log-file", "--msi-log-file: " + shortMsg(ERR_GETOPT_REQUIRED_ARGUMENT_MISSING)},
    };
    for (const auto &c : s_aCases)
    {
        SCOPED_TRACE(c.pszArg);
        char szProg[] = "prog";
        std::string arg(c.pszArg);
        char *apszArgs[] = {szProg, arg.data(), nullptr};
        RTOPTSTATE state;
        ASSERT_EQ(RTGetOptInit(&state, 2, apszArgs, s_aDefs, RT_ELEMENTS(s_aDefs), 1, 0), SUCCESS);
        RTOPTVALUE value;
        int rc = RTGetOpt(&state, &value);
        // An empty expected text marks the row "-xq", which gives two results from one argument
        // and so needs two calls and two reports.
        if (c.expected.empty())
        {
            // The letter after a known one in a group is named alone.
            ASSERT_EQ(rc, 'x');
            EXPECT_EQ(report(rc, value), "Unhandled option: -x");
            rc = RTGetOpt(&state, &value);
            EXPECT_EQ(report(rc, value), "Unknown option: 'q'");
            continue;
        }
        EXPECT_EQ(report(rc, value), c.expected);
    }
}
