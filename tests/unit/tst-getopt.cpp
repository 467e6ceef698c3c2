#include <gtest/gtest.h>
#include <pryx/err.h>
#include <pryx/getopt.h>

// The stub's own option table, which most cases here parse with.
#include "QovoStubOptions.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// A writable argument vector whose strings outlive the parser state; the
// parser reorders the pointers, never the strings.
class Args
{
public:
    // Works in two passes because a growing m_store moves its strings, and short ones keep their
    // text inside the string object. Pointers taken during the first pass could be left dangling,
    // so they are collected once the vector has its final size.
    Args(std::initializer_list<const char *> args)
    {
        for (const char *psz : args)
            m_store.emplace_back(psz);
        for (std::string &str : m_store)
            m_ptrs.push_back(str.data());
        // Ends the vector with a null pointer, as argv has it in main(). count() leaves it out.
        m_ptrs.push_back(nullptr);
    }
    int count() const { return (int)m_store.size(); }
    char **argv() { return m_ptrs.data(); }
    // Reads through m_ptrs and not m_store, so it shows the order the parser has left behind, with
    // the program name first.
    std::vector<std::string> order() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < count(); i++)
            out.emplace_back(m_ptrs[i]);
        return out;
    }

private:
    // m_ptrs points into these strings. A copied Args would still point into the strings of its
    // source, so objects of this class are built in place or moved.
    std::vector<std::string> m_store;
    std::vector<char *> m_ptrs;
};

// One parser result as a comparable value: the result code and the text the
// caller would use (string value, non-option, culprit), or "" otherwise.
struct Item
{
    // An option id, INF_GETOPT_NOT_OPTION, 0 for the end, or a negative error status.
    int rc;
    std::string text;
    // Compares the text by content, so an Item does not show whether a string still points into
    // the argument vector. Tests that care about that compare pointers themselves.
    bool operator==(const Item &o) const { return rc == o.rc && text == o.text; }
};

void PrintTo(const Item &item, std::ostream *os)
{
    *os << "{" << item.rc << ", \"" << item.text << "\"}";
}

// Whether a result's union carries a string, given the option's value type.
bool hasString(int rc, const RTOPTVALUE &value, PCRTOPTDEF pDefAtCall)
{
    // These two results carry psz without any definition: the argument itself, or the part of it
    // that was not understood.
    if (rc == INF_GETOPT_NOT_OPTION || rc == ERR_GETOPT_UNKNOWN_OPTION)
        return true;
    // The test for a positive result comes first because an error may leave a definition or a
    // BadValue in the union, and psz would then be read from something else.
    return rc > 0 && pDefAtCall && (pDefAtCall->fFlags & RTOPT_REQ_MASK) == RTOPT_REQ_STRING;
}

// Runs the parser over args to the end (or the first error) and records the
// items. The installer's loop shape: stop at 0 or any negative result.
std::vector<Item> parseAll(Args &args, const RTOPTDEF *paOptions, size_t cOptions, uint32_t fFlags = 0,
                           int iFirst = 1)
{
    RTOPTSTATE state;
    // EXPECT is used because the ASSERT macros return without a value, which does not compile in a
    // function that returns a vector.
    EXPECT_EQ(RTGetOptInit(&state, args.count(), args.argv(), paOptions, cOptions, iFirst, fFlags), SUCCESS);
    std::vector<Item> items;
    // The limit of 100 results ends the loop even if the parser should never come to 0 or an
    // error. The lists in the tests are far shorter, so such a run fails by comparison and does
    // not hang.
    for (int guard = 0; guard < 100; guard++)
    {
        RTOPTVALUE value;
        int rc = RTGetOpt(&state, &value);
        Item item{rc, ""};
        // RTGetOpt leaves the matched definition in state.pDef, which tells how to read the union.
        // The installer's ids alone would not do for other tables, where the same letter may stand
        // for another value type.
        if (hasString(rc, value, state.pDef))
            item.text = value.psz ? value.psz : "<null>";
        items.push_back(item);
        // The 0 or the error is already stored at this point, so a complete list ends with the
        // result that stopped the parser.
        if (rc <= 0)
            break;
    }
    return items;
}

std::vector<Item> parseInstaller(Args &args, uint32_t fFlags = 0)
{
    return parseAll(args, g_aQovoOptions, RT_ELEMENTS(g_aQovoOptions), fFlags);
}

} // namespace

TEST(GetOptInit, FlagsAndInitialState)
{
    Args args{"prog", "a"};
    RTOPTSTATE state;
    EXPECT_EQ(RTGetOptInit(&state, args.count(), args.argv(), g_aQovoOptions, 36, 1, 4), ERR_INVALID_PARAMETER);
    EXPECT_EQ(RTGetOptInit(&state, args.count(), args.argv(), g_aQovoOptions, 36, 1, 0x80000000u),
              ERR_INVALID_PARAMETER);
    ASSERT_EQ(RTGetOptInit(&state, args.count(), args.argv(), g_aQovoOptions, 36, 1,
                           RTOPTINIT_FLAGS_OPTS_FIRST | RTOPTINIT_FLAGS_NO_STD_OPTS),
              SUCCESS);
    EXPECT_EQ(state.iNext, 1);
    EXPECT_EQ(state.papszArgs, args.argv());
    EXPECT_EQ(state.cArgs, 2);
    EXPECT_EQ(state.paOptions, g_aQovoOptions);
    EXPECT_EQ(state.cOptions, 36u);
    EXPECT_EQ(state.pszNextShort, nullptr);
    EXPECT_EQ(state.pDef, nullptr);
    EXPECT_EQ(state.uIndex, UINT32_MAX);
    EXPECT_EQ(state.cNonOptions, 0);
}

TEST(GetOptInit, FirstIndexAtOrBeyondTheEndGivesNothing)
{
    Args args{"prog", "-x"};
    EXPECT_EQ(parseAll(args, g_aQovoOptions, 36, 0, 2), (std::vector<Item>{{0, ""}}));
    EXPECT_EQ(parseAll(args, g_aQovoOptions, 36, 0, 7), (std::vector<Item>{{0, ""}}));
    Args none{"prog"};
    EXPECT_EQ(parseInstaller(none), (std::vector<Item>{{0, ""}}));
}

TEST(GetOptInstaller, EveryTableEntryMatchesItsOwnName)
{
    for (size_t i = 0; i < g_cQovoOwnOptions; i++)
    {
        const RTOPTDEF &def = g_aQovoOptions[i];
        SCOPED_TRACE(def.pszLong);
        bool const fValue = (def.fFlags & RTOPT_REQ_MASK) == RTOPT_REQ_STRING;
        Args args = fValue ? Args{"prog", def.pszLong, "val"} : Args{"prog", def.pszLong};
        RTOPTSTATE state;
        ASSERT_EQ(RTGetOptInit(&state, args.count(), args.argv(), g_aQovoOptions, 36, 1, 0), SUCCESS);
        RTOPTVALUE value;
        EXPECT_EQ(RTGetOpt(&state, &value), def.iShort);
        ASSERT_NE(state.pDef, nullptr);
        // The first entry with that name is the one matched.
        EXPECT_STREQ(state.pDef->pszLong, def.pszLong);
        EXPECT_EQ(state.pDef, &def);
        if (fValue)
        {
            EXPECT_STREQ(value.psz, "val");
        }
        else
        {
            EXPECT_EQ(value.pDef, &def);
        }
        EXPECT_EQ(state.uIndex, UINT32_MAX);
        EXPECT_EQ(RTGetOpt(&state, &value), 0);
    }
}

TEST(GetOptInstaller, ShortFormsAndHelp)
{
    struct
    {
        const char *pszArg;
        int rc;
        const char *pszMatchedLong; // long name of the definition that answered
    } const s_aCases[] = {
        {"-x", 'x', "--extract"},
        {"-s", 's', "--silent"},
        {"-c", 'c', "--no-silent-cert"},
        {"-l", 'l', "--logging"},
        {"-f", 'f', "--reinstall"},
        {"-r", 'r', "--ignore-reboot"},
        {"-v", 'v', "--verbose"},
        {"-V", 'V', "--version"},
        {"-h", 'h', "--help"},
        {"-t", 't', "--no-install-timestamp-ca"},
        {"-T", 'T', "--force-install-timestamp-ca"},
        {"/?", 'h', "/?"},
        {"/help", 'h', "/help"},
        {"-help", 'h', "-help"},
        {"-version", 'V', "-version"},
    };
    for (const auto &c : s_aCases)
    {
        SCOPED_TRACE(c.pszArg);
        Args args{"prog", c.pszArg};
        RTOPTSTATE state;
        ASSERT_EQ(RTGetOptInit(&state, args.count(), args.argv(), g_aQovoOptions, 36, 1, 0), SUCCESS);
        RTOPTVALUE value;
        EXPECT_EQ(RTGetOpt(&state, &value), c.rc);
        ASSERT_NE(value.pDef, nullptr);
        EXPECT_STREQ(value.pDef->pszLong, c.pszMatchedLong);
        // Only "-?" falls back to the built-ins; everything else is the caller's own entry.
        EXPECT_GE(value.pDef, &g_aQovoOptions[0]);
        EXPECT_LT(value.pDef, &g_aQovoOptions[36]);
    }

    // "-?" has no entry of its own: the built-in "--help" answers it.
    Args args{"prog", "-?"};
    RTOPTSTATE state;
    ASSERT_EQ(RTGetOptInit(&state, args.count(), args.argv(), g_aQovoOptions, 36, 1, 0), SUCCESS);
    RTOPTVALUE value;
    EXPECT_EQ(RTGetOpt(&state, &value), 'h');
    ASSERT_NE(value.pDef, nullptr);
    EXPECT_STREQ(value.pDef->pszLong, "--help");
    EXPECT_TRUE(value.pDef < &g_aQovoOptions[0] || value.pDef >= &g_aQovoOptions[36]);
}

// A long name must match in full and be followed by the end of the argument, or by '=' or ':' if
// it takes a value. If no name matches, one leading dash may still introduce letters, which is why
// "-EXTRACT" fails on its E while "-msi-prop" is read as the letter m. A slash does not introduce
// letters, so "/x" is a plain argument.
TEST(GetOptInstaller, CaseMattersAndSlashIsPlainText)
{
    struct
    {
        const char *pszArg;
        Item expected;
    } const s_aCases[] = {
        {"/EXTRACT", {INF_GETOPT_NOT_OPTION, "/EXTRACT"}},
        {"--EXTRACT", {ERR_GETOPT_UNKNOWN_OPTION, "--EXTRACT"}},
        {"-EXTRACT", {ERR_GETOPT_UNKNOWN_OPTION, "-EXTRACT"}},
        {"/x", {INF_GETOPT_NOT_OPTION, "/x"}},
        {"/msiparams", {INF_GETOPT_NOT_OPTION, "/msiparams"}},
        // Not the long option but the letter m with the value "si-prop".
        {"-msi-prop", {'m', "si-prop"}},
        {"--extractx", {ERR_GETOPT_UNKNOWN_OPTION, "--extractx"}},
        {"--pathVALUE", {ERR_GETOPT_UNKNOWN_OPTION, "--pathVALUE"}},
        {"-", {ERR_GETOPT_UNKNOWN_OPTION, "-"}},
        {"-q", {ERR_GETOPT_UNKNOWN_OPTION, "-q"}},
        {"-1", {ERR_GETOPT_UNKNOWN_OPTION, "-1"}},
        {"", {INF_GETOPT_NOT_OPTION, ""}},
        {"PROP=1", {INF_GETOPT_NOT_OPTION, "PROP=1"}},
    };
    for (const auto &c : s_aCases)
    {
        SCOPED_TRACE(c.pszArg);
        Args args{"prog", c.pszArg};
        std::vector<Item> items = parseInstaller(args);
        ASSERT_FALSE(items.empty());
        // The first result is compared and the rest left alone, because some rows stop at an error
        // and others go on to 0.
        EXPECT_EQ(items[0], c.expected);
    }
}

// A group is handed out one letter for each call, and the position is kept in the state between
// calls. An unknown letter is reported with the rest of its group and without the dash: "-xqs"
// gives x and then "qs". A lone "-q" is reported whole, because nothing of it had been accepted
// yet.
TEST(GetOptInstaller, GroupsOfShortOptions)
{
    struct
    {
        std::initializer_list<const char *> args;
        std::vector<Item> expected;
    } const s_aCases[] = {
        {{"prog", "-xs", "-l"}, {{'x', ""}, {'s', ""}, {'l', ""}, {0, ""}}},
        {{"prog", "-xq", "-l"}, {{'x', ""}, {ERR_GETOPT_UNKNOWN_OPTION, "q"}}},
        {{"prog", "-xqs"}, {{'x', ""}, {ERR_GETOPT_UNKNOWN_OPTION, "qs"}}},
        {{"prog", "-xsvv", "a"}, {{'x', ""}, {'s', ""}, {'v', ""}, {'v', ""}, {INF_GETOPT_NOT_OPTION, "a"}, {0, ""}}},
        // A value option inside a group takes the rest of the group, else the next argument.
        {{"prog", "-xpC:\\dir", "-s"}, {{'x', ""}, {'p', "C:\\dir"}, {'s', ""}, {0, ""}}},
        {{"prog", "-xp=dir", "-s"}, {{'x', ""}, {'p', "dir"}, {'s', ""}, {0, ""}}},
        {{"prog", "-xp", "dir", "-s"}, {{'x', ""}, {'p', "dir"}, {'s', ""}, {0, ""}}},
        {{"prog", "-xp", "-s"}, {{'x', ""}, {'p', "-s"}, {0, ""}}},
        {{"prog", "-xp"}, {{'x', ""}, {ERR_GETOPT_REQUIRED_ARGUMENT_MISSING, ""}}},
        {{"prog", "-px"}, {{'p', "x"}, {0, ""}}},
        // '?' inside a group reaches the built-in help as well.
        {{"prog", "-x?"}, {{'x', ""}, {'h', ""}, {0, ""}}},
        // Bytes of 0x80 and up are never short options.
        {{"prog", "-x\xc3\xa9"}, {{'x', ""}, {ERR_GETOPT_UNKNOWN_OPTION, "\xc3\xa9"}}},
    };
    for (const auto &c : s_aCases)
    {
        Args args(c.args);
        SCOPED_TRACE(args.order()[1]);
        EXPECT_EQ(parseInstaller(args), c.expected);
    }
}

TEST(GetOptInstaller, StringValues)
{
    struct
    {
        std::initializer_list<const char *> args;
        std::vector<Item> expected;
    } const s_aCases[] = {
        {{"prog", "--path", "-x"}, {{'p', "-x"}, {0, ""}}},
        {{"prog", "--path", "--"}, {{'p', "--"}, {0, ""}}},
        {{"prog", "--path"}, {{ERR_GETOPT_REQUIRED_ARGUMENT_MISSING, ""}}},
        {{"prog", "--path="}, {{'p', ""}, {0, ""}}},
        {{"prog", "--path=", "x"}, {{'p', ""}, {INF_GETOPT_NOT_OPTION, "x"}, {0, ""}}},
        {{"prog", "--path:C:\\x"}, {{'p', "C:\\x"}, {0, ""}}},
        {{"prog", "--path==a"}, {{'p', "=a"}, {0, ""}}},
        {{"prog", "--path", ""}, {{'p', ""}, {0, ""}}},
        {{"prog", "-path", "C:\\Program Files\\Q"}, {{'p', "C:\\Program Files\\Q"}, {0, ""}}},
        {{"prog", "/path", "d"}, {{'p', "d"}, {0, ""}}},
        {{"prog", "-p", "d"}, {{'p', "d"}, {0, ""}}},
        {{"prog", "-pd"}, {{'p', "d"}, {0, ""}}},
        {{"prog", "-p:d"}, {{'p', "d"}, {0, ""}}},
        {{"prog", "-p=d"}, {{'p', "d"}, {0, ""}}},
        {{"prog", "-p"}, {{ERR_GETOPT_REQUIRED_ARGUMENT_MISSING, ""}}},
        // "-pathfoo" is not the long option but the letter p with the value "athfoo".
        {{"prog", "-pathfoo"}, {{'p', "athfoo"}, {0, ""}}},
        {{"prog", "--msi-log-file", "l.txt"}, {{QOVO_OPT_MSI_LOG_FILE, "l.txt"}, {0, ""}}},
        {{"prog", "-msilogfile=l.txt"}, {{QOVO_OPT_MSI_LOG_FILE, "l.txt"}, {0, ""}}},
        {{"prog", "--msiparams", "A=\"b c\"", "B=1"}, {{'m', "A=\"b c\""}, {INF_GETOPT_NOT_OPTION, "B=1"}, {0, ""}}},
        {{"prog", "-m", "X"}, {{'m', "X"}, {0, ""}}},
    };
    for (const auto &c : s_aCases)
    {
        Args args(c.args);
        SCOPED_TRACE(testing::PrintToString(args.order()));
        EXPECT_EQ(parseInstaller(args), c.expected);
    }
}

TEST(GetOptInstaller, FullCommandLineInOrder)
{
    Args args{"C:\\setup.exe", "--silent", "-x", "--msiparams", "A=1", "B=2", "--path", "C:\\t", "/reinstall",
              "-msilogfile", "C:\\l.txt", "--ignore-reboot", "--no-install-timestamp-ca",
              "--force-install-timestamp-ca", "-verbose", "/verbose", "--logging", "/no-silent-cert"};
    EXPECT_EQ(parseInstaller(args),
              (std::vector<Item>{{'s', ""}, {'x', ""}, {'m', "A=1"}, {INF_GETOPT_NOT_OPTION, "B=2"}, {'p', "C:\\t"},
                                 {'f', ""}, {QOVO_OPT_MSI_LOG_FILE, "C:\\l.txt"}, {'r', ""}, {'t', ""}, {'T', ""}, {'v', ""},
                                 {'v', ""}, {'l', ""}, {'c', ""}, {0, ""}}));
    // Without OPTS_FIRST nothing is reordered.
    EXPECT_EQ(args.order()[4], "A=1");
    EXPECT_EQ(args.order()[5], "B=2");
}

TEST(GetOptInstaller, HelpComesBackBeforeLaterGarbage)
{
    Args args{"prog", "--help", "--bogus", "-q"};
    std::vector<Item> items = parseInstaller(args);
    ASSERT_FALSE(items.empty());
    // Each call looks no further than it has to, so the unknown "--bogus" behind "--help" has no
    // effect yet. A caller that acts on 'h' at once can show its help text despite later mistakes.
    EXPECT_EQ(items[0], (Item{'h', ""}));
}

TEST(GetOptInstaller, MsiPropTakesASecondValue)
{
    struct
    {
        std::initializer_list<const char *> args;
        int rcNext;
        const char *pszName;
        const char *pszValue;
    } const s_aCases[] = {
        {{"prog", "--msi-prop", "INSTALLDIR", "C:\\a b"}, SUCCESS, "INSTALLDIR", "C:\\a b"},
        {{"prog", "--msi-prop", "A", "1"}, SUCCESS, "A", "1"},
        {{"prog", "--msi-prop", "A", "--silent"}, SUCCESS, "A", "--silent"},
        {{"prog", "--msi-prop=A", "1"}, SUCCESS, "A", "1"},
        {{"prog", "--msi-prop", "", ""}, SUCCESS, "", ""},
        {{"prog", "--msi-prop", "A"}, ERR_GETOPT_REQUIRED_ARGUMENT_MISSING, "A", nullptr},
    };
    for (const auto &c : s_aCases)
    {
        Args args(c.args);
        SCOPED_TRACE(testing::PrintToString(args.order()));
        RTOPTSTATE state;
        ASSERT_EQ(RTGetOptInit(&state, args.count(), args.argv(), g_aQovoOptions, 36, 1, 0), SUCCESS);
        RTOPTVALUE value;
        ASSERT_EQ(RTGetOpt(&state, &value), 'P');
        EXPECT_STREQ(value.psz, c.pszName);
        EXPECT_EQ(RTGetOptNextValue(&state, &value, RTOPT_REQ_STRING), c.rcNext);
        if (c.pszValue)
        {
            EXPECT_STREQ(value.psz, c.pszValue);
            EXPECT_EQ(RTGetOpt(&state, &value), 0);
        }
    }

    // The value argument is consumed: parsing goes on behind it.
    Args args{"prog", "--msi-prop", "A", "1", "-s"};
    RTOPTSTATE state;
    ASSERT_EQ(RTGetOptInit(&state, args.count(), args.argv(), g_aQovoOptions, 36, 1, 0), SUCCESS);
    RTOPTVALUE value;
    ASSERT_EQ(RTGetOpt(&state, &value), 'P');
    ASSERT_EQ(RTGetOptNextValue(&state, &value, RTOPT_REQ_STRING), SUCCESS);
    EXPECT_EQ(RTGetOpt(&state, &value), 's');
    EXPECT_EQ(RTGetOpt(&state, &value), 0);
}

// The first "--" is swallowed and switches the parser to plain arguments for good. A second "--"
// is therefore returned like any other text, and "-x" behind the terminator is no longer an
// option.
TEST(GetOpt, DoubleDashEndsTheOptions)
{
    struct
    {
        std::initializer_list<const char *> args;
        std::vector<Item> expected;
    } const s_aCases[] = {
        {{"prog", "-x", "--", "--silent", "-x", "--", "a"},
         {{'x', ""},
          {INF_GETOPT_NOT_OPTION, "--silent"},
          {INF_GETOPT_NOT_OPTION, "-x"},
          {INF_GETOPT_NOT_OPTION, "--"},
          {INF_GETOPT_NOT_OPTION, "a"},
          {0, ""}}},
        {{"prog", "--"}, {{0, ""}}},
        // Either dash may be a Unicode dash.
        {{"prog", "\xe2\x80\x90\xe2\x80\x90", "-s"}, {{INF_GETOPT_NOT_OPTION, "-s"}, {0, ""}}},
        {{"prog", "-\xe2\x80\x94", "-s"}, {{INF_GETOPT_NOT_OPTION, "-s"}, {0, ""}}},
        {{"prog", "\xef\xbc\x8d-", "-s"}, {{INF_GETOPT_NOT_OPTION, "-s"}, {0, ""}}},
        // Three dashes are no terminator.
        {{"prog", "---", "-s"}, {{ERR_GETOPT_UNKNOWN_OPTION, "---"}}},
    };
    for (const auto &c : s_aCases)
    {
        Args args(c.args);
        SCOPED_TRACE(testing::PrintToString(args.order()));
        EXPECT_EQ(parseInstaller(args), c.expected);
    }
}

TEST(GetOpt, UnicodeDashes)
{
    static const char *const s_apszDashes[] = {
        "-",
        "\xe2\x80\x90", // U+2010
        "\xe2\x80\x91", // U+2011
        "\xe2\x80\x92", // U+2012
        "\xe2\x80\x93", // U+2013
        "\xe2\x80\x94", // U+2014
        "\xe2\x88\x92", // U+2212
        "\xef\xb9\x98", // U+FE58
        "\xef\xb9\xa3", // U+FE63
        "\xef\xbc\x8d", // U+FF0D
    };
    for (const char *pszDash : s_apszDashes)
    {
        std::string const dash(pszDash);
        SCOPED_TRACE(dash);
        std::string const longPath = dash + dash + "path";
        std::string const longMixed = dash + "-msi" + dash + "log" + "-file";
        std::string const slashed = dash + "no" + dash + "silent" + dash + "cert";
        std::string const shortGroup = dash + "xs";
        std::string const help = dash + dash + "help";
        Args args{"prog", longPath.c_str(), "d", longMixed.c_str(), "l", slashed.c_str(), shortGroup.c_str(),
                  help.c_str()};
        EXPECT_EQ(parseInstaller(args), (std::vector<Item>{{'p', "d"},
                                                           {QOVO_OPT_MSI_LOG_FILE, "l"},
                                                           {'c', ""},
                                                           {'x', ""},
                                                           {'s', ""},
                                                           {'h', ""},
                                                           {0, ""}}));
    }

    // The built-in names also accept them when the table does not have the option.
    static const RTOPTDEF s_aNone[] = {{"--other", 'o', RTOPT_REQ_NOTHING}};
    Args args{"prog", "\xe2\x80\x93\xe2\x80\x93version", "\xe2\x80\x93help"};
    EXPECT_EQ(parseAll(args, s_aNone, 1), (std::vector<Item>{{'V', ""}, {'h', ""}, {0, ""}}));

    // A dash that is not one of them does not make an option; neither does a
    // Unicode dash in the table's name match an ASCII dash in the argument.
    static const char s_szTilde[] = "\xe2\x81\x93\xe2\x81\x93path"; // U+2053 swung dash
    Args other{"prog", s_szTilde};
    EXPECT_EQ(parseInstaller(other), (std::vector<Item>{{INF_GETOPT_NOT_OPTION, s_szTilde}, {0, ""}}));
    static const RTOPTDEF s_aUnicodeName[] = {{"\xe2\x80\x90z", 'z', RTOPT_REQ_NOTHING}};
    Args ascii{"prog", "-z"};
    EXPECT_EQ(parseAll(ascii, s_aUnicodeName, 1), (std::vector<Item>{{'z', ""}, {0, ""}}));
    Args asciiLong{"prog", "-zz"};
    EXPECT_EQ(parseAll(asciiLong, s_aUnicodeName, 1),
              (std::vector<Item>{{'z', ""}, {'z', ""}, {0, ""}}));
}

TEST(GetOpt, UnknownUnicodeDashArgumentDependsOnOptsFirst)
{
    // The ASCII test of an unknown option only looks at the first byte, the
    // OPTS_FIRST test at the first code point.
    Args plain{"prog", "\xe2\x80\x90zzz"};
    // The first byte is 0xE2 and not '-', so without reordering the argument passes as a
    // non-option and parsing goes on to the end.
    EXPECT_EQ(parseInstaller(plain), (std::vector<Item>{{INF_GETOPT_NOT_OPTION, "\xe2\x80\x90zzz"}, {0, ""}}));
    Args first{"prog", "\xe2\x80\x90zzz"};
    // With OPTS_FIRST the same argument counts as an option, because its first code point is a
    // dash, and so it is unknown and ends the parsing. A caller that turns the flag on must expect
    // this change.
    EXPECT_EQ(parseInstaller(first, RTOPTINIT_FLAGS_OPTS_FIRST),
              (std::vector<Item>{{ERR_GETOPT_UNKNOWN_OPTION, "\xe2\x80\x90zzz"}}));
    Args lone{"prog", "\xe2\x80\x90"};
    // A lone dash follows the same split. The ASCII "-" is an unknown option in both modes, since
    // its first byte already is the dash.
    EXPECT_EQ(parseInstaller(lone), (std::vector<Item>{{INF_GETOPT_NOT_OPTION, "\xe2\x80\x90"}, {0, ""}}));
    Args loneFirst{"prog", "\xe2\x80\x90"};
    EXPECT_EQ(parseInstaller(loneFirst, RTOPTINIT_FLAGS_OPTS_FIRST),
              (std::vector<Item>{{ERR_GETOPT_UNKNOWN_OPTION, "\xe2\x80\x90"}}));
}

TEST(GetOpt, InvalidUtf8InAnArgument)
{
    struct
    {
        const char *pszArg;
        int rc;
    } const s_aCases[] = {
        {"\xff", ERR_INVALID_UTF8},
        {"\xc0\x80", ERR_INVALID_UTF8},
        {"\xe2\x80", ERR_INVALID_UTF8},
        {"\xed\xa0\x80-x", ERR_SURROGATE_CODE_POINT},
        {"\xef\xbf\xbe", ERR_NONCHARACTER_CODE_POINT},
    };
    for (const auto &c : s_aCases)
    {
        Args args{"prog", c.pszArg};
        RTOPTSTATE state;
        ASSERT_EQ(RTGetOptInit(&state, args.count(), args.argv(), g_aQovoOptions, 36, 1, 0), SUCCESS);
        RTOPTVALUE value;
        EXPECT_EQ(RTGetOpt(&state, &value), c.rc);
        EXPECT_EQ(value.pDef, nullptr);
    }
    // Only the first code point is decoded; the rest of a non-option is the caller's business.
    Args tail{"prog", "a\xff"};
    EXPECT_EQ(parseInstaller(tail), (std::vector<Item>{{INF_GETOPT_NOT_OPTION, "a\xff"}, {0, ""}}));
}

// With OPTS_FIRST a non-option is held back, and a later option is moved in front of it together
// with its value. For "a -x b -s" the vector becomes "-x a b -s" and then "-x -s a b", after which
// a and b are returned. The order among the options and among the non-options does not change.
TEST(GetOpt, OptsFirstReordersTheVector)
{
    struct
    {
        std::initializer_list<const char *> args;
        std::vector<Item> expected;
        // The vector after the run, program name included. It also covers runs that stop early: a
        // missing value is reported after the option was moved ("--path a"), while an unknown
        // option stays where it was ("a -q b").
        std::vector<std::string> order;
    } const s_aCases[] = {
        {{"prog", "a", "-x", "b", "-s"},
         {{'x', ""}, {'s', ""}, {INF_GETOPT_NOT_OPTION, "a"}, {INF_GETOPT_NOT_OPTION, "b"}, {0, ""}},
         {"prog", "-x", "-s", "a", "b"}},
        {{"prog", "a", "b", "--path", "v", "c", "-s"},
         {{'p', "v"}, {'s', ""}, {INF_GETOPT_NOT_OPTION, "a"}, {INF_GETOPT_NOT_OPTION, "b"},
          {INF_GETOPT_NOT_OPTION, "c"}, {0, ""}},
         {"prog", "--path", "v", "-s", "a", "b", "c"}},
        {{"prog", "a", "-p", "v", "b"},
         {{'p', "v"}, {INF_GETOPT_NOT_OPTION, "a"}, {INF_GETOPT_NOT_OPTION, "b"}, {0, ""}},
         {"prog", "-p", "v", "a", "b"}},
        {{"prog", "a", "-xp", "v", "b"},
         {{'x', ""}, {'p', "v"}, {INF_GETOPT_NOT_OPTION, "a"}, {INF_GETOPT_NOT_OPTION, "b"}, {0, ""}},
         {"prog", "-xp", "v", "a", "b"}},
        {{"prog", "a", "-xs", "b", "-l"},
         {{'x', ""}, {'s', ""}, {'l', ""}, {INF_GETOPT_NOT_OPTION, "a"}, {INF_GETOPT_NOT_OPTION, "b"}, {0, ""}},
         {"prog", "-xs", "-l", "a", "b"}},
        // "--" is dropped; what was held back and everything after it come back in order.
        {{"prog", "a", "-x", "--", "-s", "b"},
         {{'x', ""}, {INF_GETOPT_NOT_OPTION, "a"}, {INF_GETOPT_NOT_OPTION, "-s"}, {INF_GETOPT_NOT_OPTION, "b"},
          {0, ""}},
         {"prog", "-x", "--", "a", "-s", "b"}},
        {{"prog", "a", "b"},
         {{INF_GETOPT_NOT_OPTION, "a"}, {INF_GETOPT_NOT_OPTION, "b"}, {0, ""}},
         {"prog", "a", "b"}},
        // A value option at the end with its value still missing.
        {{"prog", "a", "--path"}, {{ERR_GETOPT_REQUIRED_ARGUMENT_MISSING, ""}}, {"prog", "--path", "a"}},
        // Unknown options stop the walk even after non-options were held back.
        {{"prog", "a", "-q", "b"}, {{ERR_GETOPT_UNKNOWN_OPTION, "-q"}}, {"prog", "a", "-q", "b"}},
    };
    for (const auto &c : s_aCases)
    {
        Args args(c.args);
        // The trace is built before parsing, so a failure message shows the vector as it was
        // given.
        SCOPED_TRACE(testing::PrintToString(args.order()));
        EXPECT_EQ(parseInstaller(args, RTOPTINIT_FLAGS_OPTS_FIRST), c.expected);
        EXPECT_EQ(args.order(), c.order);
    }
}

TEST(GetOpt, OptsFirstWithNextValue)
{
    Args args{"prog", "a", "--msi-prop", "N", "V", "b", "-s"};
    RTOPTSTATE state;
    ASSERT_EQ(RTGetOptInit(&state, args.count(), args.argv(), g_aQovoOptions, 36, 1, RTOPTINIT_FLAGS_OPTS_FIRST),
              SUCCESS);
    RTOPTVALUE value;
    ASSERT_EQ(RTGetOpt(&state, &value), 'P');
    EXPECT_STREQ(value.psz, "N");
    ASSERT_EQ(RTGetOptNextValue(&state, &value, RTOPT_REQ_STRING), SUCCESS);
    EXPECT_STREQ(value.psz, "V");
    EXPECT_EQ(RTGetOpt(&state, &value), 's');
    EXPECT_EQ(RTGetOpt(&state, &value), INF_GETOPT_NOT_OPTION);
    EXPECT_STREQ(value.psz, "a");
    EXPECT_EQ(RTGetOpt(&state, &value), INF_GETOPT_NOT_OPTION);
    EXPECT_STREQ(value.psz, "b");
    EXPECT_EQ(RTGetOpt(&state, &value), 0);
    EXPECT_EQ(args.order(), (std::vector<std::string>{"prog", "--msi-prop", "N", "V", "-s", "a", "b"}));

    // With only held-back non-options left there is no second value.
    Args missing{"prog", "a", "--msi-prop", "N"};
    ASSERT_EQ(RTGetOptInit(&state, missing.count(), missing.argv(), g_aQovoOptions, 36, 1,
                           RTOPTINIT_FLAGS_OPTS_FIRST),
              SUCCESS);
    ASSERT_EQ(RTGetOpt(&state, &value), 'P');
    EXPECT_EQ(RTGetOptNextValue(&state, &value, RTOPT_REQ_STRING), ERR_GETOPT_REQUIRED_ARGUMENT_MISSING);
}

// Help and version are known to the parser even when the table lacks them, unless
// RTOPTINIT_FLAGS_NO_STD_OPTS is set. They match in full and in the given case and take no value,
// so "--help=1" is unknown. The slash spelling is not built in: "/help" works for the installer
// through its own table.
TEST(GetOpt, BuiltInOptions)
{
    static const RTOPTDEF s_aTable[] = {
        {"--other", 'o', RTOPT_REQ_NOTHING},
        {"--assist", 1000, RTOPT_REQ_NOTHING},
    };
    struct
    {
        const char *pszArg;
        uint32_t fFlags;
        Item expected;
    } const s_aCases[] = {
        {"--help", 0, {'h', ""}},
        {"-help", 0, {'h', ""}},
        {"--version", 0, {'V', ""}},
        {"-version", 0, {'V', ""}},
        {"-h", 0, {'h', ""}},
        {"-V", 0, {'V', ""}},
        {"-?", 0, {'h', ""}},
        {"--HELP", 0, {ERR_GETOPT_UNKNOWN_OPTION, "--HELP"}},
        {"--help=1", 0, {ERR_GETOPT_UNKNOWN_OPTION, "--help=1"}},
        {"--helpx", 0, {ERR_GETOPT_UNKNOWN_OPTION, "--helpx"}},
        {"/help", 0, {INF_GETOPT_NOT_OPTION, "/help"}},
        {"--help", RTOPTINIT_FLAGS_NO_STD_OPTS, {ERR_GETOPT_UNKNOWN_OPTION, "--help"}},
        {"-version", RTOPTINIT_FLAGS_NO_STD_OPTS, {ERR_GETOPT_UNKNOWN_OPTION, "-version"}},
        {"-h", RTOPTINIT_FLAGS_NO_STD_OPTS, {ERR_GETOPT_UNKNOWN_OPTION, "-h"}},
        {"-?", RTOPTINIT_FLAGS_NO_STD_OPTS, {ERR_GETOPT_UNKNOWN_OPTION, "-?"}},
        {"-o", RTOPTINIT_FLAGS_NO_STD_OPTS, {'o', ""}},
    };
    for (const auto &c : s_aCases)
    {
        SCOPED_TRACE(c.pszArg);
        Args args{"prog", c.pszArg};
        std::vector<Item> items = parseAll(args, s_aTable, RT_ELEMENTS(s_aTable), c.fFlags);
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(items[0], c.expected);
    }

    // The caller's table comes first, for long names and for letters.
    static const RTOPTDEF s_aOwn[] = {
        {"--help", 2000, RTOPT_REQ_NOTHING},
        {"--hidden", 'h', RTOPT_REQ_NOTHING},
        {"--query", '?', RTOPT_REQ_NOTHING},
    };
    // "--help" gives 2000 by name, while "-h" finds the letter of "--hidden", so one spelling of
    // help can be redefined without the other. "-version" is missing from the table and still
    // falls back to the built-in one.
    Args own{"prog", "--help", "-h", "-?", "-version"};
    EXPECT_EQ(parseAll(own, s_aOwn, RT_ELEMENTS(s_aOwn)),
              (std::vector<Item>{{2000, ""}, {'h', ""}, {'?', ""}, {'V', ""}, {0, ""}}));
}

// An id from 0x80 up is not compared with the bytes of a group, so the byte 0xE9 does not reach
// "--e-acute" although the numbers are equal. This keeps parts of UTF-8 sequences from being taken
// for options. An entry with a null long name works the other way round: its letter is the one way
// to reach it.
TEST(GetOpt, IdsThatAreNoCharacterAreOnlyReachableByName)
{
    static const RTOPTDEF s_aTable[] = {
        {"--big", 1000, RTOPT_REQ_NOTHING},
        {"--e-acute", 0xe9, RTOPT_REQ_NOTHING},
        {nullptr, 'n', RTOPT_REQ_NOTHING},
    };
    Args args{"prog", "--big", "-n", "-\xe9"};
    EXPECT_EQ(parseAll(args, s_aTable, RT_ELEMENTS(s_aTable)),
              (std::vector<Item>{{1000, ""}, {'n', ""}, {ERR_GETOPT_UNKNOWN_OPTION, "-\xe9"}}));
    Args grouped{"prog", "-n\xe9"};
    EXPECT_EQ(parseAll(grouped, s_aTable, RT_ELEMENTS(s_aTable)),
              (std::vector<Item>{{'n', ""}, {ERR_GETOPT_UNKNOWN_OPTION, "\xe9"}}));
}

TEST(GetOpt, UnionAndStateAfterEachCall)
{
    Args args{"prog", "-x", "--path", "d", "a", "-q"};
    RTOPTSTATE state;
    ASSERT_EQ(RTGetOptInit(&state, args.count(), args.argv(), g_aQovoOptions, 36, 1, 0), SUCCESS);
    RTOPTVALUE value;
    memset(&value, 0xa5, sizeof(value));

    EXPECT_EQ(RTGetOpt(&state, &value), 'x');
    EXPECT_EQ(value.pDef, &g_aQovoOptions[0]);
    EXPECT_EQ(state.pDef, &g_aQovoOptions[0]);
    EXPECT_EQ(value.PairU64.uSecond, 0u) << "the whole union is cleared";

    EXPECT_EQ(RTGetOpt(&state, &value), 'p');
    EXPECT_EQ(value.psz, args.argv()[3]) << "values point into the vector";
    EXPECT_EQ(state.pDef, &g_aQovoOptions[16]);

    EXPECT_EQ(RTGetOpt(&state, &value), INF_GETOPT_NOT_OPTION);
    EXPECT_EQ(value.psz, args.argv()[4]);
    EXPECT_EQ(state.pDef, nullptr);

    EXPECT_EQ(RTGetOpt(&state, &value), ERR_GETOPT_UNKNOWN_OPTION);
    EXPECT_EQ(value.psz, args.argv()[5]);
    EXPECT_EQ(state.pDef, nullptr);
}

TEST(GetOpt, MissingValueKeepsTheDefinition)
{
    Args args{"prog", "--msi-log-file"};
    RTOPTSTATE state;
    ASSERT_EQ(RTGetOptInit(&state, args.count(), args.argv(), g_aQovoOptions, 36, 1, 0), SUCCESS);
    RTOPTVALUE value;
    EXPECT_EQ(RTGetOpt(&state, &value), ERR_GETOPT_REQUIRED_ARGUMENT_MISSING);
    EXPECT_EQ(value.pDef, &g_aQovoOptions[13]);
    EXPECT_EQ(state.pDef, nullptr);
}

namespace
{

// Runs "--val TEXT" against one definition with fFlags and returns the result.
int parseValue(uint32_t fFlags, const char *pszText, RTOPTVALUE *pValue)
{
    // Static because the union may still point to it after the return. The next call overwrites
    // it, so results have to be checked before another value is parsed.
    static RTOPTDEF s_Def;
    s_Def = {"--val", 'v', fFlags};
    // These strings end with this function. Text that the union points to is therefore checked in
    // here, and callers look at the numeric and binary members alone.
    Args args{"prog", "--val", pszText};
    RTOPTSTATE state;
    EXPECT_EQ(RTGetOptInit(&state, args.count(), args.argv(), &s_Def, 1, 1, 0), SUCCESS);
    int rc = RTGetOpt(&state, pValue);
    // The checks differ because each result leaves something else in the union: a bad format
    // leaves the definition and the text, an unknown boolean word leaves just the text, and an
    // impossible definition leaves just the definition.
    if (rc == 'v')
    {
        EXPECT_EQ(state.pDef, &s_Def);
    }
    else if (rc == ERR_GETOPT_INVALID_ARGUMENT_FORMAT)
    {
        // The definition stays for the report, together with the bad text.
        EXPECT_EQ(pValue->BadValue.pDef, &s_Def);
        EXPECT_STREQ(pValue->BadValue.pszValue, pszText);
    }
    else if (rc == ERR_GETOPT_UNKNOWN_OPTION)
    {
        EXPECT_STREQ(pValue->psz, pszText);
    }
    else if (rc == ERR_INTERNAL_ERROR)
    {
        EXPECT_EQ(pValue->pDef, &s_Def);
    }
    return rc;
}

struct IntCase
{
    // The value type together with an optional base flag.
    uint32_t fFlags;
    const char *pszText;
    bool fOk;
    // UINT64_MAX is written as -1 here, since the table holds signed numbers.
    int64_t iValue; // as the type's member, widened
};

// Reads the member that belongs to the type. Reading a wider one would hide an error in the sign:
// an int8_t of -1 in a cleared union reads as 255 through u32.
int64_t intMember(uint32_t uType, const RTOPTVALUE &value)
{
    switch (uType)
    {
        case RTOPT_REQ_INT8: return value.i8;
        case RTOPT_REQ_UINT8: return value.u8;
        case RTOPT_REQ_INT16: return value.i16;
        case RTOPT_REQ_UINT16: return value.u16;
        case RTOPT_REQ_INT32: return value.i32;
        case RTOPT_REQ_UINT32: return value.u32;
        case RTOPT_REQ_INT64: return value.i64;
        case RTOPT_REQ_UINT64: return (int64_t)value.u64;
    }
    // Reached for a type that is not an integer. No row expects -42, so such a call fails the
    // comparison.
    return -42;
}

} // namespace

// Without a base flag the number is decimal, and "0x" switches to hexadecimal; a leading zero does
// not mean octal, so "010" is 10. Signs may be repeated, and each minus flips the result: "---5"
// is -5. A minus before a detected "0x" is refused, but is accepted with RTOPT_FLAG_HEX, where the
// prefix is optional. The whole text must be used up and the value must fit the type, so "1x" and
// 256 for a uint8_t both fail.
TEST(GetOptValue, Integers)
{
    constexpr uint32_t HEX = RTOPT_FLAG_HEX, OCT = RTOPT_FLAG_OCT, DEC = RTOPT_FLAG_DEC;
    static const IntCase s_aCases[] = {
        {RTOPT_REQ_UINT8, "0x1F", true, 31},
        {RTOPT_REQ_UINT8, "0X1f", true, 31},
        {RTOPT_REQ_UINT8, "256", false, 0},
        {RTOPT_REQ_UINT8, "255", true, 255},
        {RTOPT_REQ_UINT8, "0xff", true, 255},
        {RTOPT_REQ_UINT8, "0x100", false, 0},
        {RTOPT_REQ_UINT8, "-1", false, 0},
        {RTOPT_REQ_UINT8, "--1", true, 1},
        {RTOPT_REQ_UINT8, "+-+-7", true, 7},
        {RTOPT_REQ_UINT8, "-0", true, 0},
        {RTOPT_REQ_UINT8, "010", true, 10},
        {RTOPT_REQ_UINT8, "0", true, 0},
        {RTOPT_REQ_UINT8, "", false, 0},
        {RTOPT_REQ_UINT8, "+", false, 0},
        {RTOPT_REQ_UINT8, " 1", false, 0},
        {RTOPT_REQ_UINT8, "1 ", false, 0},
        {RTOPT_REQ_UINT8, "1x", false, 0},
        {RTOPT_REQ_UINT8, "0x", false, 0},
        {RTOPT_REQ_UINT8, "0xg", false, 0},
        {RTOPT_REQ_UINT8, "ff", false, 0},
        {RTOPT_REQ_INT8, "-128", true, -128},
        {RTOPT_REQ_INT8, "127", true, 127},
        {RTOPT_REQ_INT8, "128", false, 0},
        {RTOPT_REQ_INT8, "-129", false, 0},
        {RTOPT_REQ_INT8, "0x7f", true, 127},
        {RTOPT_REQ_INT8, "0x80", false, 0},
        {RTOPT_REQ_INT8, "-0x10", false, 0},
        {RTOPT_REQ_INT8, "---5", true, -5},
        {RTOPT_REQ_INT16, "-32768", true, -32768},
        {RTOPT_REQ_INT16, "32767", true, 32767},
        {RTOPT_REQ_INT16, "32768", false, 0},
        {RTOPT_REQ_UINT16, "65535", true, 65535},
        {RTOPT_REQ_UINT16, "65536", false, 0},
        {RTOPT_REQ_INT32, "-2147483648", true, INT32_MIN},
        {RTOPT_REQ_INT32, "2147483647", true, INT32_MAX},
        {RTOPT_REQ_INT32, "2147483648", false, 0},
        {RTOPT_REQ_UINT32, "4294967295", true, UINT32_MAX},
        {RTOPT_REQ_UINT32, "4294967296", false, 0},
        {RTOPT_REQ_UINT32, "0xFFFFFFFF", true, UINT32_MAX},
        {RTOPT_REQ_INT64, "-9223372036854775808", true, INT64_MIN},
        {RTOPT_REQ_INT64, "9223372036854775807", true, INT64_MAX},
        {RTOPT_REQ_INT64, "9223372036854775808", false, 0},
        {RTOPT_REQ_INT64, "-9223372036854775809", false, 0},
        {RTOPT_REQ_UINT64, "18446744073709551615", true, -1},
        {RTOPT_REQ_UINT64, "18446744073709551616", false, 0},
        {RTOPT_REQ_UINT64, "99999999999999999999999", false, 0},
        {RTOPT_REQ_UINT64, "0xFFFFFFFFFFFFFFFF", true, -1},
        {RTOPT_REQ_UINT64, "0x10000000000000000", false, 0},
        {RTOPT_REQ_UINT32 | HEX, "ff", true, 255},
        {RTOPT_REQ_UINT32 | HEX, "0xff", true, 255},
        {RTOPT_REQ_UINT32 | HEX, "10", true, 16},
        {RTOPT_REQ_UINT32 | HEX, "0x", false, 0},
        {RTOPT_REQ_UINT32 | HEX, "fg", false, 0},
        {RTOPT_REQ_INT32 | HEX, "-ff", true, -255},
        {RTOPT_REQ_INT32 | HEX, "-0x80000000", true, INT32_MIN},
        {RTOPT_REQ_UINT32 | OCT, "777", true, 511},
        {RTOPT_REQ_UINT32 | OCT, "010", true, 8},
        {RTOPT_REQ_UINT32 | OCT, "8", false, 0},
        {RTOPT_REQ_UINT32 | OCT, "0x10", false, 0},
        {RTOPT_REQ_UINT32 | DEC, "010", true, 10},
        {RTOPT_REQ_UINT32 | DEC, "0x10", false, 0},
        {RTOPT_REQ_UINT8 | DEC, "255", true, 255},
    };
    for (const IntCase &c : s_aCases)
    {
        SCOPED_TRACE(testing::Message() << "flags " << std::hex << c.fFlags << " text \"" << c.pszText << "\"");
        RTOPTVALUE value;
        int rc = parseValue(c.fFlags, c.pszText, &value);
        if (c.fOk)
        {
            ASSERT_EQ(rc, 'v');
            // The type is masked out first, because a base flag left in the value would match no
            // case of the switch.
            EXPECT_EQ(intMember(c.fFlags & RTOPT_REQ_MASK, value), c.iValue);
        }
        else
        {
            EXPECT_EQ(rc, ERR_GETOPT_INVALID_ARGUMENT_FORMAT);
        }
    }
}

// A converter that widened -1 before storing it would fill the following bytes with 0xff. The
// first byte holds the int8_t, so the check runs from the second to the last.
TEST(GetOptValue, IntegersDoNotSpillIntoTheRestOfTheUnion)
{
    RTOPTVALUE value;
    ASSERT_EQ(parseValue(RTOPT_REQ_INT8, "-1", &value), 'v');
    EXPECT_EQ(value.i8, -1);
    unsigned char ab[sizeof(value)];
    memcpy(ab, &value, sizeof(ab));
    for (size_t i = 1; i < sizeof(ab); i++)
        EXPECT_EQ(ab[i], 0) << i;
}

// The two numbers may be parted by ':', '/', '|' or blanks, with blanks allowed around the sign
// but not at the end. A missing second number fails for a plain pair and gives the type's maximum
// for an optional one, which "1|0xFFFFFFFFFFFFFFFF" shows cannot be told from a maximum that was
// typed in. With the octal flag "10:0x10" gives 8 and 16, as the second number may still bring its
// own "0x".
TEST(GetOptValue, Pairs)
{
    constexpr uint32_t HEX = RTOPT_FLAG_HEX, OCT = RTOPT_FLAG_OCT;
    struct
    {
        uint32_t fFlags;
        const char *pszText;
        bool fOk;
        uint64_t uFirst, uSecond;
    } const s_aCases[] = {
        {RTOPT_REQ_UINT32_OPTIONAL_PAIR, "5", true, 5, UINT32_MAX},
        {RTOPT_REQ_UINT32_OPTIONAL_PAIR, "5:7", true, 5, 7},
        {RTOPT_REQ_UINT32_OPTIONAL_PAIR, "5/7", true, 5, 7},
        {RTOPT_REQ_UINT32_OPTIONAL_PAIR, "5|7", true, 5, 7},
        {RTOPT_REQ_UINT32_OPTIONAL_PAIR, "5 | 7", true, 5, 7},
        {RTOPT_REQ_UINT32_OPTIONAL_PAIR, "5\t:\t7", true, 5, 7},
        {RTOPT_REQ_UINT32_OPTIONAL_PAIR, "5 7", true, 5, 7},
        {RTOPT_REQ_UINT32_OPTIONAL_PAIR, "0x10:0x20", true, 16, 32},
        {RTOPT_REQ_UINT32_OPTIONAL_PAIR, "010:10", true, 10, 10},
        {RTOPT_REQ_UINT32_OPTIONAL_PAIR, "4294967295:0", true, UINT32_MAX, 0},
        {RTOPT_REQ_UINT32_OPTIONAL_PAIR, "4294967296", false, 0, 0},
        {RTOPT_REQ_UINT32_OPTIONAL_PAIR, "1:4294967296", false, 0, 0},
        {RTOPT_REQ_UINT32_OPTIONAL_PAIR, "5:", false, 0, 0},
        {RTOPT_REQ_UINT32_OPTIONAL_PAIR, "5 ", false, 0, 0},
        {RTOPT_REQ_UINT32_OPTIONAL_PAIR, "5::7", false, 0, 0},
        {RTOPT_REQ_UINT32_OPTIONAL_PAIR, "5:7x", false, 0, 0},
        {RTOPT_REQ_UINT32_OPTIONAL_PAIR, "5:7 ", false, 0, 0},
        {RTOPT_REQ_UINT32_OPTIONAL_PAIR, "5x", false, 0, 0},
        {RTOPT_REQ_UINT32_OPTIONAL_PAIR, ":7", false, 0, 0},
        {RTOPT_REQ_UINT32_OPTIONAL_PAIR, "", false, 0, 0},
        {RTOPT_REQ_UINT32_OPTIONAL_PAIR, "-1", false, 0, 0},
        {RTOPT_REQ_UINT32_PAIR, "5:7", true, 5, 7},
        {RTOPT_REQ_UINT32_PAIR, "5", false, 0, 0},
        {RTOPT_REQ_UINT32_PAIR | HEX, "10:ff", true, 16, 255},
        {RTOPT_REQ_UINT32_PAIR | HEX, "0x10:0xff", true, 16, 255},
        {RTOPT_REQ_UINT32_PAIR | OCT, "10:0x10", true, 8, 16},
        {RTOPT_REQ_UINT32_PAIR | OCT, "10:9", false, 0, 0},
        {RTOPT_REQ_UINT64_PAIR, "18446744073709551615/1", true, UINT64_MAX, 1},
        {RTOPT_REQ_UINT64_PAIR, "18446744073709551616/1", false, 0, 0},
        {RTOPT_REQ_UINT64_PAIR, "1", false, 0, 0},
        {RTOPT_REQ_UINT64_OPTIONAL_PAIR, "0x123456789", true, 0x123456789ull, UINT64_MAX},
        {RTOPT_REQ_UINT64_OPTIONAL_PAIR, "1|0xFFFFFFFFFFFFFFFF", true, 1, UINT64_MAX},
    };
    for (const auto &c : s_aCases)
    {
        SCOPED_TRACE(testing::Message() << "flags " << std::hex << c.fFlags << " text \"" << c.pszText << "\"");
        RTOPTVALUE value;
        int rc = parseValue(c.fFlags, c.pszText, &value);
        if (!c.fOk)
        {
            EXPECT_EQ(rc, ERR_GETOPT_INVALID_ARGUMENT_FORMAT);
            continue;
        }
        ASSERT_EQ(rc, 'v');
        uint32_t const uType = c.fFlags & RTOPT_REQ_MASK;
        // The 32-bit and 64-bit pairs are separate members with different layouts, so the type
        // decides which one is read.
        if (uType == RTOPT_REQ_UINT32_PAIR || uType == RTOPT_REQ_UINT32_OPTIONAL_PAIR)
        {
            EXPECT_EQ(value.PairU32.uFirst, c.uFirst);
            EXPECT_EQ(value.PairU32.uSecond, c.uSecond);
        }
        else
        {
            EXPECT_EQ(value.PairU64.uFirst, c.uFirst);
            EXPECT_EQ(value.PairU64.uSecond, c.uSecond);
        }
    }
}

// The words are compared whole and without regard to case. Some short forms are words of their
// own, such as "en" and "dis", but other beginnings such as "ena", "of" or "tru" are refused.
// RTOPT_REQ_BOOL_ONOFF accepts "on" and "off" and none of the other words.
TEST(GetOptValue, Booleans)
{
    struct
    {
        uint32_t uType;
        const char *pszText;
        int iResult; // 1 true, 0 false, -1 not a boolean word
    } const s_aCases[] = {
        {RTOPT_REQ_BOOL, "t", 1}, {RTOPT_REQ_BOOL, "T", 1}, {RTOPT_REQ_BOOL, "true", 1}, {RTOPT_REQ_BOOL, "TrUe", 1},
        {RTOPT_REQ_BOOL, "TRUE", 1}, {RTOPT_REQ_BOOL, "y", 1}, {RTOPT_REQ_BOOL, "yes", 1}, {RTOPT_REQ_BOOL, "YeS", 1},
        {RTOPT_REQ_BOOL, "e", 1}, {RTOPT_REQ_BOOL, "En", 1}, {RTOPT_REQ_BOOL, "enable", 1},
        {RTOPT_REQ_BOOL, "ENABLED", 1}, {RTOPT_REQ_BOOL, "on", 1}, {RTOPT_REQ_BOOL, "oN", 1},
        {RTOPT_REQ_BOOL, "1", 1}, {RTOPT_REQ_BOOL, "f", 0}, {RTOPT_REQ_BOOL, "false", 0},
        {RTOPT_REQ_BOOL, "FaLsE", 0}, {RTOPT_REQ_BOOL, "n", 0}, {RTOPT_REQ_BOOL, "No", 0},
        {RTOPT_REQ_BOOL, "d", 0}, {RTOPT_REQ_BOOL, "dis", 0}, {RTOPT_REQ_BOOL, "disable", 0},
        {RTOPT_REQ_BOOL, "DISABLED", 0}, {RTOPT_REQ_BOOL, "off", 0}, {RTOPT_REQ_BOOL, "OFF", 0},
        {RTOPT_REQ_BOOL, "0", 0},
        {RTOPT_REQ_BOOL, "ena", -1}, {RTOPT_REQ_BOOL, "enab", -1}, {RTOPT_REQ_BOOL, "o", -1},
        {RTOPT_REQ_BOOL, "of", -1}, {RTOPT_REQ_BOOL, "tr", -1}, {RTOPT_REQ_BOOL, "tru", -1},
        {RTOPT_REQ_BOOL, "ye", -1}, {RTOPT_REQ_BOOL, "yess", -1}, {RTOPT_REQ_BOOL, "fa", -1},
        {RTOPT_REQ_BOOL, "di", -1}, {RTOPT_REQ_BOOL, "disab", -1}, {RTOPT_REQ_BOOL, "enabledx", -1},
        {RTOPT_REQ_BOOL, "", -1}, {RTOPT_REQ_BOOL, "2", -1}, {RTOPT_REQ_BOOL, "01", -1},
        {RTOPT_REQ_BOOL, " yes", -1}, {RTOPT_REQ_BOOL, "yes ", -1}, {RTOPT_REQ_BOOL, "tRUEx", -1},
        {RTOPT_REQ_BOOL, "offffffffffffffffffffffffffffffffffffffffff", -1},
        {RTOPT_REQ_BOOL_ONOFF, "on", 1}, {RTOPT_REQ_BOOL_ONOFF, "ON", 1}, {RTOPT_REQ_BOOL_ONOFF, "On", 1},
        {RTOPT_REQ_BOOL_ONOFF, "off", 0}, {RTOPT_REQ_BOOL_ONOFF, "OfF", 0},
        {RTOPT_REQ_BOOL_ONOFF, "o", -1}, {RTOPT_REQ_BOOL_ONOFF, "of", -1}, {RTOPT_REQ_BOOL_ONOFF, "yes", -1},
        {RTOPT_REQ_BOOL_ONOFF, "true", -1}, {RTOPT_REQ_BOOL_ONOFF, "1", -1}, {RTOPT_REQ_BOOL_ONOFF, "", -1},
    };
    for (const auto &c : s_aCases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.uType << " text \"" << c.pszText << "\"");
        RTOPTVALUE value;
        int rc = parseValue(c.uType, c.pszText, &value);
        if (c.iResult < 0)
        {
            // A word that is no boolean gives ERR_GETOPT_UNKNOWN_OPTION, unlike a malformed
            // number, which gives the bad-format status. A caller that tells the two apart must
            // know this.
            EXPECT_EQ(rc, ERR_GETOPT_UNKNOWN_OPTION);
        }
        else
        {
            ASSERT_EQ(rc, 'v');
            EXPECT_EQ(value.f, c.iResult == 1);
        }
    }
}

// Four decimal octets of one to three digits are needed. Leading zeros are allowed within that
// width and do not mean octal, so "001" is 1 while "0004" is too long. Blanks are skipped around
// the address but not inside it.
TEST(GetOptValue, IPv4Addresses)
{
    struct
    {
        const char *pszText;
        bool fOk;
        uint8_t ab[4];
    } const s_aCases[] = {
        {"10.0.1.255", true, {10, 0, 1, 255}},
        {"0.0.0.0", true, {0, 0, 0, 0}},
        {"255.255.255.255", true, {255, 255, 255, 255}},
        {" \t192.168.001.2 ", true, {192, 168, 1, 2}},
        {"1.2.3", false, {}},
        {"1.2.3.256", false, {}},
        {"1.2.3.4.5", false, {}},
        {"1.2.3.4x", false, {}},
        {"1.2..4", false, {}},
        {"1.2.3.0004", false, {}},
        {"a.b.c.d", false, {}},
        {"", false, {}},
        {"1 .2.3.4", false, {}},
    };
    for (const auto &c : s_aCases)
    {
        SCOPED_TRACE(c.pszText);
        RTOPTVALUE value;
        int rc = parseValue(RTOPT_REQ_IPV4ADDR, c.pszText, &value);
        if (!c.fOk)
        {
            EXPECT_EQ(rc, ERR_GETOPT_INVALID_ARGUMENT_FORMAT);
            continue;
        }
        ASSERT_EQ(rc, 'v');
        // Compares bytes in the order they are written, which is independent of the byte order of
        // the machine.
        EXPECT_EQ(memcmp(value.IPv4Addr.au8, c.ab, 4), 0);
    }
}

TEST(GetOptValue, IPv4Networks)
{
    struct
    {
        const char *pszText;
        bool fOk;
        uint32_t uNetwork, uNetmask;
    } const s_aCases[] = {
        {"10.0.0.0/8", true, 0x0a000000, 0xff000000},
        {"10/8", true, 0x0a000000, 0xff000000},
        {"10.1/16", true, 0x0a010000, 0xffff0000},
        {"10.16/12", true, 0x0a100000, 0xfff00000},
        {"192.168.1.7", true, 0xc0a80107, 0xffffffff},
        {"192.168.1.7/32", true, 0xc0a80107, 0xffffffff},
        {"0/0", true, 0, 0},
        {"0.0.0.0/0", true, 0, 0},
        {" 172.16.0.0/12 ", true, 0xac100000, 0xfff00000},
        {"128.0.0.0/1", true, 0x80000000, 0x80000000},
        {"10.1.0.0/8", false, 0, 0},   // bits beyond the prefix
        {"10.0.0.1/31", false, 0, 0},
        {"10/16", false, 0, 0},        // the prefix covers an octet that is not given
        {"10.0/17", false, 0, 0},
        {"192.168.1", false, 0, 0},    // no prefix means /32, all four octets
        {"1.2.3.4/33", false, 0, 0},
        {"1.2.3.4/", false, 0, 0},
        {"1.2.3.4/x", false, 0, 0},
        {"1.2.3.4/8x", false, 0, 0},
        {"1.2.3.4.5/32", false, 0, 0},
        {"/8", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const auto &c : s_aCases)
    {
        SCOPED_TRACE(c.pszText);
        RTOPTVALUE value;
        int rc = parseValue(RTOPT_REQ_IPV4CIDR, c.pszText, &value);
        if (!c.fOk)
        {
            EXPECT_EQ(rc, ERR_GETOPT_INVALID_ARGUMENT_FORMAT);
            continue;
        }
        ASSERT_EQ(rc, 'v');
        EXPECT_EQ(value.CidrIPv4.uNetwork, c.uNetwork);
        EXPECT_EQ(value.CidrIPv4.uNetmask, c.uNetmask);
    }
}

// There are two forms: six groups of one or two digits parted by colons, or twelve digits without
// any. An empty group counts as 0, but not at either end, so "1::3:4::6" is 1, 0, 3, 4, 0, 6 while
// "01:23:45:67:89:" fails. The forms cannot be mixed, and dashes are no separators.
TEST(GetOptValue, MacAddresses)
{
    struct
    {
        const char *pszText;
        bool fOk;
        uint8_t ab[6];
    } const s_aCases[] = {
        {"01:23:45:67:89:ab", true, {0x01, 0x23, 0x45, 0x67, 0x89, 0xab}},
        {"0123456789AB", true, {0x01, 0x23, 0x45, 0x67, 0x89, 0xab}},
        {"1:2:3:4:5:6", true, {1, 2, 3, 4, 5, 6}},
        {"1::3:4::6", true, {1, 0, 3, 4, 0, 6}},
        {" 01:23:45:67:89:AB\t", true, {0x01, 0x23, 0x45, 0x67, 0x89, 0xab}},
        {":23:45:67:89:ab", false, {}},
        {"01:23:45:67:89:", false, {}},
        {"01:23:45:67:89", false, {}},
        {"01:23:45:67:89:ab:cd", false, {}},
        {"001:23:45:67:89:ab", false, {}},
        {"01-23-45-67-89-ab", false, {}},
        {"0123456789A", false, {}},
        {"0123456789ABC", false, {}},
        {"0123456789AB:", false, {}},
        {"01:23:45:67:89:ag", false, {}},
        {"", false, {}},
    };
    for (const auto &c : s_aCases)
    {
        SCOPED_TRACE(c.pszText);
        RTOPTVALUE value;
        int rc = parseValue(RTOPT_REQ_MACADDR, c.pszText, &value);
        if (!c.fOk)
        {
            EXPECT_EQ(rc, ERR_GETOPT_INVALID_ARGUMENT_FORMAT);
            continue;
        }
        ASSERT_EQ(rc, 'v');
        EXPECT_EQ(memcmp(value.MacAddr.au8, c.ab, 6), 0);
    }
}

// Both good texts name the same value, so upper case and braces must make no difference. Braces
// count as a pair: one without the other is refused at either end. Unlike the addresses above, a
// UUID with a blank in front is refused too.
TEST(GetOptValue, Uuids)
{
    static const char *const s_apszGood[] = {
        "01234567-89ab-cdef-0123-456789abcdef",
        "{01234567-89AB-CDEF-0123-456789ABCDEF}",
    };
    for (const char *psz : s_apszGood)
    {
        SCOPED_TRACE(psz);
        RTOPTVALUE value;
        ASSERT_EQ(parseValue(RTOPT_REQ_UUID, psz, &value), 'v');
        // The first three fields are compared as numbers and so follow the written digits on any
        // byte order. The remaining fields are single bytes.
        EXPECT_EQ(value.Uuid.Gen.u32TimeLow, 0x01234567u);
        EXPECT_EQ(value.Uuid.Gen.u16TimeMid, 0x89abu);
        EXPECT_EQ(value.Uuid.Gen.u16TimeHiAndVersion, 0xcdefu);
        EXPECT_EQ(value.Uuid.Gen.u8ClockSeqHiAndReserved, 0x01u);
        EXPECT_EQ(value.Uuid.Gen.u8ClockSeqLow, 0x23u);
        static const uint8_t s_abNode[6] = {0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
        EXPECT_EQ(memcmp(value.Uuid.Gen.au8Node, s_abNode, 6), 0);
    }
    static const char *const s_apszBad[] = {
        "",
        "{01234567-89ab-cdef-0123-456789abcdef",
        "01234567-89ab-cdef-0123-456789abcdef}",
        "01234567-89ab-cdef-0123-456789abcdef0",
        "01234567-89ab-cdef-0123-456789abcde",
        "0123456-789ab-cdef-0123-456789abcdef",
        "01234567-89ab-cdef-01234-56789abcdef",
        "01234567_89ab_cdef_0123_456789abcdef",
        "0123456789abcdef0123456789abcdef",
        "01234567-89ab-cdef-0123-456789abcdeg",
        " 01234567-89ab-cdef-0123-456789abcdef",
    };
    for (const char *psz : s_apszBad)
    {
        SCOPED_TRACE(psz);
        RTOPTVALUE value;
        EXPECT_EQ(parseValue(RTOPT_REQ_UUID, psz, &value), ERR_GETOPT_INVALID_ARGUMENT_FORMAT);
    }
}

// The types 12, 13, 22 and 31 are not known, two base flags contradict each other, and a base
// makes no sense for strings, booleans, addresses or UUIDs. These are mistakes in the program's
// table and not in the user's input, so they get ERR_INTERNAL_ERROR.
TEST(GetOptValue, BadDefinitions)
{
    constexpr uint32_t HEX = RTOPT_FLAG_HEX, OCT = RTOPT_FLAG_OCT, DEC = RTOPT_FLAG_DEC;
    static const uint32_t s_afFlags[] = {
        12, 13, 22, 31,
        RTOPT_REQ_UINT32 | HEX | OCT,
        RTOPT_REQ_UINT32 | HEX | DEC,
        RTOPT_REQ_UINT32_PAIR | OCT | DEC,
        RTOPT_REQ_STRING | HEX,
        RTOPT_REQ_BOOL | DEC,
        RTOPT_REQ_IPV4ADDR | DEC,
        RTOPT_REQ_UUID | HEX,
    };
    for (uint32_t fFlags : s_afFlags)
    {
        SCOPED_TRACE(fFlags);
        RTOPTVALUE value;
        // The text "1" would pass for a number, a string or a boolean, which shows that the
        // definition is judged and not the value.
        EXPECT_EQ(parseValue(fFlags, "1", &value), ERR_INTERNAL_ERROR);
    }
    // A base flag on an option without a value is never looked at.
    static const RTOPTDEF s_Def = {"--flag", 'f', RTOPT_REQ_NOTHING | HEX | OCT};
    Args args{"prog", "--flag"};
    // Both base flags are set here, and the option is still accepted, because no conversion takes
    // place.
    EXPECT_EQ(parseAll(args, &s_Def, 1), (std::vector<Item>{{'f', ""}, {0, ""}}));
}

// The digits directly behind the name are the index, and the value follows behind '=' or ':' or as
// the next argument. "--disk17:5" gives index 17 and value 5. Without digits the definition's
// default is used, or an error is returned if it has none; the error differs between "--disk 5",
// where the index is missing, and "--disk=5", where the format is bad. A dash before the digits
// needs RTOPT_FLAG_INDEX_DASH.
TEST(GetOpt, IndexOptions)
{
    constexpr uint32_t IDX = RTOPT_FLAG_INDEX;
    struct
    {
        uint32_t fFlags;
        std::initializer_list<const char *> args;
        int rc;
        // UINT32_MAX can mean two things: no index, or the largest one typed in, as in
        // "--disk4294967295=1". An option without a value also reports it when the digits are
        // missing, even though its definition has a default.
        uint32_t uIndex;
        uint32_t uValue;
    } const s_aCases[] = {
        {RTOPT_REQ_UINT32 | IDX, {"prog", "--disk2", "5"}, 'd', 2, 5},
        {RTOPT_REQ_UINT32 | IDX, {"prog", "--disk2=5"}, 'd', 2, 5},
        {RTOPT_REQ_UINT32 | IDX, {"prog", "--disk17:5"}, 'd', 17, 5},
        {RTOPT_REQ_UINT32 | IDX, {"prog", "--disk0", "0x10"}, 'd', 0, 16},
        {RTOPT_REQ_UINT32 | IDX, {"prog", "--disk4294967295=1"}, 'd', UINT32_MAX, 1},
        {RTOPT_REQ_UINT32 | IDX, {"prog", "--disk4294967296=1"}, ERR_GETOPT_INVALID_ARGUMENT_FORMAT, 0, 0},
        {RTOPT_REQ_UINT32 | IDX, {"prog", "--disk", "5"}, ERR_GETOPT_INDEX_MISSING, 0, 0},
        {RTOPT_REQ_UINT32 | IDX, {"prog", "--disk=5"}, ERR_GETOPT_INVALID_ARGUMENT_FORMAT, 0, 0},
        {RTOPT_REQ_UINT32 | IDX, {"prog", "--disk2"}, ERR_GETOPT_REQUIRED_ARGUMENT_MISSING, 0, 0},
        {RTOPT_REQ_UINT32 | IDX, {"prog", "--disk2=x"}, ERR_GETOPT_INVALID_ARGUMENT_FORMAT, 0, 0},
        {RTOPT_REQ_UINT32 | IDX | RTOPT_FLAG_INDEX_DEF_0, {"prog", "--disk", "5"}, 'd', 0, 5},
        {RTOPT_REQ_UINT32 | IDX | RTOPT_FLAG_INDEX_DEF_1, {"prog", "--disk=5"}, 'd', 1, 5},
        {RTOPT_REQ_UINT32 | IDX | RTOPT_FLAG_INDEX_DEF_2, {"prog", "--disk:5"}, 'd', 2, 5},
        {RTOPT_REQ_UINT32 | IDX | RTOPT_FLAG_INDEX_DEF_2, {"prog", "--disk3:5"}, 'd', 3, 5},
        {RTOPT_REQ_UINT32 | IDX | RTOPT_FLAG_INDEX_DASH, {"prog", "--disk-3=5"}, 'd', 3, 5},
        {RTOPT_REQ_UINT32 | IDX | RTOPT_FLAG_INDEX_DASH, {"prog", "--disk3=5"}, 'd', 3, 5},
        {RTOPT_REQ_UINT32 | IDX | RTOPT_FLAG_INDEX_DASH, {"prog", "--disk\xe2\x80\x90" "3=5"}, 'd', 3, 5},
        {RTOPT_REQ_UINT32 | IDX | RTOPT_FLAG_INDEX_DASH, {"prog", "--disk-=5"}, ERR_GETOPT_UNKNOWN_OPTION, 0, 0},
        {RTOPT_REQ_UINT32 | IDX, {"prog", "--disk-3=5"}, ERR_GETOPT_UNKNOWN_OPTION, 0, 0},
        {RTOPT_REQ_UINT32 | IDX, {"prog", "--disk3x=5"}, ERR_GETOPT_UNKNOWN_OPTION, 0, 0},
        // Without a value: digits must end the argument.
        {RTOPT_REQ_NOTHING | IDX, {"prog", "--disk7"}, 'd', 7, 0},
        {RTOPT_REQ_NOTHING | IDX | RTOPT_FLAG_INDEX_DASH, {"prog", "--disk-7"}, 'd', 7, 0},
        {RTOPT_REQ_NOTHING | IDX, {"prog", "--disk"}, ERR_GETOPT_INDEX_MISSING, 0, 0},
        {RTOPT_REQ_NOTHING | IDX | RTOPT_FLAG_INDEX_DEF_1, {"prog", "--disk"}, 'd', UINT32_MAX, 0},
        {RTOPT_REQ_NOTHING | IDX, {"prog", "--disk99999999999"}, ERR_GETOPT_INVALID_ARGUMENT_FORMAT, 0, 0},
        {RTOPT_REQ_NOTHING | IDX, {"prog", "--disk7=1"}, ERR_GETOPT_UNKNOWN_OPTION, 0, 0},
        {RTOPT_REQ_NOTHING | IDX, {"prog", "--diskx"}, ERR_GETOPT_UNKNOWN_OPTION, 0, 0},
        // Short matches take no index.
        {RTOPT_REQ_UINT32 | IDX, {"prog", "-d", "3"}, 'd', UINT32_MAX, 3},
    };
    for (const auto &c : s_aCases)
    {
        Args args(c.args);
        SCOPED_TRACE(testing::PrintToString(args.order()));
        // The definition is built anew for each row and lives until the end of the pass, longer
        // than the state and the union that point to it.
        RTOPTDEF const def = {"--disk", 'd', c.fFlags};
        RTOPTSTATE state;
        ASSERT_EQ(RTGetOptInit(&state, args.count(), args.argv(), &def, 1, 1, 0), SUCCESS);
        RTOPTVALUE value;
        EXPECT_EQ(RTGetOpt(&state, &value), c.rc);
        if (c.rc != 'd')
        {
            // A failed match does not leave a half-read index behind, not even in "--disk2=x",
            // where the 2 itself was fine.
            EXPECT_EQ(state.uIndex, UINT32_MAX);
            if (c.rc == ERR_GETOPT_INDEX_MISSING || c.rc == ERR_GETOPT_REQUIRED_ARGUMENT_MISSING
                || c.rc == ERR_GETOPT_INVALID_ARGUMENT_FORMAT)
            {
                // These three statuses come after the name was recognised, so a message can name
                // the option. An unknown option has no definition to offer and is left out.
                EXPECT_EQ(value.pDef, &def);
            }
            continue;
        }
        EXPECT_EQ(state.uIndex, c.uIndex);
        if ((c.fFlags & RTOPT_REQ_MASK) == RTOPT_REQ_UINT32)
        {
            EXPECT_EQ(value.u32, c.uValue);
        }
        EXPECT_EQ(RTGetOpt(&state, &value), 0);
        EXPECT_EQ(state.uIndex, UINT32_MAX) << "each call resets the index";
    }
}

// RTOPT_FLAG_ICASE belongs to a single entry, so "--Exact" stays unknown beside "--QUIET", which
// matches. The flag also leaves the other rules alone: typographic dashes still match and extra
// characters such as in "--quietx" still do not.
TEST(GetOpt, CaseInsensitiveNames)
{
    static const RTOPTDEF s_aTable[] = {
        {"--Path", 'p', RTOPT_REQ_STRING | RTOPT_FLAG_ICASE},
        {"--quiet", 'q', RTOPT_REQ_NOTHING | RTOPT_FLAG_ICASE},
        {"--exact", 'e', RTOPT_REQ_NOTHING},
    };
    struct
    {
        const char *pszArg;
        Item expected;
    } const s_aCases[] = {
        {"--path=a", {'p', "a"}},
        {"--PATH=a", {'p', "a"}},
        {"--pAtH:a", {'p', "a"}},
        {"\xe2\x80\x90\xe2\x80\x90PaTh=a", {'p', "a"}},
        {"--QUIET", {'q', ""}},
        {"--Quiet", {'q', ""}},
        {"--quietx", {ERR_GETOPT_UNKNOWN_OPTION, "--quietx"}},
        {"--Exact", {ERR_GETOPT_UNKNOWN_OPTION, "--Exact"}},
        {"--exact", {'e', ""}},
        // Only ASCII letters fold.
        {"--p\xc3\x81th=a", {ERR_GETOPT_UNKNOWN_OPTION, "--p\xc3\x81th=a"}},
    };
    for (const auto &c : s_aCases)
    {
        SCOPED_TRACE(c.pszArg);
        Args args{"prog", c.pszArg};
        std::vector<Item> items = parseAll(args, s_aTable, RT_ELEMENTS(s_aTable));
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(items[0], c.expected);
    }
}

// Folding covers exactly A-Z and a-z: the first and last letters match in
// either case, the characters just outside the letters ('@' and '[' beside
// the capitals, '`' and '{' beside the small letters, each 0x20 apart from
// the other) match only themselves.
TEST(GetOpt, CaseInsensitiveNamesAtTheEdgesOfTheAlphabet)
{
    static const RTOPTDEF s_aTable[] = {
        {"--Zap", 'z', RTOPT_REQ_NOTHING | RTOPT_FLAG_ICASE},
        {"--ant", 'a', RTOPT_REQ_NOTHING | RTOPT_FLAG_ICASE},
        {"--x@y", '1', RTOPT_REQ_NOTHING | RTOPT_FLAG_ICASE},
        {"--x[y", '2', RTOPT_REQ_NOTHING | RTOPT_FLAG_ICASE},
        {"--x`y", '3', RTOPT_REQ_NOTHING | RTOPT_FLAG_ICASE},
        {"--x{y", '4', RTOPT_REQ_NOTHING | RTOPT_FLAG_ICASE},
    };
    struct
    {
        const char *pszArg;
        int rc;
    } const s_aCases[] = {
        {"--Zap", 'z'},
        {"--zAP", 'z'},
        {"--ZAP", 'z'},
        {"--zap", 'z'},
        {"--ant", 'a'},
        {"--ANT", 'a'},
        {"--Ant", 'a'},
        {"--x@y", '1'},
        {"--X@Y", '1'},
        {"--x[y", '2'},
        {"--x`y", '3'},
        {"--x{y", '4'},
        {"--[ap", ERR_GETOPT_UNKNOWN_OPTION},
        {"--{ap", ERR_GETOPT_UNKNOWN_OPTION},
        {"--@nt", ERR_GETOPT_UNKNOWN_OPTION},
        {"--`nt", ERR_GETOPT_UNKNOWN_OPTION},
        {"--Zaq", ERR_GETOPT_UNKNOWN_OPTION},
        {"--ans", ERR_GETOPT_UNKNOWN_OPTION},
    };
    static const RTOPTDEF s_aOutside[] = {
        {"--x@y", '1', RTOPT_REQ_NOTHING | RTOPT_FLAG_ICASE},
        {"--x[y", '2', RTOPT_REQ_NOTHING | RTOPT_FLAG_ICASE},
    };
    for (const auto &c : s_aCases)
    {
        SCOPED_TRACE(c.pszArg);
        Args args{"prog", c.pszArg};
        std::vector<Item> items = parseAll(args, s_aTable, RT_ELEMENTS(s_aTable));
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(items[0].rc, c.rc);
    }
    // Each character just outside the letters against its partner 0x20 away,
    // with only one of the two in the table.
    for (const char *pszArg : {"--x`y", "--x{y"})
    {
        SCOPED_TRACE(pszArg);
        Args args{"prog", pszArg};
        std::vector<Item> items = parseAll(args, s_aOutside, RT_ELEMENTS(s_aOutside));
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(items[0], (Item{ERR_GETOPT_UNKNOWN_OPTION, pszArg}));
    }
}

// The type for the second value comes from the call and not from the option's definition, which is
// a string here. Flags are checked first: unknown bits and a missing type give
// ERR_INVALID_PARAMETER, while a known type with an unsuitable base gives ERR_INTERNAL_ERROR from
// the conversion.
TEST(GetOptNextValue, FlagsTypesAndErrors)
{
    static const RTOPTDEF s_Def = {"--pair", 'p', RTOPT_REQ_STRING};
    struct
    {
        uint32_t fFlags;
        const char *pszNext;
        int rc;
        uint64_t uValue;
    } const s_aCases[] = {
        {RTOPT_REQ_STRING, "x", SUCCESS, 0},
        {RTOPT_REQ_UINT32, "12", SUCCESS, 12},
        {RTOPT_REQ_UINT32 | RTOPT_FLAG_HEX, "ff", SUCCESS, 255},
        {RTOPT_REQ_UINT8, "256", ERR_GETOPT_INVALID_ARGUMENT_FORMAT, 0},
        {RTOPT_REQ_BOOL, "maybe", ERR_GETOPT_UNKNOWN_OPTION, 0},
        {12, "1", ERR_INTERNAL_ERROR, 0},
        {RTOPT_REQ_STRING | RTOPT_FLAG_HEX, "1", ERR_INTERNAL_ERROR, 0},
        {0, "1", ERR_INVALID_PARAMETER, 0},
        {RTOPT_FLAG_HEX, "1", ERR_INVALID_PARAMETER, 0},
        {RTOPT_REQ_STRING | 0x20, "1", ERR_INVALID_PARAMETER, 0},
        {RTOPT_REQ_STRING | 0x8000, "1", ERR_INVALID_PARAMETER, 0},
        {RTOPT_REQ_STRING | 0x01000000, "1", ERR_INVALID_PARAMETER, 0},
        {RTOPT_REQ_STRING | RTOPT_FLAG_ICASE, "x", SUCCESS, 0},
    };
    for (const auto &c : s_aCases)
    {
        SCOPED_TRACE(testing::Message() << "flags " << std::hex << c.fFlags);
        // "-z" is in no table, so it serves as a marker: the parser reports it when it is the next
        // argument in line.
        Args args{"prog", "--pair", "first", c.pszNext, "-z"};
        RTOPTSTATE state;
        ASSERT_EQ(RTGetOptInit(&state, args.count(), args.argv(), &s_Def, 1, 1, 0), SUCCESS);
        RTOPTVALUE value;
        ASSERT_EQ(RTGetOpt(&state, &value), 'p');
        EXPECT_EQ(RTGetOptNextValue(&state, &value, c.fFlags), c.rc);
        if (c.rc == SUCCESS)
        {
            if ((c.fFlags & RTOPT_REQ_MASK) == RTOPT_REQ_STRING)
            {
                EXPECT_STREQ(value.psz, c.pszNext);
            }
            else
            {
                EXPECT_EQ(value.u32, c.uValue);
            }
        }
        else if (c.rc == ERR_GETOPT_INVALID_ARGUMENT_FORMAT)
        {
            // The definition is that of the option matched last, which lets a message about a bad
            // second value still name "--pair".
            EXPECT_EQ(value.BadValue.pDef, &s_Def);
            EXPECT_STREQ(value.BadValue.pszValue, c.pszNext);
        }
        else if (c.rc == ERR_GETOPT_UNKNOWN_OPTION)
        {
            EXPECT_STREQ(value.psz, c.pszNext);
        }
        else if (c.rc == ERR_INTERNAL_ERROR)
        {
            EXPECT_EQ(value.pDef, &s_Def);
        }
        // Rows with refused flags end here, since nothing is stated about whether they use up the
        // argument.
        if (c.rc == ERR_INVALID_PARAMETER)
            continue;
        // Whatever the conversion said, the value argument was consumed.
        EXPECT_EQ(RTGetOpt(&state, &value), ERR_GETOPT_UNKNOWN_OPTION);
        EXPECT_STREQ(value.psz, "-z");
    }

    // No argument left: the union is cleared, the definition is not set.
    Args args{"prog", "--pair", "first"};
    RTOPTSTATE state;
    ASSERT_EQ(RTGetOptInit(&state, args.count(), args.argv(), &s_Def, 1, 1, 0), SUCCESS);
    RTOPTVALUE value;
    ASSERT_EQ(RTGetOpt(&state, &value), 'p');
    EXPECT_EQ(RTGetOptNextValue(&state, &value, RTOPT_REQ_STRING), ERR_GETOPT_REQUIRED_ARGUMENT_MISSING);
    // This differs from a missing first value, where RTGetOpt leaves the definition in the union.
    // A caller that wants to name the option here has to remember it.
    EXPECT_EQ(value.pDef, nullptr);

    // Several more values in a row.
    Args three{"prog", "--pair", "a", "b", "c"};
    ASSERT_EQ(RTGetOptInit(&state, three.count(), three.argv(), &s_Def, 1, 1, 0), SUCCESS);
    ASSERT_EQ(RTGetOpt(&state, &value), 'p');
    ASSERT_EQ(RTGetOptNextValue(&state, &value, RTOPT_REQ_STRING), SUCCESS);
    EXPECT_STREQ(value.psz, "b");
    ASSERT_EQ(RTGetOptNextValue(&state, &value, RTOPT_REQ_STRING), SUCCESS);
    EXPECT_STREQ(value.psz, "c");
    // Asking again at the end gives the plain status and not a stale "c", so a loop can read
    // values until it fails.
    EXPECT_EQ(RTGetOptNextValue(&state, &value, RTOPT_REQ_STRING), ERR_GETOPT_REQUIRED_ARGUMENT_MISSING);
}

TEST(GetOptInstaller, SplitCommandLineThenParse)
{
    // What the start-up hands to the installer: the raw Windows command line
    // split by the Microsoft rules, in place.
    char szCmdLine[] = "\"C:\\Program Files\\Qovo\\setup.exe\" /silent --msi-prop INSTALLDIR \"C:\\a b\" "
                       "--msiparams \"A=\"\"x y\"\"\" -?";
    char **papszArgv;
    int cArgs;
    ASSERT_EQ(RTGetOptArgvFromCmdLine(&papszArgv, &cArgs, szCmdLine, RTOPTARGV_MS_STYLE | RTOPTARGV_MODIFY_INPUT,
                                      nullptr),
              SUCCESS);
    ASSERT_EQ(cArgs, 8);
    EXPECT_STREQ(papszArgv[0], "C:\\Program Files\\Qovo\\setup.exe");

    RTOPTSTATE state;
    ASSERT_EQ(RTGetOptInit(&state, cArgs, papszArgv, g_aQovoOptions, 36, 1, 0), SUCCESS);
    RTOPTVALUE value;
    EXPECT_EQ(RTGetOpt(&state, &value), 's');
    ASSERT_EQ(RTGetOpt(&state, &value), 'P');
    EXPECT_STREQ(value.psz, "INSTALLDIR");
    ASSERT_EQ(RTGetOptNextValue(&state, &value, RTOPT_REQ_STRING), SUCCESS);
    EXPECT_STREQ(value.psz, "C:\\a b");
    ASSERT_EQ(RTGetOpt(&state, &value), 'm');
    EXPECT_STREQ(value.psz, "A=\"x y\"");
    EXPECT_EQ(RTGetOpt(&state, &value), 'h');
    EXPECT_EQ(RTGetOpt(&state, &value), 0);
    RTGetOptArgvFree(papszArgv);
}

TEST(GetOpt, ReorderingKeepsEveryArgument)
{
    // Mixed vectors of options, values, groups, terminators and non-options:
    // whatever the parser answers, it ends, never loses or duplicates an
    // argument, and (when it reaches the end) hands back every argument that
    // is not an option or a consumed value exactly once.
    static const char *const s_apszPool[] = {
        "a", "b", "-x", "-s", "-xs", "--path", "v", "-p", "--", "--silent", "-pV", "/?", "--msi-prop", "",
        "\xe2\x80\x94\xe2\x80\x94", "-xp",
    };
    uint32_t uSeed = 12345;
    auto next = [&uSeed]() {
        uSeed = uSeed * 1103515245u + 12345u;
        return uSeed >> 16;
    };
    for (int iRound = 0; iRound < 2000; iRound++)
    {
        std::vector<std::string> store{"prog"};
        size_t const cArgs = next() % 9;
        for (size_t i = 0; i < cArgs; i++)
            store.emplace_back(s_apszPool[next() % RT_ELEMENTS(s_apszPool)]);
        std::vector<char *> ptrs;
        for (std::string &str : store)
            ptrs.push_back(str.data());
        std::vector<char *> const original = ptrs;

        uint32_t const fFlags = iRound & 1 ? RTOPTINIT_FLAGS_OPTS_FIRST : 0;
        RTOPTSTATE state;
        ASSERT_EQ(RTGetOptInit(&state, (int)ptrs.size(), ptrs.data(), g_aQovoOptions, 36, 1, fFlags), SUCCESS);
        int rc = 1;
        int cCalls = 0;
        std::vector<const char *> nonOptions;
        while (rc > 0 && cCalls++ < 64)
        {
            RTOPTVALUE value;
            rc = RTGetOpt(&state, &value);
            if (rc == INF_GETOPT_NOT_OPTION)
                nonOptions.push_back(value.psz);
            else if (rc == 'P')
                rc = RTGetOptNextValue(&state, &value, RTOPT_REQ_STRING) == SUCCESS ? rc : -1;
        }
        ASSERT_LE(rc, 0) << "the walk ends";
        std::vector<char *> sortedBefore = original, sortedAfter = ptrs;
        std::sort(sortedBefore.begin(), sortedBefore.end());
        std::sort(sortedAfter.begin(), sortedAfter.end());
        ASSERT_EQ(sortedBefore, sortedAfter) << "round " << iRound;
        EXPECT_EQ(ptrs[0], original[0]);
        if (rc == 0 && fFlags)
        {
            // Non-options come back as the tail of the vector, in their original order.
            ASSERT_LE(nonOptions.size(), ptrs.size());
            size_t const iTail = ptrs.size() - nonOptions.size();
            for (size_t i = 0; i < nonOptions.size(); i++)
                EXPECT_EQ(nonOptions[i], ptrs[iTail + i]) << "round " << iRound;
        }
        if (rc == 0)
        {
            size_t iPrev = 0;
            for (const char *psz : nonOptions)
            {
                size_t const iOrig = (size_t)(std::find(original.begin(), original.end(), psz) - original.begin());
                EXPECT_GT(iOrig, iPrev) << "round " << iRound;
                iPrev = iOrig;
            }
        }
    }
}

// The string-only converter a program may choose in place of the full one:
// the same result for strings, and a clear refusal of every other type and
// of a base on a string.
TEST(GetOptConvert, StringOnlyConverterMatchesTheFullOneForStrings)
{
    RTOPTVALUE Any;
    RTOPTVALUE Str;
    // Both unions get the same pattern, so the comparison of all bytes below also covers those
    // outside psz. The two converters must treat them alike, whether they clear them or leave
    // them.
    __builtin_memset(&Any, 0x5a, sizeof(Any));
    __builtin_memset(&Str, 0x5a, sizeof(Str));
    EXPECT_EQ(RTGetOptConvertAny(RTOPT_REQ_STRING, "C:\\path", &Any), SUCCESS);
    EXPECT_EQ(RTGetOptConvertString(RTOPT_REQ_STRING, "C:\\path", &Str), SUCCESS);
    EXPECT_EQ(memcmp(&Any, &Str, sizeof(Any)), 0);
    EXPECT_STREQ(Str.psz, "C:\\path");

    // The last entry is a string with a base flag, which both converters refuse. The others are
    // valid types that the string-only one does not handle.
    static const uint32_t s_afOthers[] = { RTOPT_REQ_INT32, RTOPT_REQ_UINT64, RTOPT_REQ_BOOL, RTOPT_REQ_IPV4ADDR,
                                           RTOPT_REQ_UUID, RTOPT_REQ_STRING | RTOPT_FLAG_HEX };
    for (uint32_t fFlags : s_afOthers)
    {
        // The pattern is renewed for each type, so a byte changed in one pass cannot affect the
        // next.
        __builtin_memset(&Str, 0x5a, sizeof(Str));
        EXPECT_EQ(RTGetOptConvertString(fFlags, "1", &Str), ERR_INTERNAL_ERROR) << fFlags;
        // A refusal must not write a result. The first byte stands for the whole union here, as
        // any stored value or pointer would begin there.
        EXPECT_EQ(((const uint8_t *)&Str)[0], 0x5a) << fFlags;
    }
}
