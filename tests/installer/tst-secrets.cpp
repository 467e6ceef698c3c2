// Values that stay out of the installer's own log: which values the MSI
// parameter text gives the hidden properties, and every form in which they
// are masked.
#include "QovoStubSecrets.h"

#include <pryx/string.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Values(SecretList const &List)
{
    std::vector<std::string> v;
    const char *psz = List.achValues;
    for (size_t i = 0; i < List.cValues; i++, psz += strlen(psz) + 1)
        v.push_back(psz);
    return v;
}

std::string Mask(SecretList const &List, const char *pszText)
{
    char *psz = nullptr;
    ptrdiff_t const cch = MaskSecrets(&List, pszText, &psz);
    EXPECT_NE(psz, nullptr);
    std::string s = psz ? psz : "";
    EXPECT_EQ(cch, (ptrdiff_t)s.size());
    RTStrRelease(psz);
    return s;
}

struct CollectCase
{
    const char *pszName;
    const char *pszParameters;
    const char *pszNames;                  // as --hide-prop collects them
    std::vector<const char *> packageNames;  // as a package lists them
    std::vector<std::string> values;
};

void PrintTo(CollectCase const &c, std::ostream *os)
{
    *os << c.pszName;
}

class Collect : public testing::TestWithParam<CollectCase> {};

TEST_P(Collect, ValuesOfTheHiddenProperties)
{
    CollectCase const &c = GetParam();
    std::vector<const char *> names = c.packageNames;
    names.push_back(nullptr);
    SecretList List;
    CollectSecrets(&List, c.pszParameters, c.pszNames, c.packageNames.empty() ? nullptr : names.data());
    EXPECT_EQ(Values(List), c.values);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Collect,
    testing::Values(
        CollectCase{ "Nothing", "", "", {}, {} },
        CollectCase{ "NoHiddenName", "PASSWORD=x", "", {}, {} },
        CollectCase{ "Plain", "A=1 PASSWORD=s3cret B=2", "PASSWORD", {}, { "s3cret" } },
        CollectCase{ "QuotedWithBlanksAndQuotes", "PASSWORD=\"pa ss \"\"w\"\"\" B=2", "PASSWORD", {},
                     { "pa ss \"w\"" } },
        CollectCase{ "FromThePackage", "KEY=ABCD-1234 PASSWORD=x", "", { "KEY" }, { "ABCD-1234" } },
        CollectCase{ "BothSources", "KEY=k PASSWORD=p USER=u", "PASSWORD", { "OTHER", "KEY" }, { "k", "p" } },
        CollectCase{ "SeveralNames", "A=1 B=2 C=3", "C  A", {}, { "1", "3" } },
        CollectCase{ "EveryAssignment", "PASSWORD=one PASSWORD=two", "PASSWORD", {}, { "one", "two" } },
        CollectCase{ "SameValueOnce", "PASSWORD=one PIN=one", "PASSWORD PIN", {}, { "one" } },
        CollectCase{ "EmptyValuesAreNone", "PASSWORD= PIN=\"\" KEY=k", "PASSWORD PIN KEY", {}, { "k" } },
        CollectCase{ "NameOnlyAPrefixOfAHiddenOne", "PASS=a PASSWORDS=b PASSWORD=c", "PASSWORD", {}, { "c" } },
        CollectCase{ "HiddenNameOnlyAPrefixOfTheName", "PASSWORD=c", "PASS", { "PASSWOR" }, {} },
        CollectCase{ "CaseCounts", "password=a Password=b PASSWORD=c", "PASSWORD", {}, { "c" } },
        CollectCase{ "BareWordsAndReinstall", "/x REINSTALLMODE=vomus REINSTALL=ALL PASSWORD=p", "PASSWORD", {},
                     { "p" } },
        CollectCase{ "UnterminatedQuote", "PASSWORD=\"a b", "PASSWORD", {}, { "a b" } },
        CollectCase{ "TabsSeparate", "A=1\tPASSWORD=p\tB=2", "PASSWORD", {}, { "p" } }),
    [](testing::TestParamInfo<CollectCase> const &info) { return std::string(info.param.pszName); });

// A full parameter text of hidden values still fits the list.
TEST(Collect, AFullParameterTextFits)
{
    std::string params;
    while (params.size() + 4 <= QOVO_MSI_PARAMS_MAX - 1)
        params += params.empty() ? "P=" + std::to_string(params.size()) : " P=" + std::to_string(params.size());
    SecretList List;
    CollectSecrets(&List, params.c_str(), "P", nullptr);
    EXPECT_GT(List.cValues, 500u);
    EXPECT_LE(List.cbUsed, sizeof(List.achValues));
    EXPECT_EQ(Mask(List, "P=0 P=3"), "P=******** P=********");
}

struct MaskCase
{
    const char *pszName;
    const char *pszParameters;   // the values come from here
    const char *pszText;
    const char *pszMasked;
};

void PrintTo(MaskCase const &c, std::ostream *os)
{
    *os << c.pszName;
}

class MaskText : public testing::TestWithParam<MaskCase> {};

TEST_P(MaskText, EveryForm)
{
    MaskCase const &c = GetParam();
    SecretList List;
    CollectSecrets(&List, c.pszParameters, "PASSWORD PIN", nullptr);
    EXPECT_EQ(Mask(List, c.pszText), c.pszMasked);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MaskText,
    testing::Values(
        MaskCase{ "NoSecrets", "A=1", "parameters 'A=1'", "parameters 'A=1'" },
        MaskCase{ "ParameterText", "A=1 PASSWORD=s3cret", "parameters 'A=1 PASSWORD=s3cret'",
                  "parameters 'A=1 PASSWORD=********'" },
        MaskCase{ "RawCommandLine", "PASSWORD=s3cret",
                  "command line: \"C:\\x\\QovoStub.exe\" --msi-prop PASSWORD s3cret --silent",
                  "command line: \"C:\\x\\QovoStub.exe\" --msi-prop PASSWORD ******** --silent" },
        MaskCase{ "EveryOccurrence", "PASSWORD=ab", "ab cab abab", "******** c******** ****************" },
        MaskCase{ "ValueWithBlanks", "PASSWORD=\"pa ss\"", "PASSWORD=\"pa ss\" and \"pa ss\"",
                  "PASSWORD=\"********\" and \"********\"" },
        // A value with double quotes: doubled in the parameter text, and in
        // the raw command line escaped (--msi-prop PASSWORD "say \"hi\"") or,
        // in an --msiparams text typed in quotes, doubled once more.
        MaskCase{ "QuotesAsGiven", "PASSWORD=\"say \"\"hi\"\"\"", "say \"hi\"", "********" },
        MaskCase{ "QuotesDoubled", "PASSWORD=\"say \"\"hi\"\"\"", "PASSWORD=\"say \"\"hi\"\"\"",
                  "PASSWORD=\"********\"" },
        MaskCase{ "QuotesEscaped", "PASSWORD=\"say \"\"hi\"\"\"", "--msi-prop PASSWORD \"say \\\"hi\\\"\"",
                  "--msi-prop PASSWORD \"********\"" },
        MaskCase{ "QuotesDoubledInQuotes", "PASSWORD=\"say \"\"hi\"\"\"",
                  "--msiparams \"PASSWORD=\"\"say \"\"\"\"hi\"\"\"\"\"\"\"",
                  "--msiparams \"PASSWORD=\"\"********\"\"\"" },
        MaskCase{ "QuotesDoubledEscaped", "PASSWORD=\"say \"\"hi\"\"\"",
                  "--msiparams \"PASSWORD=\\\"say \\\"\\\"hi\\\"\\\"\\\"\"",
                  "--msiparams \"PASSWORD=\\\"********\\\"\"" },
        // Backslashes before a quote are doubled when it is escaped; others stay.
        MaskCase{ "BackslashBeforeQuote", "PASSWORD=\"a\\\"\"b\\c\"", "x \"a\\\\\\\"b\\c\" y", "x \"********\" y" },
        MaskCase{ "BackslashesAsGiven", "PASSWORD=a\\\\b", "a\\\\b", "********" },
        // A value that is a prefix of another: the longer one is masked whole.
        MaskCase{ "PrefixOfAnother", "PIN=12 PASSWORD=1234", "1234 12 123", "******** ******** ********3" },
        MaskCase{ "EmptyValueMasksNothing", "PASSWORD= PIN=\"\"", "PASSWORD= PIN=\"\"", "PASSWORD= PIN=\"\"" },
        MaskCase{ "NotAHiddenName", "PASS=s3cret", "PASS=s3cret", "PASS=s3cret" },
        MaskCase{ "NonAscii", "PASSWORD=\xc3\xa4\xc3\xb6", "x\xc3\xa4\xc3\xb6y", "x********y" },
        MaskCase{ "AtTheEnd", "PASSWORD=end", "the end", "the ********" },
        MaskCase{ "CutShort", "PASSWORD=abc", "ab", "ab" }),
    [](testing::TestParamInfo<MaskCase> const &info) { return std::string(info.param.pszName); });

} // namespace
